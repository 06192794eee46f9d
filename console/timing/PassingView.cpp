/*
 * Runs a pane with a row of flag buttons above a passing list and keeps the buttons in step with
 * the open run. A click is only passed to the timing manager; UpdateFlagButtons recomputes the
 * enabled states when the view's rows or the runs change. Init has to come before SetRun, which
 * fetches the information view through the comm object stored there. m_view is the one view
 * followed: it is released before another is taken, and notices about other views are ignored.
 */
#include "console/timing/PassingView.h"

#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingListModel.h"
#include "console/timing/TimingManager.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/Run.h"
#include "platform/ui/ZDialogUnits.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZResources.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

using Buttons = PassingFlagButtons;

// Where the buttons stand, in dialog units: one every 30 from the left, 29 by 24.
constexpr int kFirstButtonLeft = 2;
constexpr int kButtonStep = 30;
constexpr int kButtonTop = 1;
constexpr int kButtonWidth = 29;
constexpr int kButtonHeight = 24;
// The four values are the left, top, right and bottom edges, so the button is 344 - 264 = 80 units
// wide and 14 high.
constexpr ZRect kShowAllUnits = {264, 6, 344, 20};
constexpr ZRect kListUnits = {2, 26, 244, 120};
// The list keeps its left and top; it reaches this far short of the right and bottom edges.
constexpr int kListRightMargin = 7;
constexpr int kListBottomMargin = 2;

ZDialogUnits Units() {
    return ZDialogUnits(ZFontSpec::Points("MS Shell Dlg 2", 8));
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CPassingView::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 283, 204);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CPassingView::CPassingView(QWidget* parent) : CZelFormView(RegisterTemplate(), parent) {
    setWindowFlags(Qt::Widget);
    for (int button = 0; button < Buttons::kButtonCount; ++button) {
        const Buttons::Info& info = Buttons::Buttons()[button];
        auto* flag = new CZelButton(this);
        SetControlId(flag, info.controlId);
        flag->setObjectName(info.labelKey);
        m_buttons[button] = flag;
        const uint8_t colour = info.colour;
        const uint8_t kind = info.kind;
        // Colour and kind are captured by value, as info is gone by the time of the click. The
        // manager is read when the click comes, so a click before Init does nothing.
        QObject::connect(flag, &QAbstractButton::clicked, this, [this, colour, kind] {
            if (m_manager != nullptr) {
                m_manager->AddFlag(colour, kind);
            }
        });
    }
    m_showAll = new CUTF8Button(this);
    SetControlId(m_showAll, kShowAllPassingsId);
    const ZRect showAll = Units().ToPixels(kShowAllUnits);
    m_showAll->setGeometry(showAll.left, showAll.top, showAll.Width(), showAll.Height());
    m_showAll->hide();
    QObject::connect(m_showAll, &QAbstractButton::clicked, this, [this] { OnShowAllPassings(); });
    m_list = new CLapViewListCtrl(this);
    SetControlId(m_list, kPassingListId);
    const ZRect list = Units().ToPixels(kListUnits);
    m_list->setGeometry(list.left, list.top, list.Width(), list.Height());
    PlaceButtons();
}

CPassingView::~CPassingView() {
    // Saved only after Init has loaded the set; otherwise a list that never got its columns would
    // overwrite the stored ones.
    if (m_listInitialised) {
        m_list->SaveColumnSet(PassingListModel::kColumnSetName);
    }
    m_list->ClearRun();
    ReleaseView();
}

void CPassingView::Init(CMain* module, CRMComm* comm, CTimingManager* manager) {
    m_comm = comm;
    m_manager = manager;
    m_list->Init(module, comm, manager);
    m_list->LoadColumnSet(PassingListModel::kColumnSetName);
    m_listInitialised = true;
    m_showAll->SetWindowTextUtf8(Text(kShowAllKey));
    CZelStyleTable* styles = CZelStyleTable::Current();
    if (styles != nullptr) {
        m_showAll->setFont(styles->GetNormalFont().ToQFont());
    }
    for (int button = 0; button < Buttons::kButtonCount; ++button) {
        const Buttons::Info& info = Buttons::Buttons()[button];
        CZelStyleTable::StyleButtonEx(*m_buttons[button], Text(info.labelKey), info.imageId, 0);
    }
    if (CBaseDataCommInterface* store = comm != nullptr ? comm->GetDataStore() : nullptr) {
        Attach(store);
    }
    // The constructor placed the buttons with m_oval still false. The mode is known only now, so
    // they are laid out a second time.
    m_oval = manager != nullptr && manager->IsOval();
    PlaceButtons();
    UpdateFlagButtons();
}

// Hides every button first and then shows those offered, numbering only these, so a button left
// out leaves no gap. The button at place 2 runs from 2 + 30 * 2 = 62 to 91 units, one unit short
// of the next.
void CPassingView::PlaceButtons() {
    const ZDialogUnits units = Units();
    for (CZelButton* button : m_buttons) {
        button->hide();
    }
    int place = 0;
    for (Buttons::Button button : Buttons::ShownInOrder(m_oval)) {
        const ZRect rect = units.ToPixels(ZRect{
            kFirstButtonLeft + kButtonStep * place, kButtonTop,
            kFirstButtonLeft + kButtonStep * place + kButtonWidth, kButtonTop + kButtonHeight});
        m_buttons[button]->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        m_buttons[button]->show();
        ++place;
    }
}

