/*
 * Passes key presses from the user-interface thread to the modules that subscribed to them.
 * HandleSubscription keeps the table of key codes; ProcessKey hands each press to KeyStep, which
 * looks up the subscriber and posts the hot-key message through the kernel's queue.
 */
#include "core/kernel/KernelHooks.h"

#include "core/foundation/Clock.h"
#include "core/kernel/KeyboardHook.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"

CKernelHooks::CKernelHooks(CZelMessageQueue* kernel) : m_kernel(kernel) {}

CKernelHooks::~CKernelHooks() {
    // This class's own removal: no override is reachable from a destructor.
    CKernelHooks::Remove();
}

bool CKernelHooks::Install() {
    // Repeated calls do not start the source twice, and a failed start can be tried again.
    if (!m_installed && m_hook != nullptr) {
        m_installed = m_hook->Install(*this);
    }
    return m_installed;
}

void CKernelHooks::Remove() {
    if (m_installed) {
        m_hook->Remove();
        m_installed = false;
    }
}

void CKernelHooks::HandleSubscription(CMessage& message) {
    int32_t subscribe = 0;
    uint32_t keyCode = 0;
    message.GetInt32(subscribe).GetUInt32(keyCode);
    if (message.Failed()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (subscribe != 0) {
        // try_emplace leaves an existing entry alone, which is how the first subscriber keeps the
        // key.
        m_subscriptions.try_emplace(
            keyCode, CKeyClient{message.GetSourceModule(), message.GetSourceProcess(),
                                message.GetSourceComputer()});
    } else {
        m_subscriptions.erase(keyCode);
    }
}

bool CKernelHooks::ProcessKey(uint32_t virtualKey, bool ctrl, bool alt, bool released) {
    if (released) {
        return false;
    }
    KeyStep(virtualKey, ctrl, alt);
    // Ctrl+F4 is taken from the window whether or not a module subscribed to it.
    return ctrl && virtualKey == kVirtualKeyF4;
}

void CKernelHooks::KeyStep(uint32_t virtualKey, bool ctrl, bool alt) {
    // Ctrl+F4 becomes 0x10000 + 0x73 = 0x10073.
    const uint32_t keyCode = virtualKey + (ctrl ? kCtrl : 0) + (alt ? kAlt : 0);
    CKeyClient client;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_subscriptions.find(keyCode);
        if (it == m_subscriptions.end()) {
            return;
        }
        // Copied so that the mutex is free again before the message is built and posted.
        client = it->second;
    }
    const int64_t now = CClock::Current().GetClockTimeUs();
    // Only the same key is held back, counted from the last message sent: events at 0, 40, 80 and
    // 120 ms send at 0 and 120. Another subscribed key passes at once.
    if (keyCode == m_lastSentKey && now < m_lastSentTime + kRepeatIntervalUs) {
        return;
    }
    auto message =
        std::make_unique<CMessage>(kHotKey, client.module, client.process, client.computer);
    message->SetSource(0, 0, 0);
    message->PutInt64(now).PutUInt32(keyCode);
    m_kernel->PostMessage(std::move(message));
    m_lastSentTime = now;
    m_lastSentKey = keyCode;
}
