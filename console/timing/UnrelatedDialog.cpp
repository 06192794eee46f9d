/*
 * Asks the operator what to do with the transponders of an UnrelatedQueue, one after another.
 * ShowNext displays the front of the queue or hides the dialog when it is empty; OnOK packs the
 * selected action, number and competitor into a Choice, passes it to the queue's Apply and moves
 * on. OnActionSelected fits the layout to the action, showing the number edit or widening the
 * dialog by the competitor pane. GetQueue makes the queue once Comm is there and registers
 * ShowNext as its listener. A run has to be set first, since ShowUnrelatedTransponder ignores
 * codes without one.
 */
#include "console/timing/UnrelatedDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/timing/RelatedCompetitorListCtrl.h"
#include "console/timing/ResultSearch.h"
#include "console/timing/TabRowPage.h"
#include "console/timing/UnrelatedActionList.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char* kActionListClass = "CUnrelatedActionList";
constexpr const char* kCompetitorListClass = "CRelatedCompetitorListCtrl";
constexpr const char* kTabsClass = "CUTF8TabCtrl";
// The labels of the competitor pane and of the actions.
constexpr int kCompetitorLabelId = -2;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The cast yields null when the control is of another type than the one asked for.
template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

void SetLabel(QWidget* widget, const std::string& text) {
    if (auto* label = dynamic_cast<QLabel*>(widget)) {
        label->setText(QString::fromStdString(text));
    }
}

// The operator's message boxes, through whichever service is installed when one is shown.
class ServiceMessageBox : public IMessageBox {
public:
    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override {
        return ZServices::MessageBox().Show(owner, text, caption, style);
    }
};

}  // namespace

// Evaluated as an argument of the base constructor, before any part of the object exists, so it
// must not use members. The template and its custom control classes are thereby registered before
// the base is given the id.
unsigned CUnrelatedDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    using Control = ZDialogTemplate::Control;
    const auto at = ZDialogTemplate::At;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Unrelated_Transponder_Dialog";
    dialog.rect = at(0, 0, 469, 292);
    // Labels that are never looked up share the id -1. The competitor label has an id of its own
    // because ShowCompetitorPane must find it to show or hide it.
    dialog.controls = {
        Control(kPictureId, Kind::kCustom, "", at(5, 4, 30, 28), 0, "CZelStatic"),
        Control(kTitleId, Kind::kStatic, "lgLabel_Unrelated_Transponder_Detected",
                at(40, 6, 175, 10)),
        Control(kSubtitleId, Kind::kStatic, "lgLabel_Unrelated_Transponder_Detected_Details",
                at(40, 18, 175, 8)),
        Control(-1, Kind::kStatic, "lgLabel_Transponder", at(10, 39, 52, 10)),
        Control(kTransponderId, Kind::kStatic, "", at(62, 37, 153, 12)),
        Control(-1, Kind::kStatic, "lgHeader_Timeline", at(10, 53, 52, 10)),
        Control(kTimelineId, Kind::kStatic, "", at(62, 51, 153, 12)),
        Control(kBufferId, Kind::kStatic, "", at(115, 67, 100, 10)),
        Control(-1, Kind::kStatic, "lgLabel_Select_an_Action", at(10, 77, 205, 8)),
        Control(kActionsId, Kind::kCustom, "", at(10, 87, 205, 178), 0, kActionListClass),
        Control(kApplyToAllId, Kind::kCheckBox, "lgButton_Apply_to_All", at(10, 274, 92, 10)),
        Control(kCompetitorLabelId, Kind::kStatic, "lgLabel_Select_a_Competitor",
                at(225, 77, 175, 8)),
        Control(kSearchId, Kind::kEdit, "", at(225, 87, 175, 12)),
        Control(kShowAllId, Kind::kButton, "lgButton_ShowAll", at(404, 86, 60, 14)),
        Control(kSourceTabsId, Kind::kCustom, "", at(225, 103, 239, 162), 0, kTabsClass),
        Control(kCompetitorsId, Kind::kCustom, "", at(227, 120, 235, 143), 0, kCompetitorListClass),
        Control(IDOK, Kind::kDefaultButton, "lgButton_OK", at(355, 272, 52, 14)),
        Control(IDCANCEL, Kind::kButton, "lgButton_Cancel", at(412, 272, 52, 14)),
    };
    // Adapts a factory that needs just the parent to the registered signature, which also passes
    // the template's control.
    const auto make = [](auto create) {
        return [create](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return create(parent);
        };
    };
    CZelDialog::RegisterControlClass(kActionListClass,
                                     make([](QWidget* p) { return new CUnrelatedActionList(p); }));
    CZelDialog::RegisterControlClass(
        kCompetitorListClass, make([](QWidget* p) { return new CRelatedCompetitorListCtrl(p); }));
    CZelDialog::RegisterControlClass(kTabsClass,
                                     make([](QWidget* p) { return new CUTF8TabCtrl(p); }));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CUnrelatedDialog::CUnrelatedDialog(QWidget* parent)
    : COperatorQueueDialog(RegisterTemplate(), parent),
      m_messageBox(std::make_unique<ServiceMessageBox>()),
      m_actions(Item<CUnrelatedActionList>(*this, kActionsId)),
      m_competitors(Item<CRelatedCompetitorListCtrl>(*this, kCompetitorsId)),
      m_tabs(Item<CUTF8TabCtrl>(*this, kSourceTabsId)),
      m_search(Item<CUTF8Edit>(*this, kSearchId)),
      m_showAll(Item<CUTF8Button>(*this, kShowAllId)),
      m_applyToAll(Item<QCheckBox>(*this, kApplyToAllId)) {
    // Comes after the control pointers are looked up, since OnInitDialog dereferences them.
    InitDialog();
}

