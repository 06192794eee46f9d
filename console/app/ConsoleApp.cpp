/*
 * Carries the console from start-up to teardown. InitInstance builds the parts in order, since
 * later ones use earlier ones, Run turns the Qt event loop, and ExitInstance takes the parts down
 * again. Kernel threads reach the user interface only through a message posted to the main frame;
 * the drained notifications arrive in the On... methods, which hand them to the callbacks object
 * once it exists. That object acts on the program through the IConsoleShell methods near the end.
 * Shutdown requests made there wait until modal dialogs have returned.
 */
#include "console/app/ConsoleApp.h"

#include "console/app/AboutDlg.h"
#include "console/app/Announcer.h"
#include "console/app/AppFeedWindow.h"
#include "console/app/ConsoleKeyboardHook.h"
#include "console/app/ConsoleModuleTable.h"
#include "console/app/ConsolePreset.h"
#include "console/app/Diagnostics.h"
#include "console/app/LanguageDialog.h"
#include "console/app/LocalServerStarter.h"
#include "console/app/Main.h"
#include "console/app/MainDialog.h"
#include "console/app/MainFrame.h"
#include "console/app/ResultMonitor.h"
#include "console/app/SetKTXConnectionDialog.h"
#include "console/app/SetPasswordDialog.h"
#include "console/app/SplashDlg.h"
#include "console/app/TrackSimulator.h"
#include "console/app/VersionCheckDialog.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Kernel.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "feeds/host/AppFeed.h"
#include "feeds/module/DataFeed.h"
#include "platform/process/ProcessEnvironment.h"
#include "platform/process/ProcessProbe.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZServices.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr uint32_t kAbout = 57664;
constexpr uint32_t kChangeLanguage = 32779;
constexpr uint32_t kApplianceConnection = 32780;
constexpr uint32_t kCheckForUpdates = 32782;
constexpr uint32_t kTechnicalSupport = 32783;
constexpr uint32_t kSetPassword = 32784;
constexpr uint32_t kProgramManual = 32785;
constexpr uint32_t kToggleFullScreen = 32786;

// The port of the server's kernel: TRAMOX_SERVER_PORT, else the product's own.
int ServerPort(const CPackage& package) {
    const char* value = std::getenv("TRAMOX_SERVER_PORT");
    if (value != nullptr && *value != '\0') {
        const char* end = value + std::strlen(value);
        unsigned port = 0;
        const auto [stop, error] = std::from_chars(value, end, port);
        // The whole value must be a number in range. "5000x" stops at the x, so stop differs from
        // end, and "70000" parses but exceeds 65535; both are logged and the product's port is
        // used.
        if (error == std::errc() && stop == end && port > 0 && port <= 0xFFFF) {
            return static_cast<int>(port);
        }
        DebugPrint("Ignoring TRAMOX_SERVER_PORT: \"%s\" is not a port\r\n", value);
    }
    return package.GetConnectionPort(CKernelThread::kServerKind, 255);
}

// A console function whose module lives in the main frame.
template <typename Module>
void RegisterFunctionModule(CMainFrame& frame) {
    // The factory keeps a reference to the frame, so the entry must not outlive it. ExitInstance
    // unregisters these modules before it destroys the frame.
    ConsoleModuleTable::Register(Module::kModuleId,
                                 [&frame] { return std::make_unique<Module>(frame); });
}

}  // namespace

// The next toggle's direction depends on active. The other fields are overwritten each time full
// screen is entered and read only when it is left.
struct CConsoleApp::FullScreen {
    bool active = false;
    bool menuShown = true;
    Qt::WindowFlags flags;
    Qt::WindowStates states;
    QRect geometry;
};

CConsoleApp::CConsoleApp() : m_fullScreen(std::make_unique<FullScreen>()) {}

CConsoleApp::~CConsoleApp() {
    // Also covers a start-up that failed before Run. After Run this is a second pass, in which the
    // owned objects are already gone and the guarded steps are skipped.
    ExitInstance();
}

