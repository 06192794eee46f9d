/*
 * Checks where a message goes: to the kernel itself, on to a module or another computer, or
 * nowhere. The decision gets its own process, its own computer and the lookup of known computers
 * as arguments, so a table of messages is enough to test it. A sweep over all ids then fixes which
 * messages a link may bring to the kernel.
 */
#include "core/kernel/KernelRouting.h"

#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr uint32_t kOwnProcess = 4100;
constexpr uint64_t kOwnComputer = 0x0000A1B2C3D4E5F6;
constexpr uint64_t kOtherComputer = 0x0000112233445566;
constexpr uint64_t kUnknownComputer = 0x0000998877665544;

struct RouteCase {
    const char* name;
    uint16_t id;
    uint16_t module;
    uint32_t process;
    uint64_t computer;
    bool fromLink;
    KernelRoute route;
    // Zero in the rows that drop the message, where it is not compared.
    uint64_t routedComputer;
    // Rows that leave this out come from a module; 0 marks a message as the kernel's own command.
    uint16_t sourceModule = 0x21;
};

// Computer 0 stands for the own computer, so module 5 of process 4200 is delivered here. For
// module 0 the process decides first: process 0 means this kernel even with an unknown computer,
// while process 77 with computer 0 is dropped.
const RouteCase kCases[] = {
    {"own module, computer 0", 0x0100, 5, 0, 0, false, KernelRoute::Deliver, kOwnComputer},
    {"own module, own computer", 0x0100, 5, kOwnProcess, kOwnComputer, false, KernelRoute::Deliver,
     kOwnComputer},
    {"module of other process here", 0x0100, 5, 4200, 0, false, KernelRoute::Deliver, kOwnComputer},
    {"module on other computer", 0x0100, 5, 77, kOtherComputer, false, KernelRoute::Deliver,
     kOtherComputer},
    {"module on unknown computer", 0x0100, 5, 0, kUnknownComputer, false, KernelRoute::Drop, 0},
    {"kernel, process 0, any computer", 0x1012, 0, 0, kUnknownComputer, false, KernelRoute::Kernel,
     kOwnComputer},
    {"kernel, own process", 0x1012, 0, kOwnProcess, kOwnComputer, false, KernelRoute::Kernel,
     kOwnComputer},
    {"kernel of other computer", 0x1011, 0, 77, kOtherComputer, false, KernelRoute::Deliver,
     kOtherComputer},
    {"kernel of unknown computer", 0x1011, 0, 77, kUnknownComputer, false, KernelRoute::Drop, 0},
    {"kernel of other process, computer 0", 0x1011, 0, 77, 0, false, KernelRoute::Drop, 0},
    {"inter-kernel from link", 0x1011, 0, kOwnProcess, kOwnComputer, true, KernelRoute::Kernel,
     kOwnComputer},
    {"log item from link", 0x003A, 0, 0, 0, true, KernelRoute::Kernel, kOwnComputer},
    {"forged socket from link", 0x1001, 0, 0, 0, true, KernelRoute::Drop, 0},
    {"forged link notice from link", 0x1009, 0, kOwnProcess, 0, true, KernelRoute::Drop, 0},
    {"module request from link", 0x0100, 5, kOwnProcess, kOwnComputer, true, KernelRoute::Deliver,
     kOwnComputer, 0x21},
    // Modules take a message from module 0 for their own kernel's command.
    {"kernel command to a module from link", 0x1014, 5, kOwnProcess, kOwnComputer, true,
     KernelRoute::Drop, 0, 0},
    {"kernel command to a module, computer 0, from link", 0x1014, 5, 0, 0, true,
     KernelRoute::Drop, 0, 0},
    {"kernel command to a module from inside", 0x1014, 5, kOwnProcess, kOwnComputer, false,
     KernelRoute::Deliver, kOwnComputer, 0},
    {"kernel command to another computer's module from link", 0x1014, 5, 77, kOtherComputer,
     true, KernelRoute::Deliver, kOtherComputer, 0},
};

}  // namespace

TEST(KernelRoutingTest, Table) {
    const std::set<uint64_t> known = {kOwnComputer, kOtherComputer};
    auto isKnown = [&](uint64_t computer) { return known.count(computer) != 0; };
    for (const RouteCase& c : kCases) {
        CMessage message(c.id, c.module, c.process, c.computer);
        // The constructor sets only the destination, so the arrival side and the source are added
        // here.
        message.SetFromLink(c.fromLink);
        message.SetSource(c.sourceModule, 0, 0);
        const KernelRouteDecision decision =
            ResolveKernelRoute(message, kOwnProcess, kOwnComputer, isKnown);
        EXPECT_EQ(decision.route, c.route) << c.name;
        if (c.route != KernelRoute::Drop) {
            EXPECT_EQ(decision.computer, c.routedComputer) << c.name;
        }
    }
}

TEST(KernelRoutingTest, OnlyInterKernelMessagesAreAcceptedFromLinks) {
    const std::set<uint16_t> accepted = {0x0039, 0x003A, 0x003B, 0x003C, 0x1010,
                                         0x1011, 0x1015, 0x101B, 0x101C, 0x1022};
    // The counter is wider than an id because a 16-bit one would wrap at 0xFFFF and the loop would
    // not end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        EXPECT_EQ(IsInterKernelMessage(static_cast<uint16_t>(id)), accepted.count(id) != 0)
            << std::hex << id;
    }
}
