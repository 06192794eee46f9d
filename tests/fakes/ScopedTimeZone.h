/*
 * Swaps the process-wide TZ variable and puts it back on destruction, calling tzset after each
 * change so that the C library's time functions pick it up.
 */
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Sets TZ for the scope and puts the previous one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* previous = std::getenv("TZ");
        m_had = previous != nullptr;
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        m_previous = m_had ? previous : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had) {
            setenv("TZ", m_previous.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_previous;
};
