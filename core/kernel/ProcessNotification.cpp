/*
 * Puts the six fields that name a process into a buffer and takes them back in the same order.
 */
#include "core/kernel/ProcessNotification.h"

#include "core/foundation/VxBuffer.h"

void ProcessNotification::Write(CVxBuffer& buffer) const {
    buffer.PutUInt8(product)
        .PutUInt32(processKind)
        .PutString(host)
        .PutInt64(computer)
        .PutUInt32(address)
        .PutUInt32(process);
}

bool ProcessNotification::Read(CVxBuffer& buffer) {
    buffer.GetUInt8(product)
        .GetUInt32(processKind)
        .GetString(host)
        .GetInt64(computer)
        .GetUInt32(address)
        .GetUInt32(process);
    // One check after the chain covers all six reads.
    return !buffer.Failed();
}
