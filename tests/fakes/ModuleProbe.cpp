/*
 * Guards the events and the gate with one mutex and one condition variable. Since both kinds of
 * waiter share the variable, a change wakes them all and each checks its own condition again.
 */
#include "tests/fakes/ModuleProbe.h"

#include <algorithm>
#include <utility>

void CModuleProbe::Record(std::string event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
}

std::vector<std::string> CModuleProbe::Events() {
    std::lock_guard lock(m_mutex);
    return m_events;
}

size_t CModuleProbe::Count(const std::string& event) {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), event));
}

bool CModuleProbe::WaitFor(const std::string& event, size_t count,
                           std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        // Events recorded before the call count too, so a wait for something that already happened
        // returns at once; more than count also satisfies it.
        return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), event)) >= count;
    });
}

void CModuleProbe::CloseGate() {
    std::lock_guard lock(m_mutex);
    m_gateClosed = true;
}

void CModuleProbe::OpenGate() {
    std::lock_guard lock(m_mutex);
    m_gateClosed = false;
    m_changed.notify_all();
}

void CModuleProbe::Pass() {
    std::unique_lock lock(m_mutex);
    if (m_gateClosed) {
        // Added directly because Record would lock the mutex a second time. The lock is held until
        // the wait releases it, so an OpenGate that follows "held" cannot be missed.
        m_events.emplace_back("held");
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return !m_gateClosed; });
}
