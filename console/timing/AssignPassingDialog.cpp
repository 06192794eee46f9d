/*
 * Queues passings that need the operator and shows the front one, to be assigned to a competitor
 * or driver, corrected or deleted. The model's buffer holds the queue and calls Refresh through
 * its listener; Refresh shows the front passing or hides the dialog. The tree is filled from a
 * competitors view, with a results view telling who has manual passings. Assign and Delete change
 * a copy of the lap row, commit it and remove the passing from the buffer, which brings up the
 * next one. The run is kept by id and looked up at each use.
 */
#include "console/timing/AssignPassingDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/UTF8TreeCtrl.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidgetItem>

#include <optional>
#include <vector>

namespace {

// The template below names its custom controls by these strings, so the registered class and the
// control entry have to use the same constant.
constexpr const char* kPickerClass = "CZelDateTimeCtrl";
constexpr const char* kTreeClass = "CUTF8TreeCtrl";
// The decimals of passing times.
constexpr size_t kPassingDecimals = 0;
// The item data of the two roots.
constexpr int64_t kRootData = -1;
// The pictures of the passing kinds.
constexpr int kManualPicture = 14557;
constexpr int kPhotocellPicture = 14663;
// Room right of the tree when the dialog has no camera part, in pixels.
constexpr int kRightMargin = 25;
// The text colour of the picker.
constexpr const char* kPickerStyle = "color: #1791D9;";

// A root item has no parent, so the null case lets callers ask for the data of any item's parent
// without a check of their own.
int64_t DataOf(const QTreeWidgetItem* item) {
    return item == nullptr ? kRootData : item->data(0, Qt::UserRole).toLongLong();
}

// An item made with a parent belongs to that parent. With a null parent it belongs to nobody until
// it is added to the tree, as FillTree does with the two roots.
QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const std::string& text, int64_t data) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, QString::fromStdString(text));
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return item;
}

// Gives null when the id is absent or is no button. The callers use the result unchecked, so the
// ids they pass have to stay buttons in the template.
QAbstractButton* Button(const CZelDialog& dialog, int id) {
    return dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

void SetLabel(const CZelDialog& dialog, int id, const std::string& text) {
    if (auto* label = dynamic_cast<QLabel*>(dialog.GetDlgItem(id))) {
        label->setText(QString::fromStdString(text));
    }
}

}  // namespace

// Called in the constructor's initializer list, so the control classes and the template are
// registered before the base class is built with the id.
unsigned CAssignPassingDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kPickerClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CZelDateTimeCtrl(parent);
        });
    CZelDialog::RegisterControlClass(
        kTreeClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CUTF8TreeCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Assign_a_Passing";
    dialog.rect = ZDialogTemplate::At(0, 0, 517, 305);
    dialog.controls = {
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(8, 8, 22, 20), 0, "CZelStatic"},
        {kTitleId, Kind::kStatic, "", ZDialogTemplate::At(36, 8, 214, 12)},
        {kHintId, Kind::kStatic, "lgLabel_Select_a_Competitor_to_assign",
         ZDialogTemplate::At(36, 21, 214, 10)},
        {kTimeLabelId, Kind::kStatic, "lgHeader_TimeOfDay", ZDialogTemplate::At(8, 42, 56, 10)},
        {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(66, 40, 90, 14), 0, kPickerClass},
        {kInPitsId, Kind::kCheckBox, "lgLabel_Set_in_Pits", ZDialogTemplate::At(170, 42, 80, 10)},
        {kTreeLabelId, Kind::kStatic, "lgLabel_Select_a_Competitor",
         ZDialogTemplate::At(8, 62, 242, 10)},
        {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(8, 74, 242, 196), 0, kTreeClass},
        {kPhotoId, Kind::kStatic, "lgLabel_Photo", ZDialogTemplate::At(262, 62, 247, 10)},
        {kInBufferId, Kind::kStatic, "", ZDialogTemplate::At(8, 283, 86, 12)},
        {IDOK, Kind::kDefaultButton, "lgButton_Assign", ZDialogTemplate::At(98, 281, 48, 14)},
        {kDeleteId, Kind::kButton, "lgButton_Delete", ZDialogTemplate::At(150, 281, 48, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Close", ZDialogTemplate::At(202, 281, 48, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAssignPassingDialog::CAssignPassingDialog(QWidget* parent)
    : COperatorQueueDialog(RegisterTemplate(), parent) {
    // The listener holds a bare pointer to this dialog, which is why the destructor has to take it
    // out again.
    m_model.GetBuffer().SetListener([this] { Refresh(); });
}

CAssignPassingDialog::~CAssignPassingDialog() {
    // The listener goes first; otherwise a change reported while the buffer lets go of its view
    // would run Refresh on a dialog being destroyed.
    m_model.GetBuffer().SetListener({});
    m_model.GetBuffer().Follow(nullptr);
    CloseViews();
    CCompetitorsObserver::DetachFromAll();
}

// Dereferences without a check, so the controls have to exist. Refresh calls InitDialog before it
// gets here, and ClearTree looks for the control first. The same holds for Picker.
CUTF8TreeCtrl& CAssignPassingDialog::Tree() const {
    return *dynamic_cast<CUTF8TreeCtrl*>(GetDlgItem(kTreeId));
}

CZelDateTimeCtrl& CAssignPassingDialog::Picker() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kTimeId));
}

