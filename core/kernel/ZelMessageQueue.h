#pragma once

#include "core/kernel/MessageList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CMessage;

// Thread-safe first-in, first-out queue of kernel messages. Any thread may post; one thread,
// the owner, takes messages out. The queue owns what it holds and deletes it when cleared or
// destroyed.
//
// Posting takes no lock: a post links the message into a list of posts with one atomic
// exchange, and the owner takes the whole list at once. The owner sleeps only on an empty list
// and only the post that fills it wakes it, so a busy producer makes no system call per message.
class CZelMessageQueue {
public:
    CZelMessageQueue();
    virtual ~CZelMessageQueue();
    CZelMessageQueue(const CZelMessageQueue&) = delete;
    CZelMessageQueue& operator=(const CZelMessageQueue&) = delete;

    // Appends the message; the queue owns it from then on. Calls the wake-up callback, when one
    // is set, after the message is in the list. A null message is ignored. Any thread.
    virtual void PostMessage(std::unique_ptr<CMessage> message);
    // Appends every message of the list, in its order, as if each were posted on its own; the
    // list is left empty. The owner takes the run out in one step instead of one per message.
    // A class that overrides PostMessage overrides this too, so that no message bypasses it
    // (PostEach does that). Any thread.
    virtual void PostMessages(CMessageList& messages);

    // Takes the oldest message, rewound to the start of its payload. With wait set, blocks until
    // one is there (or, for a message thread, until it is stopped); without, returns null at
    // once when the queue is empty. Owner's thread only.
    std::unique_ptr<CMessage> GetMessage(bool wait);

    // Deletes every queued message. Owner's thread, or when no thread takes messages.
    void Clear();

    // Called once per posted message, on the posting thread: the way a user interface's event
    // loop learns that its queue has work. An empty function removes it. Any thread; a post
    // running concurrently may still call the previous callback.
    void SetWakeUpCallback(std::function<void()> callback);

protected:
    using MessageList = CMessageList;

    // Posts the messages of the list one by one through PostMessage; the list is left empty.
    void PostEach(CMessageList& messages);

    // Whether posts are queued (otherwise the message is deleted) and waits may block. A plain
    // queue always accepts; a message thread accepts only while it runs.
    void SetAccepting(bool accepting);
    // Waits until messages are queued or the queue stops accepting; moves every queued message
    // to the back of batch. False when the queue stopped accepting. Owner's thread.
    bool WaitAndTakeAll(MessageList& batch);
    // Puts messages taken but not handled back at the front, in their order. Owner's thread.
    void PutBack(MessageList& batch);

private:
    // Links the run from first to last (count messages, already linked oldest first) to the
    // posts; it is deleted when the queue does not accept posts.
    void PostRun(CMessage* first, CMessage* last, uint32_t count);
    // Moves the posts, oldest first, to the back of the owner's list, in one pass over the runs.
    void TakePosts();
    // Sleeps until a post arrives or the queue stops accepting (returns at once when either is
    // the case already).
    void WaitForPost();
    bool HasPosts() const { return m_posts.load(std::memory_order_acquire) != nullptr; }

    // The posts not yet taken, newest run first: the last message of each run links to the
    // last message of the run posted before it.
    std::atomic<CMessage*> m_posts{nullptr};
    std::atomic<bool> m_accepting{true};
    // The owner sleeps on the signal while it announces itself in m_sleeping.
    std::atomic<uint32_t> m_signal{0};
    std::atomic<bool> m_sleeping{false};
    // Owner's thread: messages taken from the posts and not yet handed out.
    MessageList m_taken;

    std::atomic<bool> m_hasWakeUp{false};
    std::mutex m_wakeUpMutex;
    std::shared_ptr<const std::function<void()>> m_wakeUp;  // guarded by m_wakeUpMutex
};
