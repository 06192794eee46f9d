/*
 * Turns input on the event tree into commands and drops on runs, merges and groups. Menu, keys and
 * double clicks meet in OnCommand, which reads the current selection and calls the dialog library,
 * or deletes a run through EventTreeMenu. A drag passes through CanStartDrag, OnDragOver and
 * OnDragEnd, which share the dragged id, the watched target and the mirrored competitor list.
 * SetData and Init come first: without the comm object there is no menu and no drop.
 */
#include "console/events/EventTreeCtrl.h"

#include "console/events/EventMenuPictures.h"

#include "console/app/DialogLib.h"
#include "console/controls/RMListCtrl.h"
#include "console/events/QuestionDialog.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The second button, No, is the default, so pressing Enter at the question keeps the run.
constexpr unsigned kDeleteRunStyle = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

bool IsRunId(uint32_t id) {
    return (id & 0x80000000) == 0 && (id & 0x40000000) != 0;
}

// Both top bits must be clear, so 0x20000005 is a merge but 0x60000005 is a run. kNone has all
// bits set and is neither.
bool IsMergeId(uint32_t id) {
    return (id & 0xC0000000) == 0 && (id & 0x20000000) != 0;
}

ZPoint At(const QPoint& point) {
    return {point.x(), point.y()};
}

}  // namespace

CEventTreeCtrl::CEventTreeCtrl(QWidget* parent) : CRMTreeCtrl(parent) {}

CEventTreeCtrl::~CEventTreeCtrl() = default;

void CEventTreeCtrl::SetData(CRMComm* comm) {
    m_comm = comm;
    CRMTreeCtrl::SetData(comm);
}

// The list is not owned and may be null; the tree then accepts only its own drags.
void CEventTreeCtrl::Init(CRMListCtrl* dropSourceList) {
    m_dropSource = dropSourceList;
    SetOptions(false, true, true, false);
    SetDragSource(true);
    SetDropTarget(true);
}

// The id is kept here as well because the menu and the new group command need it later.
void CEventTreeCtrl::SetFilterEvent(uint32_t eventId) {
    m_filterEvent = eventId;
    SetEventFilter(eventId, true);
}

void CEventTreeCtrl::SetShowsMerges(bool merges) {
    m_showsMerges = merges;
    ShowMergesAndRuns(merges, true);
}

// Takes one snapshot of the selection, so that building a menu and running a command judge by the
// same set of values.
EventTreeMenu::Selection CEventTreeCtrl::GetMenuSelection() const {
    EventTreeMenu::Selection selection;
    selection.filterEvent = m_filterEvent;
    selection.showsMerges = m_showsMerges;
    selection.run = GetSelectedRun();
    selection.merge = GetSelectedMerge();
    selection.group = GetSelectedGroupID();
    selection.liveMerge = m_liveMerge;
    return selection;
}

void CEventTreeCtrl::ShowContextMenu(const QPoint& at) {
    if (m_comm == nullptr) {
        return;
    }
    const std::vector<ZMenuItem> items =
        EventMenuPictures::Items(EventTreeMenu::Build(*m_comm, GetMenuSelection()));
    // With no lines to offer, no menu opens and the focus stays where it was.
    if (items.empty()) {
        return;
    }
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, At(at))) {
        OnCommand(command);
    }
    setFocus();
}

