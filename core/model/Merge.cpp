/*
 * Keeps a merge, its rows and its announcements in step with a data manager. The first attached
 * observer opens the merge, which asks for its contents; the last one to leave closes it and drops
 * the rows. Messages come in through HandleMessage, update the rows in m_rows and m_rowOrder, and
 * are then told to hooks and observers, with m_changedRows or m_removedRows holding the rows
 * concerned meanwhile. Local edits wait in three separate lists until CommitRows sends them, and
 * don't touch the held rows.
 */
#include "core/model/Merge.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/ChangeKinds.h"
#include "core/model/KeyedRecords.h"
#include "core/model/ModifyMerge.h"
#include "core/model/RecordMessages.h"

#include <memory>
#include <unordered_set>
#include <utility>

namespace {

// Reads the row count of a message about a merge's rows and calls `readRow` that many times
// while the message reads; a message that fails is logged as refused.
template <typename ReadRow>
void ReadEachRow(CMessage& message, CBaseModule* module, ReadRow readRow) {
    int32_t count = 0;
    message.GetInt32(count);
    // A zero or negative count reads nothing, and a count larger than the message stops at the
    // first failed read.
    for (int32_t i = 0; i < count && !message.Failed(); ++i) {
        readRow();
    }
    if (message.Failed()) {
        LogRefusedMessage(module, message, "merge row");
    }
}

}  // namespace

CMerge::CMerge(CBaseModule* module, CBaseDataCommInterface* dataStore)
    : m_module(module), m_dataStore(dataStore) {}

CMerge::~CMerge() {
    m_newRows.DeleteAll();
    m_modifiedRows.DeleteAll();
    m_deletedRows.DeleteAll();
}

void CMerge::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            if (m_announcements != nullptr) {
                // Announcements have a container just while the merge is open; otherwise their
                // messages are dropped.
                m_announcements->HandleMessage(message);
            }
            break;
        case DM_ModifyMerge:
            ReadMergeModification(message);
            break;
        case DM_AddMergeRow:
            ReadRows(message);
            break;
        case DM_ModifyMergeRow:
            ReadRowModifications(message);
            break;
        case DM_DeleteMergeRow:
            ReadRowDeletions(message);
            break;
        case DM_OpenMerge:
            ReadAllRows(message);
            // The announcements follow the rows in the same message, so they can be read just when
            // the rows were read to their end.
            if (m_announcements != nullptr && !message.Failed()) {
                m_announcements->HandleMessage(message);
            }
            // The windows that opened the merge learn that its rows are there.
            CMergeRowsSubject::Notify(kChangeReloaded, message.GetRequestTag());
            break;
        default:
            break;
    }
}

// False doesn't always mean failure: a bulk message or a merge without a data store also gives
// false, with the merge read but nobody told.
bool CMerge::ReadNewMerge(CMessage& message) {
    ReadVxObject(message, *this);
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "merge");
        return false;
    }
    // Done before anyone is told, so observers find the event and track already set.
    ResolveLinks();
    if (IsDataManagerBulkForm(message.GetId()) || m_dataStore == nullptr) {
        return false;
    }
    OnMergeAdded(message.GetRequestTag());
    m_dataStore->CMergesSubject::Notify(kChangeAdded, this, message.GetRequestTag());
    return true;
}

void CMerge::ReadMergeModification(CMessage& message) {
    CModifyMerge fields;
    // Starting from the current values and reading into a copy leaves the merge untouched when the
    // message fails.
    static_cast<CBaseMerge&>(fields) = *this;
    ReadVxObject(message, fields);
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "merge");
        return;
    }
    // This hook still sees the old values, as the new ones are assigned below.
    OnBeforeMergeModified();
    const bool wasDeleted = IsDeleted();
    CBaseMerge::operator=(fields);
    ResolveLinks();
    const int64_t tag = message.GetRequestTag();
    OnMergeModified(tag);
    // Deletion is a flag on the merge, so a change of it is told as a removal or an addition:
    // going from not deleted to deleted gives kChangeRemoved, the reverse kChangeAdded, and no
    // change of the flag kChangeModified.
    const int32_t kind = IsDeleted() == wasDeleted ? kChangeModified
                         : IsDeleted()             ? kChangeRemoved
                                                   : kChangeAdded;
    if (m_dataStore != nullptr) {
        m_dataStore->CMergesSubject::Notify(kind, this, tag);
    }
}

