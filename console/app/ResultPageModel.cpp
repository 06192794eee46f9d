/*
 * Holds the result page's state (current event, selected run or merge, live merge) and decides
 * which tasks are enabled and what they do. Selections come in from the page and record changes
 * from the data store's observers; both end in UpdateTasks, which works the task states out
 * afresh. Commands look records up by id when they run, since a record may be gone by then. Edits
 * follow one pattern: ask for a change record, fill it in, then call CommitChanges. Windows,
 * dialogs and the tree are reached only through IResultPageView.
 */
#include "console/app/ResultPageModel.h"

#include "console/app/IResultPageView.h"
#include "console/ui/ZelMenu.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Merge.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <algorithm>

namespace {

// Takes language keys, not finished texts, and returns the id of the pressed button, so questions
// compare it with IDYES.
int Ask(const std::string& textKey, const std::string& captionKey, unsigned style) {
    return ZServices::MessageBox().Show(nullptr, CLanguages::CurrentText(textKey),
                                        CLanguages::CurrentText(captionKey), style);
}

}  // namespace

// Without a data store nothing is attached, and the model then hears of no run or merge changes.
ResultPageModel::ResultPageModel(IResultPageView& view, CRMComm& comm)
    : m_view(view), m_comm(comm) {
    if (CBaseDataCommInterface* store = m_comm.GetDataStore()) {
        CRunsObserver::Attach(store);
        CMergesObserver::Attach(store);
    }
}

ResultPageModel::~ResultPageModel() = default;

// The live merge is found first because UpdateTasks reads m_liveMergeId.
void ResultPageModel::OnDataReady() {
    RefreshLiveMerge();
    UpdateTasks();
}

void ResultPageModel::OnEventSelected(CBaseEvent* event) {
    if (event == m_currentEvent) {
        return;
    }
    // Set before DeselectItem, which may update the tasks and would otherwise judge them by the
    // old event. The old results are released before the frame moves to the new event.
    m_currentEvent = event;
    m_view.SelectInEventSelector(event);
    DeselectItem();
    m_view.SetFrameEvent(event);
    // Still needed after DeselectItem, which returns early without updating when nothing was
    // selected.
    UpdateTasks();
}

// The name is the class filter, so the same run under another name counts as a new choice and is
// shown again, while a repeat of both id and name does nothing. kNoId passes the first check and
// simply clears the selection.
void ResultPageModel::SelectItem(uint32_t id, const std::string& name) {
    if (id != kNoId && !IsRunId(id) && !IsMergeId(id)) {
        return;
    }
    if (id == m_selectedId && name == m_selectedName) {
        return;
    }
    DeselectItem();
    // Has to follow DeselectItem, which resets the id to kNoId.
    m_selectedId = id;
    if (IsRunId(id)) {
        m_selectedName = name;
        if (CRun* run = m_comm.FindRun(id)) {
            m_view.ShowRun(*run, name);
            // Remembered so that OnRunsChanged can tell whether the results on show still fit the
            // run.
            m_runType = run->GetType();
            m_runRunning = run->HasFlag(CBaseRun::kFlagStarted);
        }
    } else if (IsMergeId(id)) {
        m_selectedName = name;
        if (CMerge* merge = m_comm.FindMerge(id)) {
            m_view.ShowMerge(*merge, name);
        }
    }
    UpdateTasks();
}

// Releases the windows' hold on their records; OnRunsChanged and OnMergesChanged rely on this when
// the selected record is removed.
void ResultPageModel::DeselectItem() {
    if (m_selectedId == kNoId) {
        return;
    }
    m_view.ReleaseResults();
    m_selectedId = kNoId;
    UpdateTasks();
}

