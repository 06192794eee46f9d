#pragma once

#include "core/kernel/ZelMessageThread.h"
#include "core/kernel/ZelModule.h"
#include "core/kernel/ZelSettings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;
struct ModuleDefinition;

// The home of one module of the own process: it owns the module object, its settings file and
// its thread, binds the module's kernel hooks, turns the kernel's messages into calls of the
// module's operations, catches the answers to the module's synchronous queries, thins out timer
// ticks that pile up while the module is busy, and carries out the module's start and stop.
// The kernel also keeps one (never started) for every module of the other processes it knows.
//
// Threads: the module's state belongs to the container's thread, or, for a module without a
// thread of its own, to the owner's thread that drains the container. PostMessage, the
// descriptor's getters, ReleaseQueryTo and ForceStop may be called from any thread (the
// kernel's, in practice); everything else from the creating thread before Register.
class CModuleContainer : public CZelModule, public CZelMessageThread {
public:
    static constexpr std::chrono::milliseconds kDefaultQueryTimeout{30000};
    // Timer ticks posted while one is waiting: these many in a row are dropped, the next one
    // goes through with a log line.
    static constexpr int32_t kMaxSkippedTimerMessages = 29;

    // kernel: where the container sends its messages (and reports of faults in the module);
    // owner: the application's notification queue, told when a module without a thread of its
    // own has messages waiting (once until the owner drains the container). Either may be null for a container that never runs.
    CModuleContainer(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                     CZelMessageQueue* kernel, CZelMessageQueue* owner);
    ~CModuleContainer() override;

    // Takes over id, name, thread mode and factory; a module with a thread of its own gets its
    // thread started now.
    void Register(const ModuleDefinition& definition);

    // Before Register: how long KernelQuery waits for an answer.
    void SetQueryTimeout(std::chrono::milliseconds timeout) { m_queryTimeout = timeout; }

    // Any thread. Coalesces timer ticks, hands the answer of a pending query to the waiting
    // query, drops late answers to queries that were given up, and queues everything else.
    void PostMessage(std::unique_ptr<CMessage> message) override;
    // Each message as PostMessage takes it.
    void PostMessages(CMessageList& messages) override { PostEach(messages); }
    // Owner's thread (without wait) or the container's thread (with wait).
    void ProcessMessages(bool wait) override;

    // Deletes the module when it is active; false (and a debug line) when it was not.
    bool StopModule();
    // Sends a log line (message 0x3A) with the module id as context value to the kernel.
    void WriteLog(const std::string& category, const std::string& text, uint8_t level = 100);

    // Any thread (the kernel's, when a process or the link to a computer went away): a query
    // pending to that process (processId 0: to any process of that computer) returns none at
    // once. computerId 0 is this computer.
    void ReleaseQueryTo(uint32_t processId, ComputerId computerId);
    // Any thread (the kernel's, when a module has not reported its stop by the stop deadline):
    // when the module is still active, the container logs it, stops counting the module as
    // active, releases its pending query and reports the stop to the kernel (0x1016 with 0) on
    // the module's behalf; the module object is deleted when its thread comes back to the stop
    // request. True when it forced the stop.
    bool ForceStop();

protected:
    void OnThreadEnd() override;
    void Run() override;
    void HandleMessage(std::unique_ptr<CMessage> message) override;

private:
    struct Address {
        uint16_t module = 0;
        uint32_t process = 0;
        ComputerId computer = 0;
        bool operator==(const Address&) const = default;
    };

    // Process 0 and computer 0 of a destination stand for this process and this computer.
    Address Normalized(uint16_t module, uint32_t process, ComputerId computer) const;
    Address Own() const { return {m_moduleId, m_processId, m_computerId}; }
    // True when the message answers a query of this container that is no longer waited for.
    bool IsLateAnswer(const CMessage& message) const;

    // Runs a step; a C++ exception that escapes it is reported to the kernel.
    void Guarded(const std::function<void()>& step);
    void HandleModuleMessage(CMessage& message);
    void HandleKernelMessage(CMessage& message);
    void HandleTopology(CMessage& message);
    void HandleModuleState(CMessage& message);
    void HandleLogItems(CMessage& message);
    void StartModule();
    void CreateModule(CMessage& confirmation);
    // The messages held while the module was being created go to it (or are answered empty
    // when it was not created after all), in the order they came.
    void HandOverEarlyMessages();
    void StopSequence();

    // Sets the own address as source and posts the message to the kernel.
    void SendToKernel(std::unique_ptr<CMessage> message);
    // Posts as it is; without a kernel the message is deleted.
    void PostToKernel(std::unique_ptr<CMessage> message);
    void ReportState(bool started);
    std::unique_ptr<CMessage> Query(std::unique_ptr<CMessage> message);
    void ReleaseQuery();
    // Lets go of the module and saves its settings once it is no longer active.
    void ReleaseStoppedModule();
    std::string SettingsPath() const;
    void LoadSettings();
    // True when the file holds the settings (nothing changed, or written).
    bool SaveSettings();

    CZelMessageQueue* m_kernel;
    CZelMessageQueue* m_owner;
    std::function<std::unique_ptr<CBaseModule>()> m_factory;
    std::chrono::milliseconds m_queryTimeout = kDefaultQueryTimeout;

    // The module's state: container's thread (or the owner's draining thread) only.
    std::string m_settingsFileName;
    CZelSettings m_settings;
    std::unique_ptr<CBaseModule> m_module;
    bool m_topologyReceived = false;
    // From the start until the kernel's confirmation has been acted on, the container already
    // counts as active (the kernel's topology says so) while the module object does not exist
    // yet: other modules' messages of that time are held rather than lost.
    bool m_awaitingModule = false;
    std::vector<std::unique_ptr<CMessage>> m_earlyMessages;

    std::atomic<int32_t> m_pendingTimerMessages{0};
    // A module without a thread: the owner was told of waiting messages and has not yet come to
    // drain them.
    std::atomic<bool> m_ownerTold{false};

    // One query at a time, whichever of the module's threads asks.
    std::mutex m_queryCallMutex;
    std::mutex m_queryMutex;
    std::condition_variable m_queryReleased;
    bool m_queryPending = false;              // guarded by m_queryMutex
    bool m_queryDone = false;                 // guarded by m_queryMutex
    Address m_queryDestination;               // guarded by m_queryMutex
    std::unique_ptr<CMessage> m_queryAnswer;  // guarded by m_queryMutex
};