CUnrelatedDialog::~CUnrelatedDialog() {
    // The searcher goes first, as it was given references to the search edit and the button and
    // works on the competitor list.
    m_searcher.reset();
    if (m_queue != nullptr) {
        // Without its listener the queue can no longer call ShowNext on a dialog that is being
        // destroyed. The list is then parted from the queue before the queue itself goes.
        m_queue->SetListener({});
        m_competitors->SetQueue(nullptr);
        m_competitors->DetachView();
        m_queue->ClearRun();
    }
}

UnrelatedQueue* CUnrelatedDialog::GetQueue() {
    // Made on first use, because Comm may still be null when the dialog is constructed. Until then
    // the result is null, which callers have to check.
    if (m_queue == nullptr && Comm() != nullptr) {
        m_queue = std::make_unique<UnrelatedQueue>(*Comm(), *m_messageBox);
        m_queue->SetOwner(this);
        m_queue->SetListener([this] { ShowNext(); });
        m_competitors->SetDataSource(Module(), Comm());
        m_competitors->SetQueue(m_queue.get());
    }
    return m_queue.get();
}

CUTF8Edit* CUnrelatedDialog::GetNumberEdit() const {
    return m_actions->GetNumberEdit();
}

void CUnrelatedDialog::OnInitDialog() {
    COperatorQueueDialog::OnInitDialog();
    Item<CZelStatic>(*this, kPictureId)->SetPngImage(kPicture);
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kTitleId), &CZelStyleTable::GetBoldFont);
    for (const int id : {kTransponderId, kTimelineId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetHeadingFont);
    }
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kBufferId), &CZelStyleTable::GetBoldFont);
    if (auto* buffer = Item<QLabel>(*this, kBufferId)) {
        buffer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        buffer->hide();
    }
    // Visibility and enabling are decided apart: ShowNext shows the box when two or more
    // transponders wait, OnActionSelected enables it according to the action.
    m_applyToAll->setEnabled(false);
    m_applyToAll->hide();
    m_showAll->setEnabled(false);

    m_actions->InitActions();
    // Connected after the lines are in, so that filling the list cannot reach OnActionSelected
    // while m_page does not exist yet.
    connect(m_actions, &QListWidget::currentRowChanged, this,
            [this](int) { OnActionSelected(GetSelectedAction()); });
    connect(m_actions, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnOK(); });

    // The competitor list lies in a page below the tab row, over the place the template gives the
    // tab control.
    const QRect tabsArea = m_tabs->geometry();
    m_page = new CTabRowPage(*m_tabs, "Competitors");
    m_competitors->setParent(m_page);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_page->Place(tabsArea);
    PlaceCompetitorList();
    m_competitors->show();
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int) { OnActionSelected(GetSelectedAction()); });
    connect(m_competitors, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { OnOK(); });

    m_search->SetCueBannerUtf8(Text("lgLabel_Search_Text"));
    m_searcher = std::make_unique<ResultSearch>(*m_search, *m_showAll, this);
    m_searcher->SetList(m_competitors);

    // currentRowChanged is emitted only when the row changes, so the handler is also called
    // directly; the layout is then right even if this line was already current. It needs the page
    // and the searcher made above.
    m_actions->SelectItem(UnrelatedQueue::kCreate);
    OnActionSelected(UnrelatedQueue::kCreate);
}