bool CConsoleApp::HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as not set.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

bool CConsoleApp::BlockShutdownSignals() {
    sigset_t shutdownSignals;
    sigemptyset(&shutdownSignals);
    sigaddset(&shutdownSignals, SIGTERM);
    sigaddset(&shutdownSignals, SIGINT);
    // New threads inherit the mask of the thread that creates them, so this has to run before
    // other threads start. A thread with the signals unblocked could take the default action and
    // end the process without reaching signalfd. The call returns an error number, so 0 means
    // success.
    return pthread_sigmask(SIG_BLOCK, &shutdownSignals, nullptr) == 0;
}

bool CConsoleApp::Fail(const std::string& text) {
    DebugPrint("%s\r\n", text.c_str());
    const std::string caption = m_package ? m_package->GetShortName() : std::string();
    ZServices::MessageBox().Show(nullptr, text, caption, MB_OK | MB_ICONERROR);
    // A status that was set earlier is kept. The result is always false, so that start-up steps
    // can write "return Fail(...)".
    if (m_exitStatus == 0) {
        m_exitStatus = kExitFailed;
    }
    return false;
}

bool CConsoleApp::InitInstance(const std::string& commandLine) {
    m_package = std::make_unique<CProductPackage>();
    m_package->SetProcessKind(CKernelThread::kConsoleKind);
    m_languages = std::make_unique<CLanguages>();
    m_languages->LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                               m_package->GetPath(0));
    CLanguages::SetCurrent(m_languages.get());
    if (!m_package->Init()) {
        DebugPrint("The shared clock could not be opened; the console runs on its own counter.\r\n");
    }
    CPackage::SetCurrent(m_package.get());
    const std::string name = m_package->GetShortName();
    // From here a signal also ends a start-up that waits on a message box.
    OpenSignals();

    // The file name is appended without a separator, so the path has to end in one. The error_code
    // overload reports an unreadable path as "no file" instead of throwing. An empty
    // m_serverProgram later means that no local server is started and no local host is assumed.
    const std::string serverPath = m_package->GetPath(0) + m_package->GetServerFileName();
    std::error_code missing;
    if (std::filesystem::is_regular_file(serverPath, missing)) {
        m_serverProgram = serverPath;
    }
    // Every window of the console, the launchpad and the dialogs included, shows the product's
    // icon rather than the toolkit's.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/101.png")));
    m_styles = std::make_unique<CZelStyleTable>();
    CZelStyleTable::SetCurrent(m_styles.get());
    if (!m_package->DiscoverNetwork()) {
        return Fail(m_languages->FormatText("lgMsgGeneral_Network_Not_Found", name));
    }
    m_commandLine = ConsoleCommandLine::Parse(commandLine);
    CMain::RegisterPages();
    // The hook is in place before the kernel starts and is removed only after the kernel is
    // deleted; ExitInstance mirrors this order.
    m_keyboardHook = std::make_unique<ConsoleKeyboardHook>();
    SetKeyboardHook(m_keyboardHook.get());
    StartKernel();
    // Needs the running kernel, because without one the modules of the presets are not added to
    // it.
    if (!CreatePresets(m_commandLine.keyword)) {
        return Fail(m_languages->FormatText("lgMsgGeneral_Unknown_Console_Function", name,
                                            m_commandLine.keyword));
    }
    const int port = ServerPort(*m_package);
    ConsoleCallbacks::Setup setup;
    setup.mode = m_commandLine.mode;
    setup.host = m_commandLine.host;
    setup.ownProduct = static_cast<uint8_t>(m_package->GetProductNumber());
    setup.ownComputer = m_package->GetMacAddress();
    setup.ownAddress = m_package->GetAddress();
    setup.serverProgramMissing = m_serverProgram.empty();
    setup.port = static_cast<uint16_t>(port);
    setup.productName = name;
    m_callbacks = std::make_unique<ConsoleCallbacks>(static_cast<IConsoleShell&>(*this), setup);
    std::vector<const CConsolePreset*> presets;
    for (const auto& preset : m_presets) {
        // Only bare pointers are handed on. m_presets stays the owner, so it must not be rebuilt
        // while the callbacks use them.
        presets.push_back(preset.get());
    }
    m_callbacks->SetPresets(presets, m_currentPreset);

    m_styles->LoadDefaults();
    const auto [profilePath, lockPath] = ZProfile::PathsFor(*m_package);
    m_profile = std::make_unique<ZProfile>(profilePath, lockPath);
    m_profile->Load();
    m_profile->StartAutoSave();
    ZProfile::SetCurrent(m_profile.get());
    std::setlocale(LC_ALL, "");
    CreateMainFrame();

    // Direct mode skips the local server, the splash and the launchpad, and connects only if the
    // command line names a host.
    const bool direct = m_commandLine.mode == ConsoleCommandLine::Mode::kDirect;
    if (!m_serverProgram.empty() && !direct) {
        if (!StartLocalServer(port)) {
            return false;
        }
        // A host from the command line wins even when a local server was just started. Without a
        // server program and without a host, the console opens no connection here and goes on to
        // the launchpad.
        if (m_commandLine.host.empty()) {
            m_commandLine.host = "127.0.0.1";
        }
    }
    if (!direct) {
        CSplashDlg splash(m_frame.get());
        splash.DoModal();
    }
    if (!m_commandLine.host.empty()) {
        std::string canonical;
        uint32_t address = 0;
        if (!ResolveHostName(m_commandLine.host, canonical, address)) {
            DebugPrint("The host %s could not be resolved.\r\n", m_commandLine.host.c_str());
            // The empty reason leaves the second paragraph out of the box. Fail is not used
            // because this box has its own text, so the exit status is set by hand.
            ShowConnectionFailure(m_commandLine.host, {});
            m_exitStatus = kExitFailed;
            return false;
        }
        ConnectToServer(address, static_cast<uint16_t>(port));
    }
    if (!direct) {
        ShowLaunchpad(port);
    }
    m_started = true;
    // A signal that came during start-up was only noted by OnSignal; it is acted on here, now that
    // the frame and callbacks exist.
    if (m_closeAfterStartUp) {
        RequestClose();
    }
    return true;
}

