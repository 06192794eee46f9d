/*
 * Checks that a message can be posted from any thread without waiting for somebody to answer it.
 * With a queue installed, PostMessageBox stores the notice and calls the wake-up function, and
 * Take later hands over what is waiting. Without a queue, or with a full one, the message goes to
 * the debug output.
 */
#include "core/foundation/UserNotices.h"

#include "core/foundation/UserNotifier.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Installed for one test.
class InstalledNotices {
public:
    // Declare this after the queue it installs: it is then destroyed first, and the current
    // pointer does not outlive the queue.
    explicit InstalledNotices(CUserNotices& notices) { CUserNotices::SetCurrent(&notices); }
    ~InstalledNotices() { CUserNotices::SetCurrent(nullptr); }
};

// A notifier that would block its caller for good: posting must never reach it.
class BlockingNotifier : public CUserNotifier {
public:
    int Notify(const void*, const std::string&, const std::string&, unsigned) override {
        ++calls;
        return kIdOk;
    }
    std::atomic<int> calls{0};
};

TEST(UserNoticesTest, WithoutAQueueAMessageBoxIsTheHeadlessDebugLine) {
    DebugCapture debug;
    BlockingNotifier notifier;
    CUserNotifier::SetCurrent(&notifier);
    CUserNotices::PostMessageBox("Unable to open log file x.log", "Tramox", kMbIconError);
    // Withdrawn before the checks, as the notifier lives on this stack frame.
    CUserNotifier::SetCurrent(nullptr);
    EXPECT_EQ(debug.Count("Tramox: Unable to open log file x.log\r\n"), 1u);
    EXPECT_EQ(notifier.calls.load(), 0);
}

TEST(UserNoticesTest, PostedMessagesWaitForTheUiThreadInOrder) {
    std::atomic<int> wakeUps{0};
    CUserNotices notices([&] { ++wakeUps; });
    InstalledNotices installed(notices);
    DebugCapture debug;
    std::thread poster([] {
        CUserNotices::PostMessageBox("first", "Tramox", kMbIconError);
        CUserNotices::PostMessageBox("second", "Tramox Server", kMbIconInformation);
    });
    poster.join();
    // The wake-up function runs once per post, not once per batch.
    EXPECT_EQ(wakeUps.load(), 2);
    EXPECT_TRUE(debug.Lines().empty());
    const std::vector<CUserNotices::Notice> taken = notices.Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].text, "first");
    EXPECT_EQ(taken[0].caption, "Tramox");
    EXPECT_EQ(taken[0].style, static_cast<unsigned>(kMbIconError));
    EXPECT_EQ(taken[1].text, "second");
    // Taking the notices also removes them.
    EXPECT_TRUE(notices.Take().empty());
}

TEST(UserNoticesTest, NoticesBeyondTheLimitAreDroppedWithADebugLine) {
    CUserNotices notices;
    DebugCapture debug;
    // The loop posts one more than the limit. Numbering starts at 0, so the notice that finds the
    // queue full carries the number kMaxWaiting.
    for (size_t i = 0; i <= CUserNotices::kMaxWaiting; ++i)
        notices.Post("notice " + std::to_string(i), "Tramox", kMbOk);
    EXPECT_EQ(notices.Take().size(), CUserNotices::kMaxWaiting);
    EXPECT_EQ(debug.Count("Message not shown, too many are waiting: Tramox: notice " +
                          std::to_string(CUserNotices::kMaxWaiting) + "\r\n"),
              1u);
}

}  // namespace
