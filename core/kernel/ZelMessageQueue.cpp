#include "core/kernel/ZelMessageQueue.h"

#include "core/kernel/Message.h"

#include <thread>
#include <utility>

namespace {
constexpr int kSpinsBeforeSleep = 64;
constexpr size_t kCacheLine = 64;
}  // namespace

CZelMessageQueue::CZelMessageQueue() = default;

CZelMessageQueue::~CZelMessageQueue() {
    Clear();
}

void CZelMessageQueue::PostMessage(std::unique_ptr<CMessage> message) {
    if (!message || !m_accepting.load(std::memory_order_acquire)) {
        // A message that nobody will take is deleted on return.
        return;
    }
    CMessage* posted = message.release();
    CMessage* newest = m_posts.load(std::memory_order_relaxed);
    do {
        posted->m_queueNext = newest;
    } while (!m_posts.compare_exchange_weak(newest, posted, std::memory_order_seq_cst,
                                            std::memory_order_relaxed));
    // Only a post to an empty list can find the owner asleep: it went to sleep on that list.
    if (newest == nullptr && m_sleeping.load(std::memory_order_seq_cst)) {
        m_signal.fetch_add(1, std::memory_order_seq_cst);
        m_signal.notify_one();
    }
    if (m_hasWakeUp.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<void()>> wakeUp;
        {
            std::lock_guard lock(m_wakeUpMutex);
            wakeUp = m_wakeUp;
        }
        if (wakeUp) {
            (*wakeUp)();
        }
    }
}

void CZelMessageQueue::TakePosts() {
    CMessage* newest = m_posts.exchange(nullptr, std::memory_order_seq_cst);
    // Reversing the list makes it run oldest first; the newest post ends it.
    CMessage* const last = newest;
    CMessage* oldest = nullptr;
    size_t count = 0;
    while (newest != nullptr) {
        CMessage* next = newest->m_queueNext;
        // The walk waits for each message in turn, most likely last written on another
        // processor; the rest of its header and a small payload can come meanwhile.
        __builtin_prefetch(reinterpret_cast<const char*>(newest) + kCacheLine);
        __builtin_prefetch(reinterpret_cast<const char*>(newest) + 2 * kCacheLine);
        newest->m_queueNext = oldest;
        oldest = newest;
        newest = next;
        ++count;
    }
    m_taken.AppendChain(oldest, last, count);
}

void CZelMessageQueue::WaitForPost() {
    // A busy producer usually posts again within microseconds: looking a few times before
    // sleeping spares it the system call that wakes a sleeping owner.
    for (int i = 0;
         i < kSpinsBeforeSleep && !HasPosts() && m_accepting.load(std::memory_order_acquire); ++i) {
        std::this_thread::yield();
    }
    while (true) {
        const uint32_t signal = m_signal.load(std::memory_order_seq_cst);
        m_sleeping.store(true, std::memory_order_seq_cst);
        // Checked after announcing the sleep: a post that this check misses sees the
        // announcement and changes the signal, so the wait below returns at once.
        if (m_posts.load(std::memory_order_seq_cst) != nullptr ||
            !m_accepting.load(std::memory_order_seq_cst)) {
            m_sleeping.store(false, std::memory_order_relaxed);
            return;
        }
        m_signal.wait(signal, std::memory_order_seq_cst);
        m_sleeping.store(false, std::memory_order_relaxed);
    }
}

std::unique_ptr<CMessage> CZelMessageQueue::GetMessage(bool wait) {
    if (m_taken.IsEmpty()) {
        TakePosts();
    }
    while (wait && m_taken.IsEmpty() && m_accepting.load(std::memory_order_acquire)) {
        WaitForPost();
        TakePosts();
    }
    std::unique_ptr<CMessage> message = m_taken.PopFront();
    if (message) {
        message->Rewind();
    }
    return message;
}

void CZelMessageQueue::Clear() {
    TakePosts();
    m_taken.Clear();
}

void CZelMessageQueue::SetWakeUpCallback(std::function<void()> callback) {
    auto shared =
        callback ? std::make_shared<const std::function<void()>>(std::move(callback)) : nullptr;
    std::lock_guard lock(m_wakeUpMutex);
    m_hasWakeUp.store(shared != nullptr, std::memory_order_release);
    m_wakeUp = std::move(shared);
}

void CZelMessageQueue::SetAccepting(bool accepting) {
    m_accepting.store(accepting, std::memory_order_seq_cst);
    if (!accepting) {
        m_signal.fetch_add(1, std::memory_order_seq_cst);
        m_signal.notify_all();
    }
}

bool CZelMessageQueue::WaitAndTakeAll(MessageList& batch) {
    while (m_taken.IsEmpty() && !HasPosts() && m_accepting.load(std::memory_order_acquire)) {
        WaitForPost();
    }
    if (!m_accepting.load(std::memory_order_acquire)) {
        return false;
    }
    TakePosts();
    batch.Append(m_taken);
    return true;
}

void CZelMessageQueue::PutBack(MessageList& batch) {
    m_taken.Prepend(batch);
}