void CConsoleApp::ShowLaunchpad(int port) {
    CMainDialog::Setup setup;
    for (const auto& preset : m_presets) {
        setup.presets.push_back(preset.get());
    }
    setup.program = QCoreApplication::applicationFilePath().toStdString();
    setup.port = static_cast<uint16_t>(port);
    setup.ownProduct = static_cast<uint8_t>(m_package->GetProductNumber());
    setup.ownComputer = m_package->GetMacAddress();
    setup.productName = m_package->GetProductName();
    m_launchpad = std::make_unique<CMainDialog>(*this, std::move(setup));
    m_launchpad->InitDialog();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place = m_launchpad->frameGeometry();
        // Centres the launchpad on the area left free by panels and docks. Without a primary
        // screen the placement is left to the window system.
        place.moveCenter(screen->availableGeometry().center());
        m_launchpad->move(place.topLeft());
    }
    m_launchpad->show();
    // The callbacks hold a bare pointer, which ExitInstance clears before it deletes the
    // launchpad.
    m_callbacks->SetLaunchpad(m_launchpad.get());
}

bool CConsoleApp::StartLocalServer(int port) {
    const std::string lockPath =
        m_package->GetRunFolder() + m_package->GetProgramObjectName(0) + ".lock";
    // The starter gets its view of the system as calls: whether the lock is held, whether the port
    // accepts connections, whether the process has ended, whether that process itself listens on
    // the port, and how to wait.
    LocalServerStarter starter(
        ZServices::ProcessLauncher(),
        {[lockPath] { return LocalServerStarter::IsLockHeld(lockPath); },
         [port] { return LocalServerStarter::AcceptsConnections(port); },
         [](int64_t server) { return ProcessProbe::HasEnded(server); },
         [port](int64_t server) { return ProcessProbe::ListensOnTcpPort(server, port); },
         [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }});
    std::string error;
    switch (starter.Start(m_serverProgram, port, error)) {
        case LocalServerStarter::Result::kAlreadyRunning:
            DebugPrint("A server runs on this data folder already.\r\n");
            return true;
        case LocalServerStarter::Result::kStarted:
            DebugPrint("The local server was started.\r\n");
            return true;
        // Giving up does not end start-up: the console goes on and tries to connect all the same.
        // Only kFailed shows the error and makes InitInstance return false.
        case LocalServerStarter::Result::kGaveUp:
            return true;
        case LocalServerStarter::Result::kFailed:
            break;
    }
    return Fail(m_languages->FormatText("lgMsgGeneral_Server_Not_Started",
                                        m_package->GetShortName(), error));
}

