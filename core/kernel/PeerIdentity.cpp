/*
 * Puts a peer's identity into a buffer and reads it back in the same order. Reading fills the
 * members directly, so after false they may be partly overwritten.
 */
#include "core/kernel/PeerIdentity.h"

#include "core/foundation/VxBuffer.h"

void PeerIdentity::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt8(productNumber)
        .PutInt32(processKind)
        .PutString(hostName)
        .PutUInt64(computerId)
        .PutUInt32(address)
        .PutUInt32(processId);
}

bool PeerIdentity::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt8(productNumber)
        .GetInt32(processKind)
        .GetString(hostName)
        .GetUInt64(computerId)
        .GetUInt32(address)
        .GetUInt32(processId);
    return !buffer.Failed();
}
