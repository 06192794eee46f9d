/*
 * Puts the announcement into a buffer and takes it out again, field by field in one fixed order,
 * so both directions must change together.
 */
#include "core/kernel/ConnectionAnnouncement.h"

#include "core/foundation/FileHandle.h"
#include "core/foundation/VxBuffer.h"

void ConnectionAnnouncement::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(packageWord);
    peer.WriteTo(buffer);
    buffer.PutInt32(socket);
}

bool ConnectionAnnouncement::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt32(packageWord);
    peer.ReadFrom(buffer);
    buffer.GetInt32(socket);
    return !buffer.Failed();
}

void ConnectionAnnouncement::CloseSocket(CVxBuffer& buffer) {
    buffer.Rewind();
    // Its socket starts as -1, so nothing is closed unless a descriptor was read.
    ConnectionAnnouncement announcement;
    if (announcement.ReadFrom(buffer) && announcement.socket >= 0)
        CFileHandle closing(announcement.socket);
}
