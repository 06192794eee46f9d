/*
 * Hands messages from threads that must not wait to the one that can show them. Post appends under
 * the mutex and then calls the wake-up callback; Take empties the queue in one go. PostMessageBox
 * chooses between the installed queue and a headless notifier at each call.
 */
#include "core/foundation/UserNotices.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/UserNotifier.h"

#include <atomic>
#include <utility>

namespace {

// Not owned: the installed queue must outlive every thread that may still post to it.
std::atomic<CUserNotices*> g_installed{nullptr};

}  // namespace

CUserNotices::CUserNotices(std::function<void()> posted) : m_posted(std::move(posted)) {}

void CUserNotices::Post(const std::string& text, const std::string& caption, unsigned style) {
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.size() >= kMaxWaiting) {
            DebugPrint("Message not shown, too many are waiting: %s: %s\r\n", caption.c_str(),
                       text.c_str());
            return;
        }
        m_waiting.push_back({text, caption, style});
    }
    // Called after the lock is released, so a callback that calls Take does not deadlock on
    // m_mutex.
    if (m_posted) {
        m_posted();
    }
}

std::vector<CUserNotices::Notice> CUserNotices::Take() {
    std::lock_guard lock(m_mutex);
    std::vector<Notice> taken(std::make_move_iterator(m_waiting.begin()),
                              std::make_move_iterator(m_waiting.end()));
    // The strings were moved out above; the emptied notices left behind must go too.
    m_waiting.clear();
    return taken;
}

void CUserNotices::PostMessageBox(const std::string& text, const std::string& caption,
                                  unsigned style) {
    if (CUserNotices* notices = g_installed.load(std::memory_order_acquire)) {
        notices->Post(text, caption, style);
        return;
    }
    // The base notifier never waits: it writes the line and takes the default answer.
    CUserNotifier headless;
    headless.Notify(nullptr, text, caption, style);
}

void CUserNotices::SetCurrent(CUserNotices* notices) {
    g_installed.store(notices, std::memory_order_release);
}
