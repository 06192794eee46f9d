#pragma once

#include <deque>
#include <functional>
#include <mutex>

// The owner's thread of a test: calls handed over from any thread queue up until the test runs
// them, oldest first, on its own thread.
class QueueExecutor {
public:
    std::function<void(std::function<void()>)> Executor() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        };
    }
    void RunAll() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_calls.empty()) {
                    return;
                }
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