void CAssignPassingDialog::OnInitDialog() {
    COperatorQueueDialog::OnInitDialog();
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kTitleId), &CZelStyleTable::GetBoldFont);
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kInBufferId), &CZelStyleTable::GetBoldFont);
    CZelDateTimeCtrl& picker = Picker();
    picker.SetDurationFormat(true, true, true, GetDefaultTimeDecimals(kPassingDecimals));
    picker.setStyleSheet(QString::fromLatin1(kPickerStyle));
    // Also runs if setting the time from code reports a change, so ShowPassing clears the flag
    // after it has set the picker.
    picker.SetChangeHandler([this] { m_pickerChanged = true; });
    // Without a camera client there are no frames to show.
    GetDlgItem(kPhotoId)->hide();
    CUTF8TreeCtrl& tree = Tree();
    tree.setHeaderHidden(true);
    // A double click on one of the two roots does nothing, because Assign returns for them.
    connect(&tree, &QTreeWidget::itemDoubleClicked, this, [this] { Assign(); });
    connect(Button(*this, kDeleteId), &QAbstractButton::clicked, this, [this] { Delete(); });
}

void CAssignPassingDialog::SetRun(CRun* run) {
    // Set before the buffer follows the new view: if that triggers Refresh, FillTree already needs
    // the id of the new run.
    m_runId = run != nullptr ? run->GetId() : 0;
    CRMLapView* view =
        run != nullptr && Comm() != nullptr ? Comm()->GetLapView(run->GetId(), 0) : nullptr;
    m_model.GetBuffer().Follow(view);
}

// Stops following first, so no more passings of the old run come in while the tree and its views
// are taken down. The closing Refresh then brings the dialog in line with what the buffer still
// holds.
void CAssignPassingDialog::ClearRun() {
    m_model.GetBuffer().Follow(nullptr);
    m_runId = 0;
    ClearTree();
    CloseViews();
    Refresh();
}

// Looks the run up each time instead of keeping a pointer, so a run that Comm no longer finds
// gives null and the callers stop.
CRun* CAssignPassingDialog::FindRun() const {
    return Comm() != nullptr && m_runId != 0 ? Comm()->FindRun(m_runId) : nullptr;
}

void CAssignPassingDialog::AddPassing(const CRMLapViewRow& row) {
    // Only the id is queued; the row itself is fetched through FindFront when it is needed.
    m_model.GetBuffer().Add(row.GetId());
}

// Brings the dialog in line with the front of the queue. It runs on changes of the buffer and
// directly from ClearRun and OnCancel, so it has to bear being called repeatedly for the same
// passing.
void CAssignPassingDialog::Refresh() {
    const CRMLapViewRow* row = m_model.GetBuffer().FindFront();
    if (row == nullptr) {
        // Forgetting the shown id makes the next passing set the picker and the pits box afresh,
        // even if it is the same one again.
        m_shownId = 0;
        HideQueue();
        CloseViews();
        return;
    }
    // Has to come before FillTree and ShowPassing, which use the controls unchecked.
    InitDialog();
    // Filled only on the way from hidden to visible, so moving to the next passing keeps the tree
    // with its selection and expanded items.
    if (!isVisible()) {
        FillTree();
    }
    ShowPassing(*row);
    ShowQueue();
}

