/*
 * Carries a failure as three consecutive values, address, port and reason, in the same order both
 * ways.
 */
#include "core/kernel/ConnectionFailure.h"

#include "core/foundation/VxBuffer.h"

void ConnectionFailure::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(address).PutInt32(port).PutUInt32(static_cast<uint32_t>(reason));
}

bool ConnectionFailure::ReadFrom(CVxBuffer& buffer) {
    uint32_t code = 0;
    if (buffer.GetUInt32(address).GetInt32(port).GetUInt32(code).Failed()) {
        return false;
    }
    // A buffer that ends early leaves reason unchanged.
    reason = static_cast<LinkFailure>(code);
    return true;
}
