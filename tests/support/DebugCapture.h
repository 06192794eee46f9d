#pragma once

#include "core/foundation/SystemFunctions.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// Collects the debug lines written while it lives, from any thread, and puts back the sink it
// replaced when it goes. Any thread may call it.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    // The lines one after the other.
    std::string Text() const;
    size_t Count(const std::string& line) const;
    bool AnyStartsWith(const std::string& prefix) const;
    // Waits (bounded) until the line was written.
    bool WaitFor(const std::string& line);
    void Clear();

private:
    DebugSink m_previous;
    mutable std::mutex m_mutex;
    std::condition_variable m_written;
    std::vector<std::string> m_lines;  // guarded by m_mutex
};