void CMerge::ResolveLinks() {
    // Cleared first, so that a failed lookup leaves null rather than the previous event or track.
    m_event = nullptr;
    m_track = nullptr;
    if (m_dataStore == nullptr) {
        return;
    }
    m_event = m_dataStore->FindEvent(GetEventId());
    if (m_event != nullptr) {
        // The track is taken from the top event above the merge's event, not from that event
        // itself.
        if (CBaseEvent* root = m_dataStore->GetTopEvent(m_event)) {
            m_track = m_dataStore->FindTrack(root->GetTrackId());
        }
    }
}

CBaseMergeRow* CMerge::ReadRow(CMessage& message, bool& added) {
    // A key already held is applied to its row in place, so that the row order holds it once.
    CBaseMergeRow* row = ReadKeyedRecord(
        message, m_rows, added,
        [](uint32_t key) {
            auto made = std::make_unique<CBaseMergeRow>();
            made->SetRowKey(key);
            return made;
        },
        [&message](CBaseMergeRow& read) { ReadVxObject(message, read); });
    // A held row already has its place in the order; adding it again would list it twice.
    if (row != nullptr && added) {
        m_rowOrder.Add(row);
    }
    return row;
}

void CMerge::ReadRows(CMessage& message) {
    if (!IsOpen()) {
        return;
    }
    const bool bulk = IsDataManagerBulkForm(message.GetId());
    // Rows that were already held wait here, because m_changedRows carries one kind of change at a
    // time. With key 7 new and key 8 held, 7 is told as added and then 8 as modified; a new key
    // sent twice is told both ways.
    CObjectVector<CBaseMergeRow> updated;
    ReadEachRow(message, m_module, [&] {
        bool added = false;
        if (CBaseMergeRow* row = ReadRow(message, added)) {
            (added ? m_changedRows : updated).Add(row);
        }
    });
    // Bulk rows are stored without any hook or notification, and the list is emptied so that they
    // don't show up in the next one.
    if (bulk) {
        m_changedRows.RemoveAll();
        return;
    }
    const int64_t tag = message.GetRequestTag();
    // A message that fails midway still has its earlier rows told: if the third of three new rows
    // is cut short, two are told. One that read whole is told even if it added none.
    if (m_changedRows.GetCount() > 0 || !message.Failed()) {
        OnRowsAdded(tag);
        NotifyRows(kChangeAdded, tag);
    }
    // An observer that left during the notification may have closed the merge and dropped
    // its rows.
    if (updated.GetCount() > 0 && IsOpen()) {
        for (size_t i = 0; i < updated.GetCount(); ++i) {
            m_changedRows.Add(updated.GetAt(i));
        }
        OnRowsModified(tag);
        NotifyRows(kChangeModified, tag);
    }
}

void CMerge::ReadRowModifications(CMessage& message) {
    if (!IsOpen()) {
        return;
    }
    ReadEachRow(message, m_module, [&] {
        uint32_t key = 0;
        message.GetUInt32(key);
        if (message.Failed()) {
            return;
        }
        CBaseMergeRow* row = m_rows.Lookup(key);
        if (row == nullptr) {
            // A row the merge doesn't hold is read past, so that the rows after it still apply.
            CBaseMergeRow skipped;
            // The read moves the message to the next row; its result is thrown away.
            ReadVxObject(message, skipped);
            return;
        }
        ReadVxObject(message, *row);
        // A row whose read failed isn't listed as changed.
        if (!message.Failed()) {
            m_changedRows.Add(row);
        }
    });
    if (m_changedRows.GetCount() > 0 || !message.Failed()) {
        OnRowsModified(message.GetRequestTag());
        NotifyRows(kChangeModified, message.GetRequestTag());
    }
}

