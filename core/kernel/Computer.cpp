#include "core/kernel/Computer.h"

#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/Process.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/SocketPair.h"

namespace {

constexpr uint32_t kAnyProcess = 0xFFFFFFFF;
// The fewest bytes a process description takes after its id: product number, module count.
constexpr uint32_t kMinProcessBytes = 4 + 1 + 4;

}  // namespace

CComputer::CComputer(CZelMessageQueue* kernel, CZelMessageQueue* observer, int64_t computerId,
                     uint32_t address, const LinkSettings& settings)
    : m_kernel(kernel),
      m_observer(observer),
      m_settings(settings),
      m_computerId(computerId),
      m_address(address) {}

CComputer::~CComputer() = default;

void CComputer::AddOwnProcess() {
    auto process = std::make_unique<CProcess>(
        m_settings.own.processId, m_settings.own.productNumber, m_kernel, m_observer, nullptr);
    m_ownProcess = process.get();
    m_processes[m_settings.own.processId] = std::move(process);
}

bool CComputer::AcceptConnection(const PeerDescription& peer, CFileHandle socket) {
    if (GetProcess(peer.processId) != nullptr) {
        CloseSocketGracefully(socket);
        return false;
    }
    PeerDescription linked = peer;
    linked.address = m_address;
    linked.kernel = m_kernel;
    auto process =
        std::make_unique<CProcess>(peer.processId, peer.productNumber, m_kernel, m_observer,
                                   std::make_unique<CSocketPair>(linked, m_settings));
    CSocketPair* link = process->GetLink();
    m_processes[peer.processId] = std::move(process);
    link->Attach(std::move(socket));
    return true;
}

bool CComputer::AddProcessFromLink(std::unique_ptr<CSocketPair> link) {
    const PeerDescription peer = link->GetPeer();
    m_computerId = peer.computerId;
    // The entry replaced, if any, closes its link as it goes.
    m_processes[peer.processId] = std::make_unique<CProcess>(peer.processId, peer.productNumber,
                                                             m_kernel, m_observer, std::move(link));
    return true;
}

std::unique_ptr<CSocketPair> CComputer::OpenConnection(CZelMessageQueue* kernel, uint32_t address,
                                                       uint16_t port,
                                                       const LinkSettings& settings) {
    PeerDescription peer;
    peer.address = address;
    peer.kernel = kernel;
    auto link = std::make_unique<CSocketPair>(peer, settings);
    if (!link->Connect(port)) {
        return nullptr;
    }
    return link;
}

void CComputer::RemoveProcess(uint32_t processId, bool notify) {
    const auto it = m_processes.find(processId);
    if (it == m_processes.end()) {
        return;
    }
    it->second->Close(notify);
    if (it->second.get() == m_ownProcess) {
        m_ownProcess = nullptr;
    }
    m_processes.erase(it);
}

void CComputer::CloseAllProcesses() {
    for (auto& [processId, process] : m_processes) {
        process->Close(true);
    }
}

void CComputer::SendToProcesses(const CMessage& message) {
    for (auto& [processId, process] : m_processes) {
        if (processId == m_settings.own.processId) {
            continue;
        }
        auto copy = std::make_unique<CMessage>(message.GetId(), 0, processId,
                                               static_cast<uint64_t>(m_computerId));
        copy->CopyFrom(message);
        copy->SetSource(0, m_settings.own.processId,
                        static_cast<uint64_t>(m_settings.own.computerId));
        process->Deliver(std::move(copy));
    }
}

void CComputer::Deliver(std::unique_ptr<CMessage> message) {
    const uint32_t processId = message->GetDestinationProcess();
    if (m_ownProcess != nullptr && (processId == 0 || processId == m_settings.own.processId)) {
        m_ownProcess->Deliver(std::move(message));
    } else if (CProcess* process = GetProcess(processId)) {
        process->Deliver(std::move(message));
    }
}