void CAssignPassingDialog::ShowPassing(const CRMLapViewRow& row) {
    // Without a title key the title, the picture and the picker's enabled state stay as they were.
    if (const char* title = AssignPassingModel::TitleKey(row)) {
        SetLabel(*this, kTitleId, CLanguages::CurrentText(title));
        if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId))) {
            picture->SetPngImage(row.IsManual() ? kManualPicture : kPhotocellPicture);
        }
        Picker().setEnabled(AssignPassingModel::IsTimeEditable(row));
    }
    // Without a camera part the dialog ends right of the tree.
    resize(Tree().geometry().right() + kRightMargin, height());
    // A passing shown already keeps what the operator set for it.
    if (row.GetId() != m_shownId) {
        m_shownId = row.GetId();
        Picker().SetDuration(AssignPassingModel::PickerTime(row.GetPassingTime()));
        // Cleared after SetDuration, so that only a change made later by the operator counts as a
        // new time in Assign.
        m_pickerChanged = false;
        Button(*this, kInPitsId)
            ->setChecked((row.GetFlags() & AssignPassingModel::kInPitsFlag) != 0);
    }
    SetLabel(*this, kInBufferId, m_model.InBufferText());
    // A competitor id of -1 marks an unassigned passing. For any other the tree is disabled and
    // the button reads OK, since only the time and the pits mark can still be changed.
    const bool unassigned = row.GetCompetitorId() == -1;
    Button(*this, IDOK)
        ->setText(QString::fromStdString(
            CLanguages::CurrentText(unassigned ? "lgButton_Assign" : "lgButton_OK")));
    Tree().setEnabled(unassigned);
}

void CAssignPassingDialog::showEvent(QShowEvent* event) {
    COperatorQueueDialog::showEvent(event);
    // A pit-lane mark means something only on a track that times the pit lane.
    bool pitLane = false;
    CRun* run = FindRun();
    // Without a run or a track the pits box stays disabled.
    if (CBaseTrack* track = run != nullptr ? run->GetTrack() : nullptr) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            const CBaseTimeline* timeline = timelines.GetAt(index);
            pitLane = pitLane || (timeline != nullptr && timeline->GetId() == kPitTimeline);
        }
    }
    Button(*this, kInPitsId)->setEnabled(pitLane);
    Tree().setFocus();
}

void CAssignPassingDialog::FillTree() {
    // An open competitors view means the tree is already filled and kept up to date by the view
    // callbacks.
    if (m_competitors != nullptr || Comm() == nullptr || m_runId == 0) {
        return;
    }
    // CloseViews empties only the item map, so the items of the previous filling are still in the
    // tree and have to go now.
    ClearTree();
    CUTF8TreeCtrl& tree = Tree();
    QFont bold = tree.font();
    bold.setBold(true);
    m_manualRoot =
        NewItem(nullptr, CLanguages::CurrentText("lgLabel_Competitors_with_Manual"), kRootData);
    m_runRoot = NewItem(nullptr, CLanguages::CurrentText("lgLabel_Competitors_in_Run"), kRootData);
    for (QTreeWidgetItem* root : {m_manualRoot, m_runRoot}) {
        root->setFont(0, bold);
        tree.addTopLevelItem(root);
        // Qt ignores setExpanded on an item that is not in a tree yet, so this follows
        // addTopLevelItem.
        root->setExpanded(true);
    }
    // The tree names competitors of the run and of its group: their lists stay open while it
    // shows them.
    if (CRun* run = FindRun()) {
        CCompetitorsObserver::Attach(run);
        CCompetitorsObserver::Attach(Comm()->FindEvent(run->GetEventId()));
    }
    CParameters parameters;
    parameters.SetInt("UniqueID", static_cast<int32_t>(m_runId));
    // Opened ahead of the competitors view, because placing a competitor under one of the roots
    // looks into the results.
    m_results = Comm()->GetView(kResultsView, false, parameters, 0);
    AttachView(m_results);
    // Its own view: sorted by number without reordering anybody else's.
    m_competitors = Comm()->GetView(kCompetitorsView, true, parameters, 0);
    // The member is assigned before attaching, since the callbacks ignore any view that is not
    // m_competitors.
    AttachView(m_competitors);
}