// Reads the selection once, then turns Delete and Enter into the command that fits it. True means
// the command is known, even when a missing library or selection kept it from doing anything.
bool CEventTreeCtrl::OnCommand(uint32_t command) {
    const EventTreeMenu::Selection selection = GetMenuSelection();
    if (command == EventTreeMenu::kKeyDelete || command == EventTreeMenu::kKeyEnter) {
        command = EventTreeMenu::ForKey(command, selection);
    }
    CDialogLib* lib = CDialogLib::Get();
    switch (command) {
        case EventTreeMenu::kNewRun:
            if (lib != nullptr && selection.group != EventTreeMenu::kNone) {
                lib->NewRun(selection.group);
            }
            return true;
        case EventTreeMenu::kNewMergeQuick:
        case EventTreeMenu::kNewMerge:
            if (lib != nullptr && selection.group != EventTreeMenu::kNone) {
                // Both commands share this case; the flag tells the library which of them was
                // chosen.
                lib->NewMerge(selection.group, command == EventTreeMenu::kNewMergeQuick);
            }
            return true;
        case EventTreeMenu::kNewGroup:
            // A group is created in the event the tree is filtered to, so the selected item plays
            // no part.
            if (lib != nullptr && m_filterEvent != EventTreeMenu::kNone) {
                lib->NewGroupWizard(m_filterEvent);
            }
            return true;
        case EventTreeMenu::kModifyRun:
            if (lib != nullptr && selection.run != EventTreeMenu::kNone) {
                lib->EditRun(selection.run);
            }
            return true;
        case EventTreeMenu::kModifyMerge:
            if (lib != nullptr && selection.merge != EventTreeMenu::kNone) {
                lib->EditMerge(selection.merge);
            }
            return true;
        case EventTreeMenu::kModifyGroup:
            if (lib != nullptr && selection.group != EventTreeMenu::kNone) {
                lib->EditGroup(selection.group);
            }
            return true;
        case EventTreeMenu::kDeleteMerge:
            // The live merge is refused here too, because a command can arrive by key without the
            // menu having been built.
            if (lib != nullptr && selection.merge != EventTreeMenu::kNone &&
                selection.merge != m_liveMerge) {
                lib->DeleteMerge(selection.merge);
            }
            return true;
        case EventTreeMenu::kDeleteGroup:
            if (lib != nullptr && selection.group != EventTreeMenu::kNone) {
                lib->DeleteEventOrGroup(selection.group);
            }
            return true;
        case EventTreeMenu::kDeleteRun: {
            if (m_comm == nullptr || selection.run == EventTreeMenu::kNone) {
                return true;
            }
            const std::string question = EventTreeMenu::DeleteRunQuestion(*m_comm, selection.run);
            // An empty question means there is nothing to ask, and the run is then kept.
            if (!question.empty() &&
                ZServices::MessageBox().Show(this, question, Text("lgTitle_Confirm_Run_Delete"),
                                             kDeleteRunStyle) == IDYES) {
                EventTreeMenu::DeleteRun(*m_comm, selection.run);
            }
            return true;
        }
        default:
            return false;
    }
}

// Only runs and merges can be dragged. The last drag's id and text are cleared first, so a refused
// drag leaves nothing behind for OnDragEnd. The label joins the names, as in "Heat 1 -- Juniors",
// or is the bare name when the group isn't found.
bool CEventTreeCtrl::CanStartDrag(HTREEITEM item) {
    m_dragged = EventTreeMenu::kNone;
    m_dragText.clear();
    const uint32_t id = GetItemData(item);
    if (m_comm == nullptr || (!IsRunId(id) && !IsMergeId(id))) {
        return false;
    }
    std::string name;
    uint32_t groupId = 0;
    if (IsRunId(id)) {
        const CRun* run = m_comm->FindRun(id);
        if (run == nullptr) {
            return false;
        }
        name = run->GetRunName();
        groupId = run->GetEventId();
    } else {
        const CMerge* merge = m_comm->FindMerge(id);
        if (merge == nullptr) {
            return false;
        }
        name = merge->GetName();
        groupId = merge->GetEventId();
    }
    const Cevent* group = m_comm->FindEvent(groupId);
    m_dragText = group != nullptr ? name + " -- " + group->GetEventName() : name;
    m_dragged = id;
    return true;
}

bool CEventTreeCtrl::TakesDrag(QWidget* source) const {
    // The null test matters: without it a null source would match a drop list that was never set.
    return source == this || (source != nullptr && source == m_dropSource);
}

bool CEventTreeCtrl::OnDragOver(QWidget* source, int x, int y) {
    // The base goes first because it moves the highlight, from which the target is read below.
    const bool moved = CZelTreeCtrl::OnDragOver(source, x, y);
    // Competitors dropped on a run or group meet its competitor list: keep it mirrored.
    if (source != nullptr && source == m_dropSource && m_comm != nullptr) {
        HTREEITEM over = GetDropHilightItem();
        const uint32_t target = over != nullptr ? GetItemData(over) : EventTreeMenu::kNone;
        // This runs for every move of the mouse, so the mirrored list changes only when the
        // pointer reaches another item. The old one is released before the new one is attached.
        if (target != m_watchedTarget) {
            m_targetList.Release();
            m_watchedTarget = target;
            if (CRun* run = IsRunId(target) ? m_comm->FindRun(target) : nullptr) {
                m_targetList.Attach(run);
            } else if (Cevent* event = m_comm->FindEvent(target)) {
                m_targetList.Attach(event);
            }
        }
    }
    return moved;
}

