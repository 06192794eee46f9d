// Window messages posted from other threads arrive on the user interface thread complete and in
// each thread's order; timers go by the window's own ids.
#include "platform/ui/ZTypes.h"
#include "platform/ui/ZWnd.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTestMessage = WM_USER + 100;

// Writes down what reaches each ZWnd handler so that the tests can compare it afterwards. It is
// both the widget and the ZWnd attached to it; QWidget is the first base, so it is already
// constructed when ZWnd receives the pointer.
class MessageWindow : public QWidget, public ZWnd {
public:
    MessageWindow() : ZWnd(this) {}

    std::vector<std::pair<uint64_t, uint64_t>> received;
    std::vector<uint32_t> commands;
    std::vector<uint32_t> timers;
    bool killInTimer = false;

protected:
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override {
        if (message == kTestMessage) {
            received.emplace_back(wParam, lParam);
            // Answering lParam + 1 shows that the result came from this handler: 41 sent gives 42
            // back. Other messages go to the base class, which answers 0 for an id it does not
            // handle.
            return static_cast<int64_t>(lParam) + 1;
        }
        return ZWnd::OnMessage(message, wParam, lParam);
    }
    bool OnCommand(uint32_t id) override {
        commands.push_back(id);
        return true;
    }
    void OnTimer(uint32_t id) override {
        timers.push_back(id);
        if (killInTimer) {
            // Killing the timer from inside its own callback has to work, since the window is
            // still busy with that very timer.
            KillTimer(id);
        }
    }
};

// Posted messages and timers arrive only while events are processed, so each poll runs the event
// loop once before it tests the condition. Call it on the thread that owns the window.
bool ProcessUntil(const std::function<bool()>& condition) {
    return WaitUntil([&] {
        QApplication::processEvents();
        return condition();
    });
}

}  // namespace

TEST(ZWndTest, MessagesFromFourThreadsArriveCompleteAndInEachThreadsOrder) {
    OffscreenApplication::Get();
    MessageWindow window;
    constexpr int kThreads = 4;
    constexpr uint64_t kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&window, t] {
            for (uint64_t i = 0; i < kPerThread; ++i) {
                window.PostMessage(kTestMessage, static_cast<uint64_t>(t), i);
            }
        });
    }
    // All threads end before any event is processed here, so the 4 x 2000 messages have to wait in
    // the queue without loss. The join also makes sure that no thread still uses the window when
    // it is destroyed.
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(ProcessUntil([&] { return window.received.size() == kThreads * kPerThread; }));
    std::map<uint64_t, uint64_t> next;
    for (const auto& [thread, sequence] : window.received) {
        // A thread's first lookup creates the entry 0, so its numbers must run 0, 1, 2 and on
        // without a gap or repeat. Messages of different threads may mix freely.
        ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
        ++next[thread];
    }
    EXPECT_EQ(next.size(), static_cast<size_t>(kThreads));
}

TEST(ZWndTest, SendMessageAnswersAtOnceAndCommandsGoToOnCommand) {
    OffscreenApplication::Get();
    MessageWindow window;
    EXPECT_EQ(window.SendMessage(kTestMessage, 1, 41), 42);
    // The mask leaves 0x80002710. Only the low 16 bits, 0x2710 = 10000, are the command id; the
    // upper half must not reach OnCommand. The answer 1 is its true.
    EXPECT_EQ(window.SendMessage(WM_COMMAND, 0x1234'8000'2710ULL & 0xFFFFFFFF, 0), 1);
    EXPECT_EQ(window.commands, std::vector<uint32_t>{10000});
    EXPECT_EQ(window.SendMessage(WM_USER + 7, 0, 0), 0);
}

TEST(ZWndTest, TimersRunByTheirOwnIdsAndKillingAnUnknownIdDoesNothing) {
    OffscreenApplication::Get();
    MessageWindow window;
    EXPECT_FALSE(window.KillTimer(0x12345678));
    EXPECT_FALSE(window.HasTimer(0x12345678));
    window.killInTimer = true;
    // The id is above the largest signed 32-bit number, so a signed conversion on the way would
    // show up in the checks below.
    window.SetTimer(0xCAFECAFE, 1);
    EXPECT_TRUE(window.HasTimer(0xCAFECAFE));
    ASSERT_TRUE(ProcessUntil([&] { return !window.timers.empty(); }));
    EXPECT_EQ(window.timers.front(), 0xCAFECAFEu);
    EXPECT_FALSE(window.HasTimer(0xCAFECAFE));
    EXPECT_FALSE(window.KillTimer(0xCAFECAFE));
}

TEST(ZWndTest, UserDataKeepsTheTemplateId) {
    OffscreenApplication::Get();
    MessageWindow window;
    EXPECT_EQ(window.GetUserData(), 0);
    window.SetUserData(10107);
    EXPECT_EQ(window.GetUserData(), 10107);
}