// Computes each task from the present state and keeps no earlier result, so it may be called at
// any time and more than once. Example: with a calculated merge selected and no live merge,
// calculate, clear and start live are on and stop live is off; once that merge is live, the four
// are reversed.
void ResultPageModel::UpdateTasks() {
    const bool selected = m_selectedId != kNoId;
    const bool run = IsRunSelected();
    const bool merge = IsMergeSelected();
    // A run counts here even when unfinished, because a starting grid can be made for it as well
    // as from it. SelectionHasResults is stricter and asks for a finished run.
    bool hasResults = run;
    if (merge) {
        const CMerge* record = m_comm.FindMerge(m_selectedId);
        hasResults = record != nullptr && (record->GetFlags() & kMergeCalculated) != 0;
    }
    m_view.EnableTask(kStartingGrid, selected && hasResults);
    for (const uint32_t task : {kAssignPoints, kClearPoints, kAnnouncements, kCopyToRun,
                                kExportResults, kExportPoints, kPrint}) {
        m_view.EnableTask(task, selected);
    }
    m_view.EnableTask(kPenalties, run);
    m_view.EnableTask(kExportLaptimes, run);
    m_view.EnableTask(kNewMergeEasy, m_currentEvent != nullptr);
    m_view.EnableTask(kNewMerge, true);
    m_view.EnableTask(kModifyMerge, merge);
    // A live merge blocks calculating, clearing and starting for every merge, not only for itself.
    const bool noLiveMerge = m_liveMergeId == kNoId;
    m_view.EnableTask(kCalculateMerge, merge && noLiveMerge);
    m_view.EnableTask(kClearMerge, merge && noLiveMerge);
    m_view.EnableTask(kStartLiveMerge, merge && noLiveMerge);
    m_view.EnableTask(kStopLiveMerge, merge && IsSelectedMergeLive());
    const CRun* shown = run ? m_comm.FindRun(m_selectedId) : nullptr;
    m_view.EnableTask(kTrackChart, shown != nullptr && shown->HasFlag(CBaseRun::kFlagStarted));
}

// The value doubles as the live switch: StartLiveMerge writes 1 and StopLiveMerge writes 0. A
// deleted merge never counts, whatever its value.
bool ResultPageModel::IsLive(const CBaseMerge& merge) {
    return merge.GetValue() != 0 && !merge.IsDeleted();
}

bool ResultPageModel::IsSelectedMergeLive() {
    if (!IsMergeSelected()) {
        return false;
    }
    const CMerge* merge = m_comm.FindMerge(m_selectedId);
    // When the record cannot be found, the last known live id decides.
    return merge != nullptr ? IsLive(*merge) : m_selectedId == m_liveMergeId;
}

// The first live merge found wins, and kNoId stands for none. The view hears of it only when the
// id changes.
void ResultPageModel::RefreshLiveMerge() {
    uint32_t live = kNoId;
    // GetNextMerge takes no argument, so the client keeps the place in the walk; do not start
    // another merge walk inside the loop.
    for (CMerge* merge = m_comm.GetFirstMerge(); merge != nullptr; merge = m_comm.GetNextMerge()) {
        if (IsLive(*merge)) {
            live = merge->GetId();
            break;
        }
    }
    if (live != m_liveMergeId) {
        m_liveMergeId = live;
        m_view.SetTreeLiveMerge(live);
    }
}

// Only changes to the selected run matter; others leave the page as it is.
void ResultPageModel::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    if (run == nullptr || m_selectedId == kNoId || run->GetId() != m_selectedId) {
        return;
    }
    if (kind == kChangeModified) {
        if (run->GetType() != m_runType || run->HasFlag(CBaseRun::kFlagStarted) != m_runRunning) {
            // The result window is built for the run's type and state: build it again.
            const uint32_t id = m_selectedId;
            // The id is copied first because this call resets it. Without the call, SelectItem
            // would see the same id and name and return without building anything.
            DeselectItem();
            SelectItem(id, m_view.GetTreeSelectionName());
        } else {
            UpdateTasks();
        }
    } else if (kind == kChangeRemoved) {
        DeselectItem();
    }
}

void ResultPageModel::OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t) {
    // Done for every notice, since a merge other than the selected one may have gone live or
    // stopped.
    RefreshLiveMerge();
    if (merge == nullptr) {
        UpdateTasks();
        return;
    }
    const bool isSelected = m_selectedId != kNoId && merge->GetId() == m_selectedId;
    // NewMerge sets this flag for one use. It is cleared before selecting, so merges added later
    // leave the operator's selection alone.
    if (kind == kChangeAdded && m_selectNewMerge) {
        m_selectNewMerge = false;
        SelectItem(merge->GetId(), m_view.GetTreeSelectionName());
    } else if (kind == kChangeRemoved && isSelected) {
        DeselectItem();
    }
    // Covers a plain modification too, for example when the selected merge has just become
    // calculated.
    UpdateTasks();
}

