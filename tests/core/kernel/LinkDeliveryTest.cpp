/*
 * Checks which messages that came in over a link are put straight into the queue of a module of
 * the process, and which stay with the caller. The fixture registers one container as module 0x20
 * and builds a delivery around it. The tests pass messages to Deliver and then read the
 * container's queue to see whether the same object arrived. The open and trace flags are changed
 * after the delivery is built, so it has to look at them on each call.
 */
#include "core/kernel/LinkDelivery.h"

#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr uint32_t kOwnProcess = 4100;
constexpr uint64_t kOwnComputer = 0x0000A1B2C3D4E5F6;
constexpr uint64_t kOtherComputer = 0x0000112233445566;
constexpr uint16_t kModule = 0x20;

struct DeliveryCase {
    const char* name;
    uint16_t id;
    uint16_t module;
    // In the delivered rows, 0 for process or computer counts as the own one: 0 with 0, 0 with the
    // own computer and 4100 with 0 all arrive.
    uint32_t process;
    uint64_t computer;
    uint16_t sourceModule;
    bool delivered;
};

// What a link hands its own modules straight, and what it leaves to the kernel thread.
const DeliveryCase kCases[] = {
    {"own module, process and computer 0", 0x0100, kModule, 0, 0, 0x21, true},
    {"own module, own process and computer", 0x0100, kModule, kOwnProcess, kOwnComputer, 0x21,
     true},
    {"own module, process 0 on the own computer", 0x0100, kModule, 0, kOwnComputer, 0x21, true},
    {"own module, own process, computer 0", 0x0100, kModule, kOwnProcess, 0, 0x21, true},
    {"a module the process does not have", 0x0100, 0x30, 0, 0, 0x21, false},
    {"the kernel's own message", KernelMessageId::kPeerDescription, 0, 0, 0, 0, false},
    {"a kernel's command to a module", KernelMessageId::kStopModule, kModule, 0, 0, 0, false},
    {"another process on the own computer", 0x0100, kModule, 4200, kOwnComputer, 0x21, false},
    {"a module on another computer", 0x0100, kModule, 77, kOtherComputer, 0x21, false},
};

class LinkDeliveryTest : public ::testing::Test {
protected:
    LinkDeliveryTest() : m_container(kModule, kOwnProcess, kOwnComputer, nullptr, &m_owner) {
        // Served by the owner's thread, that is the test's: what the link posts stays queued.
        ModuleDefinition definition;
        definition.moduleId = kModule;
        definition.name = "Target";
        definition.withoutThread = true;
        m_container.Register(definition);
    }

    // The result points at the container and works with the fixture's flags, so it must not
    // outlive the fixture.
    CLinkDelivery Delivery() {
        return CLinkDelivery(kOwnProcess, kOwnComputer, {{kModule, &m_container}}, m_open,
                             m_trace);
    }

    // The source is process 77 on the other computer, as if a peer had sent it; a test varies just
    // the source module.
    static std::unique_ptr<CMessage> FromLink(uint16_t id, uint16_t module, uint32_t process,
                                              uint64_t computer, uint16_t sourceModule) {
        auto message = std::make_unique<CMessage>(id, module, process, computer);
        message->SetSource(sourceModule, 77, kOtherComputer);
        message->SetFromLink(true);
        return message;
    }

    std::atomic<bool> m_open{true};
    std::atomic<bool> m_trace{false};
    // Declared before m_container, which receives its address on construction and so has to be
    // built later and destroyed earlier.
    CZelMessageQueue m_owner;
    CModuleContainer m_container;
};

TEST_F(LinkDeliveryTest, OnlyMessagesForTheOwnModulesGoStraightToThem) {
    const CLinkDelivery delivery = Delivery();
    for (const DeliveryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMessage> message =
            FromLink(c.id, c.module, c.process, c.computer, c.sourceModule);
        // Deliver empties the caller's pointer when it takes the message, so the address is kept
        // for comparing identity in both outcomes.
        const CMessage* sent = message.get();
        EXPECT_EQ(delivery.Deliver(message), c.delivered);
        // Read in each round, delivered or not, so that no message is left over to be mistaken for
        // the next case's.
        std::unique_ptr<CMessage> queued = m_container.GetMessage(false);
        if (c.delivered) {
            EXPECT_EQ(message, nullptr);
            ASSERT_NE(queued, nullptr);
            EXPECT_EQ(queued.get(), sent);
            EXPECT_TRUE(queued->IsFromLink());
        } else {
            // Left with the link for the kernel thread, which decides as it always did.
            EXPECT_EQ(message.get(), sent);
            EXPECT_EQ(queued, nullptr);
        }
    }
}

TEST_F(LinkDeliveryTest, FromTheShutdownOnTheKernelDecidesAlone) {
    const CLinkDelivery delivery = Delivery();
    m_open = false;
    std::unique_ptr<CMessage> message = FromLink(0x0100, kModule, 0, 0, 0x21);
    EXPECT_FALSE(delivery.Deliver(message));
    EXPECT_NE(message, nullptr);
    EXPECT_EQ(m_container.GetMessage(false), nullptr);
}

TEST_F(LinkDeliveryTest, ATracedKernelWritesTheMessagesDeliveredStraight) {
    DebugCapture debug;
    const CLinkDelivery delivery = Delivery();
    std::unique_ptr<CMessage> quiet = FromLink(0x0100, kModule, 0, 0, 0x21);
    // Taken before Deliver, after which the pointer is null.
    const std::string quietLine = quiet->Describe() + "\r\n";
    ASSERT_TRUE(delivery.Deliver(quiet));
    EXPECT_EQ(debug.Count(quietLine), 0u);

    m_trace = true;
    std::unique_ptr<CMessage> traced = FromLink(0x0101, kModule, 0, 0, 0x21);
    const std::string tracedLine = traced->Describe() + "\r\n";
    ASSERT_TRUE(delivery.Deliver(traced));
    EXPECT_EQ(debug.Count(tracedLine), 1u);
    // Both messages are in the queue: tracing adds a line of output and does not divert the
    // message.
    EXPECT_NE(m_container.GetMessage(false), nullptr);
    EXPECT_NE(m_container.GetMessage(false), nullptr);
}

}  // namespace
