/*
 * Holds a module's identity and state and passes them between kernels as a descriptor, which
 * Serialize uses in both directions.
 */
#include "core/kernel/ZelModule.h"

#include "core/foundation/VxBuffer.h"

CZelModule::CZelModule(uint16_t moduleId, uint32_t processId, ComputerId computerId)
    : m_moduleId(moduleId), m_processId(processId), m_computerId(computerId) {}

CZelModule::~CZelModule() = default;

void CZelModule::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CZelModule::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        GetDescriptor().WriteTo(buffer);
        return;
    }
    // Fields are read into a copy and applied only when the whole read succeeds, so a failed one
    // leaves the module unchanged.
    ModuleDescriptor descriptor = GetDescriptor();
    if (descriptor.ReadFieldsFrom(buffer)) {
        SetDescriptor(descriptor);
    }
}

ModuleDescriptor CZelModule::GetDescriptor() const {
    return {m_moduleId, m_moduleName, m_withoutThread ? 1 : 0, IsActive() ? 1 : 0};
}

void CZelModule::SetDescriptor(const ModuleDescriptor& descriptor) {
    m_moduleName = descriptor.name;
    // Written as 1 or 0, but any nonzero value reads as true.
    m_withoutThread = descriptor.withoutThread != 0;
    m_active.store(descriptor.active != 0, std::memory_order_release);
}
