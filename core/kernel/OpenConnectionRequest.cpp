/*
 * Reads and writes the request as address, then port; both functions must keep that order.
 */
#include "core/kernel/OpenConnectionRequest.h"

#include "core/foundation/VxBuffer.h"

void OpenConnectionRequest::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(address).PutUInt16(port);
}

bool OpenConnectionRequest::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt32(address).GetUInt16(port).Failed();
}