bool CConsoleApp::CreatePresets(const std::string& keyword) {
    // The console functions whose modules are built; the others live in the main frame.
    ConsoleModuleTable::Register(CAppFeed::kModuleId, [this] {
        auto module = std::make_unique<CAppFeed>();
        // The frame is looked up when the module is built, not when it is registered, because
        // start-up makes the frame after this method. Without a frame the feed is built without a
        // window.
        if (m_frame) {
            module->SetWindow(std::make_unique<CAppFeedWindow>(*m_frame));
        }
        return module;
    });
    m_presets = CConsolePreset::CreateAll();
    m_currentPreset = -1;
    CKernel* kernel = GetKernel();
    for (const auto& preset : m_presets) {
        if (preset->keyword == keyword) {
            // The preset's own index is stored, and other methods use it as a position in
            // m_presets, so the two must agree. If two presets shared a keyword, the later one
            // would win.
            m_currentPreset = preset->index;
        }
        for (const ModuleDefinition& module : preset->modules) {
            if (kernel && !kernel->AddModule(module)) {
                DebugPrint("Module %s could not be registered.\r\n", module.name.c_str());
            }
        }
    }
    // A keyword of fewer than two characters cannot fail: "" or "x" without a match falls back to
    // preset 0. An unmatched "xy" leaves -1 and returns false, which ends start-up.
    if (keyword.size() < 2) {
        if (m_currentPreset < 0) {
            m_currentPreset = 0;
        }
        return true;
    }
    return m_currentPreset >= 0;
}

void CConsoleApp::ConnectToServer(uint32_t address, uint16_t port) {
    DebugPrint("Connecting to the server on port %u.\r\n", static_cast<unsigned>(port));
    OpenConnection(address, port);
}

CMainFrame& CConsoleApp::CreateMainFrame() {
    // Repeated calls return the same frame and do not register the modules again.
    if (!m_frame) {
        m_frame = std::make_unique<CMainFrame>(*this);
        // From here on, kernel threads can post to the frame; until then OnMessagePosted does
        // nothing.
        m_postTarget.store(m_frame.get());
        // The modules of the console functions with windows live in this frame.
        ConsoleModuleTable::Register(CMain::kModuleId, [frame = m_frame.get()] {
            return std::make_unique<CMain>(*frame);
        });
        RegisterFunctionModule<CAnnouncer>(*m_frame);
        RegisterFunctionModule<CDiagnostics>(*m_frame);
        RegisterFunctionModule<CResultMonitor>(*m_frame);
        RegisterFunctionModule<CTrackSimulator>(*m_frame);
    }
    return *m_frame;
}

int CConsoleApp::Run() {
    // Tells EndProgram that there is a loop to leave. The value returned by exec is dropped, as
    // m_exitStatus holds the result.
    m_running = true;
    QApplication::exec();
    m_running = false;
    ExitInstance();
    return m_exitStatus;
}

