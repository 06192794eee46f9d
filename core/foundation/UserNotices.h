#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Message boxes of threads that must never wait for a user (the kernel's, the logging
// service's). Posting hands the message over and returns at once. A process with a user
// interface installs a queue of notices that its UI thread takes and shows; without one, a
// posted message becomes the headless notifier's debug line right away.
class CUserNotices {
public:
    // Notices held beyond this many are dropped with a debug line: a UI that stopped taking them
    // must not make the posting threads hold memory without end.
    static constexpr size_t kMaxWaiting = 64;

    struct Notice {
        std::string text;
        std::string caption;
        unsigned style = 0;
    };

    // posted: called after each notice is queued (on the posting thread), to wake the UI thread;
    // it must not block.
    explicit CUserNotices(std::function<void()> posted = {});

    // Any thread. Never waits for a user.
    void Post(const std::string& text, const std::string& caption, unsigned style);
    // The notices posted since the last call, oldest first. The UI thread.
    std::vector<Notice> Take();

    // Posts to the installed queue, else writes the headless notifier's debug line. Any thread.
    static void PostMessageBox(const std::string& text, const std::string& caption, unsigned style);
    // Installing is done at start-up, before other threads run; null removes the queue.
    static void SetCurrent(CUserNotices* notices);

private:
    const std::function<void()> m_posted;
    std::mutex m_mutex;
    std::deque<Notice> m_waiting;  // guarded by m_mutex
};
