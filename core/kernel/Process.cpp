/*
 * Holds one process's module containers in a map ordered by module id, plus an optional link. The
 * link decides how a message travels: with one it leaves over the link, without one it goes to the
 * container of its destination module. Local containers get the kernel and observer queues and are
 * registered; those made for remote modules get neither and only hold a descriptor.
 */
#include "core/kernel/Process.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/SocketPair.h"

// m_modules is declared before m_cursor, so the map exists when its end is taken. Until
// GetFirstModule is called, GetNextModule returns null.
CProcess::CProcess(uint32_t processId, int32_t productNumber, CZelMessageQueue* kernel,
                   CZelMessageQueue* observer, std::unique_ptr<CSocketPair> link)
    : m_kernel(kernel),
      m_observer(observer),
      m_processId(processId),
      m_productNumber(productNumber),
      m_link(std::move(link)),
      m_cursor(m_modules.end()) {}

CProcess::~CProcess() {
    // Closed explicitly because the members are destroyed in reverse order of declaration, which
    // deletes the containers before the link object.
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

CModuleContainer* CProcess::AddLocalModule(ComputerId computerId,
                                           const ModuleDefinition& definition) {
    // Tested before the container is built, because Register may already start the module's
    // thread.
    if (m_modules.count(definition.moduleId) != 0) {
        DebugPrint("Error, module already exists [0x%04X]\r\n", definition.moduleId);
        return nullptr;
    }
    auto container = std::make_unique<CModuleContainer>(definition.moduleId, m_processId,
                                                        computerId, m_kernel, m_observer);
    container->Register(definition);
    return (m_modules[definition.moduleId] = std::move(container)).get();
}

CModuleContainer* CProcess::AddRemoteModule(ComputerId computerId, uint16_t moduleId) {
    auto container =
        std::make_unique<CModuleContainer>(moduleId, m_processId, computerId, nullptr, nullptr);
    // Replacing an entry deletes the container held before, so pointers to it from FindModule or
    // GetModules must not be used afterwards.
    return (m_modules[moduleId] = std::move(container)).get();
}

CModuleContainer* CProcess::FindModule(uint16_t moduleId) const {
    const auto it = m_modules.find(moduleId);
    return it != m_modules.end() ? it->second.get() : nullptr;
}

std::vector<CModuleContainer*> CProcess::GetModules() const {
    std::vector<CModuleContainer*> modules;
    modules.reserve(m_modules.size());
    for (const auto& [moduleId, container] : m_modules) {
        modules.push_back(container.get());
    }
    return modules;
}

CModuleContainer* CProcess::GetFirstModule() {
    m_cursor = m_modules.begin();
    return m_cursor != m_modules.end() ? m_cursor->second.get() : nullptr;
}

CModuleContainer* CProcess::GetNextModule() {
    // An iterator at the end must not be advanced; further calls after the last module keep
    // returning null.
    if (m_cursor != m_modules.end()) {
        ++m_cursor;
    }
    return m_cursor != m_modules.end() ? m_cursor->second.get() : nullptr;
}

KernelTopology::Process CProcess::Describe(bool stopped) {
    KernelTopology::Process description;
    description.processId = m_processId;
    description.productNumber = static_cast<uint8_t>(m_productNumber);
    description.modules.reserve(m_modules.size());
    for (auto& [moduleId, container] : m_modules) {
        // This changes the containers themselves, not just the description, and must come before
        // GetDescriptor so that the copy shows the module as inactive.
        if (stopped) {
            container->SetActive(false);
        }
        description.modules.push_back(container->GetDescriptor());
    }
    return description;
}

void CProcess::Apply(ComputerId computerId, const KernelTopology::Process& description) {
    m_productNumber = description.productNumber;
    // Modules are merged by id: with 1 and 2 held and 2 and 3 described, 1 stays as it was, 2 gets
    // a new container and 3 is added.
    for (const ModuleDescriptor& module : description.modules) {
        auto container = std::make_unique<CModuleContainer>(module.moduleId, m_processId,
                                                            computerId, nullptr, nullptr);
        container->SetDescriptor(module);
        m_modules[module.moduleId] = std::move(container);
    }
}
