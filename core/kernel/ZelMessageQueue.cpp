#include "core/kernel/ZelMessageQueue.h"

#include "core/kernel/Message.h"

#include <thread>
#include <utility>

namespace {
constexpr int kSpinsBeforeSleep = 64;
}  // namespace

CZelMessageQueue::CZelMessageQueue() = default;

CZelMessageQueue::~CZelMessageQueue() {
    Clear();
}

void CZelMessageQueue::PostMessage(std::unique_ptr<CMessage> message) {
    if (!message) {
        return;
    }
    std::shared_ptr<const std::function<void()>> wakeUp;
    bool wakeReader = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting) {
            // The message is deleted on return, after the lock is released.
            return;
        }
        // A reader waits only on an empty list, and the post that filled the list has woken it
        // already: one wake-up per batch instead of one system call per message.
        wakeReader = m_messages.empty() && m_waiters != 0;
        m_messages.push_back(std::move(message));
        m_queued.store(m_messages.size(), std::memory_order_relaxed);
        wakeUp = m_wakeUp;
    }
    if (wakeReader) {
        m_available.notify_one();
    }
    if (wakeUp) {
        (*wakeUp)();
    }
}

std::unique_ptr<CMessage> CZelMessageQueue::GetMessage(bool wait) {
    std::unique_ptr<CMessage> message;
    {
        std::unique_lock lock(m_mutex);
        if (wait) {
            ++m_waiters;
            m_available.wait(lock, [this] { return !m_messages.empty() || !m_accepting; });
            --m_waiters;
        }
        if (m_messages.empty()) {
            return nullptr;
        }
        message = std::move(m_messages.front());
        m_messages.pop_front();
        m_queued.store(m_messages.size(), std::memory_order_relaxed);
    }
    message->Rewind();
    return message;
}

void CZelMessageQueue::Clear() {
    MessageList doomed;
    {
        std::lock_guard lock(m_mutex);
        doomed.swap(m_messages);
        m_queued.store(0, std::memory_order_relaxed);
    }
}

void CZelMessageQueue::SetWakeUpCallback(std::function<void()> callback) {
    auto shared =
        callback ? std::make_shared<const std::function<void()>>(std::move(callback)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_wakeUp = std::move(shared);
}

void CZelMessageQueue::SetAccepting(bool accepting) {
    std::lock_guard lock(m_mutex);
    m_accepting = accepting;
    if (!accepting) {
        m_available.notify_all();
    }
}

bool CZelMessageQueue::WaitAndTakeAll(MessageList& batch) {
    // A busy producer usually posts again within microseconds: looking a few times before
    // sleeping spares it the system call that wakes a sleeping reader.
    for (int i = 0; i < kSpinsBeforeSleep && m_queued.load(std::memory_order_relaxed) == 0; ++i) {
        std::this_thread::yield();
    }
    std::unique_lock lock(m_mutex);
    ++m_waiters;
    m_available.wait(lock, [this] { return !m_messages.empty() || !m_accepting; });
    --m_waiters;
    if (!m_accepting) {
        return false;
    }
    if (batch.empty()) {
        batch.swap(m_messages);
    } else {
        for (auto& message : m_messages) {
            batch.push_back(std::move(message));
        }
        m_messages.clear();
    }
    m_queued.store(0, std::memory_order_relaxed);
    return true;
}

void CZelMessageQueue::PutBack(MessageList& batch) {
    std::lock_guard lock(m_mutex);
    while (!batch.empty()) {
        m_messages.push_front(std::move(batch.back()));
        batch.pop_back();
    }
    m_queued.store(m_messages.size(), std::memory_order_relaxed);
}
