#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMessage;

// The kernel's end of a process: ask every active module whether it may stop (message 6), then
// stop them all (0x1014) and wait for each report (0x1016), then tell the kernel observer
// (notification 8). A module can veto a shutdown that is not forced by never answering.
//
// Once stopping, every message the kernel takes comes here instead of being routed. A module
// that never reports its stop would keep the process alive for ever; after kStopDeadline such
// modules are stopped by force and the shutdown is reported, with a log line that names them.
//
// Threads: the kernel thread only.
class CKernelShutdown {
public:
    static constexpr std::chrono::seconds kStopDeadline{15};

    struct Module {
        uint16_t id = 0;
        std::string name;
    };

    // What the shutdown needs of its kernel.
    class Host {
    public:
        virtual ~Host() = default;
        // The modules of the own process whose active flag is set, ascending by id.
        virtual std::vector<Module> GetActiveModules() = 0;
        // Sends a message without payload to a module of the own process: 6 (may it stop?) with
        // the routing of a question, 0x1014 (stop) with none.
        virtual void SendToModule(uint16_t messageId, uint16_t module) = 0;
        // Posts message 0x1008 (stop listening for connections) to the kernel itself.
        virtual void StopListening() = 0;
        // A log item (0x3A) that must still reach the logging service.
        virtual void ForwardLogItem(std::unique_ptr<CMessage> message) = 0;
        // Asks for regular ticks (0x31 to the kernel) so that the stop deadline is checked.
        virtual void RequestTicks() = 0;
        virtual void WriteLog(const std::string& category, const std::string& text, int level) = 0;
        // Notification 8 to the kernel observer.
        virtual void ReportAllStopped() = 0;
        // Ends a module of the own process that did not report its stop by the deadline.
        virtual void ForceStopModule(uint16_t module) = 0;
    };

    explicit CKernelShutdown(Host& host) : m_host(host) {}

    // Message 0x1010: a forced request skips the question.
    void Request(bool forced, std::chrono::steady_clock::time_point now);
    // Message 6 from a module that agreed to stop.
    void OnAnswer(uint16_t module, std::chrono::steady_clock::time_point now);
    // True from the start of the stop phase on; the kernel then hands every message to
    // HandleWhileStopping.
    bool IsStopping() const { return m_stopping; }
    bool IsStopReported() const { return m_stopReported; }
    void HandleWhileStopping(std::unique_ptr<CMessage> message,
                             std::chrono::steady_clock::time_point now);

private:
    void BeginStop(std::chrono::steady_clock::time_point now);
    void CheckCompletion();
    void CheckDeadline(std::chrono::steady_clock::time_point now);

    Host& m_host;
    std::vector<uint16_t> m_answersAwaited;
    std::vector<uint16_t> m_modulesStopping;
    bool m_stopping = false;
    bool m_stopReported = false;
    std::chrono::steady_clock::time_point m_stopStarted;
};
