/*
 * Installs a debug sink that appends each line to a list under a mutex and wakes the waiters; the
 * queries read that list under the same mutex. The sink holds a pointer to this object, so the
 * destructor puts the previous sink back before the members go.
 */
#include "tests/support/DebugCapture.h"

#include <algorithm>
#include <chrono>
#include <utility>

DebugCapture::DebugCapture() {
    m_previous = SetDebugSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
        m_written.notify_all();
    });
}

DebugCapture::~DebugCapture() {
    SetDebugSink(std::move(m_previous));
}

std::vector<std::string> DebugCapture::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::string DebugCapture::Text() const {
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
    }
    return text;
}

size_t DebugCapture::Count(const std::string& line) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

bool DebugCapture::AnyStartsWith(const std::string& prefix) const {
    std::lock_guard lock(m_mutex);
    // With position 0, rfind tries the prefix at the start of the line only.
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

bool DebugCapture::WaitFor(const std::string& line) {
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first wait, so a line captured earlier counts at once,
    // unless Clear removed it.
    return m_written.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    });
}

void DebugCapture::Clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}
