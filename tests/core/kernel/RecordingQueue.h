#pragma once

#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// A kernel queue for tests: keeps what is posted to it and lets a test wait for a message of a
// given id, whichever thread posts it.
class RecordingQueue : public CZelMessageQueue {
public:
    void PostMessage(std::unique_ptr<CMessage> message) override {
        if (!message) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
        }
        m_posted.notify_all();
    }
    void PostMessages(CMessageList& messages) override { PostEach(messages); }

    // Removes and returns the oldest message with the id, rewound; waits for one up to the
    // time-out, null when none came. Messages of other ids stay.
    std::unique_ptr<CMessage> WaitFor(
        uint16_t id, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        std::unique_ptr<CMessage> found;
        m_posted.wait_for(lock, timeout, [&] {
            for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
                if ((*it)->GetId() == id) {
                    found = std::move(*it);
                    m_messages.erase(it);
                    return true;
                }
            }
            return false;
        });
        if (found) {
            found->Rewind();
        }
        return found;
    }

    // How many messages with the id wait.
    size_t Count(uint16_t id) {
        std::lock_guard lock(m_mutex);
        size_t count = 0;
        for (const auto& message : m_messages) {
            count += message->GetId() == id ? 1 : 0;
        }
        return count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::unique_ptr<CMessage>> m_messages;  // guarded by m_mutex
};