void CMerge::ReadRowDeletions(CMessage& message) {
    if (!IsOpen()) {
        return;
    }
    ReadEachRow(message, m_module, [&] {
        uint32_t key = 0;
        CBaseMergeRow* row = FindKeyedRecord(message, m_rows, key);
        if (row != nullptr) {
            // Taken out of the map at once but not yet deleted, so a key repeated in the message
            // finds nothing the second time.
            m_rows.RemoveKey(key);
            m_removedRows.Add(row);
        }
    });
    // The row order loses the removed rows in one pass rather than one search each.
    if (m_removedRows.GetCount() > 0) {
        // With 200 of 1000 rows removed, this takes one walk with a set lookup per row instead of
        // 200 searches.
        std::unordered_set<const CBaseMergeRow*> removed;
        for (size_t i = 0; i < m_removedRows.GetCount(); ++i) {
            removed.insert(m_removedRows.GetAt(i));
        }
        CObjectVector<CBaseMergeRow> kept;
        for (size_t i = 0; i < m_rowOrder.GetCount(); ++i) {
            CBaseMergeRow* row = m_rowOrder.GetAt(i);
            if (removed.count(row) == 0) {
                kept.Add(row);
            }
        }
        // The order is replaced before the notification, so observers no longer meet the removed
        // rows in it.
        m_rowOrder = kept;
    }
    if (m_removedRows.GetCount() > 0 || !message.Failed()) {
        OnRowsRemoved(message.GetRequestTag());
        CMergeRowsSubject::Notify(kChangeRemoved, message.GetRequestTag());
    }
    // The rows are deleted last because the hook and observers may still look at them through
    // m_removedRows.
    m_removedRows.DeleteAll();
}

void CMerge::ReadAllRows(CMessage& message) {
    ReadEachRow(message, m_module, [&] {
        bool added = false;
        // Nothing is collected in m_changedRows, since HandleMessage tells of an opened merge as a
        // whole reload.
        ReadRow(message, added);
    });
}

void CMerge::NotifyRows(int32_t kind, int64_t tag) {
    CMergeRowsSubject::Notify(kind, tag);
    // Emptied after every notification, so the next message starts with no rows of this one.
    m_changedRows.RemoveAll();
}

// The merge owns the row; the caller fills it in before CommitRows, after which the pointer is
// dead.
CModifyMergeRow* CMerge::CreateNewMergeRow() {
    auto* row = new CModifyMergeRow();
    m_newRows.Add(row);
    return row;
}

void CMerge::QueueNewRow(std::unique_ptr<CModifyMergeRow> row) {
    m_newRows.Add(row.release());
}

void CMerge::DiscardChanges() {
    if (CAnnouncementContainer* announcements = GetAnnouncements()) {
        announcements->DiscardChanges();
    }
    // DiscardPendingRows alone keeps the queued deletions, so they are dropped separately here.
    DiscardPendingRows();
    m_deletedRows.DeleteAll();
}

void CMerge::DiscardPendingRows() {
    m_newRows.DeleteAll();
    m_modifiedRows.DeleteAll();
}

CModifyMergeRow* CMerge::CreateModifyMergeRow(uint32_t rowKey) {
    CBaseMergeRow* row = m_rows.Lookup(rowKey);
    if (row == nullptr) {
        return nullptr;
    }
    // Each call queues another copy, so two calls for one key send two modifications, in call
    // order.
    auto* copy = new CModifyMergeRow(*row);
    m_modifiedRows.Add(copy);
    return copy;
}

void CMerge::DeleteMergeRow(uint32_t rowKey) {
    if (CBaseMergeRow* row = m_rows.Lookup(rowKey)) {
        // A copy is queued, so the pending deletion stays valid if the held row goes first. The
        // held row itself stays until DM_DeleteMergeRow arrives.
        m_deletedRows.Add(new CModifyMergeRow(*row));
    }
}

CModifyAnnouncement* CMerge::CreateNewAnnouncement() {
    return m_announcements == nullptr ? nullptr : m_announcements->NewAnnouncement();
}

CModifyAnnouncement* CMerge::CreateModifyAnnouncement(uint32_t announcementId) {
    return m_announcements == nullptr ? nullptr
                                      : m_announcements->ModifyAnnouncement(announcementId);
}

void CMerge::DeleteAnnouncement(uint32_t announcementId) {
    if (m_announcements != nullptr) {
        m_announcements->DeleteAnnouncement(announcementId);
    }
}

