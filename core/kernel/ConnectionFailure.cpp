#include "core/kernel/ConnectionFailure.h"

#include "core/foundation/VxBuffer.h"

void ConnectionFailure::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(address).PutInt32(port);
}

bool ConnectionFailure::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt32(address).GetInt32(port).Failed();
}
