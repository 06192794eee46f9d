/*
 * Keeps a tree of tracks, events, runs and merges in step with the data store. Fill builds it
 * parents first; afterwards the store's callbacks add, update or remove single items, and
 * m_itemMap finds a record's item by its id. The classes of one run hang below it as extra items
 * that carry the run's id but are not in the map, which is how the code tells them from the run
 * itself. Selections asked for before their record exists wait in the m_pending members. Renaming
 * goes the other way, through modification records and a commit.
 */
#include "console/controls/RMTreeCtrl.h"

#include "console/controls/RecordLabelDelegate.h"
#include "console/controls/RecordOrder.h"
#include "console/controls/RecordStripImages.h"
#include "console/controls/RecordTreeItem.h"
#include "console/controls/RunComboFiller.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>

#include <optional>
#include <vector>

namespace {

constexpr int kTrackImage = 0;
constexpr int kTrackSelectedImage = 1;
constexpr int kEventImage = 2;
constexpr int kEventSelectedImage = 3;
constexpr size_t kTimeRoom = 64;

// The start time before a run's name, by the locale's clock.
const char* TimePrefixFormat() {
    return UsesTwelveHourClock() ? "%I:%M %p - " : "%H:%M - ";
}

// The QImage only borrows the bitmap's pixels, at 4 bytes each, so a copy is taken and the pixmap
// does not depend on the bitmap's lifetime. A missing or empty bitmap gives a null pixmap, which
// SetImages leaves out of the icon.
QPixmap ToPixmap(const ZBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->IsEmpty()) {
        return QPixmap();
    }
    const QImage view(reinterpret_cast<const uchar*>(bitmap->pixels.data()), bitmap->width,
                      bitmap->height, bitmap->width * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(view.copy());
}

}  // namespace

// Holds back repainting and the tree's signals, such as itemSelectionChanged, during a change.
// Scopes nest: when OnRunsChanged calls Fill the depth goes 1, 2, 1, 0, and only the step back to
// 0 turns painting on again. Code that listens for selection signals therefore hears nothing of
// selections made inside a scope.
class CRMTreeCtrl::UpdateScope {
public:
    explicit UpdateScope(CRMTreeCtrl& tree) : m_tree(tree), m_quiet(&tree) {
        if (m_tree.m_updateDepth++ == 0) {
            m_tree.setUpdatesEnabled(false);
        }
    }
    ~UpdateScope() {
        if (--m_tree.m_updateDepth == 0) {
            m_tree.setUpdatesEnabled(true);
            m_tree.viewport()->update();
        }
    }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    CRMTreeCtrl& m_tree;
    // QSignalBlocker restores the state it found, so an inner scope leaves the signals blocked for
    // the outer one.
    QSignalBlocker m_quiet;
};

CRMTreeCtrl::CRMTreeCtrl(QWidget* parent)
    : CZelTreeCtrl(parent), m_timePrefixFormat(TimePrefixFormat()) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on the selected item or the platform's edit key asks for an edit; BeginLabelEdit
    // decides whether it starts.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_labelDelegate = new RecordLabelDelegate(
        [this](const QModelIndex& index, std::string& text) {
            return BeginLabelEdit(itemFromIndex(index), text);
        },
        [this](const QModelIndex& index, const std::string* text) {
            EndLabelEdit(itemFromIndex(index), text);
        },
        kLabelLength, this);
    setItemDelegate(m_labelDelegate);
}

CRMTreeCtrl::~CRMTreeCtrl() {
    // The delegate is a child of the tree, so Qt deletes it only after this class's members are
    // gone, while its callbacks still capture the tree; hence this call before anything else.
    m_labelDelegate->Forget();
    CloseClasses();
}

// Only stores the pointer. AttachStore or SetEventFilter has to follow before the tree shows or
// follows records.
void CRMTreeCtrl::SetData(CRMComm* comm) {
    m_comm = comm;
}

void CRMTreeCtrl::LoadImages(int bitmapId) {
    m_images = RecordStripImages::Load(bitmapId);
    // The cache is keyed by picture index, so icons made from the former strip must go. Items
    // already listed keep their icon until SetImages runs for them again.
    m_icons.clear();
    setIconSize(QSize(m_images.GetWidth(), m_images.GetHeight()));
}

