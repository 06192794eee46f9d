/*
 * Drives the hot-key service with a settable clock and a message queue that the tests drain
 * themselves. Subscriptions go in as messages through HandleSubscription, key strokes through
 * ProcessKey, and what the service sends is collected from m_kernel by Sent. Because Sent empties
 * the queue, each call shows just the keys sent since the call before. Time moves only when a test
 * sets the clock, so two presses without a Set between them happen at the same instant.
 */
#include "core/kernel/KernelHooks.h"

#include "core/kernel/KeyboardHook.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kF2 = 0x71;
constexpr uint32_t kF3 = 0x72;
constexpr uint32_t kF4 = 0x73;
constexpr uint32_t kF5 = 0x74;
// In microseconds, so 100'000 added to it is the 100 ms of the repeat limit.
constexpr int64_t kStart = 1'700'000'000'000'000;

struct HotKey {
    uint16_t module;
    int64_t time;
    uint32_t code;
};

class KernelHooksTest : public ::testing::Test {
protected:
    KernelHooksTest() : m_hooks(&m_kernel) { m_env.Clock().Set(kStart); }

    // The flag is read before the code, and the message must be rewound because writing leaves the
    // position at the end of the payload.
    void Request(uint16_t module, bool subscribe, uint32_t code) {
        CMessage message(CKernelHooks::kSubscribe, 0, 0, 0);
        message.SetSource(module, 11, 22);
        message.PutInt32(subscribe ? 1 : 0).PutUInt32(code);
        message.Rewind();
        m_hooks.HandleSubscription(message);
    }

    // GetMessage(false) gives null on an empty queue, which ends the loop. Every message must come
    // from module, process and computer 0 and carry the time before the code.
    std::vector<HotKey> Sent() {
        std::vector<HotKey> keys;
        while (auto message = m_kernel.GetMessage(false)) {
            EXPECT_EQ(message->GetId(), CKernelHooks::kHotKey);
            EXPECT_EQ(message->GetSourceModule(), 0);
            EXPECT_EQ(message->GetSourceProcess(), 0u);
            EXPECT_EQ(message->GetSourceComputer(), 0u);
            HotKey key{message->GetDestinationModule(), 0, 0};
            message->Rewind();
            message->GetInt64(key.time).GetUInt32(key.code);
            EXPECT_FALSE(message->Failed());
            keys.push_back(key);
        }
        return keys;
    }

    // The order matters: the service is given the queue's address, so the queue is built before it
    // and destroyed after it.
    CKernelTestEnvironment m_env;
    CZelMessageQueue m_kernel;
    CKernelHooks m_hooks;
};

TEST_F(KernelHooksTest, CtrlF4IsSwallowedWhetherOrNotSubscribed) {
    struct Case {
        uint32_t key;
        bool ctrl;
        bool alt;
        bool swallowed;
    };
    for (const Case& c : {Case{kF4, true, false, true}, Case{kF4, true, true, true},
                          Case{kF4, false, false, false}, Case{kF5, true, false, false}}) {
        EXPECT_EQ(m_hooks.ProcessKey(c.key, c.ctrl, c.alt, false), c.swallowed) << c.key;
    }
    // Swallowing and sending are independent: a subscribed Ctrl+F4 still returns true and its
    // subscriber also gets the message.
    Request(3, true, kF4 + CKernelHooks::kCtrl);
    EXPECT_TRUE(m_hooks.ProcessKey(kF4, true, false, false));
    ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(KernelHooksTest, KeyCodeCarriesCtrlAndAltButNotShift) {
    Request(3, true, kF2);
    Request(4, true, kF2 + CKernelHooks::kCtrl);
    Request(5, true, kF2 + CKernelHooks::kAlt);
    Request(6, true, kF2 + CKernelHooks::kCtrl + CKernelHooks::kAlt);
    // Shift+F2 arrives as plain F2: the hook never sees Shift.
    m_hooks.ProcessKey(kF2, false, false, false);
    // One microsecond is enough to show that a message carries the time of its press and not that
    // of its reading. The four presses lie far inside the repeat limit, yet all are sent, since
    // their codes differ by the modifiers.
    m_env.Clock().Set(kStart + 1);
    m_hooks.ProcessKey(kF2, true, false, false);
    m_hooks.ProcessKey(kF2, false, true, false);
    m_hooks.ProcessKey(kF2, true, true, false);
    const std::vector<HotKey> keys = Sent();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].module, 3);
    EXPECT_EQ(keys[0].code, kF2);
    EXPECT_EQ(keys[0].time, kStart);
    EXPECT_EQ(keys[1].module, 4);
    // The modifiers are added to the key as high bits: 0x71 + 0x10000 for Ctrl, 0x71 + 0x20000 for
    // Alt, and 0x30071 for both.
    EXPECT_EQ(keys[1].code, 0x10071u);
    EXPECT_EQ(keys[2].module, 5);
    EXPECT_EQ(keys[2].code, 0x20071u);
    EXPECT_EQ(keys[3].module, 6);
    EXPECT_EQ(keys[3].code, 0x30071u);
}

