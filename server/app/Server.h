#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/ModuleDefinition.h"
#include "server/app/TrayPresenter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKernelThread;
class ITrayView;

// The timing server: the kernel's observer on the program's main thread. It starts the kernel,
// registers the server's modules once the kernel is ready, hands the kernel's connection
// notices to the tray, turns SIGTERM and SIGINT into one orderly shutdown (a second signal
// forces it) and ends when the kernel reports that every module has stopped.
//
// The main thread sleeps until something happens: the kernel's notifications wake it through
// an event descriptor, signals arrive through a signal descriptor, and the tray's timers give
// the longest sleep. A front-end with an event loop of its own (the Qt tray) watches the two
// descriptors and calls the Process operations itself; a headless server calls Run.
//
// Threads: everything runs on the main thread except OnMessagePosted (the kernel's and the
// module containers' threads), which only wakes it. SIGTERM and SIGINT must be blocked in every
// thread (BlockShutdownSignals, first thing in main) so that only the signal descriptor sees them.
class CServer : public CKernelObserver, private TrayPresenter::Host {
public:
    static constexpr int kExitStopped = 0;
    static constexpr int kExitFailed = 1;
    // How often a failed network discovery is tried again.
    static constexpr int64_t kDiscoveryRetryUs = 30'000'000;

    struct Options {
        // Every routed kernel message described on the debug output.
        bool trace = false;
        // The network could not be discovered at start: the server runs on the loopback address
        // and keeps trying.
        bool discoveryFailed = false;
    };

    // Blocks SIGTERM and SIGINT in the calling thread and every thread it creates later.
    static bool BlockShutdownSignals();

    // modules: what RegisterModules registers, in this order.
    CServer(std::vector<ModuleDefinition> modules, ITrayView& trayView, Options options);
    ~CServer() override;

    // Opens the descriptors, starts the kernel and shows the tray. False (the reason on the
    // debug output) when the descriptors cannot be opened.
    bool Start();
    // The headless loop: Start, then sleep and process until the modules have stopped, then
    // Finish. The exit status.
    int Run();

    // For a front-end's own event loop.
    int GetWakeDescriptor() const { return m_wake.Get(); }
    int GetSignalDescriptor() const { return m_signals.Get(); }
    void ProcessNotifications();
    void ProcessSignals();
    void ProcessTimers();
    // Microseconds until ProcessTimers has work, -1 when nothing is due.
    int64_t GetTimeUntilDueUs() const;
    bool HasEnded() const { return m_ended; }
    // Takes the tray down and deletes the kernel (which stops its services); the exit status.
    int Finish();

    TrayPresenter& GetTray() { return m_tray; }
    // Writes the line to the debug output and, once the kernel runs, to the server's log.
    void Log(const std::string& text);
    const CKernelThread* GetKernelThread() const;

    // CKernelObserver
    void OnMessagePosted() override;
    void OnKernelReady() override;
    void OnModuleMessages(uint16_t module) override;
    void OnProcessConnected(uint8_t product, uint32_t processKind, const std::string& host,
                            ComputerId computer, uint32_t address, uint32_t process) override;
    void OnProcessDisconnected(uint8_t product, uint32_t processKind, const std::string& host,
                               ComputerId computer, uint32_t address, uint32_t process) override;
    void OnAllModulesStopped() override;

private:
    // Sets the server's time columns to four decimals and registers the modules, then asks the
    // kernel to start them.
    void RegisterModules();
    CKernelThread* Kernel() const;

    // TrayPresenter::Host
    int32_t GetLocalConnections() const override;
    int32_t GetRemoteConnections() const override;
    void RequestShutdown() override;

    const std::vector<ModuleDefinition> m_modules;
    const Options m_options;
    TrayPresenter m_tray;
    CFileHandle m_wake;
    CFileHandle m_signals;
    int m_signalsReceived = 0;
    bool m_started = false;
    bool m_ended = false;
    int64_t m_discoveryRetryDueUs = TrayPresenter::kNothingDue;
};