// Changes no items itself: the options count from the next Fill or record update. The clock format
// is read again here too, so a changed locale setting reaches run labels that are written later.
void CRMTreeCtrl::SetOptions(bool showTracks, bool allowLabelEditing, bool thirdOption,
                             bool autoExpand) {
    m_showTracks = showTracks;
    m_labelEditingAllowed = allowLabelEditing;
    m_thirdOption = thirdOption;
    m_autoExpand = autoExpand;
    m_timePrefixFormat = TimePrefixFormat();
}

void CRMTreeCtrl::ShowMergesAndRuns(bool merges, bool runs) {
    m_showMerges = merges;
    m_showRuns = runs;
}

void CRMTreeCtrl::AttachStore(bool showAllEvents) {
    m_showAllEvents = showAllEvents;
    if (m_comm == nullptr) {
        return;
    }
    FollowStore();
    Fill();
}

// Restricts the tree to one event, whose children then stand at the root. An expansion still
// waiting is dropped, as it was asked of the former contents.
void CRMTreeCtrl::SetEventFilter(uint32_t eventId, bool showGroups) {
    m_eventFilter = eventId;
    m_showAllEvents = false;
    m_pendingExpand = kNone;
    m_showGroups = showGroups;
    // A tree given only its event follows the store as well: groups, runs and merges made after
    // the event was chosen take their places.
    FollowStore();
    Fill();
}

void CRMTreeCtrl::FollowStore() {
    CBaseDataCommInterface* store = m_comm != nullptr ? m_comm->GetDataStore() : nullptr;
    if (store == nullptr) {
        return;
    }
    // Attaching again to a subject followed already changes nothing.
    CTracksObserver::Attach(store);
    CEventsObserver::Attach(store);
    CRunsObserver::Attach(store);
    CMergesObserver::Attach(store);
}

void CRMTreeCtrl::Fill() {
    const UpdateScope scope(*this);
    // The map goes first, because clearing the widget deletes the items its pointers refer to.
    m_itemMap.clear();
    QTreeWidget::clear();
    if (m_comm == nullptr) {
        return;
    }
    for (CTrack* track = m_comm->GetFirstTrack(); track != nullptr;
         track = m_comm->GetNextTrack()) {
        if ((track->GetFlags() & CBaseTrack::kDeleted) == 0) {
            AddOrUpdateTrack(*track, false);
        }
    }
    // Parents first, whatever their ids: a group whose event came later would otherwise be
    // skipped at every rebuild.
    std::vector<Cevent*> events;
    for (Cevent* event = m_comm->GetFirstEvent(); event != nullptr;
         event = m_comm->GetNextEvent()) {
        if (!event->IsDeleted()) {
            events.push_back(event);
        }
    }
    // Works in rounds: an event whose parent is not listed yet waits for the next one. If B comes
    // before its parent A, round one adds A and round two adds B. A round that adds nothing ends
    // the loop, so events whose parent never appears are left out, and with groups hidden one
    // round is enough. Starting added at 1 only lets the first round run.
    for (size_t added = 1; added != 0 && !events.empty();) {
        added = 0;
        std::vector<Cevent*> waiting;
        for (Cevent* event : events) {
            AddOrUpdateEvent(*event, false);
            if (FindItem(event->GetId()) != nullptr) {
                ++added;
            } else {
                waiting.push_back(event);
            }
        }
        events.swap(waiting);
    }
    // Runs and merges come after the events, since their parent items have to exist by then.
    // Deleted runs are filtered out inside AddOrUpdateRun.
    for (CRun* run = m_comm->GetFirstRun(); run != nullptr; run = m_comm->GetNextRun()) {
        AddOrUpdateRun(*run, false);
    }
    for (CMerge* merge = m_comm->GetFirstMerge(); merge != nullptr;
         merge = m_comm->GetNextMerge()) {
        if (!merge->IsDeleted()) {
            AddOrUpdateMerge(*merge, false);
        }
    }
    // The items were added unsorted; one sort of the whole tree replaces a sort after each record.
    SortChildren(nullptr);
}

