#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <functional>

class CMessage;

// Where the kernel thread sends a message it takes from its queue.
enum class KernelRoute {
    Kernel,   // a kernel message for this process's own kernel
    Deliver,  // to the computer in the decision (the own one for local modules)
    Drop,     // unknown destination, or a kernel message that may not come from a link
};

struct KernelRouteDecision {
    KernelRoute route = KernelRoute::Drop;
    ComputerId computer = 0;
};

// The routing rule of the kernel. Destination computer 0 means this computer for module
// messages; a kernel message (module 0) for process 0 or the own process is the kernel's own,
// whatever computer it names. Everything else goes to the computer it names when that computer
// is known, and is dropped otherwise.
//
// A message that arrived over a kernel link reaches the own kernel only when it is one of the
// messages that kernels send each other (IsInterKernelMessage); the others carry sockets or
// in-process references and are trusted only from inside the process. Nor does a message from a
// link that names module 0 as its source reach a module here: modules take those for commands
// of their own kernel (stop, topology ...).
KernelRouteDecision ResolveKernelRoute(const CMessage& message, uint32_t ownProcess,
                                       ComputerId ownComputer,
                                       const std::function<bool(ComputerId)>& isKnownComputer);

// Log requests and items (0x39, 0x3A, 0x3B, 0x3C), shutdown (0x1010), peer description (0x1011),
// remote module state (0x1015), language (0x101B), remote-access password (0x101C) and the
// appliance connection setting (0x1022).
bool IsInterKernelMessage(uint16_t id);
