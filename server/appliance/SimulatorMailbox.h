#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "server/appliance/SimulatorDelivery.h"

// A session's mailbox: the appliance posts deliveries from any thread, the session's owner takes
// them on its own thread. When a post finds the mailbox empty, the owner's queue callback is
// called so that it comes to take them.
class CSimulatorMailbox {
public:
    // Any thread. Calls the queue callback when the mailbox was empty.
    void Post(simulator::Delivery delivery);
    // The owner's thread: everything posted so far, oldest first.
    std::deque<simulator::Delivery> Take();
    // The owner's thread. Clearing it (an empty function) returns only after a call in progress
    // on another thread has ended; setting it while deliveries wait calls it at once.
    void SetCallback(std::function<void()> callback);

private:
    void Notify();

    std::mutex m_queueMutex;
    std::deque<simulator::Delivery> m_queue;  // guarded by m_queueMutex
    std::mutex m_callbackMutex;
    std::function<void()> m_callback;  // guarded by m_callbackMutex
};
