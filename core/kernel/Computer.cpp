/*
 * Keeps the processes known on one computer by process id and routes messages and module lookups
 * to them. An entry is this program's own process, a process reached over a socket link, or one
 * known only from a peer's description; the own process and described ones are created without a
 * link. The map owns the entries, and m_ownProcess points at the own one among them, so both must
 * change together. Descriptions of this state are written for peers, and theirs are merged in by
 * Apply.
 */
#include "core/kernel/Computer.h"

#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/Process.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/SocketPair.h"

namespace {

// Wildcard process id that only FindModule understands.
constexpr uint32_t kAnyProcess = 0xFFFFFFFF;

}  // namespace

CComputer::CComputer(CZelMessageQueue* kernel, CZelMessageQueue* observer, ComputerId computerId,
                     uint32_t address, const LinkSettings& settings)
    : m_kernel(kernel),
      m_observer(observer),
      m_settings(settings),
      m_computerId(computerId),
      m_address(address) {}

CComputer::~CComputer() = default;

void CComputer::AddOwnProcess() {
    // The null link marks a process that is reached without a socket. The id comes from the same
    // settings that Deliver and SendToProcesses compare against.
    auto process = std::make_unique<CProcess>(
        m_settings.own.processId, m_settings.own.productNumber, m_kernel, m_observer, nullptr);
    m_ownProcess = process.get();
    m_processes[m_settings.own.processId] = std::move(process);
}

bool CComputer::AcceptConnection(const PeerDescription& peer, CFileHandle socket) {
    // A process id already in the map wins over the new socket, even when its entry came only from
    // a description and has no link. AddProcessFromLink does the opposite and replaces the entry.
    if (GetProcess(peer.processId) != nullptr) {
        CloseSocketGracefully(socket);
        return false;
    }
    PeerDescription linked = peer;
    // The address and kernel queue of this computer take the place of whatever the peer
    // description held.
    linked.address = m_address;
    linked.kernel = m_kernel;
    auto process =
        std::make_unique<CProcess>(peer.processId, peer.productNumber, m_kernel, m_observer,
                                   std::make_unique<CSocketPair>(linked, m_settings));
    // Fetched before the move below, which leaves process empty; the link itself stays where it
    // is. The entry is in the map before Attach hands the socket over, so FindLink can already
    // find it by then.
    CSocketPair* link = process->GetLink();
    m_processes[peer.processId] = std::move(process);
    link->Attach(std::move(socket));
    return true;
}

bool CComputer::AddProcessFromLink(std::unique_ptr<CSocketPair> link) {
    // A copy of the identity, because the link is moved into the new process while these values
    // are still needed.
    const PeerIdentity peer = link->GetPeer();
    m_computerId = peer.computerId;
    // The entry replaced, if any, closes its link as it goes.
    m_processes[peer.processId] = std::make_unique<CProcess>(peer.processId, peer.productNumber,
                                                             m_kernel, m_observer, std::move(link));
    return true;
}

std::unique_ptr<CSocketPair> CComputer::OpenConnection(CZelMessageQueue* kernel, uint32_t address,
                                                       uint16_t port, const LinkSettings& settings,
                                                       std::shared_ptr<CLinkDelivery> delivery) {
    PeerDescription peer;
    peer.address = address;
    peer.kernel = kernel;
    peer.delivery = std::move(delivery);
    // The link is not filed under any process here. The caller owns it and can pass it to
    // AddProcessFromLink, which asks the link itself who the peer is.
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
    // The process is closed while it is still in the map and is destroyed only by the erase below.
    // An unknown id has already returned without effect.
    it->second->Close(notify);
    // Without this reset, Deliver and the own-module methods would go on using a destroyed
    // process.
    if (it->second.get() == m_ownProcess) {
        m_ownProcess = nullptr;
    }
    m_processes.erase(it);
}

void CComputer::CloseAllProcesses() {
    // Entries are closed but stay in the map, here as in CloseLinks; only RemoveProcess takes one
    // out. The two methods differ just in the notify flag they pass.
    for (auto& [processId, process] : m_processes) {
        process->Close(true);
    }
}

void CComputer::CloseLinks() {
    for (auto& [processId, process] : m_processes) {
        process->Close(false);
    }
}

CSocketPair* CComputer::FindLink(uint32_t linkId) const {
    for (const auto& [processId, process] : m_processes) {
        CSocketPair* link = process->GetLink();
        // Processes without a link are passed over, so the own process is not found this way.
        if (link != nullptr && link->GetLinkId() == linkId) {
            return link;
        }
    }
    return nullptr;
}