void CUnrelatedDialog::SetRun(CRun* run) {
    UnrelatedQueue* queue = GetQueue();
    if (queue == nullptr) {
        return;
    }
    // A null run is passed on to the queue as well, before the return below leaves tabs and list
    // as they are.
    queue->SetRun(run);
    if (run == nullptr) {
        return;
    }
    m_competitors->SetOwner(CRelatedCompetitorListCtrl::kCombined);
    // The first tab inserted into an empty row becomes current and would emit currentChanged,
    // opening the competitor pane halfway through the setup.
    const QSignalBlocker blocker(m_tabs);
    // The order of the keys fixes the tab indexes that the kTab constants stand for. Tabs are
    // appended, so ClearRun has to come between two runs or the row would hold them twice.
    for (const char* key :
         {"lgHeader_Run_or_Group", "lgLabel_Run", "lgLabel_Group", "lgLabel_Database"}) {
        m_tabs->InsertItemUtf8(m_tabs->count(), Text(key));
    }
    m_tabs->setCurrentIndex(kTabRunOrGroup);
    PlaceCompetitorList();
}

void CUnrelatedDialog::PlaceCompetitorList() {
    m_page->Refit();
    m_competitors->setGeometry(m_page->Inner(2));
}

void CUnrelatedDialog::ClearRun() {
    HideQueue();
    // Going back to quick creation also hides the competitor pane and narrows the dialog, so the
    // next run starts from the same state as a new dialog.
    m_actions->SelectItem(UnrelatedQueue::kCreate);
    OnActionSelected(UnrelatedQueue::kCreate);
    {
        // Removing the current tab would otherwise emit currentChanged and run OnActionSelected in
        // the middle of the clearing.
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0) {
            m_tabs->removeTab(0);
        }
    }
    m_competitors->DetachView();
    if (m_queue != nullptr) {
        m_queue->ClearRun();
    }
    // The next transponder then counts as new, even if its code equals m_shownLast.
    m_hasShown = false;
}

void CUnrelatedDialog::ShowUnrelatedTransponder(uint32_t code) {
    UnrelatedQueue* queue = GetQueue();
    // Code 0 is not taken as a transponder, and without a run there is nothing to relate one to.
    if (queue == nullptr || queue->GetRun() == nullptr || code == 0) {
        return;
    }
    // Queued at the front, because ShowNext displays the front and the operator should see this
    // transponder now.
    queue->QueueFront(code);
    ShowNext();
}

int CUnrelatedDialog::GetSelectedAction() const {
    return m_actions->GetSelectedItemKey();
}

