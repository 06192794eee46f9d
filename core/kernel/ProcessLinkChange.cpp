/*
 * Carries a link change through a buffer; writer and reader must keep the same field order and
 * widths to match.
 */
#include "core/kernel/ProcessLinkChange.h"

#include "core/foundation/VxBuffer.h"

void ProcessLinkChange::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt8(productNumber).PutUInt64(computerId).PutUInt32(address).PutUInt32(processId);
}

bool ProcessLinkChange::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt8(productNumber).GetUInt64(computerId).GetUInt32(address).GetUInt32(processId);
    return !buffer.Failed();
}
