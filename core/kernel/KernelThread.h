#pragma once

#include "core/foundation/Parameters.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/Kernel.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelServiceSettings.h"
#include "core/kernel/KernelShutdown.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CComputer;
class CKernelHooks;
class CKernelInfo;
class CKernelSettings;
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
struct LinkNotification;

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
class CKernelThread : public CKernel, private CKernelShutdown::Host {
public:
    // Work handed to the kernel's thread by the module operations; never accepted from a link.
    static constexpr uint16_t kRunTasks = 0x1FFF;

    static constexpr int kServerKind = 0;
    static constexpr int kSecondServerKind = 1;
    static constexpr int kConsoleKind = 3;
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
    // An outgoing link until its handshake is done, with the port it connects to.
    struct PendingLink {
        std::unique_ptr<CSocketPair> link;
        uint16_t port = 0;
    };

    // Start-up and end.
    bool StartServices(std::string& failure);
    void StopServices();
    void ServicesError(const std::string& text);
    CKernelInfo DescribeSelf() const;

    // Routing and the kernel's own messages.
    void Route(std::unique_ptr<CMessage> message);
    void HandleKernelMessage(std::unique_ptr<CMessage> message);
    void LogRefusedFromLink(const CMessage& message);
    // A copy with the id to every active module of the own process.
    void SendToLocalModules(const CMessage& message, uint16_t id);
    void SendToKernels(const CMessage& message);
    void ForwardToServer(std::unique_ptr<CMessage> message);
    void PostToSelf(std::unique_ptr<CMessage> message);
    void Notify(std::unique_ptr<CMessage> notification);
    // A message to module 0 of process 0 on computer 0: a request to this kernel or a
    // notification to the observer.
    std::unique_ptr<CMessage> NewKernelMessage(uint16_t id) const;
    CComputer* FindComputer(ComputerId computerId) const;
    CComputer& FindOrAddComputer(ComputerId computerId, uint32_t address);
    CComputer& OwnComputer() const { return *m_ownComputer; }
    bool IsOwnProcess(ComputerId computerId, uint32_t processId) const;
    // Notification 3 or 5 to the observer and 0x1003 or 0x1005 to the own modules: a link to the
    // process came up or ended.
    void TellProcessChange(uint16_t notificationId, uint16_t moduleMessageId,
                           const LinkNotification& link, uint32_t address);
    // A process went away: no module waits for its answers any longer.
    void ReleaseQueriesTo(uint32_t processId, ComputerId computerId);

    void OnTopologyRequest(CMessage& message);
    void OnNewConnection(CMessage& message);
    void OnOpenConnection(CMessage& message);
    void OnLinkUp(CMessage& message);
    void OnLinkDown(CMessage& message);
    void OnCloseConnection(CMessage& message);
    void OnCloseAll();
    void OnStopListening();
    // The outgoing link that the notification names, taken out of the waiting ones.
    std::optional<PendingLink> TakePendingLink(CMessage& message, LinkNotification& notified);
    void OnLinkOpened(CMessage& message);
    void OnLinkFailed(CMessage& message);
    void OnPeerDescription(CMessage& message);
    void OnStartStopAll(uint16_t id);
    void OnRemoteModuleState(CMessage& message);
    void OnOwnModuleState(CMessage& message);
    void OnSelectLanguage(CMessage& message);
    void OnRemotePassword(CMessage& message);
    void OnKtxConnection(CMessage& message);
    void OnShutdownServers(CMessage& message);
    void OnClockTick();
    void FollowServerClock(uint32_t address);

    // Runs the task on the kernel's thread and waits for it (at once when called there, or when
    // the thread does not run).
    void RunOnKernelThread(const std::function<void()>& task);
    void RunTasks();

    // CKernelShutdown::Host
    std::vector<CKernelShutdown::Module> GetActiveModules() override;
    void SendToModule(uint16_t messageId, uint16_t module) override;
    void StopListening() override;
    void ForwardLogItem(std::unique_ptr<CMessage> message) override;
    void RequestTicks() override;
    void ReportAllStopped() override;
    void ForceStopModule(uint16_t module) override;

    CPackage& m_package;
    const int m_processKind;
    const KernelServiceSettings m_services;
    CParameters m_parameters;
    std::unique_ptr<CKernelSettings> m_settings;
    CKernelShutdown m_shutdown;

    std::map<ComputerId, std::unique_ptr<CComputer>> m_computers;
    CComputer* m_ownComputer = nullptr;
    std::map<uint32_t, PendingLink> m_pendingLinks;
    int32_t m_followedTimeServer = -1;
    int32_t m_connectedServerProcess = -1;
    ComputerId m_connectedServerComputer = kUnknownComputerId;

    std::unique_ptr<CKernelHooks> m_hooks;
    std::unique_ptr<CTimeServer> m_timeServer;
    std::unique_ptr<CUDPServer> m_discovery;
    std::unique_ptr<CTimerThread> m_timer;
    std::unique_ptr<CSocketListener> m_listener;
    std::unique_ptr<CLoggingThread> m_logging;
    std::unique_ptr<CRemotePasswordExchange> m_passwordExchange;

    std::atomic<uint16_t> m_listeningPort{0};
    mutable std::mutex m_failureMutex;
    std::string m_startFailure;  // guarded by m_failureMutex

    std::atomic<std::thread::id> m_threadId{};
    std::mutex m_tasksMutex;
    std::vector<std::function<void()>> m_tasks;  // guarded by m_tasksMutex
};