void CPassingView::SetRun(CRun* run) {
    // The old view is let go before m_view is overwritten, or this pane would stay attached to a
    // view it no longer knows.
    ReleaseView();
    m_run = run;
    m_list->SetRun(run);
    if (m_comm != nullptr && run != nullptr) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", run->GetId());
        // Stored before attaching, because the notice handlers react only to the view held in
        // m_view.
        m_view = m_comm->GetView(kRunInfoView, false, parameters, 0);
        AttachView(m_view);
    }
    UpdateFlagButtons();
}

// Drops the filter along with the run, and recomputes the buttons last so that they see both the
// run and the view gone.
void CPassingView::ClearRun() {
    m_run = nullptr;
    m_list->ClearRun();
    m_filter.clear();
    m_showAll->hide();
    ReleaseView();
    UpdateFlagButtons();
}

void CPassingView::ReleaseView() {
    if (m_view != nullptr) {
        CVxView* view = m_view;
        // Cleared before detaching, so that a notice arriving during DetachView no longer matches
        // m_view and is ignored.
        m_view = nullptr;
        DetachView(view);
    }
}

void CPassingView::UpdateFlagButtons() {
    const bool current = m_comm != nullptr && m_comm->GetCurrentRun() != nullptr;
    const uint32_t runFlags = m_run != nullptr ? m_run->GetFlags() : 0;
    // m_view is dereferenced below without a check, so CanUse has to answer false whenever its
    // first argument is false.
    if (!Buttons::CanUse(m_view != nullptr, m_run != nullptr, runFlags, current)) {
        for (CZelButton* button : m_buttons) {
            button->setEnabled(false);
        }
        return;
    }
    const CVxViewRow* row = m_view->GetVisibleRow(0);
    // With no row to read, the buttons keep the state they had.
    if (row == nullptr) {
        return;
    }
    // A missing cell leaves its value at 0, which is then passed to Enabled like a value that was
    // read.
    uint32_t flag = 0;
    uint32_t special = 0;
    if (const CVxViewCell* cell = m_view->GetCellByColumnName(row, "lgHeader_Flag")) {
        flag = cell->GetDWord();
    }
    if (const CVxViewCell* cell = m_view->GetCellByColumnName(row, "lgHeader_FlagSpecial")) {
        special = cell->GetDWord();
    }
    const std::array<bool, Buttons::kButtonCount> enabled =
        Buttons::Enabled(flag, special, runFlags);
    for (int button = 0; button < Buttons::kButtonCount; ++button) {
        m_buttons[button]->setEnabled(enabled[button]);
    }
}

void CPassingView::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view == m_view) {
        UpdateFlagButtons();
    }
}

void CPassingView::OnViewDestroyed(CVxView* view) {
    if (view == m_view) {
        // The view is going away by itself, so it is only forgotten here and not detached.
        m_view = nullptr;
        UpdateFlagButtons();
    }
}

void CPassingView::OnRunsChanged(int32_t /*kind*/, CBaseRun* /*run*/, int64_t /*requestNumber*/) {
    UpdateFlagButtons();
}

// Sets the filter, the list and the button together; OnShowAllPassings undoes all three.
void CPassingView::ShowPassingsOf(const std::vector<uint32_t>& competitorIds) {
    m_filter = competitorIds;
    m_list->SetCompetitorFilter(competitorIds);
    m_showAll->show();
}

void CPassingView::OnShowAllPassings() {
    m_showAll->hide();
    m_filter.clear();
    m_list->ClearCompetitorFilter();
    update();
}

bool CPassingView::OnCommand(uint32_t id) {
    if (id == kShowCompetitorPassingsCommand) {
        // 0xFFFFFFFF stands for no competitor. The one the list remembered comes first, then the
        // one given to SetRememberedCompetitor.
        const uint32_t remembered = m_list->GetRememberedCompetitor();
        ShowPassingsOf({remembered != 0xFFFFFFFFu ? remembered : m_remembered});
        return true;
    }
    return CZelFormView::OnCommand(id);
}

void CPassingView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    const QRect list = m_list->geometry();
    // Clamped at 0 because a small pane would otherwise give a negative size: a height of 20 is
    // already less than the list's top and margin together.
    m_list->setGeometry(list.left(), list.top(), std::max(width() - kListRightMargin, 0),
                        std::max(height() - list.top() - kListBottomMargin, 0));
    const QRect stop = m_buttons[Buttons::kStop]->geometry();
    const QRect showAll = m_showAll->geometry();
    const int left = width() - showAll.width();
    // The show-all button follows the right edge only while it clears the stop button.
    // QRect::right() is the last pixel inside, hence the + 1. In a narrower pane it stays where it
    // was.
    if (left > stop.right() + 1) {
        m_showAll->move(left, showAll.top());
    }
}
