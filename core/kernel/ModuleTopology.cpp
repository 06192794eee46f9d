/*
 * Keeps the registry and the modules' picture of it in step. A topology request is answered from
 * the registered computers, while descriptions and state changes from other kernels go into the
 * registry first and are then passed to the local modules. A change in an own module travels
 * outwards, to the local modules and to the other kernels. A state message that ends early is
 * dropped before anything is changed or sent.
 */
#include "core/kernel/ModuleTopology.h"

#include "core/foundation/Parameters.h"
#include "core/kernel/Computer.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LinkRegistry.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleState.h"
#include "core/kernel/Process.h"
#include "core/kernel/ProcessAddress.h"

using namespace KernelMessageId;

void CModuleTopology::OnTopologyRequest(CMessage& message) {
    auto reply = std::make_unique<CMessage>(kTopology, message);
    reply->SetSource(0, 0, 0);
    KernelTopology topology;
    for (const auto& [id, computer] : m_links.GetComputers())
        topology.computers.push_back(computer->Describe(false));
    topology.WriteTo(*reply);
    // Delivered now rather than queued behind what the kernel has still to handle: a module
    // state handled in between would reach the container before this older picture, which the
    // container, still waiting for its picture, drops, and the picture would then undo it.
    m_links.OwnComputer().Deliver(std::move(reply));
}

void CModuleTopology::OnPeerDescription(CMessage& message) {
    KernelTopology::Computer described;
    if (!described.ReadFrom(message))
        return;
    CComputer* computer = m_links.FindComputer(described.computerId);
    if (computer != nullptr)
        computer->Apply(described);
    int32_t flag = 0;
    // The flag and the parameters behind it are optional: when the message ends after the
    // description, GetInt32 fails and the block is skipped, but the modules and the observer are
    // still told.
    if (!message.GetInt32(flag).Failed() && flag == 1) {
        CParameters received;
        ReadParameters(message, received);
        // Checked again after reading, so that a parameter set cut short is not handed to the
        // host.
        if (!message.Failed())
            m_host.TakeParameters(received);
    }
    // Parameters are taken even from a computer the registry does not hold; what follows needs its
    // entry.
    if (computer == nullptr)
        return;
    // The process comes from the message's source, since the description names only the computer
    // here.
    const uint32_t process = message.GetSourceProcess();
    CMessage known(kTopology, 0, 0, 0);
    computer->WriteProcessDescription(known, process, false);
    m_host.SendToLocalModules(known, kTopology);

    auto notification =
        std::make_unique<CMessage>(NotificationId(KernelNotification::kConnectionReady), 0, 0, 0);
    ProcessAddress{described.computerId, process}.WriteTo(*notification);
    m_host.Notify(std::move(notification));
}

void CModuleTopology::OnRemoteModuleState(CMessage& message) {
    ModuleState state;
    if (!state.ReadFrom(message))
        return;
    CComputer* computer = m_links.FindComputer(state.computerId);
    // Another kernel speaks for its own modules, never for this process's.
    if (computer == nullptr || state.processId == 0 ||
        m_links.IsOwnProcess(state.computerId, state.processId))
        return;
    CModuleContainer* container = computer->FindModule(state.processId, state.module.moduleId);
    if (container == nullptr)
        container = computer->AddRemoteModule(state.processId, state.module.moduleId);
    if (container == nullptr)
        return;
    // The registry is updated before the modules are told, and the announcement below is built
    // from the container's descriptor rather than from the received one.
    container->SetDescriptor(state.module);

    CMessage local(kModuleState, 0, 0, 0);
    ModuleState{state.computerId, state.address, state.processId, container->GetDescriptor()}
        .WriteTo(local);
    m_host.SendToLocalModules(local, kModuleState);
}

void CModuleTopology::OnOwnModuleState(CMessage& message) {
    int32_t started = 0;
    if (message.GetInt32(started).Failed())
        return;
    CProcess* own = m_links.OwnComputer().GetOwnProcess();
    CModuleContainer* container =
        own != nullptr ? own->FindModule(message.GetSourceModule()) : nullptr;
    if (container == nullptr)
        return;
    const ModuleDescriptor descriptor = container->GetDescriptor();
    // The value only decides whether a confirmation is sent; the active flag that is spread comes
    // from the container's descriptor. A stop, reported with 0, skips the reply and still reaches
    // both audiences below.
    if (started == 1) {
        auto reply = std::make_unique<CMessage>(kModuleStarted, message);
        descriptor.WriteTo(*reply);
        m_host.PostToSelf(std::move(reply));
    }
    const LinkSettings& link = m_links.GetOwn().link;
    const ModuleState state{link.own.computerId, link.ownAddress, link.own.processId, descriptor};
    CMessage local(kModuleState, 0, 0, 0);
    state.WriteTo(local);
    m_host.SendToLocalModules(local, kModuleState);
    CMessage remote(kRemoteModuleState, 0, 0, 0);
    state.WriteTo(remote);
    m_links.SendToKernels(remote);
}