void CUnrelatedDialog::ShowNext() {
    UnrelatedQueue* queue = GetQueue();
    if (queue == nullptr || queue->IsEmpty()) {
        // Also reached through the queue's listener while the dialog is hidden, when there is
        // nothing to hide.
        if (isVisible()) {
            HideQueue();
        }
        return;
    }
    const uint32_t code = queue->GetFront();
    SetLabel(GetDlgItem(kTransponderId), queue->TransponderText(code));
    SetLabel(GetDlgItem(kTimelineId), queue->TimelineText(code));
    // A chosen link survives from one transponder to the next; any other action falls back to
    // quick creation.
    if ((!m_hasShown || code != m_shownLast) && GetSelectedAction() != UnrelatedQueue::kLink) {
        // Reached when the front has changed or the dialog starts afresh. If the listener reports
        // a change behind an unchanged front, the action the operator has picked stays.
        m_actions->SelectItem(UnrelatedQueue::kCreate);
        OnActionSelected(UnrelatedQueue::kCreate);
    }
    QWidget* buffer = GetDlgItem(kBufferId);
    const bool several = queue->GetCount() >= 2;
    SetLabel(buffer, queue->BufferText());
    buffer->setVisible(several);
    m_applyToAll->setVisible(several);
    m_hasShown = true;
    m_shownLast = code;
    if (!isVisible()) {
        // The position is set only when the dialog is about to appear, so one that the operator
        // has moved stays in place from one transponder to the next. It is centred on the parent's
        // window if that is visible, otherwise on the primary screen.
        const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect area = over != nullptr && over->isVisible()
                               ? over->frameGeometry()
                               : QApplication::primaryScreen()->availableGeometry();
        move(area.center() - rect().center());
        ShowQueue();
    }
}

void CUnrelatedDialog::OnActionSelected(int key) {
    if (CUTF8Edit* number = GetNumberEdit()) {
        number->setVisible(key == UnrelatedQueue::kCreate);
        // The cursor goes behind a number already typed, so that typing continues it and does not
        // replace it.
        if (key == UnrelatedQueue::kCreate) {
            number->setFocus();
            number->end(false);
        }
    }
    ShowCompetitorPane(key == UnrelatedQueue::kLink);
    // Relies on kLink having the lowest of the four keys: creation and both keeping actions enable
    // the box, linking does not.
    m_applyToAll->setEnabled(key > UnrelatedQueue::kLink);
}

uint32_t CUnrelatedDialog::OwnerOfTab(int tab) const {
    const UnrelatedQueue* queue = m_queue.get();
    switch (tab) {
        case kTabRun:
            return queue != nullptr ? queue->GetRunId() : 0;
        case kTabGroup:
            return queue != nullptr ? queue->GetGroupId() : 0;
        case kTabDatabase:
            return UnrelatedQueue::kDatabase;
        // Covers the combined tab and also -1, the index of a row without tabs.
        default:
            return CRelatedCompetitorListCtrl::kCombined;
    }
}

