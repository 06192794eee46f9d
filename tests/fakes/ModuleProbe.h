#pragma once

#include "tests/support/TestTimeScale.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;

// What a test module saw and how it behaves: it outlives the module objects that a container
// creates and deletes, records their calls as texts and lets the test hold a module inside its
// message handler. Any thread may use it.
class CModuleProbe {
public:
    using MessageHandler = std::function<std::unique_ptr<CMessage>(CBaseModule&, CMessage&)>;

    void Record(std::string event);
    std::vector<std::string> Events();
    size_t Count(const std::string& event);
    // Waits (bounded, by default 10 s scaled by TRAMOX_TEST_TIME_SCALE) until the event was
    // recorded count times.
    bool WaitFor(const std::string& event, size_t count = 1,
                 std::chrono::milliseconds timeout = ScaledTimeout(std::chrono::seconds(10)));

    // While the gate is closed, Pass blocks (and records "held" once it waits).
    void CloseGate();
    void OpenGate();
    void Pass();

    // Set before the module starts.
    MessageHandler onMessage;
    std::function<void(CBaseModule&)> onStart;
    bool canStop = true;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;  // guarded by m_mutex
    bool m_gateClosed = false;          // guarded by m_mutex
};
