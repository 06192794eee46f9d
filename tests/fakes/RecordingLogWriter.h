#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/kernel/VxLogWriter.h"

// A log writer that keeps every line it is given, for tests. Any thread may write to it.
class RecordingLogWriter : public CVxLogWriter {
public:
    struct Line {
        std::string category;
        std::string text;
        uint8_t level = 0;
        uint32_t context = 0;
    };

    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({category, text, level, context});
        m_changed.notify_all();
    }

    std::vector<Line> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    // Lines whose text starts with the prefix.
    std::vector<Line> LinesStartingWith(const std::string& prefix) {
        std::vector<Line> found;
        for (Line& line : Lines()) {
            if (line.text.rfind(prefix, 0) == 0) {
                found.push_back(std::move(line));
            }
        }
        return found;
    }

    // Waits (bounded) until a line's text starts with the prefix.
    bool WaitFor(const std::string& prefix,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const Line& line : m_lines) {
                if (line.text.rfind(prefix, 0) == 0) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Line> m_lines;  // guarded by m_mutex
};