void CConsoleApp::ExitInstance() {
    // The notifier watches the descriptor, so it goes before the descriptor is closed.
    m_signalNotifier.reset();
    if (m_signalFd >= 0) {
        ::close(m_signalFd);
        m_signalFd = -1;
    }
    // Stops further posts while kernel threads may still run. The frame itself is destroyed only
    // after the kernel has been deleted.
    m_postTarget.store(nullptr);
    if (m_callbacks) {
        m_callbacks->SetLaunchpad(nullptr);
    }
    m_launchpad.reset();
    // The kernel goes before the things its modules use: the keyboard hook, the table entries and
    // the frame the modules were built with.
    DeleteKernel();
    SetKeyboardHook(nullptr);
    m_keyboardHook.reset();
    // These modules were registered together with the frame, so without one there is nothing to
    // remove. The feed module is registered by CreatePresets and is therefore removed outside this
    // check.
    if (m_frame) {
        for (const uint16_t module : {CMain::kModuleId, CAnnouncer::kModuleId,
                                      CDiagnostics::kModuleId, CResultMonitor::kModuleId,
                                      CTrackSimulator::kModuleId}) {
            ConsoleModuleTable::Unregister(module);
        }
    }
    ConsoleModuleTable::Unregister(CAppFeed::kModuleId);
    m_frame.reset();
    // From here the shared objects go in the reverse order of their creation, and each global
    // pointer is cleared before its object is deleted, so that Current() does not return a
    // dangling pointer.
    if (m_profile) {
        ZProfile::SetCurrent(nullptr);
        m_profile.reset();
    }
    if (m_styles) {
        CZelStyleTable::SetCurrent(nullptr);
        m_styles.reset();
    }
    if (m_languages) {
        CLanguages::SetCurrent(nullptr);
        m_languages.reset();
    }
    if (m_package) {
        CPackage::SetCurrent(nullptr);
        m_package.reset();
    }
}

void CConsoleApp::OnMessagePosted() {
    CMainFrame* frame = m_postTarget.load();
    // The exchange returns the old value, so of several posts in a row only the first sends a
    // message. Without a frame the flag stays untouched; otherwise it would remain set with no
    // message under way, and later posts would be swallowed.
    if (frame && !m_drainPending.exchange(true)) {
        frame->PostMessage(CMainFrame::kKernelNotificationMessage);
    }
}

void CConsoleApp::ProcessNotifications() {
    // Cleared before the queue is emptied, not after. A notification that arrives during the loop
    // then posts a fresh message; clearing afterwards could strand one that came between the last
    // GetMessage and the clearing.
    m_drainPending.store(false);
    while (std::unique_ptr<CMessage> notification = GetMessage(false)) {
        Dispatch(*notification);
    }
}

void CConsoleApp::RequestClose() {
    if (m_frame && m_profile) {
        m_frame->SavePlacement();
    }
    // The qualified call goes straight to the base class and bypasses the override below, so an
    // ordinary close does not cancel open dialogs.
    CKernelObserver::RequestShutdown(false);
}

void CConsoleApp::OpenSignals() {
    sigset_t shutdownSignals;
    sigemptyset(&shutdownSignals);
    sigaddset(&shutdownSignals, SIGTERM);
    sigaddset(&shutdownSignals, SIGINT);
    // OnSignal reads until nothing is left, so a blocking descriptor would freeze the user
    // interface thread. SFD_CLOEXEC keeps the descriptor out of programs the console launches. The
    // set has to match the one in BlockShutdownSignals, since only blocked signals are left for
    // the descriptor.
    m_signalFd = signalfd(-1, &shutdownSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_signalFd < 0) {
        DebugPrint("The shutdown shutdownSignals cannot be watched: %s\r\n", std::strerror(errno));
        return;
    }
    m_signalNotifier = std::make_unique<QSocketNotifier>(m_signalFd, QSocketNotifier::Read);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, [this] { OnSignal(); });
}

