/*
 * Decides from a message's header, and a callback that knows the reachable computers, whether the
 * own kernel takes it, a computer gets it or it is dropped. The tests build on each other, so
 * their order matters; an empty decision means Drop, the default of the struct.
 */
#include "core/kernel/KernelRouting.h"

#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"

KernelRouteDecision ResolveKernelRoute(const CMessage& message, uint32_t ownProcess,
                                       ComputerId ownComputer,
                                       const std::function<bool(ComputerId)>& isKnownComputer) {
    const uint32_t process = message.GetDestinationProcess();
    ComputerId computer = message.GetDestinationComputer();
    const uint16_t module = message.GetDestinationModule();
    if (module != 0 && computer == 0)
        computer = ownComputer;
    // A module takes whatever names module 0 as its source for a command of its own kernel.
    if (module != 0 && computer == ownComputer && message.IsFromLink() &&
        message.GetSourceModule() == 0)
        return {};
    // With own process 7, a message to module 0 of process 0 or 7 stops here. One for process 9
    // goes on to the lookup below with its computer unchanged, since only module messages have 0
    // replaced by the own computer.
    if (module == 0 && (process == 0 || process == ownProcess)) {
        if (message.IsFromLink() && !IsInterKernelMessage(message.GetId()))
            return {};
        return {KernelRoute::Kernel, ownComputer};
    }
    if (!isKnownComputer(computer))
        return {};
    return {KernelRoute::Deliver, computer};
}

bool IsInterKernelMessage(uint16_t id) {
    switch (id) {
        case KernelMessageId::kLogRequest:
        case KernelMessageId::kLogItem:
        case KernelMessageId::kRelayedLogItem:
        case KernelMessageId::kErrorReport:
        case KernelMessageId::kShutdown:
        case KernelMessageId::kPeerDescription:
        case KernelMessageId::kRemoteModuleState:
        case KernelMessageId::kSelectLanguage:
        case KernelMessageId::kRemotePassword:
        case KernelMessageId::kKtxConnection:
            return true;
        default:
            return false;
    }
}
