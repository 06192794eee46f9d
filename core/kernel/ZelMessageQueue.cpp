#include "core/kernel/ZelMessageQueue.h"

#include "core/kernel/Message.h"
#include "core/kernel/QueueLookBeforeSleep.h"

#include <chrono>
#include <cstdint>
#include <utility>

namespace {
constexpr size_t kCacheLine = 64;
// Looks at the posts between two readings of the clock: a reading costs about as much as a few
// pauses, a look a cache line.
constexpr int kPausesPerClockReading = 32;

// Whether the last post this thread waited for came within kQueueLookBeforeSleep of its starting
// to wait: the rhythm of the thread that owns a queue, which only that thread reads and writes.
thread_local bool t_postsComeSoon = false;

// Tells the processor that this thread only waits for another one's write: it lets the other
// hardware thread of the core run meanwhile, and keeps this thread on its processor.
inline void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}
}  // namespace

CZelMessageQueue::CZelMessageQueue() = default;

CZelMessageQueue::~CZelMessageQueue() {
    Clear();
}

void CZelMessageQueue::PostMessage(std::unique_ptr<CMessage> message) {
    if (!message) {
        return;
    }
    CMessage* posted = message.release();
    posted->m_queueNext = nullptr;
    PostRun(posted, posted, 1);
}

void CZelMessageQueue::PostMessages(CMessageList& messages) {
    // A run's length travels in 32 bits: a longer list, never seen in practice, goes in pieces.
    while (messages.m_count > UINT32_MAX) {
        PostMessage(messages.PopFront());
    }
    if (messages.IsEmpty()) {
        return;
    }
    CMessage* const first = std::exchange(messages.m_head, nullptr);
    CMessage* const last = std::exchange(messages.m_tail, nullptr);
    const auto count = static_cast<uint32_t>(std::exchange(messages.m_count, 0));
    PostRun(first, last, count);
}

void CZelMessageQueue::PostEach(CMessageList& messages) {
    while (!messages.IsEmpty()) {
        PostMessage(messages.PopFront());
    }
}

void CZelMessageQueue::PostRun(CMessage* first, CMessage* last, uint32_t count) {
    if (!m_accepting.load(std::memory_order_acquire)) {
        // Messages that nobody will take are deleted.
        CMessageList doomed;
        doomed.AppendChain(first, last, count);
        return;
    }
    last->m_runFirst = first;
    last->m_runLength = count;
    CMessage* newest = m_posts.load(std::memory_order_relaxed);
    do {
        last->m_queueNext = newest;
    } while (!m_posts.compare_exchange_weak(newest, last, std::memory_order_seq_cst,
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
            for (uint32_t i = 0; i < count; ++i) {
                (*wakeUp)();
            }
        }
    }
}

void CZelMessageQueue::TakePosts() {
    CMessage* run = m_posts.exchange(nullptr, std::memory_order_seq_cst);
    // Reversing the runs makes them follow oldest first; the newest post ends them. Inside a run
    // the messages are linked oldest first already, so the pass touches only each run's last.
    CMessage* const last = run;
    CMessage* oldest = nullptr;
    size_t count = 0;
    while (run != nullptr) {
        CMessage* older = run->m_queueNext;
        // The walk waits for each run in turn, most likely last written on another processor;
        // the rest of its header and a small payload can come meanwhile.
        __builtin_prefetch(reinterpret_cast<const char*>(run) + kCacheLine);
        __builtin_prefetch(reinterpret_cast<const char*>(run) + 2 * kCacheLine);
        run->m_queueNext = oldest;
        oldest = run->m_runFirst;
        count += run->m_runLength;
        run = older;
    }
    m_taken.AppendChain(oldest, last, count);
}

void CZelMessageQueue::WaitForPost() {
    // A sleeping owner costs its poster a system call and itself a wake-up, tens of microseconds
    // each on a virtual machine and more on a busy one, so the owner looks for posts a while
    // before it sleeps. How long follows the thread's rhythm: a passing crosses the kernel
    // thread several times within a fraction of a millisecond, and a thread whose last post came
    // that soon looks long enough to take the next one awake; a thread whose posts come
    // milliseconds apart, as most do, only glances, since a long look would only hold a processor
    // that the road's other threads wait for on a busy machine. The while is measured by the
    // clock, not by a count of looks, which lasts a few microseconds on one processor and far
    // longer on another. The looks pause the processor rather than give it up: a yield sent the
    // thread to the back of the run queue on a busy machine, dozens of times before each sleep.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point until =
        start + (t_postsComeSoon ? kQueueLookBeforeSleep : kQueueGlanceBeforeSleep);
    while (!HasPosts() && m_accepting.load(std::memory_order_acquire)) {
        for (int i = 0; i < kPausesPerClockReading && !HasPosts(); ++i) {
            PauseProcessor();
        }
        if (Clock::now() >= until) {
            break;
        }
    }
    while (true) {
        const uint32_t signal = m_signal.load(std::memory_order_seq_cst);
        m_sleeping.store(true, std::memory_order_seq_cst);
        // Checked after announcing the sleep: a post that this check misses sees the
        // announcement and changes the signal, so the wait below returns at once.
        if (m_posts.load(std::memory_order_seq_cst) != nullptr ||
            !m_accepting.load(std::memory_order_seq_cst)) {
            m_sleeping.store(false, std::memory_order_relaxed);
            break;
        }
        m_signal.wait(signal, std::memory_order_seq_cst);
        m_sleeping.store(false, std::memory_order_relaxed);
    }
    t_postsComeSoon = Clock::now() - start < kQueueLookBeforeSleep;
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