// Empties the tree but goes on following the store, so later changes can add items again.
void CRMTreeCtrl::Clear() {
    const UpdateScope scope(*this);
    m_itemMap.clear();
    QTreeWidget::clear();
}

CRMTreeCtrl::HTREEITEM CRMTreeCtrl::FindItem(uint32_t itemData) const {
    const auto found = m_itemMap.find(itemData);
    return found != m_itemMap.end() ? found->second : nullptr;
}

void CRMTreeCtrl::SelectRun(uint32_t runId) {
    // A selected class item also reports its run's id, so the class must be empty too; otherwise a
    // request for the run would leave the selection on the class.
    if (GetSelectedRun() == runId && GetSelectedClass().empty()) {
        return;
    }
    HTREEITEM item = FindItem(runId);
    if (item == nullptr) {
        // Remembered until AddOrUpdateRun places this run, which then selects it. A later request
        // replaces an earlier one.
        m_pendingRun = runId;
        return;
    }
    if (item->parent() != nullptr) {
        item->parent()->setExpanded(true);
    }
    Select(item);
}

void CRMTreeCtrl::SelectMerge(uint32_t mergeId) {
    if (GetSelectedMerge() == mergeId) {
        return;
    }
    HTREEITEM item = FindItem(mergeId);
    if (item == nullptr) {
        m_pendingMerge = mergeId;
        return;
    }
    if (item->parent() != nullptr) {
        item->parent()->setExpanded(true);
    }
    Select(item);
}

// If the item is not there yet, the id waits: AddOrUpdateEvent selects and expands the event when
// it is added, and the first run or merge placed below it expands it again and ends the wait.
void CRMTreeCtrl::ExpandAndSelect(uint32_t itemData) {
    HTREEITEM item = FindItem(itemData);
    if (item == nullptr) {
        m_pendingExpand = itemData;
        return;
    }
    item->setExpanded(true);
    Select(item);
}

// A selected class item counts as its run here, because it carries the run's id; GetSelectedClass
// tells the two apart.
uint32_t CRMTreeCtrl::GetSelectedRun() const {
    const uint32_t data = GetItemData(GetSelectedItem());
    return GetSelectedItem() != nullptr && RecordOrder::IsRun(data) ? data : kNone;
}

uint32_t CRMTreeCtrl::GetSelectedMerge() const {
    const uint32_t data = GetItemData(GetSelectedItem());
    return GetSelectedItem() != nullptr && RecordOrder::IsMerge(data) ? data : kNone;
}

// An event answers with its own id, while a run or merge answers with the event the store has for
// it, not with the item's parent, which can be another event when groups are hidden.
uint32_t CRMTreeCtrl::GetSelectedGroupID() const {
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr || m_comm == nullptr) {
        return kNone;
    }
    const uint32_t data = GetItemData(item);
    switch (RecordOrder::KindOf(data)) {
        case RecordOrder::Kind::kEvent:
            return data;
        case RecordOrder::Kind::kRun: {
            const CRun* run = m_comm->FindRun(data);
            return run != nullptr ? run->GetEventId() : kNone;
        }
        case RecordOrder::Kind::kMerge: {
            const CMerge* merge = m_comm->FindMerge(data);
            return merge != nullptr ? merge->GetEventId() : kNone;
        }
        case RecordOrder::Kind::kTrack:
            break;
    }
    return kNone;
}

// Goes from a run to its event and on to that event's top event, whose track is the answer. A
// merge gives kNone, as does a record the store cannot find.
uint32_t CRMTreeCtrl::GetSelectedTrackID() const {
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr || m_comm == nullptr) {
        return kNone;
    }
    const uint32_t data = GetItemData(item);
    uint32_t eventId = kNone;
    switch (RecordOrder::KindOf(data)) {
        case RecordOrder::Kind::kTrack:
            return data;
        case RecordOrder::Kind::kEvent:
            eventId = data;
            break;
        case RecordOrder::Kind::kRun: {
            const CRun* run = m_comm->FindRun(data);
            eventId = run != nullptr ? run->GetEventId() : kNone;
            break;
        }
        case RecordOrder::Kind::kMerge:
            return kNone;
    }
    const Cevent* top = m_comm->GetTopEvent(m_comm->FindEvent(eventId));
    return top != nullptr ? top->GetTrackId() : kNone;
}

