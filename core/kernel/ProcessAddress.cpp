/*
 * Carries a process address through a buffer as computer id, then process id, in that order.
 */
#include "core/kernel/ProcessAddress.h"

#include "core/foundation/VxBuffer.h"

void ProcessAddress::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt64(computerId).PutUInt32(processId);
}

bool ProcessAddress::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt64(computerId).GetUInt32(processId).Failed();
}