void CEventTreeCtrl::OnDragEnd(QWidget* source) {
    // Read before the base ends the drag, while the highlighted item is still known.
    HTREEITEM target = GetDropHilightItem();
    if (m_comm != nullptr && target != nullptr) {
        EventTreeDrop drop(*m_comm);
        if (source == this && m_dragged != EventTreeMenu::kNone) {
            const uint32_t item = GetItemData(target);
            // A result of 0 marks an item that can't take the record, and no menu is shown for it.
            if (drop.RecordTarget(item) != 0) {
                const uint32_t choice = RunDropMenu(drop.RecordMenu(m_dragged));
                drop.DropRecord(m_dragged, item, choice);
            }
        } else if (source != nullptr && source == m_dropSource) {
            DropCompetitors(target);
        }
    }
    m_dragged = EventTreeMenu::kNone;
    CZelTreeCtrl::OnDragEnd(source);
    // Released only now, so the target's competitor list stays mirrored while the drop uses it.
    m_targetList.Release();
    m_watchedTarget = EventTreeMenu::kNone;
}

// Shows the choices at the mouse pointer and returns the id of the one taken. An entry with id 0
// becomes a separator.
uint32_t CEventTreeCtrl::RunDropMenu(const std::vector<EventTreeDrop::MenuItem>& items) {
    std::vector<ZMenuItem> menu;
    for (const EventTreeDrop::MenuItem& entry : items) {
        ZMenuItem item;
        item.command = entry.id;
        item.separator = entry.id == 0;
        item.text = entry.text;
        item.enabled = entry.enabled;
        menu.push_back(std::move(item));
    }
    return ZServices::MenuRunner().TrackPopupMenu(this, menu, At(QCursor::pos()));
}

// Copies or moves the competitors selected in the source list to the target. The caller has made
// sure that the comm object and the source list exist, since both are used here without a test.
void CEventTreeCtrl::DropCompetitors(HTREEITEM target) {
    EventTreeDrop drop(*m_comm);
    const uint32_t targetId = GetItemData(target);
    // The list shows the competitors of the run or group selected in the tree.
    const uint32_t sourceId =
        GetSelectedRun() != EventTreeMenu::kNone ? GetSelectedRun() : GetSelectedGroupID();
    if (!drop.IsCompetitorTarget(targetId) || sourceId == EventTreeMenu::kNone) {
        return;
    }
    const uint32_t choice = RunDropMenu(drop.CompetitorMenu(sourceId));
    // Anything but copy or move, a closed menu included, ends the drop before any competitor is
    // read.
    if (choice != EventTreeDrop::kCopyHere && choice != EventTreeDrop::kMoveHere) {
        return;
    }
    std::vector<uint32_t> ids;
    for (const int row : m_dropSource->GetSelectedRows()) {
        const int id = m_dropSource->GetRowID(row);
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    CQuestionDialog question(this);
    std::string cancelled;
    drop.DropCompetitors(
        sourceId, ids, targetId, choice, question,
        [this](const std::string& text, const std::string& caption) {
            ZServices::MessageBox().Show(this, text, caption, MB_OK | MB_ICONINFORMATION);
        },
        &cancelled);
    // Text gathered during the transfer is shown once at the end, not once for each competitor.
    if (!cancelled.empty()) {
        ZServices::MessageBox().Show(this, cancelled,
                                     CompetitorTransfer::Caption(IsRunId(targetId)),
                                     MB_OK | MB_ICONINFORMATION);
    }
    // After a move the old selection no longer fits the list; after a copy it stays, so the same
    // competitors can be dropped again.
    if (choice == EventTreeDrop::kMoveHere) {
        m_dropSource->SelectAll(false);
    }
}

void CEventTreeCtrl::keyPressEvent(QKeyEvent* event) {
    // While a label is being edited, Delete and Enter belong to the text and must not delete or
    // open the item.
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && (event->key() == Qt::Key_Delete ||
                     (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))) {
        OnCommand(event->key() == Qt::Key_Delete ? EventTreeMenu::kKeyDelete
                                                 : EventTreeMenu::kKeyEnter);
        event->accept();
        return;
    }
    CRMTreeCtrl::keyPressEvent(event);
}

void CEventTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    HTREEITEM item = itemAt(event->position().toPoint());
    const uint32_t id = item != nullptr ? GetItemData(item) : EventTreeMenu::kNone;
    if (IsRunId(id) || IsMergeId(id)) {
        event->accept();
        // The click only decides between run and merge; OnCommand takes the id itself from the
        // selection.
        OnCommand(IsRunId(id) ? EventTreeMenu::kModifyRun : EventTreeMenu::kModifyMerge);
        return;
    }
    CRMTreeCtrl::mouseDoubleClickEvent(event);
}

void CEventTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (QTreeWidgetItem* item = itemAt(event->pos())) {
        // The menu is built from the selection, so the item under the pointer must become current
        // first. A click on empty space keeps the present selection.
        setCurrentItem(item);
    }
    ShowContextMenu(event->globalPos());
    event->accept();
}