std::string CRMTreeCtrl::GetSelectedClass() const {
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr) {
        return std::string();
    }
    const uint32_t data = GetItemData(item);
    const bool runOrMerge = RecordOrder::IsRun(data) || RecordOrder::IsMerge(data);
    // The map leads from the run's id to the run's own item, so a selected item with that id which
    // is not the mapped one must be a class, and its text is the class name.
    return runOrMerge && FindItem(data) != item ? GetItemTextUtf8(item) : std::string();
}

void CRMTreeCtrl::EditSelectedLabel() {
    if (HTREEITEM item = GetSelectedItem()) {
        editItem(item, 0);
    }
}

void CRMTreeCtrl::ShowClasses(uint32_t runId) {
    if (m_classView != nullptr && m_classRunId == runId) {
        return;
    }
    CloseClasses();
    if (m_comm == nullptr) {
        return;
    }
    CVxView* view = m_comm->GetView(kClassView, false, CParameters("UniqueID", runId), 0);
    if (view == nullptr) {
        return;
    }
    // Both members are set before attaching, because OnViewRowsChanged ignores a view that is not
    // m_classView and hangs the classes below m_classRunId.
    m_classView = view;
    m_classRunId = runId;
    view->SetSortColumn(kClassColumn, true);
    AttachView(view);
}

void CRMTreeCtrl::CloseClasses() {
    if (m_classView == nullptr) {
        return;
    }
    // Needs m_classRunId to find the run's item, so it comes before the members are reset. They
    // are reset before detaching, so that a callback during the detach finds no class view.
    RemoveClassItems();
    CVxView* view = m_classView;
    m_classView = nullptr;
    m_classRunId = kNone;
    DetachView(view);
}

uint32_t CRMTreeCtrl::GetItemData(HTREEITEM item) {
    return RecordTreeItem::GetItemData(item);
}

int CRMTreeCtrl::GetItemImage(HTREEITEM item) {
    return RecordTreeItem::GetImage(item);
}

// The four store handlers share one pattern: a reload or a missing record rebuilds everything, a
// removal takes the item out, and any other kind adds or updates it and sorts its surroundings.
// Fill opens a scope of its own, which nests in the one here.
void CRMTreeCtrl::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t) {
    const UpdateScope scope(*this);
    if (kind == kChangeReloaded || track == nullptr) {
        Fill();
    } else if (kind == kChangeRemoved) {
        RemoveTrack(*track);
    } else {
        AddOrUpdateTrack(*track, true);
    }
}

void CRMTreeCtrl::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t) {
    const UpdateScope scope(*this);
    if (kind == kChangeReloaded || event == nullptr) {
        Fill();
    } else if (kind == kChangeRemoved) {
        RemoveEvent(*event);
    } else {
        AddOrUpdateEvent(*event, true);
    }
}

void CRMTreeCtrl::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    const UpdateScope scope(*this);
    if (kind == kChangeReloaded || run == nullptr) {
        Fill();
    } else if (kind == kChangeRemoved) {
        RemoveRecordItem(run->GetId());
    } else {
        AddOrUpdateRun(*run, true);
    }
}

void CRMTreeCtrl::OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t) {
    const UpdateScope scope(*this);
    if (kind == kChangeReloaded || merge == nullptr) {
        Fill();
    } else if (kind == kChangeRemoved) {
        RemoveRecordItem(merge->GetId());
    } else {
        AddOrUpdateMerge(*merge, true);
    }
}

void CRMTreeCtrl::OnViewRowsChanged(int32_t, CVxView* view) {
    if (view != m_classView || m_comm == nullptr) {
        return;
    }
    const UpdateScope scope(*this);
    // Every update rebuilds the class items, so that none is listed twice.
    RemoveClassItems();
    HTREEITEM runItem = FindItem(m_classRunId);
    // Fewer than two visible rows leave the run without class items, so classes are listed only
    // where there is a choice. Rows are counted here, not names: of two rows with one empty name,
    // a single class is listed.
    if (runItem == nullptr || view->GetVisibleRowCount() < 2) {
        return;
    }
    for (const CVxViewRow* row : view->GetVisibleRows()) {
        const CVxViewCell* cell = view->GetCellByColumnName(row, kClassColumn);
        const std::string name = cell != nullptr ? cell->GetText() : std::string();
        if (!name.empty()) {
            const int image =
                RecordStripImages::kFirstClassFolder + m_comm->LookupNameIndex(name);
            // The new item is deliberately kept out of m_itemMap: it has the run's id, and an
            // entry would replace the run's own item.
            NewItem(m_classRunId, name, runItem, image, image);
        }
    }
}

