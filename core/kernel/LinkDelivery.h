#pragma once

#include "core/kernel/ComputerId.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CMessage;
class CModuleContainer;

// How a link's receive thread hands a message for a module of the own process straight to the
// module's container, without waking the kernel thread in between. The rule is the kernel's
// (ResolveKernelRoute); the kernel keeps whatever the rule does not deliver to a module here:
// its own messages, messages for other processes, refused ones, and everything once it shuts
// down.
//
// The containers are those the own process had when the link was made. A module added later is
// reached through the kernel for the whole life of the link, so that the messages to one module
// never take two roads at once.
//
// Threads: made on the kernel thread; Deliver runs on the link's receive thread. The flags are
// the kernel's and outlive its links.
class CLinkDelivery {
public:
    using Containers = std::vector<std::pair<uint16_t, CModuleContainer*>>;

    // open: false from the kernel's shutdown on; trace: the kernel's setting that writes every
    // routed message to the debug output.
    CLinkDelivery(uint32_t ownProcess, ComputerId ownComputer, Containers containers,
                  const std::atomic<bool>& open, const std::atomic<bool>& trace);

    // Takes the message and posts it to its container when the kernel would deliver it to a
    // module of the own process; otherwise leaves it with the caller for the kernel.
    bool Deliver(std::unique_ptr<CMessage>& message) const;

private:
    CModuleContainer* FindContainer(uint16_t moduleId) const;

    const uint32_t m_ownProcess;
    const ComputerId m_ownComputer;
    Containers m_containers;  // ascending by module id
    const std::atomic<bool>& m_open;
    const std::atomic<bool>& m_trace;
};
