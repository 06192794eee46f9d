#pragma once

#include "core/foundation/Parameters.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/Kernel.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelServiceSettings.h"
#include "core/kernel/KernelShutdown.h"
#include "core/kernel/LinkRegistry.h"
#include "core/kernel/ModuleTopology.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CKernelHooks;
class CKernelInfo;
class CKernelSettings;
class CLinkDelivery;
class CLoggingThread;
class CMessage;
class CPackage;
class CRemotePasswordExchange;
class CSocketListener;
class CSocketPair;
class CTimeServer;
class CTimerThread;
class CUDPServer;
class CVxBuffer;

// The kernel of a process. It owns the kernel configuration file, the registry of computers and
// processes with the containers of the own modules, and the services (keyboard hooks, timer,
// discovery, connection listener, time service, logging), which it starts on its own thread.
// It routes every message of the process: to a module of the own process, over a link to
// another process, or to itself (module 0), and it runs the shutdown of the process.
//
// Threads: constructed and deleted by the application's thread; everything else runs on the
// kernel's own thread, which alone touches the registry, the counts and the settings. Other
// threads reach it by posting messages (and through the module operations of CKernel, which
// are carried out on the kernel's thread).
class CKernelThread : public CKernel,
                      private CKernelShutdown::Host,
                      private CLinkRegistry::Host,
                      private CModuleTopology::Host {
public:
    // Work handed to the kernel's thread by the module operations; never accepted from a link.
    static constexpr uint16_t kRunTasks = 0x1FFF;

    static constexpr int kServerKind = CLinkRegistry::kServerKind;
    static constexpr int kSecondServerKind = CLinkRegistry::kSecondServerKind;
    static constexpr int kConsoleKind = CLinkRegistry::kConsoleKind;
    // The console's interval for following the server's clock.
    static constexpr int32_t kClockFollowIntervalMs = 60000;

    // Opens the configuration file of the installed package's process kind, sets up the
    // registry and the services and starts the kernel's thread, which starts the services. The
    // services listen where the environment says (KernelServiceSettings::FromEnvironment).
    explicit CKernelThread(CKernelObserver& observer);
    CKernelThread(CKernelObserver& observer, const KernelServiceSettings& services);
    // Saves the configuration, stops the thread and the services, closes every link.
    ~CKernelThread() override;

    CModuleContainer* AddModule(const ModuleDefinition& definition) override;
    CModuleContainer* GetFirstModule(uint32_t& position) override;
    CModuleContainer* GetNextModule(uint32_t& position) override;
    CModuleContainer* FindModule(uint16_t moduleId) override;

    // A kernel setting; the default and false when it is missing. Kernel thread (or before it
    // runs).
    bool GetSetting(const std::string& key, std::string& value, const std::string& defaultValue);
    bool SetSetting(const std::string& key, const std::string& value);

    // Posts a log item (message 0x3A, text cut to 127 bytes) to the kernel itself. Any thread.
    void WriteLog(const std::string& category, const std::string& text, int level) override;

    // Why the services could not start; empty while they could. Any thread, once the kernel has
    // reported its shutdown.
    std::string GetStartFailure() const;
    // The port the connection service listens on; 0 when it does not. Any thread.
    uint16_t GetConnectionPort() const { return m_listeningPort.load(); }

protected:
    void OnThreadStart() override;
    void OnThreadEnd() override;
    void HandleMessage(std::unique_ptr<CMessage> message) override;

private:
    // Start-up and end.
    // The limits of the links from the configuration; a value that is not a positive number
    // leaves the default.
    void ReadLinkLimits();
    bool StartServices(std::string& failure);
    void StopServices();
    void ServicesError(const std::string& text);
    CKernelInfo DescribeSelf() const;

    // Routing and the kernel's own messages.
    void Route(std::unique_ptr<CMessage> message);
    void HandleKernelMessage(std::unique_ptr<CMessage> message);
    void LogRefusedFromLink(const CMessage& message);
    // A message to module 0 of process 0 on computer 0: a request to this kernel or a
    // notification to the observer.
    std::unique_ptr<CMessage> NewKernelMessage(uint16_t id) const;
    // The containers of the own process, ascending by module id.
    std::vector<CModuleContainer*> OwnModules() const;

    void OnStopListening();
    void OnStartStopAll(uint16_t id);
    void OnSelectLanguage(CMessage& message);
    void OnRemotePassword(CMessage& message);
    void OnKtxConnection(CMessage& message);
    void OnShutdownServers(CMessage& message);

    // Runs the task on the kernel's thread and waits for it (at once when called there, or when
    // the thread does not run).
    void RunOnKernelThread(const std::function<void()>& task);
    void RunTasks();
    // Gives the memory that links which went have left free back to the system, once links have
    // stopped going for a tick: a crowd of peers that came and went (or were cut off at the
    // limits) leaves the process as it found it.
    void SettleLinkMemory();

    // CKernelShutdown::Host
    std::vector<CKernelShutdown::Module> GetActiveModules() override;
    void SendToModule(uint16_t messageId, uint16_t module) override;
    void StopListening() override;
    void ForwardLogItem(std::unique_ptr<CMessage> message) override;
    void RequestTicks() override;
    void ReportAllStopped() override;
    void ForceStopModule(uint16_t module) override;

    // CLinkRegistry::Host and CModuleTopology::Host
    void Notify(std::unique_ptr<CMessage> notification) override;
    void SendToLocalModules(const CMessage& message, uint16_t id) override;
    void PostToSelf(std::unique_ptr<CMessage> message) override;
    std::unique_ptr<CSocketPair> OpenLink(uint32_t address, uint16_t port) override;
    void FollowServerClock(uint32_t address) override;
    void ReleaseQueriesTo(uint32_t processId, ComputerId computerId) override;
    CParameters GetSharedParameters() override;
    void LogLocally(std::unique_ptr<CMessage> message) override;
    std::shared_ptr<CLinkDelivery> NewLinkDelivery() override;
    void TakeParameters(CParameters& received) override;

    CPackage& m_package;
    const int m_processKind;
    const KernelServiceSettings m_services;
    CParameters m_parameters;
    std::unique_ptr<CKernelSettings> m_settings;
    CKernelShutdown m_shutdown;
    // Whether links hand messages straight to the own modules: until the shutdown starts, from
    // when on the kernel alone decides what still reaches a module. Read by the links' receive
    // threads, which end before the registry goes.
    std::atomic<bool> m_linksDeliver{true};

    std::unique_ptr<CLinkRegistry> m_links;
    std::unique_ptr<CModuleTopology> m_topology;

    std::unique_ptr<CKernelHooks> m_hooks;
    std::unique_ptr<CTimeServer> m_timeServer;
    std::unique_ptr<CUDPServer> m_discovery;
    std::unique_ptr<CTimerThread> m_timer;
    std::unique_ptr<CSocketListener> m_listener;
    std::unique_ptr<CLoggingThread> m_logging;
    std::unique_ptr<CRemotePasswordExchange> m_passwordExchange;

    std::atomic<uint16_t> m_listeningPort{0};
    // Links gone at the last tick, and when memory was last given back (kernel thread).
    uint64_t m_linksGoneAtTick = 0;
    uint64_t m_linksGoneSettled = 0;
    mutable std::mutex m_failureMutex;
    std::string m_startFailure;  // guarded by m_failureMutex

    std::atomic<std::thread::id> m_threadId{};
    std::mutex m_tasksMutex;
    std::vector<std::function<void()>> m_tasks;  // guarded by m_tasksMutex
};
