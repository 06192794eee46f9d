#pragma once

#include "core/model/BaseAnnouncementContainer.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/ModifyVector.h"

#include <cstdint>

class CAnnouncementContainerCallback;
class CBaseDataCommInterface;
class CBaseModule;
class CMessage;

// The announcements of one run or merge with the owner's pending announcement changes. It
// applies the data manager's announcement messages, reports each change to its owner through
// the callback, and sends the owner's pending changes. A change made here reaches the stored
// announcements only when the data manager echoes it.
//
// An announcement that arrives again under an id already stored is read into the stored one
// and reported as modified, so that observers holding it keep a valid record.
//
// Used on the thread that owns the owner.
class CAnnouncementContainer : public CBaseAnnouncementContainer {
public:
    // None of the three is owned.
    CAnnouncementContainer(CBaseModule* module, CBaseDataCommInterface* dataStore,
                           CAnnouncementContainerCallback* callback);
    ~CAnnouncementContainer() override;

    // A new announcement (id 0), queued as an addition; the caller fills it in place.
    CModifyAnnouncement* NewAnnouncement();
    // A copy of the stored announcement, queued as a modification; null when the id is not
    // stored.
    CModifyAnnouncement* ModifyAnnouncement(uint32_t id);
    // Queues the stored announcement's deletion; nothing when the id is not stored.
    void DeleteAnnouncement(uint32_t id);
    // Sends each pending addition (0x0046), modification (0x0047) and deletion (0x0048) as one
    // message carrying the owner's id and the request number, then drops them.
    void CommitChanges(uint32_t ownerId, int64_t requestNumber);
    // Drops every pending announcement unsent.
    void DiscardChanges() { m_pending.ClearAll(); }

    // Applies a data-manager message, read from after the owner id: one announcement added
    // (0x0046), modified (0x0047) or removed (0x0048), or all of them (0x0049, 0x0056). Other
    // ids are ignored, and so are modifications and removals of ids not stored. A short or
    // corrupt message is logged; what was read before the fault is kept and reported.
    void HandleMessage(CMessage& message);

private:
    // Reads an id and the announcement after it; false when the buffer ran short.
    bool ReadAnnouncement(CMessage& message, uint32_t& id, CBaseAnnouncement& read);
    void ReportCorrupt(const CMessage& message);
    void OnAdded(CMessage& message);
    void OnModified(CMessage& message);
    void OnRemoved(CMessage& message);
    void OnAll(CMessage& message);
    void Send(uint16_t id, uint32_t ownerId, int64_t requestNumber,
              CObjectVector<CModifyAnnouncement>& announcements, bool idOnly);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
    CAnnouncementContainerCallback* m_callback;
    CModifyVector<CBaseAnnouncement, CModifyAnnouncement> m_pending;
};