TEST_F(KernelHooksTest, HeldKeyRepeatsAtMostEveryHundredMilliseconds) {
    Request(3, true, kF2);
    Request(3, true, kF3);
    // Presses at 0, 20, 40, 60 and 80 ms; only the first is sent.
    for (int i = 0; i < 5; ++i) {
        m_env.Clock().Set(kStart + i * 20'000);
        m_hooks.ProcessKey(kF2, false, false, false);
    }
    EXPECT_EQ(Sent().size(), 1u);
    // Another key is never held back, and the first one may come again after 100 ms.
    m_hooks.ProcessKey(kF3, false, false, false);
    // F2 must pass here although its last held-back press was only 20 ms ago.
    m_env.Clock().Set(kStart + 100'000);
    m_hooks.ProcessKey(kF2, false, false, false);
    const std::vector<HotKey> keys = Sent();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].code, kF3);
    EXPECT_EQ(keys[1].code, kF2);
}

TEST_F(KernelHooksTest, FirstSubscriberKeepsTheKeyUntilAnyoneUnsubscribes) {
    Request(3, true, kF2);
    Request(4, true, kF2);
    m_hooks.ProcessKey(kF2, false, false, false);
    Request(4, false, kF2);  // anyone may withdraw the key
    // Steps of 200 ms keep the repeat limit out of play, so the silence of this press comes from
    // the withdrawn subscription alone.
    m_env.Clock().Set(kStart + 200'000);
    m_hooks.ProcessKey(kF2, false, false, false);
    Request(4, true, kF2);
    m_env.Clock().Set(kStart + 400'000);
    m_hooks.ProcessKey(kF2, false, false, false);
    const std::vector<HotKey> keys = Sent();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].module, 3);
    EXPECT_EQ(keys[1].module, 4);
}

TEST_F(KernelHooksTest, ReleasesAndUnsubscribedKeysSendNothing) {
    Request(3, true, kF2);
    EXPECT_FALSE(m_hooks.ProcessKey(kF2, false, false, true));
    EXPECT_FALSE(m_hooks.ProcessKey(kF3, false, false, false));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KernelHooksTest, TruncatedSubscriptionIsIgnored) {
    CMessage message(CKernelHooks::kSubscribe, 0, 0, 0);
    message.SetSource(3, 11, 22);
    message.PutInt32(1);
    message.Rewind();
    m_hooks.HandleSubscription(message);
    // The subscription ended before its code. Had the missing code been taken as 0, this press
    // would send a message.
    m_hooks.ProcessKey(0, false, false, false);
    EXPECT_TRUE(Sent().empty());
}

// Key source whose answer to Install is chosen through accept and which counts its removals.
class RecordingHook : public CKeyboardHook {
public:
    bool Install(CKernelHooks& service) override {
        installedOn = &service;
        return accept;
    }
    void Remove() override { ++removals; }

    bool accept = true;
    CKernelHooks* installedOn = nullptr;
    int removals = 0;
};

TEST_F(KernelHooksTest, InstallNeedsAKeySourceAndRemoveUndoesIt) {
    EXPECT_FALSE(m_hooks.Install());
    RecordingHook hook;
    m_hooks.SetKeyboardHook(&hook);
    EXPECT_TRUE(m_hooks.Install());
    EXPECT_EQ(hook.installedOn, &m_hooks);
    m_hooks.Remove();
    // A second Remove must not reach the hook, hence one removal for two calls.
    m_hooks.Remove();
    EXPECT_EQ(hook.removals, 1);
    EXPECT_FALSE(m_hooks.IsInstalled());

    hook.accept = false;
    EXPECT_FALSE(m_hooks.Install());
}

}  // namespace