void CRMTreeCtrl::OnViewDestroyed(CVxView* view) {
    if (view == m_classView) {
        // Runs while m_classRunId still names the run. There is no detach, since the view itself
        // is going.
        RemoveClassItems();
        m_classView = nullptr;
        m_classRunId = kNone;
    }
}

void CRMTreeCtrl::AddOrUpdateTrack(CBaseTrack& track, bool sort) {
    if (!m_showTracks) {
        return;
    }
    if (HTREEITEM item = FindItem(track.GetId())) {
        SetItemTextUtf8(item, track.GetName());
    } else {
        m_itemMap[track.GetId()] =
            NewItem(track.GetId(), track.GetName(), nullptr, kTrackImage, kTrackSelectedImage);
    }
    if (sort) {
        SortChildren(nullptr);
    }
}

// An event already listed only gets its new name and is not moved. A new one goes below its parent
// event, or below its track if it has no parent and tracks are shown; with tracks hidden, events
// without a parent stand at the root, and only when all events are shown.
void CRMTreeCtrl::AddOrUpdateEvent(CBaseEvent& event, bool sort) {
    if (!m_showGroups || event.IsDeleted()) {
        return;
    }
    HTREEITEM item = FindItem(event.GetId());
    if (item != nullptr) {
        SetItemTextUtf8(item, event.GetEventName());
    } else {
        HTREEITEM parent = nullptr;
        if (event.GetParentId() != CBaseEvent::kNoId) {
            parent = FindItem(event.GetParentId());
            // An unlisted parent is accepted only if it is the filter's event, and the group then
            // stands at the root. With filter 12, a group of event 12 is listed at the root, while
            // a group of unlisted event 15 is skipped.
            if (parent == nullptr && (m_showAllEvents || event.GetParentId() != m_eventFilter)) {
                return;
            }
        } else if (m_showTracks) {
            parent = FindItem(event.GetTrackId());
            if (parent == nullptr) {
                return;
            }
        } else if (!m_showAllEvents) {
            return;
        }
        item = NewItem(event.GetId(), event.GetEventName(), parent, kEventImage,
                       kEventSelectedImage);
        // Events that have a parent, the groups, are set in bold.
        if (event.GetParentId() != CBaseEvent::kNoId) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
        m_itemMap[event.GetId()] = item;
        // m_pendingExpand stays set here, so that the first run or merge placed below the event
        // can expand it.
        if (event.GetId() == m_pendingExpand) {
            Select(item);
            item->setExpanded(true);
        }
    }
    if (sort) {
        SortChildren(item->parent());
    }
}

void CRMTreeCtrl::AddOrUpdateRun(CBaseRun& run, bool sort) {
    if (!m_showRuns || run.GetEventId() == CBaseEvent::kNoId ||
        run.HasFlag(CBaseRun::kFlagDeleted) || m_comm == nullptr) {
        return;
    }
    const Cevent* event = m_comm->FindEvent(run.GetEventId());
    uint32_t parentId = run.GetEventId();
    // With groups hidden the run needs another parent. If its event is a group and
    // m_runsUnderEventParent is set, that is the event one level up; otherwise it is whatever
    // GetTopEvent gives. FindParent then decides whether the run can be shown there.
    if (!m_showGroups) {
        if (event == nullptr) {
            parentId = kNone;
        } else if (m_runsUnderEventParent && event->GetParentId() != CBaseEvent::kNoId) {
            parentId = event->GetParentId();
        } else {
            const Cevent* top = m_comm->GetTopEvent(const_cast<Cevent*>(event));
            parentId = top != nullptr ? top->GetId() : kNone;
        }
    }
    HTREEITEM parent = nullptr;
    if (!FindParent(parentId, parent)) {
        return;
    }
    // Asked before PlaceItem, which may delete and remake the item and so lose the selection. A
    // selected class does not count, so an update of the run does not pull the selection from the
    // class to the run.
    const bool wasSelected = GetSelectedRun() == run.GetId() && GetSelectedClass().empty();
    HTREEITEM item = PlaceItem(run.GetId(), parent, RunText(run, event),
                               RecordStripImages::RunImage(run));
    if (parent != nullptr && parentId == m_pendingExpand) {
        parent->setExpanded(true);
        m_pendingExpand = kNone;
    }
    if (run.GetId() == m_pendingRun || wasSelected) {
        if (GetSelectedItem() != item) {
            Select(item);
        }
        m_pendingRun = kNone;
    }
    if (sort) {
        SortChildren(parent);
    }
}

