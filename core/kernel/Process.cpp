#include "core/kernel/Process.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/SocketPair.h"

namespace {

// The fewest bytes a module descriptor takes: id, empty name, two flags.
constexpr uint32_t kMinDescriptorBytes = 2 + 4 + 4 + 4;

}  // namespace

CProcess::CProcess(uint32_t processId, int32_t productNumber, CZelMessageQueue* kernel,
                   CZelMessageQueue* observer, std::unique_ptr<CSocketPair> link)
    : m_kernel(kernel),
      m_observer(observer),
      m_processId(processId),
      m_productNumber(productNumber),
      m_link(std::move(link)),
      m_cursor(m_modules.end()) {}

CProcess::~CProcess() {
    if (m_link) {
        m_link->Close(false);
    }
}

void CProcess::Close(bool notify) {
    if (m_link) {
        m_link->Close(notify);
    }
}

void CProcess::Deliver(std::unique_ptr<CMessage> message) {
    if (m_link) {
        m_link->PostMessage(std::move(message));
    } else if (CModuleContainer* container = FindModule(message->GetDestinationModule())) {
        container->PostMessage(std::move(message));
    }
}

CModuleContainer* CProcess::AddLocalModule(uint64_t computerId,
                                           const ModuleDefinition& definition) {
    if (m_modules.count(definition.moduleId) != 0) {
        DebugPrint("Error, module already exists [0x%04X]\r\n", definition.moduleId);
        return nullptr;
    }
    auto container = std::make_unique<CModuleContainer>(definition.moduleId, m_processId,
                                                        computerId, m_kernel, m_observer);
    container->Register(definition);
    return (m_modules[definition.moduleId] = std::move(container)).get();
}

CModuleContainer* CProcess::AddRemoteModule(uint64_t computerId, uint16_t moduleId) {
    auto container =
        std::make_unique<CModuleContainer>(moduleId, m_processId, computerId, nullptr, nullptr);
    return (m_modules[moduleId] = std::move(container)).get();
}

CModuleContainer* CProcess::FindModule(uint16_t moduleId) const {
    const auto it = m_modules.find(moduleId);
    return it != m_modules.end() ? it->second.get() : nullptr;
}

CModuleContainer* CProcess::GetFirstModule() {
    m_cursor = m_modules.begin();
    return m_cursor != m_modules.end() ? m_cursor->second.get() : nullptr;
}

CModuleContainer* CProcess::GetNextModule() {
    if (m_cursor != m_modules.end()) {
        ++m_cursor;
    }
    return m_cursor != m_modules.end() ? m_cursor->second.get() : nullptr;
}

void CProcess::WriteDescription(CVxBuffer& buffer, bool stopped) {
    buffer.PutUInt32(m_processId)
        .PutUInt8(static_cast<uint8_t>(m_productNumber))
        .PutUInt32(static_cast<uint32_t>(m_modules.size()));
    for (auto& [moduleId, container] : m_modules) {
        if (stopped) {
            container->SetActive(false);
        }
        container->Serialize(buffer, false);
    }
}

bool CProcess::ReadDescription(uint64_t computerId, CVxBuffer& buffer) {
    uint8_t productNumber = 0;
    uint32_t count = 0;
    buffer.GetUInt8(productNumber).GetUInt32(count);
    if (buffer.Failed() ||
        count > (buffer.GetLength() - buffer.GetPosition()) / kMinDescriptorBytes) {
        return false;
    }
    m_productNumber = productNumber;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t moduleId = 0;
        if (buffer.GetUInt16(moduleId).Failed()) {
            return false;
        }
        auto container =
            std::make_unique<CModuleContainer>(moduleId, m_processId, computerId, nullptr, nullptr);
        container->Serialize(buffer, true);
        if (buffer.Failed()) {
            return false;
        }
        m_modules[moduleId] = std::move(container);
    }
    return true;
}
