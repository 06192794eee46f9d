/*
 * Carries a module state through a buffer as three location fields followed by the descriptor,
 * which reads and writes itself.
 */
#include "core/kernel/ModuleState.h"

#include "core/foundation/VxBuffer.h"

void ModuleState::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt64(computerId).PutUInt32(address).PutUInt32(processId);
    module.WriteTo(buffer);
}

bool ModuleState::ReadFrom(CVxBuffer& buffer) {
    if (buffer.GetUInt64(computerId).GetUInt32(address).GetUInt32(processId).Failed())
        return false;
    return module.ReadFrom(buffer);
}