void CRMTreeCtrl::AddOrUpdateMerge(CBaseMerge& merge, bool sort) {
    if (!m_showMerges || merge.IsDeleted() || m_comm == nullptr) {
        return;
    }
    std::string text = merge.GetName();
    uint32_t parentId = merge.GetEventId();
    const Cevent* event = m_comm->FindEvent(merge.GetEventId());
    // With groups hidden, a merge of a group moves one level up and carries the group's name:
    // "Total" in the group "Sprint" becomes "Total - Sprint". Unlike a run, it does not go by
    // GetTopEvent.
    if (!m_showGroups && event != nullptr && event->GetParentId() != CBaseEvent::kNoId) {
        text += " - " + event->GetEventName();
        parentId = event->GetParentId();
    }
    HTREEITEM parent = nullptr;
    if (!FindParent(parentId, parent)) {
        return;
    }
    const bool wasSelected = GetSelectedMerge() == merge.GetId();
    HTREEITEM item =
        PlaceItem(merge.GetId(), parent, text, RecordStripImages::MergeImage(merge));
    if (parent != nullptr && parentId == m_pendingExpand) {
        parent->setExpanded(true);
        m_pendingExpand = kNone;
    }
    if (merge.GetId() == m_pendingMerge || wasSelected) {
        if (GetSelectedItem() != item) {
            Select(item);
        }
        m_pendingMerge = kNone;
    }
    if (sort) {
        SortChildren(parent);
    }
}

// True with a null parent means the root, which is allowed only for children of the filter's own
// event in a tree that does not show all events. False means the record has no place and must be
// skipped.
bool CRMTreeCtrl::FindParent(uint32_t parentId, HTREEITEM& parent) const {
    parent = parentId != kNone ? FindItem(parentId) : nullptr;
    return parent != nullptr || (!m_showAllEvents && parentId == m_eventFilter);
}

CRMTreeCtrl::HTREEITEM CRMTreeCtrl::PlaceItem(uint32_t id, HTREEITEM parent,
                                              const std::string& text, int image) {
    HTREEITEM item = FindItem(id);
    // A top-level item has a null parent, so this also matches a record that stays at the root.
    if (item != nullptr && item->parent() == parent) {
        SetItemTextUtf8(item, text);
        SetImages(item, image, image);
        return item;
    }
    // The record has moved to another parent: its item is deleted, with any class items below it,
    // and made anew there. The new parent is expanded whatever m_autoExpand says. The selection is
    // lost on the way, and the callers restore it.
    if (item != nullptr) {
        RemoveItem(item);
        item = NewItem(id, text, parent, image, image);
        m_itemMap[id] = item;
        if (parent != nullptr) {
            parent->setExpanded(true);
        }
        return item;
    }
    item = NewItem(id, text, parent, image, image);
    m_itemMap[id] = item;
    if (m_autoExpand && parent != nullptr) {
        parent->setExpanded(true);
    }
    return item;
}

// Does not enter the item in m_itemMap; callers do that for records and leave it out for classes.
// A null parent puts the item at the root.
CRMTreeCtrl::HTREEITEM CRMTreeCtrl::NewItem(uint32_t itemData, const std::string& text,
                                            HTREEITEM parent, int image, int selectedImage) {
    auto* item = new RecordTreeItem(m_comm != nullptr ? m_comm->GetDataStore() : nullptr,
                                    itemData);
    // Set on every item, classes and tracks included; BeginLabelEdit and EndLabelEdit sort out
    // what can be renamed.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetItemTextUtf8(item, text);
    SetImages(item, image, selectedImage);
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        addTopLevelItem(item);
    }
    return item;
}

