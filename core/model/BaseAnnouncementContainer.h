#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseAnnouncement.h"

#include <cstddef>
#include <cstdint>

class CVxBuffer;

// The announcements of one run or merge by id, owned, with the two scratch lists of the
// message being applied.
class CBaseAnnouncementContainer {
public:
    CBaseAnnouncementContainer() = default;
    // Deletes every stored announcement.
    virtual ~CBaseAnnouncementContainer();
    CBaseAnnouncementContainer(const CBaseAnnouncementContainer&) = delete;
    CBaseAnnouncementContainer& operator=(const CBaseAnnouncementContainer&) = delete;

    CBaseAnnouncement* Lookup(uint32_t id) const { return m_announcements.Lookup(id); }
    size_t GetCount() const { return m_announcements.GetCount(); }
    // Walk in ascending id order.
    CBaseAnnouncement* GetFirst() { return m_announcements.GetFirst(); }
    CBaseAnnouncement* GetNext() { return m_announcements.GetNext(); }
    // The announcements added or modified, or being removed, by the message being applied; the
    // owner's observers read them during the notification.
    CObjectVector<CBaseAnnouncement>& GetChanged() { return m_changed; }
    CObjectVector<CBaseAnnouncement>& GetRemoved() { return m_removed; }

    // The number of announcements (signed 32-bit), then each one's binary form, id first, in
    // ascending id order.
    void WriteAll(CVxBuffer& buffer);

protected:
    // Stores the announcement read for the id: into the stored one when there is one (added
    // false), otherwise as a new one (added true). Returns it.
    CBaseAnnouncement* Store(uint32_t id, const CBaseAnnouncement& read, bool& added);
    // Deletes the stored announcement of the id and removes its entry.
    void Erase(uint32_t id);

    CObjectVector<CBaseAnnouncement> m_changed;
    CObjectVector<CBaseAnnouncement> m_removed;

private:
    CObjectMap<uint32_t, CBaseAnnouncement> m_announcements;  // owned
};
