#pragma once

#include "core/model/BaseAnnouncementContainer.h"

#include <cstdint>

class CDMRecordClients;
class CDataManager;
class CMessage;
class CVxBuffer;
struct StoredReading;

// The announcements of an open run or merge, as the data manager keeps them: it gives new
// announcements their ids, stamps those that come without a time, and tells the clients that
// have the owner open of every change with the request number of the message that caused it.
//
// Used only on the data manager's thread.
class CDMAnnouncementContainer : public CBaseAnnouncementContainer {
public:
    // clients: those that have the owner open; they outlive the container.
    CDMAnnouncementContainer(uint32_t ownerId, CDataManager& manager, CDMRecordClients& clients);
    ~CDMAnnouncementContainer() override;

    uint32_t GetNextId() const { return m_nextId; }

    // DM_AddAnnouncement, DM_ModifyAnnouncement or DM_DeleteAnnouncement, read from after the
    // owner id. Unknown ids change nothing and tell nobody; a message that ends early is logged
    // and changes nothing. True when something changed.
    bool HandleMessage(CMessage& message);
    // Holds a copy of the announcement under its id (replacing one of that id) without telling
    // anyone.
    void Insert(const CBaseAnnouncement& announcement);

    // The stored form: a 32-bit count and the announcements. Load keeps what it read before a
    // fault and says why in the reading's refusal.
    bool Load(CVxBuffer& buffer, StoredReading& reading);
    void Write(CVxBuffer& buffer);

private:
    bool Add(CMessage& message);
    bool Modify(CMessage& message);
    bool Delete(CMessage& message);
    void Tell(uint16_t id, const CMessage& request, const CBaseAnnouncement* announcement,
              uint32_t announcementId);

    uint32_t m_ownerId;
    CDataManager& m_manager;
    CDMRecordClients& m_clients;
    uint32_t m_nextId = 0;
};
