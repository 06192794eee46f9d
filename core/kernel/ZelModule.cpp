#include "core/kernel/ZelModule.h"

#include "core/foundation/VxBuffer.h"

CZelModule::CZelModule(uint16_t moduleId, uint32_t processId, uint64_t computerId)
    : m_moduleId(moduleId), m_processId(processId), m_computerId(computerId) {}

CZelModule::~CZelModule() = default;

void CZelModule::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CZelModule::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        int32_t withoutThread = 0;
        int32_t active = 0;
        if (ReadDescriptorFields(buffer, m_moduleName, withoutThread, active)) {
            m_withoutThread = withoutThread != 0;
            m_active.store(active != 0, std::memory_order_release);
        }
        return;
    }
    buffer.PutUInt16(m_moduleId).PutString(m_moduleName);
    buffer.PutInt32(m_withoutThread ? 1 : 0).PutInt32(IsActive() ? 1 : 0);
}

bool CZelModule::ReadDescriptorFields(CVxBuffer& buffer, std::string& name, int32_t& withoutThread,
                                      int32_t& active) {
    std::string readName;
    int32_t readWithoutThread = 0;
    int32_t readActive = 0;
    buffer.GetString(readName).GetInt32(readWithoutThread).GetInt32(readActive);
    if (buffer.Failed()) {
        return false;
    }
    name = std::move(readName);
    withoutThread = readWithoutThread;
    active = readActive;
    return true;
}
