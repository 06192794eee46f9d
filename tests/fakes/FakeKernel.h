#pragma once

#include "core/kernel/ZelMessageThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMessage;

// A small stand-in for the kernel thread of one process: on its own thread it delivers messages
// addressed to a module to that module's queue, confirms a module's start (0x1016 with 1) with
// the container's descriptor (0x03), hands timer subscriptions (0x30) to a timer service, and
// keeps a copy of every message it receives for the test to look at.
class CFakeKernel : public CZelMessageThread {
public:
    static constexpr uint32_t kProcessId = 100;
    static constexpr uint64_t kComputerId = 0xC0FFEE;

    // A copy of one message that reached the kernel.
    struct Seen {
        uint16_t id = 0;
        uint16_t sourceModule = 0;
        uint32_t sourceProcess = 0;
        uint64_t sourceComputer = 0;
        uint16_t destinationModule = 0;
        uint32_t destinationProcess = 0;
        uint32_t query = 0;
        uint32_t emptyAnswer = 0;
        std::vector<uint8_t> payload;
        bool delivered = false;  // passed on to a module's queue
        // Log items (0x3A): what the line says.
        std::string category;
        std::string text;
        uint8_t level = 0;
    };

    CFakeKernel();
    ~CFakeKernel() override;

    // The queue of a module of the own process; set before messages for it arrive.
    void AddModule(uint16_t moduleId, CZelMessageQueue* queue);
    void RemoveModule(uint16_t moduleId);
    // Where timer subscriptions go.
    void SetTimerService(CZelMessageQueue* timer);

    // Waits (bounded) until a message that matches has arrived; a copy of the first goes to found.
    bool WaitFor(const std::function<bool(const Seen&)>& match, Seen* found = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits (bounded) until a log line whose text starts with the prefix arrived.
    bool WaitForLog(const std::string& prefix, Seen* found = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<Seen> Received();
    size_t Count(const std::function<bool(const Seen&)>& match);

protected:
    void HandleMessage(std::unique_ptr<CMessage> message) override;

private:
    CZelMessageQueue* FindModule(uint16_t moduleId);  // with m_routeMutex held

    // Held while a message is handed to a module's queue, so that a queue removed is never
    // posted to afterwards.
    std::mutex m_routeMutex;
    std::map<uint16_t, CZelMessageQueue*> m_modules;  // guarded by m_routeMutex
    CZelMessageQueue* m_timer = nullptr;              // guarded by m_routeMutex

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_received;  // guarded by m_mutex
};

// Tests' matchers of received messages.
std::function<bool(const CFakeKernel::Seen&)> IdFrom(uint16_t id, uint16_t sourceModule);
// 0x1016 of the module with the given state.
std::function<bool(const CFakeKernel::Seen&)> StateReport(uint16_t sourceModule, int32_t started);