void CUnrelatedDialog::ShowCompetitorPane(bool show) {
    const QWidget* edge = show ? static_cast<QWidget*>(m_page) : m_actions;
    // QRect::right() is the last pixel inside, hence the 1. For an edge at 10 that is 300 wide,
    // right is 310 and the dialog becomes 335 wide; buttons of 80 then stand at 146 and 230, with
    // 4 pixels between them.
    const int right = edge->geometry().right() + 1;
    resize(right + 25, height());
    QWidget* ok = GetDlgItem(IDOK);
    QWidget* cancel = GetDlgItem(IDCANCEL);
    const int width = ok->width();
    ok->move(right - 2 * width - 4, ok->y());
    cancel->move(right - width, cancel->y());
    for (QWidget* part : {GetDlgItem(kCompetitorLabelId), static_cast<QWidget*>(m_search),
                          static_cast<QWidget*>(m_showAll), static_cast<QWidget*>(m_tabs),
                          static_cast<QWidget*>(m_page)}) {
        part->setVisible(show);
    }

    // The old view is dropped in any case, so a hidden pane keeps none open and a change of tab
    // starts from a clean list.
    m_competitors->DetachView();
    m_competitors->SetOwner(CRelatedCompetitorListCtrl::kCombined);
    UnrelatedQueue* queue = m_queue.get();
    if (!show || queue == nullptr || queue->GetRun() == nullptr || Comm() == nullptr) {
        return;
    }
    // currentIndex is -1 while the row has no tabs, which is treated like the first tab.
    const int tab = std::max(m_tabs->currentIndex(), 0);
    m_sourceMode = tab > kTabRunOrGroup;
    const uint32_t owner = OwnerOfTab(tab);
    m_competitors->SetOwner(owner);
    // A view of its own: the search filters it.
    CParameters parameters;
    // A single source is opened by its owner's id. The combined view is opened by the run's id
    // instead, because OwnerOfTab returns the marker kCombined for that tab.
    if (m_sourceMode) {
        parameters.SetUInt("UniqueID", owner);
        m_competitors->OpenView(CRelatedCompetitorListCtrl::kCompetitorsView, true, parameters, 0);
    } else {
        parameters.SetUInt("UniqueID", queue->GetRunId());
        m_competitors->OpenView(CRelatedCompetitorListCtrl::kCombinedView, true, parameters, 0);
    }
    m_competitors->SetSortColumn("lgHeader_Class", true);
    for (const char* key :
         {"lgHeader_No", "lgHeader_Class", "lgHeader_Name", "lgHeader_Car_Transponders"}) {
        m_competitors->ShowColumn(std::string(key));
    }
    // Stands before the database filter below, so that the filter has the last word on which rows
    // are shown.
    m_searcher->ShowAll();
    if (tab == kTabDatabase && !queue->IsEmpty()) {
        bool isTransponderText = false;
        const std::string filter = queue->DatabaseFilter(&isTransponderText);
        m_competitors->SetFilter("lgHeader_Car_Transponders", filter, 1, true);
        if (isTransponderText) {
            // Shows the filter text in the search edit without its change signal, which could
            // start a search over the filter just set.
            const QSignalBlocker blocker(m_search);
            m_search->SetWindowTextUtf8(filter);
        }
        // Enabled by hand, so that the operator can lift the filter even when the search edit was
        // left empty.
        m_showAll->setEnabled(true);
    }
}

void CUnrelatedDialog::OnOK() {
    UnrelatedQueue* queue = GetQueue();
    if (queue == nullptr || queue->IsEmpty()) {
        // With nothing left to decide, this hides the dialog.
        ShowNext();
        return;
    }
    UnrelatedQueue::Choice choice;
    choice.action = GetSelectedAction();
    // A tick stays in the box while it is disabled, so isEnabled keeps one made for another action
    // from counting when a link is chosen.
    choice.applyToAll = m_applyToAll->isEnabled() && m_applyToAll->isChecked();
    if (CUTF8Edit* number = GetNumberEdit()) {
        choice.number = number->GetWindowTextUtf8();
    }
    if (choice.action == UnrelatedQueue::kLink) {
        m_competitors->GetSelectedCompetitor(choice.ownerId, choice.competitorId);
        choice.fromDatabase = m_tabs->currentIndex() == kTabDatabase;
    }
    const UnrelatedQueue::Result result = queue->Apply(choice);
    // Handled before the failure test, so that a rejected choice can have its number cleared too.
    if (result.clearNumber) {
        if (CUTF8Edit* number = GetNumberEdit()) {
            number->clear();
        }
    }
    // The dialog stays on the same transponder with the operator's selection, ready for another
    // try.
    if (result.failed) {
        return;
    }
    if (choice.action == UnrelatedQueue::kLink) {
        // The link action survives to the next transponder, so the competitor is deselected;
        // otherwise a second OK would link that one to the same competitor.
        m_competitors->SelectAll(false);
        m_searcher->ShowAll();
    }
    ShowNext();
}

void CUnrelatedDialog::OnCancel() {
    m_hasShown = false;
    if (m_queue != nullptr) {
        // Cancelling drops all waiting transponders, not just the one on display.
        m_queue->Clear();
    }
    if (CUTF8Edit* number = GetNumberEdit()) {
        number->clear();
    }
    HideQueue();
}
