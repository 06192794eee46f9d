/*
 * Moves a module descriptor into and out of a buffer; WriteTo and the two readers share one field
 * order and must change together.
 */
#include "core/kernel/ModuleDescriptor.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

void ModuleDescriptor::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt16(moduleId).PutString(name).PutInt32(withoutThread).PutInt32(active);
}

bool ModuleDescriptor::ReadFrom(CVxBuffer& buffer) {
    // The id is held back until the remaining fields are in, so a failure there leaves the old id
    // as well.
    uint16_t readId = 0;
    if (buffer.GetUInt16(readId).Failed() || !ReadFieldsFrom(buffer))
        return false;
    moduleId = readId;
    return true;
}

bool ModuleDescriptor::ReadFieldsFrom(CVxBuffer& buffer) {
    std::string readName;
    int32_t readWithoutThread = 0;
    int32_t readActive = 0;
    if (buffer.GetString(readName).GetInt32(readWithoutThread).GetInt32(readActive).Failed())
        return false;
    name = std::move(readName);
    withoutThread = readWithoutThread;
    active = readActive;
    return true;
}
