/*
 * Owns the stored announcements through raw pointers in a map: Store creates them, Erase and the
 * destructor delete them. The walks keep their position in the map itself, so a loop body must not
 * start another walk.
 */
#include "core/model/BaseAnnouncementContainer.h"

#include "core/foundation/VxBuffer.h"

CBaseAnnouncementContainer::~CBaseAnnouncementContainer() {
    for (CBaseAnnouncement* announcement = m_announcements.GetFirst(); announcement != nullptr;
         announcement = m_announcements.GetNext()) {
        delete announcement;
    }
}

void CBaseAnnouncementContainer::WriteAll(CVxBuffer& buffer) {
    buffer.PutInt32(static_cast<int32_t>(m_announcements.GetCount()));
    for (CBaseAnnouncement* announcement = m_announcements.GetFirst(); announcement != nullptr;
         announcement = m_announcements.GetNext()) {
        announcement->Serialize(buffer, false);
    }
}

CBaseAnnouncement* CBaseAnnouncementContainer::Store(uint32_t id, const CBaseAnnouncement& read,
                                                     bool& added) {
    CBaseAnnouncement* stored = m_announcements.Lookup(id);
    added = stored == nullptr;
    if (added) {
        stored = new CBaseAnnouncement(read);
        m_announcements.SetAt(id, stored);
    } else {
        *stored = read;
    }
    // Needed in both cases, since the copy brings along the id held in the record read, which a
    // binary read never sets.
    stored->SetId(id);
    return stored;
}

void CBaseAnnouncementContainer::Erase(uint32_t id) {
    // An id not stored yields null, which delete accepts. Pointers to the announcement kept
    // elsewhere dangle from here on.
    delete m_announcements.Lookup(id);
    m_announcements.RemoveKey(id);
}
