/*
 * Writes and reads link id, package word and peer in one order, which both methods must share.
 */
#include "core/kernel/LinkNotification.h"

#include "core/foundation/VxBuffer.h"

void LinkNotification::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(linkId).PutUInt32(packageWord);
    peer.WriteTo(buffer);
}

bool LinkNotification::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt32(linkId).GetUInt32(packageWord);
    return peer.ReadFrom(buffer);
}