void CMerge::SendRows(uint16_t id, CObjectVector<CModifyMergeRow>& rows, int64_t tag,
                      bool keysOnly) {
    if (rows.GetCount() > 0 && m_dataStore != nullptr && m_module != nullptr) {
        if (std::unique_ptr<CMessage> message = m_dataStore->NewMessage(id)) {
            message->SetRequestTag(tag);
            // The merge id and row count come before the rows: deleting rows 4 and 9 of merge 12
            // sends 12, 2, 4, 9.
            message->PutUInt32(GetId()).PutUInt32(static_cast<uint32_t>(rows.GetCount()));
            for (size_t i = 0; i < rows.GetCount(); ++i) {
                CModifyMergeRow* row = rows.GetAt(i);
                if (keysOnly) {
                    message->PutUInt32(row->GetRowKey());
                } else {
                    row->WriteModification(*message);
                }
            }
            m_module->KernelSendMessage(std::move(message));
        }
    }
    // The list is emptied even when no message could be sent, so unsent edits aren't kept for
    // another try.
    rows.DeleteAll();
}

// Sends announcements first, then added, modified and deleted rows, each kind under the same tag.
void CMerge::CommitRows(int64_t tag) {
    if (m_announcements != nullptr) {
        m_announcements->CommitChanges(GetId(), tag);
    }
    SendRows(DM_AddMergeRow, m_newRows, tag, false);
    SendRows(DM_ModifyMergeRow, m_modifiedRows, tag, false);
    SendRows(DM_DeleteMergeRow, m_deletedRows, tag, true);
}

void CMerge::WriteRows(CVxBuffer& buffer) {
    // The count comes first, as ReadEachRow expects it.
    buffer.PutInt32(static_cast<int32_t>(m_rows.GetCount()));
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        WriteVxObject(buffer, *row);
    }
}

void CMerge::WriteAnnouncements(CVxBuffer& buffer) {
    // A closed merge writes nothing at all here, not even a count.
    if (m_announcements != nullptr) {
        m_announcements->WriteAll(buffer);
    }
}

// The map's rows are deleted once, through the map; the other two lists merely point at the same
// rows.
void CMerge::ClearRows() {
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        delete row;
    }
    m_rows.RemoveAll();
    m_rowOrder.RemoveAll();
    m_changedRows.RemoveAll();
}

void CMerge::Attach(CMergeRowsObserver* observer) {
    CMergeRowsSubject::Attach(observer);
    UpdateOpenState();
}

void CMerge::Detach(CMergeRowsObserver* observer) {
    CMergeRowsSubject::Detach(observer);
    // When this was the last observer of either kind, the held rows are deleted, so row pointers
    // must not be used after detaching.
    UpdateOpenState();
}

void CMerge::Attach(CAnnouncementsObserver* observer) {
    CAnnouncementsSubject::Attach(observer);
    UpdateOpenState();
}

void CMerge::Detach(CAnnouncementsObserver* observer) {
    CAnnouncementsSubject::Detach(observer);
    UpdateOpenState();
}

// The existence of the container marks the merge as open, so attaching a second observer sends
// nothing. With one rows observer and one announcements observer, the merge closes when both have
// left.
void CMerge::UpdateOpenState() {
    const bool observed =
        CAnnouncementsSubject::GetObserverCount() > 0 || CMergeRowsSubject::GetObserverCount() > 0;
    if (observed && m_announcements == nullptr) {
        // Made before the request goes out, so that the reply finds a container for its
        // announcements.
        m_announcements = std::make_unique<CAnnouncementContainer>(m_module, m_dataStore, this);
        SendRecordIdMessage(m_module, m_dataStore, DM_OpenMerge, GetId());
    } else if (!observed && m_announcements != nullptr) {
        SendRecordIdMessage(m_module, m_dataStore, DM_CloseMerge, GetId());
        m_announcements.reset();
        ClearRows();
    }
}

void CMerge::OnAnnouncementsLoaded(int64_t tag) {
    CAnnouncementsSubject::Notify(kChangeReloaded, tag);
}

void CMerge::OnAnnouncementAdded(int64_t tag) {
    // The hook runs before the observers are told, here and in the two methods below.
    OnMergeAnnouncementAdded(tag);
    CAnnouncementsSubject::Notify(kChangeAdded, tag);
}

void CMerge::OnAnnouncementModified(int64_t tag) {
    OnMergeAnnouncementModified(tag);
    CAnnouncementsSubject::Notify(kChangeModified, tag);
}

void CMerge::OnAnnouncementRemoved(int64_t tag) {
    OnMergeAnnouncementRemoved(tag);
    CAnnouncementsSubject::Notify(kChangeRemoved, tag);
}
