#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CMessage;

// Thread-safe first-in, first-out queue of kernel messages. Any thread may post; one thread,
// the owner, takes messages out. The queue owns what it holds and deletes it when cleared or
// destroyed. The lock is held only while the list changes: never while a callback or a message
// handler runs.
class CZelMessageQueue {
public:
    CZelMessageQueue();
    virtual ~CZelMessageQueue();
    CZelMessageQueue(const CZelMessageQueue&) = delete;
    CZelMessageQueue& operator=(const CZelMessageQueue&) = delete;

    // Appends the message; the queue owns it from then on. Calls the wake-up callback, when one
    // is set, after the message is in the list. A null message is ignored. Any thread.
    virtual void PostMessage(std::unique_ptr<CMessage> message);

    // Takes the oldest message, rewound to the start of its payload. With wait set, blocks until
    // one is there (or, for a message thread, until it is stopped); without, returns null at
    // once when the queue is empty. Owner's thread only.
    std::unique_ptr<CMessage> GetMessage(bool wait);

    // Deletes every queued message.
    void Clear();

    // Called once per posted message, on the posting thread, outside the lock: the way a user
    // interface's event loop learns that its queue has work. An empty function removes it. Any
    // thread; a post running concurrently may still call the previous callback.
    void SetWakeUpCallback(std::function<void()> callback);

protected:
    using MessageList = std::deque<std::unique_ptr<CMessage>>;

    // Whether posts are queued (otherwise the message is deleted) and waits may block. A plain
    // queue always accepts; a message thread accepts only while it runs.
    void SetAccepting(bool accepting);
    // Waits until messages are queued or the queue stops accepting; moves every queued message
    // to the back of batch. False when the queue stopped accepting and holds nothing.
    bool WaitAndTakeAll(MessageList& batch);
    // Puts messages taken but not handled back at the front, in their order.
    void PutBack(MessageList& batch);

private:
    std::mutex m_mutex;
    std::condition_variable m_available;
    MessageList m_messages;  // guarded by m_mutex
    // The list's length, written under m_mutex; read without it only as a hint.
    std::atomic<size_t> m_queued{0};
    size_t m_waiters = 0;                                   // guarded by m_mutex
    bool m_accepting = true;                                // guarded by m_mutex
    std::shared_ptr<const std::function<void()>> m_wakeUp;  // guarded by m_mutex
};
