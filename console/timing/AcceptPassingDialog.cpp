/*
 * Shows the front passing of a queue as a yes/no question and hides the window when no passing is
 * found there. The queue follows the run's lap view and puts rows to the two rules set in the
 * constructor; its listener is Refresh(), which redraws the question. Yes() and No() take the
 * front passing out and leave showing the next one to that listener.
 */
#include "console/timing/AcceptPassingDialog.h"

#include "console/timing/ShortLapRule.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

// Static, because it runs while the base class is being constructed and needs the template's id.
unsigned CAcceptPassingDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Passing_Below_MinTime";
    dialog.rect = ZDialogTemplate::At(0, 0, 239, 98);
    dialog.controls = {
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(8, 10, 30, 16), 0, "CZelStatic"},
        {kQuestionId, Kind::kStatic, "", ZDialogTemplate::At(46, 8, 185, 20)},
        {kLapTimeId, Kind::kStatic, "", ZDialogTemplate::At(46, 32, 185, 36)},
        {kYesId, Kind::kDefaultButton, "lgButton_Yes", ZDialogTemplate::At(115, 76, 56, 14)},
        {kNoId, Kind::kButton, "lgButton_No", ZDialogTemplate::At(175, 76, 56, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAcceptPassingDialog::CAcceptPassingDialog(QWidget* parent)
    : COperatorQueueDialog(RegisterTemplate(), parent) {
    m_queue.SetAdmitRule([this](const CRMLapViewRow& row) {
        return ShortLapRule::Qualifies(row, MinimumLapTime());
    });
    // Validated, deleted or otherwise changed elsewhere: asked no more once it no longer
    // qualifies.
    m_queue.SetKeepRule([this](const CRMLapViewRow& row) {
        return ShortLapRule::Qualifies(row, MinimumLapTime());
    });
    m_queue.SetListener([this] { Refresh(); });
}

CAcceptPassingDialog::~CAcceptPassingDialog() {
    // The queue is destroyed after this body has run; without a listener it cannot call Refresh()
    // on a dialog that is already going away.
    m_queue.SetListener({});
}

void CAcceptPassingDialog::SetRun(CRun* run) {
    // Set before the queue follows the view, since both rules find the minimum lap time through
    // this id.
    m_runId = run != nullptr ? run->GetId() : 0;
    CRMLapView* view =
        run != nullptr && Comm() != nullptr ? Comm()->GetLapView(run->GetId(), 0) : nullptr;
    m_queue.Follow(view);
    Refresh();
}

void CAcceptPassingDialog::ClearRun() {
    m_queue.Follow(nullptr);
    m_runId = 0;
    Refresh();
}

int64_t CAcceptPassingDialog::MinimumLapTime() const {
    // Looked up on every call, so a minimum changed during the run counts from the next check on.
    CRun* run = Comm() != nullptr ? Comm()->FindRun(m_runId) : nullptr;
    return run != nullptr ? run->GetMinimumLapTime() : ShortLapRule::kNoMinimum;
}

void CAcceptPassingDialog::OnInitDialog() {
    COperatorQueueDialog::OnInitDialog();
    InitQuestion(kPictureId, kQuestionId, kLapTimeId);
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kYesId)), &QAbstractButton::clicked, this,
            [this] { Yes(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kNoId)), &QAbstractButton::clicked, this,
            [this] { No(); });
}

void CAcceptPassingDialog::OnCancel() {
    m_queue.Clear();
    Refresh();
}

void CAcceptPassingDialog::Yes() {
    const CRMLapViewRow* row = m_queue.FindFront();
    if (row == nullptr) {
        // The id waits but its row can no longer be found, so there is nothing to delete and only
        // the id is dropped.
        m_queue.Remove(m_queue.GetFront());
        return;
    }
    // Kept apart so that the removal after the commit does not depend on the row pointer.
    const uint32_t id = row->GetId();
    // When no modifiable copy is given, nothing is committed, yet the passing still leaves the
    // queue.
    if (CRMLapViewRow* copy = Comm()->ModifyLapViewRow(m_runId, *row)) {
        copy->SetDeleted(true);
        Comm()->CommitChanges(0, 0);
    }
    m_queue.Remove(id);
}

void CAcceptPassingDialog::No() {
    m_queue.Remove(m_queue.GetFront());
}

void CAcceptPassingDialog::Refresh() {
    const CRMLapViewRow* row = m_queue.FindFront();
    if (row == nullptr) {
        HideQueue();
        return;
    }
    InitDialog();
    ShowQuestion(
        kQuestionId, ShortLapRule::Question(*row), kLapTimeId,
        ShortLapRule::LapTimeText(*row, MinimumLapTime(), GetDefaultTimeDecimals(kLapDecimals)));
    ShowQueue();
}
