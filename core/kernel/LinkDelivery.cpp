/*
 * Decides on a link's receive thread whether a message goes straight into a module's container or
 * back to the caller. Deliver goes through the open flag, the routing rule, the process check and
 * the container lookup in turn; a message that fails one of them stays in the caller's pointer,
 * and only the last step moves it out.
 */
#include "core/kernel/LinkDelivery.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelRouting.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"

#include <algorithm>

CLinkDelivery::CLinkDelivery(uint32_t ownProcess, ComputerId ownComputer, Containers containers,
                             const std::atomic<bool>& open, const std::atomic<bool>& trace)
    : m_ownProcess(ownProcess),
      m_ownComputer(ownComputer),
      m_containers(std::move(containers)),
      m_open(open),
      m_trace(trace) {
    // FindContainer's binary search needs this order. The list does not change afterwards, so
    // Deliver reads it without a lock.
    std::sort(m_containers.begin(), m_containers.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool CLinkDelivery::Deliver(std::unique_ptr<CMessage>& message) const {
    if (!message || !m_open.load(std::memory_order_acquire)) {
        return false;
    }
    // Other computers are the kernel's to judge: here only the own one counts as known.
    const KernelRouteDecision decision =
        ResolveKernelRoute(*message, m_ownProcess, m_ownComputer,
                           [this](ComputerId computer) { return computer == m_ownComputer; });
    const uint32_t process = message->GetDestinationProcess();
    // Process 0 counts as the own process: with own process 7, destinations 0 and 7 go on and 8 is
    // left to the kernel.
    if (decision.route != KernelRoute::Deliver || decision.computer != m_ownComputer ||
        (process != 0 && process != m_ownProcess)) {
        return false;
    }
    CModuleContainer* container = FindContainer(message->GetDestinationModule());
    if (container == nullptr) {
        return false;
    }
    if (m_trace.load(std::memory_order_relaxed)) {
        // Described before the post, which gives the message away.
        DebugPrint("%s\r\n", message->Describe().c_str());
    }
    container->PostMessage(std::move(message));
    return true;
}

CModuleContainer* CLinkDelivery::FindContainer(uint16_t moduleId) const {
    const auto it = std::lower_bound(m_containers.begin(), m_containers.end(), moduleId,
                                     [](const auto& entry, uint16_t id) { return entry.first < id; });
    return it != m_containers.end() && it->first == moduleId ? it->second : nullptr;
}
