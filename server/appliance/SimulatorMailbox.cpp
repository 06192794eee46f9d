/*
 * Passes deliveries from posting threads to the owner; queue and callback have separate locks,
 * never held together, so the callback may call Take.
 */
#include "server/appliance/SimulatorMailbox.h"

void CSimulatorMailbox::Post(simulator::Delivery delivery) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_queueMutex);
        wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(delivery));
    }
    if (wasEmpty) {
        Notify();
    }
}

std::deque<simulator::Delivery> CSimulatorMailbox::Take() {
    std::lock_guard lock(m_queueMutex);
    return std::exchange(m_queue, {});
}

void CSimulatorMailbox::SetCallback(std::function<void()> callback) {
    {
        std::lock_guard lock(m_callbackMutex);
        m_callback = std::move(callback);
    }
    // Posts made before a callback existed told nobody, and later posts to a filled queue stay
    // silent, so the waiting must be announced here.
    bool waiting = false;
    {
        std::lock_guard lock(m_queueMutex);
        waiting = !m_queue.empty();
    }
    if (waiting) {
        Notify();
    }
}

void CSimulatorMailbox::Notify() {
    // Held during the call, so that clearing the callback waits for a call in progress.
    std::lock_guard lock(m_callbackMutex);
    if (m_callback) {
        m_callback();
    }
}