CModuleContainer* CComputer::FindModule(uint32_t processId, uint16_t moduleId) const {
    if (processId == 0) {
        return m_ownProcess != nullptr ? m_ownProcess->FindModule(moduleId) : nullptr;
    }
    if (processId == kAnyProcess) {
        for (const auto& [id, process] : m_processes) {
            if (CModuleContainer* container = process->FindModule(moduleId)) {
                return container;
            }
        }
        return nullptr;
    }
    const CProcess* process = GetProcess(processId);
    return process != nullptr ? process->FindModule(moduleId) : nullptr;
}

CModuleContainer* CComputer::GetFirstOwnModule() {
    return m_ownProcess != nullptr ? m_ownProcess->GetFirstModule() : nullptr;
}

CModuleContainer* CComputer::GetNextOwnModule() {
    return m_ownProcess != nullptr ? m_ownProcess->GetNextModule() : nullptr;
}

CModuleContainer* CComputer::AddRemoteModule(uint32_t processId, uint16_t moduleId) {
    CProcess* process = GetProcess(processId);
    return process != nullptr
               ? process->AddRemoteModule(static_cast<uint64_t>(m_computerId), moduleId)
               : nullptr;
}

CModuleContainer* CComputer::AddLocalModule(const ModuleDefinition& definition) {
    return m_ownProcess != nullptr
               ? m_ownProcess->AddLocalModule(static_cast<uint64_t>(m_computerId), definition)
               : nullptr;
}

void CComputer::WriteDescription(CVxBuffer& buffer, bool ownOnly) {
    buffer.PutInt64(m_computerId).PutUInt32(m_address);
    if (ownOnly) {
        buffer.PutUInt32(m_ownProcess != nullptr ? 1 : 0);
        if (m_ownProcess != nullptr) {
            m_ownProcess->WriteDescription(buffer, false);
        }
        return;
    }
    buffer.PutUInt32(static_cast<uint32_t>(m_processes.size()));
    for (auto& [processId, process] : m_processes) {
        process->WriteDescription(buffer, false);
    }
}

void CComputer::WriteProcessDescription(CVxBuffer& buffer, uint32_t processId, bool stopped) {
    buffer.PutUInt32(1).PutInt64(m_computerId).PutUInt32(m_address);
    CProcess* process = GetProcess(processId);
    buffer.PutUInt32(process != nullptr ? 1 : 0);
    if (process != nullptr) {
        process->WriteDescription(buffer, stopped);
    }
}

bool CComputer::ReadDescription(CVxBuffer& buffer) {
    uint32_t address = 0;
    uint32_t count = 0;
    buffer.GetUInt32(address).GetUInt32(count);
    if (buffer.Failed() || count > (buffer.GetLength() - buffer.GetPosition()) / kMinProcessBytes) {
        return false;
    }
    m_address = address;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t processId = 0;
        if (buffer.GetUInt32(processId).Failed()) {
            return false;
        }
        std::unique_ptr<CProcess>& entry = m_processes[processId];
        if (entry.get() == m_ownProcess && m_ownProcess != nullptr) {
            // What a peer says of this process is read past, never taken.
            CProcess scratch(processId, CProcess::kUnknownProductNumber, nullptr, nullptr, nullptr);
            if (!scratch.ReadDescription(static_cast<uint64_t>(m_computerId), buffer)) {
                return false;
            }
            continue;
        }
        if (!entry) {
            entry = std::make_unique<CProcess>(processId, CProcess::kUnknownProductNumber, m_kernel,
                                               m_observer, nullptr);
        }
        if (!entry->ReadDescription(static_cast<uint64_t>(m_computerId), buffer)) {
            return false;
        }
    }
    return true;
}

CProcess* CComputer::GetProcess(uint32_t processId) const {
    const auto it = m_processes.find(processId);
    return it != m_processes.end() ? it->second.get() : nullptr;
}