void CRMTreeCtrl::SetImages(HTREEITEM item, int image, int selectedImage) {
    // Packs both indexes into one number: 2 and 3 give 515. Pairs stay distinct as long as the
    // selected picture's index is below 256. Each pair's icon is built once and shared by all
    // items that use it.
    const int key = image * 256 + selectedImage;
    auto found = m_icons.find(key);
    if (found == m_icons.end()) {
        QIcon icon;
        const QPixmap normal = ToPixmap(m_images.GetImage(image));
        const QPixmap selected = ToPixmap(m_images.GetImage(selectedImage));
        if (!normal.isNull()) {
            icon.addPixmap(normal, QIcon::Normal);
        }
        if (!selected.isNull()) {
            icon.addPixmap(selected, QIcon::Selected);
        }
        found = m_icons.emplace(key, icon).first;
    }
    item->setIcon(0, found->second);
    RecordTreeItem::SetImage(*item, image);
}

void CRMTreeCtrl::Select(HTREEITEM item) {
    // A selected item is shown: its parents open.
    setCurrentItem(item);
    scrollToItem(item);
}

// Null stands for the root. Levels are sorted from the bottom up, but the children of a run are
// left alone: they are classes, already added in the order of the view's sort column.
void CRMTreeCtrl::SortChildren(HTREEITEM item) {
    QTreeWidgetItem* node = item != nullptr ? item : invisibleRootItem();
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->childCount() > 0 && !RecordOrder::IsRun(GetItemData(child))) {
            SortChildren(child);
        }
    }
    if (node->childCount() > 1) {
        node->sortChildren(0, Qt::AscendingOrder);
    }
}

void CRMTreeCtrl::RemoveItem(HTREEITEM item) {
    // Read before the item is deleted. Qt may make a neighbour current when the current item goes,
    // so afterwards the selection is cleared and no other record appears to have been chosen.
    const bool selected = GetSelectedItem() != nullptr &&
                          (GetSelectedItem() == item || item->isSelected());
    Forget(item);
    delete item;
    if (selected) {
        setCurrentItem(nullptr);
        clearSelection();
    }
}

// Deleting an item deletes its children as well, so the whole branch has to leave the map first or
// dangling pointers would remain in it.
void CRMTreeCtrl::Forget(HTREEITEM item) {
    const auto found = m_itemMap.find(GetItemData(item));
    // The pointer is compared as well as the id: a class item shares its run's id, and removing
    // one must not drop the run's own entry.
    if (found != m_itemMap.end() && found->second == item) {
        m_itemMap.erase(found);
    }
    for (int i = 0; i < item->childCount(); ++i) {
        Forget(item->child(i));
    }
}

void CRMTreeCtrl::RemoveTrack(const CBaseTrack& track) {
    if (m_showTracks) {
        if (HTREEITEM item = FindItem(track.GetId())) {
            RemoveItem(item);
        }
    }
    // Top-level events of the track listed at the root.
    std::vector<HTREEITEM> events;
    // Collected first and removed afterwards, because RemoveItem erases from the map being walked
    // here. Events below the track's item have already gone with it.
    for (const auto& [id, item] : m_itemMap) {
        if (RecordOrder::IsEvent(id) && item->parent() == nullptr && m_comm != nullptr) {
            const Cevent* event = m_comm->FindEvent(id);
            if (event != nullptr && event->GetTrackId() == track.GetId()) {
                events.push_back(item);
            }
        }
    }
    for (HTREEITEM item : events) {
        RemoveItem(item);
    }
}