// The undeleted direct children of the current event, sorted by name. The sort is stable, so
// groups with equal names keep the order in which the client listed them.
std::vector<CBaseEvent*> ResultPageModel::SortedGroups() {
    std::vector<CBaseEvent*> groups;
    if (m_currentEvent == nullptr) {
        return groups;
    }
    const uint32_t eventId = m_currentEvent->GetId();
    for (Cevent* each = m_comm.GetFirstEvent(); each != nullptr; each = m_comm.GetNextEvent()) {
        if (each->GetParentId() == eventId && !each->IsDeleted()) {
            groups.push_back(each);
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](CBaseEvent* a, CBaseEvent* b) {
        return a->GetEventName() < b->GetEventName();
    });
    return groups;
}

void ResultPageModel::NewMerge(bool easy) {
    if (m_currentEvent == nullptr) {
        return;
    }
    const std::vector<CBaseEvent*> groups = SortedGroups();
    CZelMenu menu;
    menu.AppendItem(CLanguages::CurrentText("lgLabel_Select_Group_For_Merge"), MF_STRING,
                    kSelectGroupItem);
    menu.AppendItem({}, MF_SEPARATOR, 0);
    for (size_t index = 0; index < groups.size(); ++index) {
        // An item's command is kFirstGroupItem plus its index in groups, which the check below
        // turns back into the index.
        menu.AppendItemWithImageList(groups[index]->GetEventName(), MF_STRING,
                                     kFirstGroupItem + static_cast<uint32_t>(index),
                                     m_view.GetPageImages(), kGroupPicture);
    }
    const uint32_t command = Track(menu);
    // With three groups only kFirstGroupItem to kFirstGroupItem + 2 pass; the title line and a
    // closed menu do not lead to a dialog.
    if (command < kFirstGroupItem || command - kFirstGroupItem >= groups.size()) {
        return;
    }
    // Assigned and not just set, so a dialog that made no merge also clears a wait left from an
    // earlier one.
    m_selectNewMerge = m_view.NewMerge(groups[command - kFirstGroupItem]->GetId(), easy);
}

void ResultPageModel::ShowSelectRunMessage() {
    Ask("lgMsgGeneral_Please_Select_Run", "lgTitle_Select_a_Run", MB_ICONINFORMATION);
}

void ResultPageModel::ShowSelectMergeMessage() {
    Ask("lgMsgGeneral_Please_Select_Merge", "lgTitle_Select_a_Merge", MB_ICONINFORMATION);
}

