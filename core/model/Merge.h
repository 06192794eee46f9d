#pragma once

#include "core/foundation/ObjectVector.h"
#include "core/model/BaseMerge.h"
#include "core/model/ModifyMergeRow.h"

#include <cstdint>
#include <memory>

class CAnnouncementsObserver;
class CBaseDataCommInterface;
class CBaseModule;
class CMergeRowsObserver;
class CMessage;
class CModifyAnnouncement;
class CVxBuffer;

// A merge as the data store of a data-manager connection keeps it. It applies the data
// manager's merge messages, holds the rows and announcements while anybody observes them (the
// first observer of either opens the merge with the data manager, the last one closes it), and
// sends the row and announcement changes that windows queue. The hooks are for subclasses.
//
// Used on the thread of the module that owns the data store.
class CMerge : public CBaseMerge {
public:

    // Neither is owned.
    CMerge(CBaseModule* module, CBaseDataCommInterface* dataStore);
    // Deletes the rows, the announcements and the pending rows without closing the merge with
    // the data manager.
    ~CMerge() override;

    // Applies a merge message whose merge id the data store has read. Row messages are ignored
    // while the merge is closed. A short or corrupt message is logged; the rows read before the
    // fault are kept and reported. The reply to the opening tells both subjects' observers that
    // their set was reloaded.
    void HandleMessage(CMessage& message);
    // Reads the merge from a new-merge message or the bulk load and resolves its links; except
    // for the bulk load the hook and the data store's observers are told; whether they were.
    bool ReadNewMerge(CMessage& message);

    // Pending row changes, owned by the merge until the next commit; the caller fills them.
    CModifyMergeRow* CreateNewMergeRow();
    // A copy of the row; null when the merge holds no such row.
    CModifyMergeRow* CreateModifyMergeRow(uint32_t rowKey);
    // Queues the row's deletion; nothing when the merge holds no such row.
    void DeleteMergeRow(uint32_t rowKey);
    // Forwarded to the open announcement container; null or nothing while the merge is closed.
    CModifyAnnouncement* CreateNewAnnouncement();
    CModifyAnnouncement* CreateModifyAnnouncement(uint32_t announcementId);
    void DeleteAnnouncement(uint32_t announcementId);
    // Sends the pending announcements (while open), then the new, modified and deleted rows,
    // each kind as one message with the request number, and discards them.
    void CommitRows(int64_t tag);
    // Drops what CommitRows would send, unsent.
    void DiscardChanges();

    // The number of rows and each row's form, in ascending key order.
    void WriteRows(CVxBuffer& buffer);
    // The number of announcements and each one's form, in ascending id order; nothing while
    // the merge is closed.
    void WriteAnnouncements(CVxBuffer& buffer);
    // Deletes every row.
    void ClearRows();

    // The first observer of rows or announcements opens the merge; the last one to leave
    // closes it.
    void Attach(CMergeRowsObserver* observer) override;
    void Detach(CMergeRowsObserver* observer) override;
    void Attach(CAnnouncementsObserver* observer) override;
    void Detach(CAnnouncementsObserver* observer) override;

    // The announcement container's changes: the hook, then the announcements subject. The
    // announcements of the open merge's reply are told as reloaded.
    void OnAnnouncementsLoaded(int64_t tag) override;
    void OnAnnouncementAdded(int64_t tag) override;
    void OnAnnouncementModified(int64_t tag) override;
    void OnAnnouncementRemoved(int64_t tag) override;

protected:
    virtual void OnMergeAdded(int64_t /*tag*/) {}
    virtual void OnBeforeMergeModified() {}
    virtual void OnMergeModified(int64_t /*tag*/) {}
    virtual void OnRowsAdded(int64_t /*tag*/) {}
    virtual void OnRowsModified(int64_t /*tag*/) {}
    virtual void OnRowsRemoved(int64_t /*tag*/) {}
    virtual void OnMergeAnnouncementAdded(int64_t /*tag*/) {}
    virtual void OnMergeAnnouncementModified(int64_t /*tag*/) {}
    virtual void OnMergeAnnouncementRemoved(int64_t /*tag*/) {}
    // Opens the merge for the first observer and closes it after the last.
    virtual void UpdateOpenState();
    // For a subclass that builds whole rows itself: the row joins the new rows, sent at the
    // next commit.
    void QueueNewRow(std::unique_ptr<CModifyMergeRow> row);
    // Deletes the pending new and modified rows that were not committed.
    void DiscardPendingRows();

private:
    void ReadMergeModification(CMessage& message);
    void ReadRows(CMessage& message);
    void ReadRowModifications(CMessage& message);
    void ReadRowDeletions(CMessage& message);
    void ReadAllRows(CMessage& message);
    // Reads a row key and the row after it into the held row of that key, or into a new row
    // that it stores; the row, or null when the message ran short. added tells which.
    CBaseMergeRow* ReadRow(CMessage& message, bool& added);
    void ResolveLinks();
    void NotifyRows(int32_t kind, int64_t tag);
    void SendRows(uint16_t id, CObjectVector<CModifyMergeRow>& rows, int64_t tag, bool keysOnly);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
    CObjectVector<CModifyMergeRow> m_newRows;
    CObjectVector<CModifyMergeRow> m_modifiedRows;
    CObjectVector<CModifyMergeRow> m_deletedRows;
};
