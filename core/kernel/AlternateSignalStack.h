#pragma once

#include <signal.h>

#include <cstddef>

// A stack of its own for the signal handlers of the thread that creates it, so that a fatal
// signal caused by a stack overflow can still be reported. Installed for the creating thread
// while the object lives; create and destroy it on the same thread.
class CAlternateSignalStack {
public:
    CAlternateSignalStack();
    ~CAlternateSignalStack();
    CAlternateSignalStack(const CAlternateSignalStack&) = delete;
    CAlternateSignalStack& operator=(const CAlternateSignalStack&) = delete;

    bool Installed() const { return m_installed; }

private:
    void* m_memory = nullptr;
    size_t m_size = 0;
    stack_t m_previous{};
    bool m_installed = false;
};