void CRMTreeCtrl::RemoveEvent(const CBaseEvent& event) {
    if (HTREEITEM item = FindItem(event.GetId())) {
        RemoveItem(item);
    }
    // With groups hidden the event's runs and merges hang elsewhere: they go too.
    std::vector<uint32_t> records;
    if (m_comm != nullptr) {
        CBaseDataCommInterface& store = *m_comm->GetDataStore();
        for (const auto& [id, item] : m_itemMap) {
            uint32_t eventId = kNone;
            if (RecordOrder::IsRun(id)) {
                const CRun* run = m_comm->FindRun(id);
                eventId = run != nullptr ? run->GetEventId() : kNone;
            } else if (RecordOrder::IsMerge(id)) {
                const CMerge* merge = m_comm->FindMerge(id);
                eventId = merge != nullptr ? merge->GetEventId() : kNone;
            }
            if (eventId != kNone && RunComboFiller::BelongsTo(store, eventId, event.GetId())) {
                records.push_back(id);
            }
        }
    }
    for (uint32_t id : records) {
        RemoveRecordItem(id);
    }
    if (event.GetId() == m_eventFilter) {
        viewport()->repaint();
    }
}

void CRMTreeCtrl::RemoveRecordItem(uint32_t id) {
    if (HTREEITEM item = FindItem(id)) {
        RemoveItem(item);
    }
}

void CRMTreeCtrl::RemoveClassItems() {
    HTREEITEM runItem = FindItem(m_classRunId);
    if (runItem == nullptr) {
        return;
    }
    const UpdateScope scope(*this);
    // Backwards, because each removal shifts the later children down: three classes go as 2, 1, 0.
    // All children of a run's item are classes, so none needs checking.
    for (int i = runItem->childCount() - 1; i >= 0; --i) {
        RemoveItem(runItem->child(i));
    }
}

CRMTreeCtrl::HTREEITEM CRMTreeCtrl::GetSelectedItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Builds the label from an optional start time, the run's name and, with groups hidden, the
// group's name, for example "14:05 - Heat 1 - Juniors". A run without a start time begins with its
// name.
std::string CRMTreeCtrl::RunText(const CBaseRun& run, const CBaseEvent* event) const {
    std::string text;
    if (RecordOrder::HasStartTime(run)) {
        char time[kTimeRoom];
        FormatTimeStamp(time, sizeof time, m_timePrefixFormat.c_str(),
                        RecordOrder::StartTime(run), false);
        text = time;
    }
    text += run.GetRunName();
    if (!m_showGroups && event != nullptr && event->GetParentId() != CBaseEvent::kNoId) {
        text += " - " + event->GetEventName();
    }
    return text;
}

bool CRMTreeCtrl::BeginLabelEdit(HTREEITEM item, std::string& text) {
    if (!m_labelEditingAllowed || item == nullptr) {
        return false;
    }
    const uint32_t data = GetItemData(item);
    if (FindItem(data) != item) {
        return false;  // a class item
    }
    text = GetItemTextUtf8(item);
    // A run's label may also hold the start time and the group's name, so the bare run name is
    // offered for editing; otherwise those additions would become part of the name.
    if (RecordOrder::IsRun(data) && m_comm != nullptr) {
        if (const CRun* run = m_comm->FindRun(data)) {
            text = run->GetRunName();
        }
    }
    // Blocks a second edit while this one is open. It comes after every refusal, because
    // EndLabelEdit switches editing back on without a check and so belongs only after an accepted
    // start.
    m_labelEditingAllowed = false;
    return true;
}

// A null text ends the edit without a change. Otherwise the name goes into a modification record
// of the item's kind and is committed; the label itself is rewritten by the AddOrUpdate methods
// when the store reports the change.
void CRMTreeCtrl::EndLabelEdit(HTREEITEM item, const std::string* text) {
    m_labelEditingAllowed = true;
    if (text == nullptr || item == nullptr || m_comm == nullptr) {
        return;
    }
    Select(item);
    const uint32_t data = GetItemData(item);
    switch (RecordOrder::KindOf(data)) {
        case RecordOrder::Kind::kEvent:
            if (CModifyEvent* event = m_comm->ModifyEvent(data)) {
                event->SetEventName(*text);
            }
            break;
        case RecordOrder::Kind::kRun:
            if (CModifyRun* run = m_comm->ModifyRun(data)) {
                run->SetRunName(*text);
            }
            break;
        case RecordOrder::Kind::kMerge:
            if (CModifyMerge* merge = m_comm->ModifyMerge(data)) {
                merge->SetName(*text);
            }
            break;
        case RecordOrder::Kind::kTrack:
            return;  // track names are changed elsewhere
    }
    m_comm->CommitChanges(0, 0);
}
