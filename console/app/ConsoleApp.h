#pragma once

#include "console/app/ConsoleCallbacks.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/app/IConsoleShell.h"
#include "core/kernel/KernelObserver.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ConsoleKeyboardHook;
class CConsolePreset;
class CLanguages;
class CMainDialog;
class CMainFrame;
class CProductPackage;
class CZelStyleTable;
class QSocketNotifier;
class ZProfile;

// The console program: its start-up (command line, presets, the local server, the connection),
// the kernel's client on the user interface thread, the application commands of the menus and
// the orderly end. The kernel's notifications are queued by the kernel's threads; one message
// to the main frame (at most one pending) lets the user interface thread drain them all, oldest
// first, also while a modal dialog runs its own loop.
//
// SIGTERM and SIGINT act as closing the main frame; a second signal forces the shutdown. They
// must be blocked in every thread (BlockShutdownSignals, first thing in main).
//
// Threads: OnMessagePosted runs on the kernel's threads and only posts; everything else runs on
// the user interface thread.
class CConsoleApp : public CKernelObserver, private IConsoleShell {
public:
    static constexpr int kExitFailed = 1;
    static constexpr int kExitNoDisplay = 2;
    static constexpr const char* kNoDisplayMessage =
        "tramox-console needs a graphical display: DISPLAY and WAYLAND_DISPLAY are not set. Run "
        "it in a desktop session, or set QT_QPA_PLATFORM=offscreen to run it without a screen.";

    // True when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set: Qt has somewhere to show.
    static bool HasDisplay();

    CConsoleApp();
    ~CConsoleApp() override;
    CConsoleApp(const CConsoleApp&) = delete;
    CConsoleApp& operator=(const CConsoleApp&) = delete;

    static bool BlockShutdownSignals();

    // Start-up; false when the program ends at once (GetExitStatus says how).
    bool InitInstance(const std::string& commandLine);
    // The event loop until the program ends, then ExitInstance; the exit status.
    int Run();
    void ExitInstance();
    int GetExitStatus() const { return m_exitStatus; }

    // Makes the hidden main frame; start-up does this, tests may do it alone.
    CMainFrame& CreateMainFrame();
    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    const std::vector<std::unique_ptr<CConsolePreset>>& GetPresets() const { return m_presets; }
    const ConsoleCallbacks* GetCallbacks() const { return m_callbacks.get(); }

    // Picks the console function of the keyword and registers every function's modules with
    // the kernel; false when a keyword of two or more characters names none.
    bool CreatePresets(const std::string& keyword);
    void ConnectToServer(uint32_t address, uint16_t port);

    // Empties the notification queue, oldest first. User interface thread.
    void ProcessNotifications();
    // The frame's close: saves its place and asks the modules whether they may stop.
    void RequestClose();
    // The application's menu commands; false for a command that is not one.
    bool OnCommand(uint32_t id);
    void OnProgramManual();
    // Switches the main frame between full screen and its frame; the new state.
    bool OnToggleFullScreen();
    bool IsFullScreen() const;

    // CKernelObserver
    void OnMessagePosted() override;
    void OnModuleMessages(uint16_t module) override;
    void OnProcessConnected(uint8_t product, uint32_t processKind, const std::string& host,
                            ComputerId computer, uint32_t address, uint32_t process) override;
    void OnConnectionFailed(const ConnectionFailure& failure) override;
    void OnProcessDisconnected(uint8_t product, uint32_t processKind, const std::string& host,
                               ComputerId computer, uint32_t address, uint32_t process) override;
    void OnAllModulesStopped() override;
    void OnConnectionReady(ComputerId computer, uint32_t process) override;
    void OnVersionMismatch(uint32_t address, uint32_t packageWord, uint8_t product) override;
    void OnKernelInfo(const CKernelInfo& info) override;
    void OnLanguageSelected(uint32_t language) override;

private:
    // The frame's look before full screen, to go back to.
    struct FullScreen;

    // IConsoleShell
    void RequestShutdown(bool forced) override;
    void StartStopModule(uint16_t module, bool start) override;
    void StopOwnModules() override;
    void ProcessModuleMessages(uint16_t module) override;
    void CancelModalDialogs() override;
    void ActivateMainFrame(int preset) override;
    void HideMainFrame() override;
    void RebuildMenus() override;
    void ShowVersionConflict(uint32_t address, uint32_t peerVersion) override;
    void EndProgram() override;
    void ShowConnectionFailure(const std::string& host, const std::string& reason) override;
    void SetRemote(bool remote) override;
    void TakeServerFeatures() override;
    void SetExitStatus(int status) override { m_exitStatus = status; }

    // A start-up failure: the message box, the log line, the exit status.
    bool Fail(const std::string& text);
    bool StartLocalServer(int port);
    // The launchpad of a console started without a console function.
    void ShowLaunchpad(int port);
    void OpenSignals();
    void OnSignal();
    // While a dialog runs its own loop: ends the dialogs, calls `again` once they may have
    // returned, and answers true; false when no loop runs.
    bool DeferWhileModalLoopsRun(const std::function<void()>& again);
    static IConsoleLaunchpad::Server Server(uint8_t product, uint32_t processKind,
                                            const std::string& host, ComputerId computer,
                                            uint32_t address, uint32_t process);

    std::unique_ptr<CProductPackage> m_package;
    std::unique_ptr<CLanguages> m_languages;
    std::unique_ptr<CZelStyleTable> m_styles;
    std::unique_ptr<ZProfile> m_profile;
    std::vector<std::unique_ptr<CConsolePreset>> m_presets;
    int m_currentPreset = -1;
    ConsoleCommandLine m_commandLine;
    std::string m_serverProgram;  // empty when it is not beside the console
    std::unique_ptr<ConsoleCallbacks> m_callbacks;
    // Outlives the kernel, whose hot-key service it feeds.
    std::unique_ptr<ConsoleKeyboardHook> m_keyboardHook;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CMainDialog> m_launchpad;
    std::atomic<CMainFrame*> m_postTarget{nullptr};
    std::atomic<bool> m_drainPending{false};
    int m_signalFd = -1;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    int m_signalsReceived = 0;
    bool m_started = false;
    bool m_running = false;  // Run's event loop runs
    // A signal came while start-up waited: the program closes once it is up.
    bool m_closeAfterStartUp = false;
    std::unique_ptr<FullScreen> m_fullScreen;
    int m_exitStatus = 0;
};
