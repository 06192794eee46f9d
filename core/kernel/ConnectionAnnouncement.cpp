#include "core/kernel/ConnectionAnnouncement.h"

#include "core/foundation/FileHandle.h"
#include "core/foundation/VxBuffer.h"

void ConnectionAnnouncement::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(packageWord)
        .PutUInt8(peer.productNumber)
        .PutInt32(peer.processKind)
        .PutString(peer.hostName)
        .PutInt64(peer.computerId)
        .PutUInt32(peer.address)
        .PutUInt32(peer.processId)
        .PutInt32(socket);
}

bool ConnectionAnnouncement::Read(CVxBuffer& buffer) {
    buffer.GetUInt32(packageWord)
        .GetUInt8(peer.productNumber)
        .GetInt32(peer.processKind)
        .GetString(peer.hostName)
        .GetInt64(peer.computerId)
        .GetUInt32(peer.address)
        .GetUInt32(peer.processId)
        .GetInt32(socket);
    return !buffer.Failed();
}

void ConnectionAnnouncement::CloseSocket(CVxBuffer& buffer) {
    buffer.Rewind();
    ConnectionAnnouncement announcement;
    if (announcement.Read(buffer) && announcement.socket >= 0)
        CFileHandle closing(announcement.socket);
}