void CComputer::SendToProcesses(const CMessage& message) {
    for (auto& [processId, process] : m_processes) {
        if (processId == m_settings.own.processId) {
            continue;
        }
        auto copy = std::make_unique<CMessage>(message.GetId(), 0, processId, m_computerId);
        copy->CopyFrom(message);
        // Has to follow CopyFrom, which also copies the origin. Receivers then see this process's
        // kernel as the sender, whoever made the original message.
        copy->SetSource(0, m_settings.own.processId, m_settings.own.computerId);
        process->Deliver(std::move(copy));
    }
}

void CComputer::Deliver(std::unique_ptr<CMessage> message) {
    const uint32_t processId = message->GetDestinationProcess();
    // Process 0 stands for the own process, so a message to 0 and one to its real id end up in the
    // same place. Without an own process, 0 is looked up like any other id.
    if (m_ownProcess != nullptr && (processId == 0 || processId == m_settings.own.processId)) {
        // When neither branch applies, the message is deleted on return and the sender is not
        // told.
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
        // Gives the first process that has the module, in map order, so a module id present in
        // several processes yields just one of them.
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

// Takes no position, so it continues from the last GetFirstOwnModule or GetNextOwnModule call;
// start each walk with GetFirstOwnModule.
CModuleContainer* CComputer::GetNextOwnModule() {
    return m_ownProcess != nullptr ? m_ownProcess->GetNextModule() : nullptr;
}

CModuleContainer* CComputer::AddRemoteModule(uint32_t processId, uint16_t moduleId) {
    CProcess* process = GetProcess(processId);
    // The process must already be in the map; an unknown id gives null instead of a new entry.
    return process != nullptr ? process->AddRemoteModule(m_computerId, moduleId) : nullptr;
}

CModuleContainer* CComputer::AddLocalModule(const ModuleDefinition& definition) {
    return m_ownProcess != nullptr ? m_ownProcess->AddLocalModule(m_computerId, definition)
                                   : nullptr;
}

KernelTopology::Computer CComputer::Describe(bool ownOnly) {
    KernelTopology::Computer description{m_computerId, m_address, {}};
    if (ownOnly) {
        if (m_ownProcess != nullptr) {
            description.processes.push_back(m_ownProcess->Describe(false));
        }
        return description;
    }
    for (auto& [processId, process] : m_processes) {
        description.processes.push_back(process->Describe(false));
    }
    return description;
}

KernelTopology::Computer CComputer::DescribeProcess(uint32_t processId, bool stopped) {
    KernelTopology::Computer description{m_computerId, m_address, {}};
    // An unknown process still gives the computer's id and address, with an empty process list.
    if (CProcess* process = GetProcess(processId)) {
        description.processes.push_back(process->Describe(stopped));
    }
    return description;
}

void CComputer::Apply(const KernelTopology::Computer& description) {
    m_address = description.address;
    for (const KernelTopology::Process& described : description.processes) {
        // Creates an empty entry for a new id, which has to be filled before the loop moves on,
        // because the other methods use entries without a null test. Processes missing from the
        // description are left as they are.
        std::unique_ptr<CProcess>& entry = m_processes[described.processId];
        // The null test matters when there is no own process: a new empty entry would then equal
        // m_ownProcess and be skipped while still null.
        if (entry.get() == m_ownProcess && m_ownProcess != nullptr) {
            // What a peer says of this process is never taken.
            continue;
        }
        if (!entry) {
            entry = std::make_unique<CProcess>(described.processId, CProcess::kUnknownProductNumber,
                                               m_kernel, m_observer, nullptr);
        }
        entry->Apply(m_computerId, described);
    }
}

void CComputer::WriteDescription(CVxBuffer& buffer, bool ownOnly) {
    Describe(ownOnly).WriteTo(buffer);
}

void CComputer::WriteProcessDescription(CVxBuffer& buffer, uint32_t processId, bool stopped) {
    KernelTopology topology;
    topology.computers.push_back(DescribeProcess(processId, stopped));
    topology.WriteTo(buffer);
}

bool CComputer::ReadDescription(CVxBuffer& buffer) {
    KernelTopology::Computer description;
    description.computerId = m_computerId;
    // The description is read completely before Apply runs, so a failed read leaves the known
    // processes and the address unchanged.
    if (!description.ReadBodyFrom(buffer)) {
        return false;
    }
    Apply(description);
    return true;
}

CProcess* CComputer::GetProcess(uint32_t processId) const {
    // Uses find rather than the index operator, so asking for an unknown id does not add an empty
    // entry.
    const auto it = m_processes.find(processId);
    return it != m_processes.end() ? it->second.get() : nullptr;
}