void CConsoleApp::OnSignal() {
    signalfd_siginfo info{};
    // Each full record is one signal. Equal signals that are pending together merge, so two quick
    // SIGTERMs may count once, while a SIGTERM and a SIGINT count as two.
    while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (!m_started) {
            // Start-up waits on a message: closing it ends start-up as the operator would.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
            m_closeAfterStartUp = true;
            // Signals during start-up are not counted, so the first one after it still asks for an
            // orderly close and only the next one forces the shutdown.
            continue;
        }
        if (++m_signalsReceived == 1) {
            RequestClose();
        } else {
            RequestShutdown(true);
        }
    }
}

bool CConsoleApp::OnCommand(uint32_t id) {
    QWidget* owner = m_frame.get();
    switch (id) {
        case kAbout: {
            // -1 means that no console function is chosen; the About box then gets an empty name.
            const CConsolePreset* preset =
                m_currentPreset >= 0 ? m_presets[static_cast<size_t>(m_currentPreset)].get()
                                     : nullptr;
            CAboutDlg about(preset ? preset->GetName() : std::string(), owner);
            about.DoModal();
            return true;
        }
        case kChangeLanguage: {
            CLanguageDialog dialog(owner);
            dialog.SetKernelObserver(this);
            dialog.DoModal();
            return true;
        }
        case kApplianceConnection: {
            CSetKTXConnectionDialog dialog(owner);
            dialog.SetKernelObserver(this);
            dialog.DoModal();
            return true;
        }
        case kSetPassword: {
            CSetPasswordDialog dialog(owner);
            dialog.SetKernelObserver(this);
            dialog.DoModal();
            return true;
        }
        case kCheckForUpdates: {
            CVersionCheckDialog dialog(owner);
            dialog.DoModal();
            return true;
        }
        case kTechnicalSupport:
            // The maker's support page has no address in this build.
            DebugPrint("dialog not built: %s\r\n", "technical support");
            return true;
        case kProgramManual:
            OnProgramManual();
            return true;
        case kToggleFullScreen:
            OnToggleFullScreen();
            return true;
        default:
            // Tells the caller that the command is not one of the application's, so it can be
            // handled elsewhere.
            return false;
    }
}

void CConsoleApp::OnProgramManual() {
    const std::string manual = (m_package ? m_package->GetPath(0) : std::string()) + "Manual.pdf";
    std::error_code missing;
    // The notice below appears in both cases: when the manual is missing and when it exists but
    // the opener reports failure.
    if (std::filesystem::is_regular_file(manual, missing) &&
        ZServices::UrlOpener().Open("file://" + manual)) {
        return;
    }
    ZServices::MessageBox().Show(m_frame.get(),
                                 CLanguages::CurrentText("lgMsgGeneral_Help_Not_Installed"),
                                 m_package ? m_package->GetShortName() : std::string(),
                                 MB_OK | MB_ICONINFORMATION);
}

bool CConsoleApp::IsFullScreen() const {
    return m_fullScreen->active;
}

