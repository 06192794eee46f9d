#include "core/kernel/LinkNotification.h"

#include "core/foundation/VxBuffer.h"

void LinkNotification::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(linkId)
        .PutUInt32(packageWord)
        .PutUInt8(productNumber)
        .PutInt32(processKind)
        .PutString(hostName)
        .PutInt64(computerId)
        .PutUInt32(address)
        .PutUInt32(processId);
}

bool LinkNotification::Read(CVxBuffer& buffer) {
    buffer.GetUInt32(linkId)
        .GetUInt32(packageWord)
        .GetUInt8(productNumber)
        .GetInt32(processKind)
        .GetString(hostName)
        .GetInt64(computerId)
        .GetUInt32(address)
        .GetUInt32(processId);
    return !buffer.Failed();
}