// The members are cleared before the views are detached, so a callback during detaching matches
// neither of them. The tree items stay until ClearTree.
void CAssignPassingDialog::CloseViews() {
    if (m_competitors == nullptr && m_results == nullptr) {
        return;
    }
    CVxView* competitors = m_competitors;
    CVxView* results = m_results;
    m_competitors = nullptr;
    m_results = nullptr;
    m_items.clear();
    DetachView(competitors);
    DetachView(results);
    CCompetitorsObserver::DetachFromAll();
}

void CAssignPassingDialog::ClearTree() {
    // The map holds plain pointers to items the tree owns, so it and the two root pointers are
    // emptied before the tree deletes the items.
    m_items.clear();
    m_manualRoot = nullptr;
    m_runRoot = nullptr;
    // The run can be cleared before the dialog was ever initialised, when there is no tree control
    // yet.
    if (GetDlgItem(kTreeId) != nullptr) {
        Tree().clear();
    }
}

QTreeWidgetItem* CAssignPassingDialog::FindItem(int32_t rowKey) const {
    const auto found = m_items.find(rowKey);
    return found == m_items.end() ? nullptr : found->second;
}

void CAssignPassingDialog::OnViewColumnsChanged(CVxView* view) {
    if (view == m_competitors) {
        view->SetSortColumn("lgHeader_No", true);
    }
}

// Mirrors changes of the competitors view into the tree. Rows are matched by id through m_items,
// so a row reported twice updates its item and adds no second one. Changes of the results view do
// not move items.
void CAssignPassingDialog::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view != m_competitors || m_runRoot == nullptr) {
        return;
    }
    if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : view->GetChangedRows()) {
            const auto found = m_items.find(row->GetId());
            if (found != m_items.end()) {
                // Deleting an item takes it out of the tree together with its driver items, so
                // only the map entry is left to erase.
                delete found->second;
                m_items.erase(found);
            }
        }
        return;
    }
    if (kind == kAllRows) {
        // New items are appended to their root, so the rows have to be sorted before they are
        // added. Rows that come singly later are placed at the end.
        view->Sort();
        for (const CVxViewRow* row : view->GetVisibleRows()) {
            AddCompetitorToTree(*row, false);
        }
        return;
    }
    for (const CVxViewRow* row : view->GetChangedRows()) {
        AddCompetitorToTree(*row, false);
    }
}

// The view is already going away, so its pointer is dropped without detaching. With m_competitors
// null, FillTree can build the tree again.
void CAssignPassingDialog::OnViewDestroyed(CVxView* view) {
    if (view == m_competitors) {
        m_competitors = nullptr;
        m_items.clear();
    }
    if (view == m_results) {
        m_results = nullptr;
    }
}

void CAssignPassingDialog::OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* /*subject*/,
                                                int64_t /*requestNumber*/) {
    // A view row can arrive before its competitor is known, and AddCompetitorToTree then skips it.
    // Every change of the competitor lists therefore retries the rows that have no item yet.
    if (m_competitors == nullptr || m_runRoot == nullptr) {
        return;
    }
    for (const CVxViewRow* row : m_competitors->GetVisibleRows()) {
        if (FindItem(row->GetId()) == nullptr) {
            AddCompetitorToTree(*row, false);
        }
    }
}

// Finds the competitor behind a view row by its owner and competitor id cells. The owner is
// written only when both cells exist, so callers start it at 0; it can be set even though the
// result is null.
CBaseCompetitor* CAssignPassingDialog::CompetitorOf(const CVxViewRow& row, uint32_t* owner) const {
    if (m_competitors == nullptr || Comm() == nullptr) {
        return nullptr;
    }
    const CVxViewCell* ownerCell =
        m_competitors->GetCellByColumnName(&row, "lgHeader_Run_or_Group");
    const CVxViewCell* idCell = m_competitors->GetCellByColumnName(&row, "lgHeader_CompetitorID");
    if (ownerCell == nullptr || idCell == nullptr) {
        return nullptr;
    }
    *owner = ownerCell->GetDWord();
    return Comm()->FindCompetitor(*owner, idCell->GetDWord());
}

