/*
 * Turns local edits of announcements into request messages and applies incoming announcement
 * messages to the stored ones. Edits gather in m_pending until CommitChanges sends them; the edit
 * methods leave the stored announcements alone, which the handlers behind HandleMessage update.
 * For a single addition, change or removal, the handler lists the affected announcement in
 * m_changed or m_removed while the callback runs, then empties the list.
 */
#include "core/model/AnnouncementContainer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/SafeFormat.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainerCallback.h"
#include "core/model/BaseDataCommInterface.h"

#include <memory>
#include <utility>

namespace {

// Refused input is logged as a service failure.
constexpr uint8_t kCorruptInputPriority = 10;

}  // namespace

CAnnouncementContainer::CAnnouncementContainer(CBaseModule* module,
                                               CBaseDataCommInterface* dataStore,
                                               CAnnouncementContainerCallback* callback)
    : m_module(module), m_dataStore(dataStore), m_callback(callback) {}

CAnnouncementContainer::~CAnnouncementContainer() = default;

CModifyAnnouncement* CAnnouncementContainer::NewAnnouncement() {
    return m_pending.New();
}

CModifyAnnouncement* CAnnouncementContainer::ModifyAnnouncement(uint32_t id) {
    const CBaseAnnouncement* stored = Lookup(id);
    // The stored announcement goes in as const, so the caller edits the object that m_pending
    // returns. An unknown id gives null, which the caller must check.
    return stored != nullptr ? m_pending.Modify(*stored) : nullptr;
}

void CAnnouncementContainer::DeleteAnnouncement(uint32_t id) {
    if (const CBaseAnnouncement* stored = Lookup(id)) {
        m_pending.Delete(*stored);
    }
}

// Sends one message per announcement: the request number as its tag, then the owner's id, then
// either the announcement's id alone (deletions) or its serialized fields.
void CAnnouncementContainer::Send(uint16_t id, uint32_t ownerId, int64_t requestNumber,
                                  CObjectVector<CModifyAnnouncement>& announcements, bool idOnly) {
    for (size_t i = 0; i < announcements.GetCount(); ++i) {
        CModifyAnnouncement* announcement = announcements.GetAt(i);
        std::unique_ptr<CMessage> message = m_dataStore->NewMessage(id);
        if (!message) {
            continue;
        }
        message->SetRequestTag(requestNumber);
        message->PutUInt32(ownerId);
        if (idOnly) {
            message->PutUInt32(announcement->GetId());
        } else {
            announcement->Serialize(*message, false);
        }
        m_module->KernelSendMessage(std::move(message));
    }
}

void CAnnouncementContainer::CommitChanges(uint32_t ownerId, int64_t requestNumber) {
    // Without a module or a data store the pending edits are kept, so a later commit can still
    // send them.
    if (m_module == nullptr || m_dataStore == nullptr) {
        return;
    }
    Send(DM_AddAnnouncement, ownerId, requestNumber, m_pending.GetAdditions(), false);
    Send(DM_ModifyAnnouncement, ownerId, requestNumber, m_pending.GetModifications(), false);
    Send(DM_DeleteAnnouncement, ownerId, requestNumber, m_pending.GetDeletions(), true);
    // Without this the next commit would send the same edits again.
    m_pending.ClearAll();
}

bool CAnnouncementContainer::ReadAnnouncement(CMessage& message, uint32_t& id,
                                              CBaseAnnouncement& read) {
    message.GetUInt32(id);
    read.Serialize(message, true);
    // One check after both reads covers the id and the fields. On false, id and read may be only
    // partly filled and must not be stored.
    return !message.Failed();
}

void CAnnouncementContainer::ReportCorrupt(const CMessage& message) {
    if (m_module != nullptr) {
        const CFormatArg args[] = {message.GetId()};
        m_module->WriteLog("announcements",
                           SafeFormat("Announcement message 0x%04x is short or corrupt", args),
                           kCorruptInputPriority, 0);
    }
}

void CAnnouncementContainer::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddAnnouncement:
            OnAdded(message);
            break;
        case DM_ModifyAnnouncement:
            OnModified(message);
            break;
        case DM_DeleteAnnouncement:
            OnRemoved(message);
            break;
        case DM_OpenRun:
        case DM_OpenMerge:
            OnAll(message);
            break;
        default:
            break;
    }
}

void CAnnouncementContainer::OnAdded(CMessage& message) {
    uint32_t id = 0;
    CBaseAnnouncement read;
    if (!ReadAnnouncement(message, id, read)) {
        ReportCorrupt(message);
        return;
    }
    bool added = false;
    // An add message can also hit an announcement already held: Store then leaves added false, and
    // the callback hears of a modification instead.
    m_changed.Add(Store(id, read, added));
    if (m_callback != nullptr) {
        if (added) {
            m_callback->OnAnnouncementAdded(message.GetRequestTag());
        } else {
            m_callback->OnAnnouncementModified(message.GetRequestTag());
        }
    }
    // Emptied even without a callback, so that the next message's callback finds only its own
    // announcement here.
    m_changed.RemoveAll();
}

void CAnnouncementContainer::OnModified(CMessage& message) {
    uint32_t id = 0;
    CBaseAnnouncement read;
    if (!ReadAnnouncement(message, id, read)) {
        ReportCorrupt(message);
        return;
    }
    // A change to an id that is not held is dropped without a callback. The message is read first,
    // so a corrupt one is logged even when its id is unknown.
    if (Lookup(id) == nullptr) {
        return;
    }
    bool added = false;
    m_changed.Add(Store(id, read, added));
    if (m_callback != nullptr) {
        m_callback->OnAnnouncementModified(message.GetRequestTag());
    }
    m_changed.RemoveAll();
}

void CAnnouncementContainer::OnRemoved(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        ReportCorrupt(message);
        return;
    }
    CBaseAnnouncement* stored = Lookup(id);
    if (stored == nullptr) {
        return;
    }
    // The announcement is erased only after the callback, which can therefore still read it
    // through m_removed.
    m_removed.Add(stored);
    if (m_callback != nullptr) {
        m_callback->OnAnnouncementRemoved(message.GetRequestTag());
    }
    for (size_t i = 0; i < m_removed.GetCount(); ++i) {
        Erase(m_removed.GetAt(i)->GetId());
    }
    m_removed.RemoveAll();
}

void CAnnouncementContainer::OnAll(CMessage& message) {
    int32_t count = 0;
    message.GetInt32(count);
    // A count of zero or less skips the loop, and a failed read ends it. With a count of 3 and a
    // message that breaks off in the second entry, the first stays stored, the second is not
    // stored and the third is not tried.
    for (int32_t i = 0; i < count && !message.Failed(); ++i) {
        uint32_t id = 0;
        CBaseAnnouncement read;
        if (ReadAnnouncement(message, id, read)) {
            bool added = false;
            Store(id, read, added);
        }
    }
    if (message.Failed()) {
        ReportCorrupt(message);
    }
    // Called after a corrupt message too, so it marks the end of loading and does not prove that
    // every entry arrived.
    if (m_callback != nullptr) {
        m_callback->OnAnnouncementsLoaded(message.GetRequestTag());
    }
}