bool CConsoleApp::OnToggleFullScreen() {
    if (!m_frame) {
        return false;
    }
    CMainFrame& frame = *m_frame;
    FullScreen& saved = *m_fullScreen;
    if (!saved.active) {
        saved.menuShown = frame.menuBar()->isVisible();
        saved.flags = frame.windowFlags();
        saved.states = frame.windowState();
        // For a maximised window the normal geometry is the size it returns to when restored.
        // Saving the current geometry instead would lose that size.
        saved.geometry = frame.normalGeometry().isValid() ? frame.normalGeometry()
                                                          : frame.geometry();
        const QScreen* screen =
            frame.screen() ? frame.screen() : QGuiApplication::primaryScreen();
        frame.menuBar()->setVisible(false);
        // Qt hides a window when its flags change, which is why both branches end with show().
        frame.setWindowFlags(saved.flags | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // A maximised state would compete with the explicit geometry set next, so it is cleared
        // first.
        frame.setWindowState(Qt::WindowNoState);
        if (screen) {
            frame.setGeometry(screen->geometry());
        }
        frame.show();
    } else {
        frame.menuBar()->setVisible(saved.menuShown);
        frame.setWindowFlags(saved.flags);
        // The geometry comes before the state: a window that was maximised gets its normal size
        // back first and is then maximised over it.
        frame.setGeometry(saved.geometry);
        frame.setWindowState(saved.states);
        frame.show();
    }
    saved.active = !saved.active;
    return saved.active;
}

IConsoleLaunchpad::Server CConsoleApp::Server(uint8_t product, uint32_t processKind,
                                              const std::string& host, ComputerId computer,
                                              uint32_t address, uint32_t process) {
    return {product, processKind, host, computer, address, process};
}

void CConsoleApp::OnModuleMessages(uint16_t module) {
    // There are no callbacks early in start-up or when only parts of the program are set up. The
    // module's messages are then processed directly instead of being left waiting;
    // OnAllModulesStopped has a similar fallback, while the other notifications are dropped.
    if (m_callbacks) {
        m_callbacks->OnModuleMessages(module);
    } else {
        ProcessModuleMessages(module);
    }
}

void CConsoleApp::OnProcessConnected(uint8_t product, uint32_t processKind,
                                     const std::string& host, ComputerId computer,
                                     uint32_t address, uint32_t process) {
    if (m_callbacks) {
        m_callbacks->OnConnected(Server(product, processKind, host, computer, address, process));
    }
}

void CConsoleApp::OnConnectionFailed(const ConnectionFailure& failure) {
    if (m_callbacks) {
        m_callbacks->OnConnectionFailed(failure);
    }
}

void CConsoleApp::OnProcessDisconnected(uint8_t product, uint32_t processKind,
                                        const std::string& host, ComputerId computer,
                                        uint32_t address, uint32_t process) {
    if (m_callbacks) {
        m_callbacks->OnConnectionClosed(
            Server(product, processKind, host, computer, address, process));
    }
}

void CConsoleApp::OnAllModulesStopped() {
    if (m_callbacks) {
        m_callbacks->OnAllModulesStopped();
    } else {
        EndProgram();
    }
}

void CConsoleApp::OnConnectionReady(ComputerId, uint32_t) {
    if (m_callbacks) {
        m_callbacks->OnConnectionReady();
    }
}

void CConsoleApp::OnVersionMismatch(uint32_t address, uint32_t packageWord, uint8_t product) {
    if (m_callbacks) {
        m_callbacks->OnVersionConflict(address, packageWord, product);
    }
}

void CConsoleApp::OnKernelInfo(const CKernelInfo& info) {
    if (m_callbacks) {
        m_callbacks->OnServerFound(info);
    }
}

void CConsoleApp::OnLanguageSelected(uint32_t) {
    if (m_callbacks) {
        m_callbacks->OnLanguageChanged();
    }
}

bool CConsoleApp::DeferWhileModalLoopsRun(const std::function<void()>& again) {
    // The modules must not stop under a dialog's running loop: the dialogs are ended first and
    // the request waits until every loop has returned.
    QWidget* modal = QApplication::activeModalWidget();
    // Both checks are needed: the stack knows the console's own dialogs, while Qt also reports
    // other modal widgets such as message boxes. Without a frame there is no owner for the timer
    // below, so the request runs at once.
    if (!m_frame || (CZelDialog::ModalStack().empty() && modal == nullptr)) {
        return false;
    }
    CZelDialog::CancelAllModalDialogs();
    if (auto* dialog = dynamic_cast<QDialog*>(modal)) {
        dialog->reject();
    }
    constexpr int kLookAgainMs = 10;
    // The caller's request is repeated from the event loop, and the check is made again each time,
    // so nested dialogs may take several rounds of 10 ms. With the frame as context, Qt drops the
    // call if the frame is destroyed first.
    QTimer::singleShot(kLookAgainMs, m_frame.get(), again);
    return true;
}

void CConsoleApp::RequestShutdown(bool forced) {
    // When deferred, this returns without having asked the kernel for anything; the captured flag
    // keeps the repeated request forced or unforced as it was.
    if (!DeferWhileModalLoopsRun([this, forced] { RequestShutdown(forced); })) {
        CKernelObserver::RequestShutdown(forced);
    }
}

void CConsoleApp::StartStopModule(uint16_t module, bool start) {
    // The qualification is essential: an unqualified call would find this same method and recurse
    // without end.
    CKernelObserver::StartStopModule(module, start);
}

void CConsoleApp::StopOwnModules() {
    if (!DeferWhileModalLoopsRun([this] { StopOwnModules(); })) {
        SendRequest102A();
    }
}

void CConsoleApp::ProcessModuleMessages(uint16_t module) {
    CKernel* kernel = GetKernel();
    if (CModuleContainer* container = kernel ? kernel->FindModule(module) : nullptr) {
        container->ProcessMessages(false);
    }
}

void CConsoleApp::CancelModalDialogs() {
    CZelDialog::CancelAllModalDialogs();
}

void CConsoleApp::ActivateMainFrame(int preset) {
    // Also turns away -1, the value for "no console function".
    if (!m_frame || preset < 0 || preset >= static_cast<int>(m_presets.size())) {
        return;
    }
    const CConsolePreset& chosen = *m_presets[static_cast<size_t>(preset)];
    DebugPrint("Console function \"%s\" started.\r\n", chosen.GetName().c_str());
    // The saved place is restored before the window is shown, so that it does not appear elsewhere
    // first and then jump.
    m_frame->RestorePlacement();
    m_frame->show();
    m_frame->raise();
    m_frame->activateWindow();
    m_frame->OnPresetChanged(chosen.GetName());
    // All presets' modules were offered to the kernel at start-up, but only those of the chosen
    // function are started here. Modules of an earlier choice are not stopped by this method.
    for (const ModuleDefinition& module : chosen.modules) {
        CKernelObserver::StartStopModule(module.moduleId, true);
    }
    m_currentPreset = preset;
}

void CConsoleApp::HideMainFrame() {
    if (m_frame) {
        m_frame->hide();
    }
}

void CConsoleApp::RebuildMenus() {
    if (m_frame) {
        m_frame->BuildMenus();
    }
}

void CConsoleApp::ShowVersionConflict(uint32_t address, uint32_t peerVersion) {
    if (m_frame) {
        m_frame->OnVersionConflict(address, peerVersion);
    }
}

void CConsoleApp::EndProgram() {
    if (m_frame) {
        m_frame->OnShutdownComplete();
    }
    // Outside Run there is no loop of its own to leave, so only the frame is told.
    if (m_running) {
        QCoreApplication::exit(m_exitStatus);
    }
}

void CConsoleApp::ShowConnectionFailure(const std::string& host, const std::string& reason) {
    const std::string name = m_package ? m_package->GetShortName() : std::string();
    const std::string version = m_package ? m_package->GetVersionText() : std::string();
    // Without loaded languages the box shows just the host. The package and the frame may be
    // missing as well, which leaves the caption empty or the box without an owner.
    std::string text =
        m_languages ? m_languages->FormatText("lgMsgGeneral_Unable_To_Make_Connection_With_Server",
                                              name, version, host)
                    : host;
    if (!reason.empty()) {
        text += "\r\n\r\n" + reason;
    }
    ZServices::MessageBox().Show(m_frame.get(), text, name, MB_OK | MB_ICONERROR);
}

void CConsoleApp::SetRemote(bool remote) {
    // The setting lives in the package, so the call has no effect before InitInstance has made it
    // or after ExitInstance has deleted it.
    if (m_package) {
        m_package->SetRemote(remote);
    }
}

void CConsoleApp::TakeServerFeatures() {
    if (m_package) {
        m_package->SetFeature(CSetKTXConnectionDialog::kApplianceFeature, 1);
    }
}