void CAssignPassingDialog::AddCompetitorToTree(const CVxViewRow& row, bool manual) {
    uint32_t owner = 0;
    const CBaseCompetitor* competitor = CompetitorOf(row, &owner);
    if (competitor == nullptr || m_manualRoot == nullptr) {
        return;
    }
    // Counts as in the run only when the top bit is clear and kRunIdFlag is set; any other owner
    // gets no lookup in the results.
    const bool inRun = (owner & 0x80000000) == 0 && (owner & kRunIdFlag) != 0;
    // Stays empty when there is no result row or no such column, which keeps "not known" apart
    // from "has no manual passings" for UnderManualRoot.
    std::optional<bool> hasManuals;
    if (const CVxViewRow* result =
            m_results != nullptr && inRun
                ? m_results->FindRow(static_cast<int32_t>(competitor->GetId()))
                : nullptr) {
        if (const CVxViewCell* cell =
                m_results->GetCellByColumnName(result, "lgHeader_HasManuals")) {
            hasManuals = cell->GetDWord() != 0;
        }
    }
    QTreeWidgetItem* parent =
        AssignPassingModel::UnderManualRoot(inRun, hasManuals, manual) ? m_manualRoot : m_runRoot;
    const QString text = QString::fromStdString(AssignPassingModel::ItemText(*competitor));
    const int32_t key = row.GetId();
    QTreeWidgetItem* item = FindItem(key);
    // A competitor whose root has changed is deleted with its drivers and made anew under the
    // other root. The map entry still points to the deleted item until it is overwritten below, so
    // nothing may return in between.
    if (item != nullptr && item->parent() != parent) {
        delete item;
        item = nullptr;
    }
    if (item != nullptr) {
        if (item->text(0) != text) {
            item->setText(0, text);
        }
        return;
    }
    item = NewItem(parent, text.toStdString(), key);
    m_items[key] = item;
    parent->setExpanded(true);
    for (const auto& [index, driver] : AssignPassingModel::DriverItems(*competitor)) {
        // A driver item carries the driver index, not a row key, and is not entered in m_items.
        // Assign tells the two apart by the item's parent.
        NewItem(item, driver, index);
    }
}

void CAssignPassingDialog::Refuse(const char* key) {
    ZServices::MessageBox().Show(this, CLanguages::CurrentText(key),
                                 CLanguages::CurrentText("lgTitle_Assign_a_Passing"),
                                 MB_OK | MB_ICONWARNING);
}