// A merge without calculated results needs no question. Otherwise "No" is the default button, so a
// hasty Enter keeps the results.
bool ResultPageModel::ConfirmRecalculation(const CBaseMerge& merge) {
    if ((merge.GetFlags() & kMergeCalculated) == 0) {
        return true;
    }
    return Ask("lgMsgGeneral_RecalculateMerge", "lgTitle_RecalculateMerge",
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ResultPageModel::CalculateMerge() {
    CalculateSelectedMerge(false);
}

// One live merge at a time: the refusal comes before the selection is looked at.
void ResultPageModel::StartLiveMerge() {
    if (m_liveMergeId != kNoId) {
        Ask("lgMsgGeneral_Merge_Already_Live", "lgTitle_Merge_Already_Live", MB_ICONINFORMATION);
        return;
    }
    CalculateSelectedMerge(true);
}

void ResultPageModel::CalculateSelectedMerge(bool live) {
    if (!IsMergeSelected()) {
        ShowSelectMergeMessage();
        return;
    }
    const CMerge* merge = m_comm.FindMerge(m_selectedId);
    // The lookup comes first because the question depends on the merge's flags; a merge that is
    // gone ends the command silently.
    if (merge == nullptr || !ConfirmRecalculation(*merge)) {
        return;
    }
    CModifyMerge* change = m_comm.ModifyMerge(m_selectedId);
    if (change == nullptr) {
        return;
    }
    // Sets the request flag, drops the calculated mark and leaves the other bits alone. The mark
    // is never set in this model; it has to arrive with the merge's data. The cast is needed
    // because the bit operations are done in int.
    change->SetFlags(static_cast<uint8_t>(
        (change->GetFlags() & ~(kMergeCalculate | kMergeCalculated)) | kMergeCalculate));
    if (live) {
        change->SetValue(1);
    }
    m_comm.CommitChanges(0, 0);
}

// Changes only the value, so the flags, and with them the calculated mark, stay as they are.
void ResultPageModel::StopLiveMerge() {
    if (!IsMergeSelected()) {
        ShowSelectMergeMessage();
        return;
    }
    if (CModifyMerge* change = m_comm.ModifyMerge(m_selectedId)) {
        change->SetValue(0);
        m_comm.CommitChanges(0, 0);
    }
}

void ResultPageModel::ClearMerge() {
    if (!IsMergeSelected()) {
        ShowSelectMergeMessage();
        return;
    }
    if (Ask("lgMsgGeneral_Clear_Merge", "lgTitle_Clear_Merge", MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        return;
    }
    if (CModifyMerge* change = m_comm.ModifyMerge(m_selectedId)) {
        // Dropping both flags removes the results' mark and also any request still waiting; the
        // live value is not touched.
        change->SetFlags(
            static_cast<uint8_t>(change->GetFlags() & ~(kMergeCalculate | kMergeCalculated)));
        m_comm.CommitChanges(0, 0);
    }
}

// Sets the points of every competitor in the run, or of every row in the merge, to zero after a
// confirmation. All changes go out in the single commit at the end.
void ResultPageModel::ClearPoints() {
    CRun* run = IsRunSelected() ? m_comm.FindRun(m_selectedId) : nullptr;
    CMerge* merge = IsMergeSelected() ? m_comm.FindMerge(m_selectedId) : nullptr;
    if (run == nullptr && merge == nullptr) {
        return;
    }
    const std::string name = run != nullptr ? run->GetRunName() : merge->GetName();
    if (ZServices::MessageBox().Show(nullptr, CurrentFormat("lgMsgGeneral_Clear_Points", name),
                                     CLanguages::CurrentText("lgTitle_Confirm_Clear_Points"),
                                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    if (run != nullptr) {
        // The ids are collected before the first change, so that asking for change records cannot
        // disturb the walk over the competitors. The merge branch does the same with its row keys.
        std::vector<uint32_t> competitors;
        for (CBaseCompetitor* each = m_comm.GetFirstCompetitor(m_selectedId); each != nullptr;
             each = m_comm.GetNextCompetitor(m_selectedId)) {
            competitors.push_back(each->GetId());
        }
        for (const uint32_t competitorId : competitors) {
            if (CModifyCompetitor* change = m_comm.ModifyCompetitor(m_selectedId, competitorId)) {
                change->SetPoints(0);
            }
        }
    } else {
        std::vector<uint32_t> rows;
        CObjectVector<CBaseMergeRow>& order = merge->GetRowOrder();
        for (size_t index = 0; index < order.GetCount(); ++index) {
            if (const CBaseMergeRow* row = order.GetAt(index)) {
                rows.push_back(row->GetRowKey());
            }
        }
        for (const uint32_t rowKey : rows) {
            if (CModifyMergeRow* change = m_comm.ModifyMergeRow(m_selectedId, rowKey)) {
                change->SetPoints(0);
            }
        }
    }
    m_comm.CommitChanges(0, 0);
}

// Final results mean a finished run or a calculated merge. This decides whether the selection is
// the source of a starting grid or its target.
bool ResultPageModel::SelectionHasResults() {
    if (IsRunSelected()) {
        const CRun* run = m_comm.FindRun(m_selectedId);
        return run != nullptr && run->IsFinished();
    }
    if (IsMergeSelected()) {
        const CMerge* merge = m_comm.FindMerge(m_selectedId);
        return merge != nullptr && (merge->GetFlags() & kMergeCalculated) != 0;
    }
    return false;
}

// Finds the other end of a grid among the selection's siblings under the same event. Example: runs
// A and B are finished and C is not. With A selected the list is C; with C selected it is A and B,
// followed by the calculated merges.
std::vector<uint32_t> ResultPageModel::StartingGridCandidates() {
    std::vector<uint32_t> candidates;
    uint32_t parentId = kNoId;
    if (const CRun* run = IsRunSelected() ? m_comm.FindRun(m_selectedId) : nullptr) {
        parentId = run->GetEventId();
    } else if (const CMerge* merge = IsMergeSelected() ? m_comm.FindMerge(m_selectedId) : nullptr) {
        parentId = merge->GetEventId();
    }
    if (parentId == kNoId) {
        return candidates;
    }
    const bool hasResults = SelectionHasResults();
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (run->GetEventId() != parentId || run->GetId() == m_selectedId ||
            run->HasFlag(CBaseRun::kFlagDeleted)) {
            continue;
        }
        // A grid is made for a run that has not finished, from results that are final.
        if (run->IsFinished() != hasResults) {
            candidates.push_back(run->GetId());
        }
    }
    // Merges are offered only as a source, since a grid is made for a run.
    if (!hasResults) {
        for (CMerge* merge = m_comm.GetFirstMerge(); merge != nullptr;
             merge = m_comm.GetNextMerge()) {
            if (merge->GetEventId() == parentId && merge->GetId() != m_selectedId &&
                !merge->IsDeleted() && (merge->GetFlags() & kMergeCalculated) != 0) {
                candidates.push_back(merge->GetId());
            }
        }
    }
    return candidates;
}

void ResultPageModel::StartingGrid() {
    if (m_currentEvent == nullptr) {
        return;
    }
    const bool hasResults = SelectionHasResults();
    std::string name;
    if (const CRun* run = IsRunSelected() ? m_comm.FindRun(m_selectedId) : nullptr) {
        name = run->GetRunName();
    } else if (const CMerge* merge = IsMergeSelected() ? m_comm.FindMerge(m_selectedId) : nullptr) {
        name = merge->GetName();
    }
    const std::vector<uint32_t> candidates = StartingGridCandidates();
    bool gridMade = false;
    if (IsRunSelected()) {
        CRun* run = m_comm.FindRun(m_selectedId);
        // A run that already carries this setting and has competitors opens its grid directly,
        // without asking for a source again.
        gridMade = run != nullptr && run->GetExtraSettings().HasKey("StartingGridCreated") &&
                   m_comm.GetCompetitorCount(m_selectedId) > 0;
    }
    if (gridMade || candidates.empty()) {
        m_view.OpenStartingGrid(m_selectedId);
        return;
    }
    CZelMenu menu;
    menu.AppendItem(CurrentFormat(hasResults ? "lgMenu_Results_of_is_Starting_Grid_For"
                                             : "lgMenu_Starting_Grid_For_Is_Based_On",
                                  name),
                    hasResults ? MF_STRING : MF_STRING | MF_GRAYED, kGridTitleItem);
    menu.AppendItem({}, MF_SEPARATOR, 0);
    for (size_t index = 0; index < candidates.size(); ++index) {
        const uint32_t id = candidates[index];
        // Candidates mix run and merge ids, so the kind is worked out again from the id to find
        // the name.
        const CRun* run = IsRunId(id) ? m_comm.FindRun(id) : nullptr;
        const CMerge* merge = run == nullptr ? m_comm.FindMerge(id) : nullptr;
        menu.AppendItem(run != nullptr ? run->GetRunName() : merge->GetName(), MF_STRING,
                        kFirstCandidateItem + static_cast<uint32_t>(index));
    }
    menu.AppendItem({}, MF_SEPARATOR, 0);
    menu.AppendItem(CLanguages::CurrentText("lgMenu_Starting_Grid_Wizard"), MF_STRING,
                    kGridWizardItem);
    const uint32_t command = Track(menu);
    if (command == kGridWizardItem) {
        m_view.OpenStartingGrid(m_selectedId);
    } else if (command >= kFirstCandidateItem &&
               command - kFirstCandidateItem < candidates.size()) {
        const uint32_t chosen = candidates[command - kFirstCandidateItem];
        // The wizard takes the target first and the source second. A selection with results is the
        // source, so the chosen run comes first; otherwise the chosen record supplies the results
        // for the selected run.
        if (hasResults) {
            m_view.StartingGridWizard(chosen, m_selectedId);
        } else {
            m_view.StartingGridWizard(m_selectedId, chosen);
        }
    }
}

// Opens the menu at the view's point and returns the chosen command, which callers check against
// their own item ranges.
uint32_t ResultPageModel::Track(CZelMenu& menu) {
    return menu.TrackPopupMenu(nullptr, m_view.GetMenuPoint());
}
