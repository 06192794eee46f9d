/*
 * Builds a pane from a dialog template registered in code and connects its tree to a page window.
 * The constructor registers the template and finds the two controls; Init then gives the tree its
 * data, and SetEvent narrows it to one event. Selection runs both ways: SelectItem moves the tree
 * to an id, and a change in the tree goes out as a posted message that carries GetReportedId.
 */
#include "console/events/EventFormView.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/controls/RMListCtrl.h"
#include "console/events/EventTreeCtrl.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZWnd.h"

#include <algorithm>

namespace {

constexpr const char* kTreeClass = "CEventTreeCtrl";

// The result is null when the dialog has no control with this id or when the control is of another
// type.
template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

// The high bits of an id tell its kind: 0x40000005 is a run and 0x20000005 a merge, while
// 0x80000005 has the top bit set and is neither.
bool IsRunId(uint32_t id) {
    return id != CEventFormView::kNone && (id & 0x80000000) == 0 && (id & 0x40000000) != 0;
}

bool IsMergeId(uint32_t id) {
    return id != CEventFormView::kNone && (id & 0xC0000000) == 0 && (id & 0x20000000) != 0;
}

}  // namespace

// Runs as an argument of the base constructor, before any member exists, so it is static. The
// template and the tree's control class must be known before the controls are looked up.
unsigned CEventFormView::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 181, 336);
    dialog.controls.push_back({kCaptionId, Kind::kStatic, "", ZDialogTemplate::At(1, 0, 175, 8)});
    dialog.controls.push_back(
        {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(1, 10, 176, 320), 0, kTreeClass});
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CEventTreeCtrl(parent));
                                     });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CEventFormView::CEventFormView(QWidget* parent)
    : CZelFormView(RegisterTemplate(), parent),
      m_caption(Item<CUTF8Static>(*this, kCaptionId)),
      m_tree(Item<CEventTreeCtrl>(*this, kTreeId)) {
    // The tree holds its signals back while it rebuilds: what arrives here is the operator's.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

void CEventFormView::Init(CRMComm* comm, ZWnd* notifyWindow, bool runsAndMerges,
                          CZelListCtrl* dropSourceList) {
    m_comm = comm;
    m_notify = notifyWindow;
    m_runsAndMerges = runsAndMerges;
    m_tree->SetData(comm);
    m_tree->LoadImages(kTreePictures);
    m_tree->Init(dynamic_cast<CRMListCtrl*>(dropSourceList));
    // Has to follow the tree's own Init, which sets the last of these options to false.
    m_tree->SetOptions(false, true, true, true);
    m_tree->SetShowsMerges(runsAndMerges);
    m_tree->ShowMergesAndRuns(runsAndMerges, true);
    m_tree->SetEventFilter(0, true);
    m_caption->SetWindowTextUtf8(CLanguages::CurrentText(
        runsAndMerges ? "lgLabel_Select_a_Run_Merge" : "lgLabel_Select_Source_Run_Group"));
    ConsoleDialogLook::SetStyleFont(m_caption, &CZelStyleTable::GetBoldFont);
    OnInitialUpdate();
}

void CEventFormView::SetEvent(CBaseEvent& event) {
    m_tree->SetFilterEvent(event.GetId());
}

void CEventFormView::SelectItem(uint32_t id) {
    // kNone has the top bit set too, so without this return it would reach the last branch and be
    // taken for a group.
    if (id == kNone) {
        return;
    }
    if (IsRunId(id)) {
        m_tree->SelectRun(id);
        m_tree->ShowClasses(id);
    } else if (IsMergeId(id)) {
        m_tree->SelectMerge(id);
        m_tree->ShowClasses(id);
    } else if ((id & 0x80000000) != 0) {
        m_tree->ExpandAndSelect(id);
    }
}

std::string CEventFormView::GetSelection() {
    return m_tree->GetSelectedClass();
}

CRMTreeCtrl* CEventFormView::GetTree() {
    return m_tree;
}

void CEventFormView::SetLiveMergeId(uint32_t mergeId) {
    m_tree->SetLiveMerge(mergeId);
}

uint32_t CEventFormView::GetReportedId() const {
    if (const uint32_t run = m_tree->GetSelectedRun(); run != kNone) {
        return run;
    }
    if (const uint32_t merge = m_tree->GetSelectedMerge(); merge != kNone) {
        return merge;
    }
    return m_tree->GetSelectedGroupID();
}

void CEventFormView::OnSelectionChanged() {
    const uint32_t id = GetReportedId();
    // A cleared selection posts nothing.
    if (id != kNone && m_notify != nullptr) {
        m_notify->PostMessage(kSelectionMessage, id, 0);
    }
}

void CEventFormView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    // With a width of 200 and the tree at x 1, the tree becomes 196 wide; max stops the size going
    // negative in a very small pane.
    m_tree->setGeometry(m_tree->x(), m_tree->y(), std::max(0, width() - m_tree->x() - kRightGap),
                        std::max(0, height() - m_tree->y()));
}