// Applies what the operator set to the front passing. An unassigned passing first needs a target
// from the tree and a plan for its transponder; an assigned one goes straight to the time and the
// pits mark. Returns before the commit leave the passing at the front of the queue.
void CAssignPassingDialog::Assign() {
    const CRMLapViewRow* row = m_model.GetBuffer().FindFront();
    CRun* run = FindRun();
    if (row == nullptr || run == nullptr) {
        return;
    }
    // Taken now, so that removing the passing at the end does not need the row after the commit.
    const uint32_t rowId = row->GetId();
    const bool unassigned = row->GetCompetitorId() == -1;
    AssignPassingModel::Plan plan;
    const CVxViewRow* competitorRow = nullptr;
    if (unassigned) {
        const QTreeWidgetItem* selected = Tree().currentItem();
        if (selected == nullptr || DataOf(selected) == kRootData) {
            return;
        }
        AssignPassingModel::Target target;
        int64_t key = DataOf(selected);
        // The parent of a competitor item is a root, with data -1; the parent of a driver item is
        // a competitor. For driver 1 under the competitor with row key 57, the index becomes 1 and
        // the key 57.
        if (DataOf(selected->parent()) != kRootData) {
            // A driver of the competitor above it.
            target.driverIndex = static_cast<uint32_t>(key & 0xFF);
            key = DataOf(selected->parent());
        }
        competitorRow =
            m_competitors != nullptr ? m_competitors->FindRow(static_cast<int32_t>(key)) : nullptr;
        uint32_t owner = 0;
        const CBaseCompetitor* competitor =
            competitorRow != nullptr ? CompetitorOf(*competitorRow, &owner) : nullptr;
        if (competitor == nullptr) {
            return;
        }
        target.transponders = competitor->GetTransponders();
        target.inRun = (owner & 0x80000000) == 0;
        std::vector<const CBaseCompetitor*> competitors;
        // The numbers already taken are gathered from the run's own competitors, also when the
        // chosen one belongs to the group.
        if (CCompetitorContainer* container = run->GetCompetitors()) {
            CObjectMap<uint32_t, CBaseCompetitor>& all = container->GetCompetitors();
            for (const CBaseCompetitor* c = all.GetFirst(); c != nullptr; c = all.GetNext()) {
                competitors.push_back(c);
            }
        }
        plan = AssignPassingModel::PlanAssignment(target,
                                                  AssignPassingModel::TakenNumbers(competitors));
        // Both refusals come before anything is created or modified, so there are no changes to
        // discard.
        if (plan.verdict == AssignPassingModel::Verdict::kDriverIndexTooHigh) {
            Refuse("lgMsgGeneral_Driver_Index_Too_High");
            return;
        }
        if (plan.verdict == AssignPassingModel::Verdict::kNoFreeNumber) {
            Refuse("lgMsgGeneral_No_Free_Manual_Number");
            return;
        }
        if (plan.addToRun) {
            CModifyCompetitor* added = Comm()->NewCompetitor(m_runId);
            if (added == nullptr) {
                return;
            }
            // CopyFrom comes first, since the copied transponders would otherwise replace the one
            // set after it.
            added->CopyFrom(*competitor);
            if (plan.giveTransponder) {
                added->SetTransponderAt(0, plan.competitorTransponder);
            }
        } else if (plan.giveTransponder) {
            // A competitor that is not to be added only gets the planned transponder in its first
            // place.
            CModifyCompetitor* modified = Comm()->ModifyCompetitor(m_runId, competitor->GetId());
            if (modified == nullptr) {
                return;
            }
            modified->SetTransponderAt(0, plan.competitorTransponder);
        }
    }
    CRMLapViewRow* copy = Comm()->ModifyLapViewRow(m_runId, *row);
    if (copy == nullptr) {
        // Nothing of the action goes out with a later commit.
        Comm()->DiscardChanges();
        return;
    }
    if (unassigned) {
        // For a passing already assigned the plan was never filled in, so its transponder must not
        // be touched.
        copy->GetFields().transponder = plan.transponder;
    }
    RMLapRow& fields = copy->GetFields();
    // Sets or clears just the pits bit; the other flags of the row are kept.
    fields.flags = Button(*this, kInPitsId)->isChecked()
                       ? fields.flags | AssignPassingModel::kInPitsFlag
                       : fields.flags & ~AssignPassingModel::kInPitsFlag;
    // Without a value the copy keeps the passing time it came with.
    if (const std::optional<int64_t> time =
            AssignPassingModel::NewTimeOfDay(*row, m_pickerChanged, Picker().GetDuration())) {
        fields.passingTime = *time;
    }
    // A single commit covers the added or modified competitor and the lap row.
    Comm()->CommitChanges(0, 0);
    if (competitorRow != nullptr) {
        // It has a manual passing now.
        AddCompetitorToTree(*competitorRow, true);
    }
    // Unticked before the removal, because the buffer's listener may at once show the next passing
    // and set the box from its flags; afterwards it would wipe that mark.
    Button(*this, kInPitsId)->setChecked(false);
    m_model.GetBuffer().Remove(rowId);
}

void CAssignPassingDialog::Delete() {
    const CRMLapViewRow* row = m_model.GetBuffer().FindFront();
    if (row == nullptr || Comm() == nullptr) {
        return;
    }
    const uint32_t rowId = row->GetId();
    CRMLapViewRow* copy = Comm()->ModifyLapViewRow(m_runId, *row);
    if (copy == nullptr) {
        return;
    }
    // The row is marked as deleted in a copy and committed like any other change. This works for
    // assigned and unassigned passings alike, without a selection in the tree.
    copy->SetDeleted(true);
    Comm()->CommitChanges(0, 0);
    m_model.GetBuffer().Remove(rowId);
}

void CAssignPassingDialog::OnCancel() {
    // The waiting passings stay unassigned at the server.
    m_model.GetBuffer().Clear();
    Button(*this, kInPitsId)->setChecked(false);
    // With the queue emptied, Refresh finds no front passing, hides the dialog and closes the
    // tree's views.
    Refresh();
}
