#include "core/kernel/KernelRouting.h"

#include "core/kernel/Message.h"

KernelRouteDecision ResolveKernelRoute(const CMessage& message, uint32_t ownProcess,
                                       uint64_t ownComputer,
                                       const std::function<bool(uint64_t)>& isKnownComputer) {
    const uint32_t process = message.GetDestinationProcess();
    uint64_t computer = message.GetDestinationComputer();
    const uint16_t module = message.GetDestinationModule();
    if (module != 0 && computer == 0)
        computer = ownComputer;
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
        case 0x0039:
        case 0x003A:
        case 0x003B:
        case 0x003C:
        case 0x1010:
        case 0x1011:
        case 0x1015:
        case 0x101B:
        case 0x101C:
        case 0x1022:
            return true;
        default:
            return false;
    }
}
