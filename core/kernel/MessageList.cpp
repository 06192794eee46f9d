/*
 * Keeps a chain of messages linked through their own m_queueNext field, with a head, a tail and a
 * count that change together. Whole chains join at the back through AppendChain or at the front
 * through Prepend, and PopFront takes single messages off the front and returns their ownership.
 * An empty list has a null head, a null tail and a count of 0.
 */
#include "core/kernel/MessageList.h"

#include "core/kernel/Message.h"

#include <utility>

CMessageList::~CMessageList() {
    Clear();
}

CMessageList::CMessageList(CMessageList&& other) noexcept
    : m_head(std::exchange(other.m_head, nullptr)),
      m_tail(std::exchange(other.m_tail, nullptr)),
      m_count(std::exchange(other.m_count, 0)) {}

CMessageList& CMessageList::operator=(CMessageList&& other) noexcept {
    if (this != &other) {
        Clear();
        Append(other);
    }
    return *this;
}

void CMessageList::PushBack(std::unique_ptr<CMessage> message) {
    if (!message) {
        return;
    }
    CMessage* added = message.release();
    added->m_queueNext = nullptr;
    AppendChain(added, added, 1);
}

std::unique_ptr<CMessage> CMessageList::PopFront() {
    CMessage* first = m_head;
    if (first == nullptr) {
        return nullptr;
    }
    m_head = first->m_queueNext;
    if (m_head == nullptr) {
        m_tail = nullptr;
    } else {
        // The taker usually reads the next message soon after this one: start fetching its
        // header, most likely last written on another processor.
        __builtin_prefetch(m_head, 1);
    }
    first->m_queueNext = nullptr;
    --m_count;
    return std::unique_ptr<CMessage>(first);
}

void CMessageList::Append(CMessageList& other) {
    if (&other == this || other.IsEmpty()) {
        return;
    }
    AppendChain(other.m_head, other.m_tail, other.m_count);
    other.m_head = nullptr;
    other.m_tail = nullptr;
    other.m_count = 0;
}

void CMessageList::Prepend(CMessageList& other) {
    if (&other == this || other.IsEmpty()) {
        return;
    }
    // The other list takes this one's chain behind its own, and the swap brings the result here
    // and leaves the other empty: A, B here and C there become C, A, B.
    other.Append(*this);
    std::swap(m_head, other.m_head);
    std::swap(m_tail, other.m_tail);
    std::swap(m_count, other.m_count);
}

// The caller vouches for the chain: last must have a null link and count must match, as neither is
// checked here.
void CMessageList::AppendChain(CMessage* first, CMessage* last, size_t count) {
    if (first == nullptr) {
        return;
    }
    if (m_tail == nullptr) {
        m_head = first;
    } else {
        m_tail->m_queueNext = first;
    }
    m_tail = last;
    m_count += count;
}

void CMessageList::Clear() {
    // Detached first: the list is whole and empty whatever a message's destructor does.
    CMessage* next = std::exchange(m_head, nullptr);
    m_tail = nullptr;
    m_count = 0;
    while (next != nullptr) {
        CMessage* doomed = next;
        // Read before the delete, which takes the link away with the message.
        next = doomed->m_queueNext;
        delete doomed;
    }
}
