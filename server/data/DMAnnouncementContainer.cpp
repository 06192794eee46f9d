/*
 * Keeps an owner's announcements, changes them as messages ask and tells the clients of each
 * change; it also loads and writes the whole set. Add, Modify and Delete first read the message,
 * then change the set, then send through Tell, so a message that can't be read changes nothing.
 * Add and Load share Insert, which moves m_nextId past the ids it stores.
 */
#include "server/data/DMAnnouncementContainer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/kernel/Message.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DataManager.h"
#include "server/data/StoredForms.h"

CDMAnnouncementContainer::CDMAnnouncementContainer(uint32_t ownerId, CDataManager& manager,
                                                   CDMRecordClients& clients)
    : m_ownerId(ownerId), m_manager(manager), m_clients(clients) {}

CDMAnnouncementContainer::~CDMAnnouncementContainer() = default;

// False stands for an unknown message id as well as for a request that wasn't carried out.
bool CDMAnnouncementContainer::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddAnnouncement:
            return Add(message);
        case DM_ModifyAnnouncement:
            return Modify(message);
        case DM_DeleteAnnouncement:
            return Delete(message);
        default:
            return false;
    }
}

bool CDMAnnouncementContainer::Add(CMessage& message) {
    uint32_t ignored = 0;
    CBaseAnnouncement read;
    // Read only to get past it to the announcement; the new id comes from m_nextId.
    message.GetUInt32(ignored);
    read.Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "announcement");
        return false;
    }
    // Zero counts as not set; another value from the message is kept.
    if (read.GetTimestamp() == 0) {
        // Stamped now, in universal time.
        CClock& clock = CClock::Current();
        read.SetTimestamp(clock.GetClockTimeUs() + clock.GetTimeZoneBiasUs());
    }
    // Must come before Insert, which stores under this id. With m_nextId at 5 the announcement is
    // held under 5 and m_nextId becomes 6.
    read.SetId(m_nextId);
    Insert(read);
    Tell(DM_AddAnnouncement, message, Lookup(read.GetId()), read.GetId());
    return true;
}

bool CDMAnnouncementContainer::Modify(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    // Lookup is skipped after a failed read, when the id means nothing. An unknown id returns
    // false without a refusal.
    CBaseAnnouncement* held = message.Failed() ? nullptr : Lookup(id);
    if (held == nullptr) {
        if (message.Failed()) {
            m_manager.RefuseMessage(message, "announcement");
        }
        return false;
    }
    // Reading into a copy keeps the held announcement whole if the message breaks off halfway.
    CBaseAnnouncement read(*held);
    read.Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "announcement");
        return false;
    }
    *held = read;
    Tell(DM_ModifyAnnouncement, message, held, id);
    return true;
}

bool CDMAnnouncementContainer::Delete(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "announcement");
        return false;
    }
    if (Lookup(id) == nullptr) {
        return false;
    }
    Erase(id);
    // The announcement is gone by now, so null makes Tell send the id alone.
    Tell(DM_DeleteAnnouncement, message, nullptr, id);
    return true;
}

void CDMAnnouncementContainer::Tell(uint16_t id, const CMessage& request,
                                    const CBaseAnnouncement* announcement,
                                    uint32_t announcementId) {
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(request.GetRequestTag());
    message.PutUInt32(m_ownerId);
    if (announcement != nullptr) {
        // Serialize also reads into its object and so can't be called on a const one; hence the
        // copy.
        CBaseAnnouncement copy(*announcement);
        copy.Serialize(message, false);
    } else {
        message.PutUInt32(announcementId);
    }
    m_clients.Send(message);
}

void CDMAnnouncementContainer::Insert(const CBaseAnnouncement& announcement) {
    bool added = false;
    Store(announcement.GetId(), announcement, added);
    // Loaded ids may come in any order: after 3, 9 and 4, m_nextId is at least 10.
    if (announcement.GetId() >= m_nextId) {
        m_nextId = announcement.GetId() + 1;
    }
}

bool CDMAnnouncementContainer::Load(CVxBuffer& buffer, StoredReading& reading) {
    uint32_t count = 0;
    buffer.GetUInt32(count);
    // An announcement needs at least one byte, so a count of 1000 with 40 bytes left is refused
    // before the loop starts.
    if (buffer.Failed() || count > buffer.GetLength() - buffer.GetPosition()) {
        reading.refusal = "The announcement count is larger than the data";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        CBaseAnnouncement announcement;
        // Announcements read before the failing one stay inserted.
        if (!ReadStored(buffer, reading, announcement)) {
            return false;
        }
        Insert(announcement);
    }
    return true;
}

void CDMAnnouncementContainer::Write(CVxBuffer& buffer) {
    // Load reads this count first, so it must equal the number of announcements written below.
    buffer.PutUInt32(static_cast<uint32_t>(GetCount()));
    for (CBaseAnnouncement* a = GetFirst(); a != nullptr; a = GetNext()) {
        WriteStored(buffer, *a);
    }
}
