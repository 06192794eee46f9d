#pragma once

#include "core/kernel/Message.h"

#include <cstddef>
#include <memory>

// Messages in first-in, first-out order, linked through the messages themselves: moving a
// message in or out, or a whole list onto another, allocates nothing and touches no message
// but the ones at the ends. The list owns its messages and deletes those it still holds when
// it is destroyed. A message is in one list (or one queue's posts) at a time. One thread at a
// time.
class CMessageList {
public:
    CMessageList() = default;
    ~CMessageList();
    CMessageList(CMessageList&& other) noexcept;
    CMessageList& operator=(CMessageList&& other) noexcept;
    CMessageList(const CMessageList&) = delete;
    CMessageList& operator=(const CMessageList&) = delete;

    bool IsEmpty() const { return m_head == nullptr; }
    size_t GetCount() const { return m_count; }

    // The oldest message, or null; it stays in the list.
    CMessage* Front() const { return m_head; }
    // The message after the given one in its list, or null after the last one.
    static CMessage* Next(const CMessage& message) { return message.m_queueNext; }

    // A null message is ignored.
    void PushBack(std::unique_ptr<CMessage> message);
    // The oldest message (null when empty), no longer linked to the others.
    std::unique_ptr<CMessage> PopFront();
    // Moves every message of the other list, in its order, to the back of this one.
    void Append(CMessageList& other);
    // Moves every message of the other list, in its order, to the front of this one.
    void Prepend(CMessageList& other);
    // Takes over a chain of messages already linked oldest first, from first to last.
    void AppendChain(CMessage* first, CMessage* last, size_t count);
    // Deletes every message.
    void Clear();

private:
    // Posts a whole list to its queue in one step.
    friend class CZelMessageQueue;

    CMessage* m_head = nullptr;
    CMessage* m_tail = nullptr;
    size_t m_count = 0;
};
