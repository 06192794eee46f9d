/*
 * Runs the kernel's observer as a loop on two descriptors and a timeout. Start opens the
 * descriptors and starts the kernel, and Run then polls, handles signals, dispatches queued
 * messages and runs due timers until m_ended is set, after which Finish tears everything down and
 * picks the exit status. Modules are registered only when the kernel reports ready, so control
 * passes from Start through the message queue to RegisterModules. Shutdown is requested rather
 * than performed: the signal and tray paths ask the kernel, and the loop goes on serving messages
 * while the modules stop.
 */
#include "server/app/Server.h"

#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/model/DefaultTimeDecimals.h"
#include "platform/process/NetworkInterfaces.h"
#include "platform/process/ProcessEnvironment.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr int kServerTimeDecimals = 4;

// The mask blocked in main and the mask read by the signal descriptor must be the same set. A
// signal missing from the blocked mask would take its default action and end the process.
sigset_t ShutdownSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Without a current package the identity keeps its defaults; the empty console file name then
// makes the tray's start command do nothing.
TrayPresenter::Identity PackageIdentity() {
    TrayPresenter::Identity identity;
    if (const CPackage* package = CPackage::Current()) {
        identity.productName = package->GetProductName();
        identity.versionText = package->GetVersionText();
        identity.hostName = package->GetHostName();
        identity.productNumber = package->GetProductNumber();
        identity.ownComputer = package->GetMacAddress();
        identity.programFolder = package->GetPath(0);
        identity.consoleFileName = package->GetConsoleFileName();
    }
    return identity;
}

int64_t CounterNow() {
    return CClock::Current().GetCounterTimeUs();
}

}  // namespace

bool CServer::BlockShutdownSignals() {
    const sigset_t set = ShutdownSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

// The tray receives *this while later members such as the descriptors are not yet constructed.
// That works because its constructor only stores the host reference and calls nothing on it.
CServer::CServer(std::vector<ModuleDefinition> modules, ITrayView& trayView, Options options)
    : m_modules(std::move(modules)),
      m_options(options),
      m_tray(trayView, *this, PackageIdentity(), [] { return GetCurrentTimeZoneBiasUs(); }) {}

// The kernel must go while m_wake is still open, since its threads write to that descriptor
// through OnMessagePosted.
CServer::~CServer() {
    DeleteKernel();
}

bool CServer::Start() {
    // Both descriptors are opened before StartKernel because a kernel thread may post as soon as
    // it runs. They are non-blocking, so the Process operations can read them when nothing has
    // arrived.
    m_wake.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    const sigset_t set = ShutdownSignals();
    m_signals.Reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_wake.IsValid() || !m_signals.IsValid()) {
        DebugPrint("Cannot wait for the kernel and for signals: %s\r\n", std::strerror(errno));
        return false;
    }
    StartKernel();
    if (CKernelThread* kernel = Kernel()) {
        kernel->SetTrace(m_options.trace);
    }
    m_started = true;
    m_tray.Show();
    if (m_options.discoveryFailed) {
        Log("The network could not be discovered; the server runs on the loopback address and "
            "tries again.");
        m_discoveryRetryDueUs = CounterNow() + kDiscoveryRetryUs;
    }
    return true;
}

int CServer::Run() {
    if (!Start()) {
        return kExitFailed;
    }
    while (!m_ended) {
        pollfd fds[2] = {{m_wake.Get(), POLLIN, 0}, {m_signals.Get(), POLLIN, 0}};
        // Waiting 1,500 us gives (1,500 + 999) / 1000 = 2 ms, whereas rounding down would wake the
        // loop early and spin it. The cap of 60,000 ms also keeps the value within an int, and -1
        // waits without limit.
        const int64_t untilUs = GetTimeUntilDueUs();
        // Rounded up, so that the timers are due when the wait ends.
        const int timeoutMs =
            untilUs < 0 ? -1 : static_cast<int>(std::min<int64_t>((untilUs + 999) / 1000, 60'000));
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
            DebugPrint("The server's wait failed: %s\r\n", std::strerror(errno));
            CKernelObserver::RequestShutdown(true);
        }
        if (fds[1].revents != 0) {
            ProcessSignals();
        }
        // Both run on each pass whatever woke the loop; with nothing queued or due they return
        // quickly.
        ProcessNotifications();
        ProcessTimers();
    }
    return Finish();
}

void CServer::OnMessagePosted() {
    const uint64_t one = 1;
    // A full counter already holds a wake-up.
    [[maybe_unused]] const ssize_t written = write(m_wake.Get(), &one, sizeof one);
}

void CServer::ProcessNotifications() {
    uint64_t count = 0;
    // Reading resets the counter to zero and has to come before the queue is emptied. In the
    // opposite order a message posted between the two steps would lose its wake-up and could lie
    // in the queue until something else ended the wait.
    [[maybe_unused]] const ssize_t read = ::read(m_wake.Get(), &count, sizeof count);
    // Whatever was posted before the counter was read is in the queue now.
    while (std::unique_ptr<CMessage> message = GetMessage(false)) {
        Dispatch(*message);
    }
}

void CServer::ProcessSignals() {
    signalfd_siginfo info{};
    // Equal signals that are pending together merge into one, so two quick SIGTERMs may count
    // once, while a SIGTERM and a SIGINT count as two and force the shutdown.
    while (::read(m_signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        ++m_signalsReceived;
        const char* name = info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM";
        if (m_signalsReceived == 1) {
            Log(std::string(name) + " received: stopping the modules.");
            CKernelObserver::RequestShutdown(false);
        } else {
            Log(std::string(name) + " received again: forcing the shutdown.");
            CKernelObserver::RequestShutdown(true);
        }
    }
}

void CServer::ProcessTimers() {
    const int64_t now = CounterNow();
    m_tray.Poll(now);
    // kNothingDue is the largest int64_t, so an idle retry timer needs no separate test. A
    // successful retry only logs the advice to restart and switches the timer off; the running
    // kernel keeps its address.
    if (now >= m_discoveryRetryDueUs) {
        std::vector<NetworkInterface> interfaces;
        if (ListIpv4Interfaces(interfaces) == 0) {
            m_discoveryRetryDueUs = TrayPresenter::kNothingDue;
            Log("The network can be read again; restart the server so that other computers "
                "reach it.");
        } else {
            m_discoveryRetryDueUs = now + kDiscoveryRetryUs;
        }
    }
}

int64_t CServer::GetTimeUntilDueUs() const {
    const int64_t due = std::min(m_tray.NextDueUs(), m_discoveryRetryDueUs);
    if (due == TrayPresenter::kNothingDue) {
        return -1;
    }
    // An overdue timer gives 0 and not a negative number, which callers would take for "nothing
    // due": due at 5,000,000 with the counter at 5,200,000 returns 0.
    return std::max<int64_t>(0, due - CounterNow());
}

int CServer::Finish() {
    if (m_started) {
        m_tray.Hide();
    }
    CKernelThread* kernel = Kernel();
    // The text is copied because the kernel that holds it is deleted on the next line. A start
    // failure outranks m_started, since Start can succeed before the kernel reports that it could
    // not start.
    const std::string failure = kernel != nullptr ? kernel->GetStartFailure() : std::string();
    DeleteKernel();
    if (!failure.empty()) {
        DebugPrint("The server could not start: %s\r\n", failure.c_str());
        return kExitFailed;
    }
    return m_started ? kExitStopped : kExitFailed;
}

const CKernelThread* CServer::GetKernelThread() const {
    return Kernel();
}

// Null when there is no kernel, before StartKernel or after DeleteKernel, so callers test the
// result each time.
CKernelThread* CServer::Kernel() const {
    return dynamic_cast<CKernelThread*>(GetKernel());
}

void CServer::OnKernelReady() {
    if (const CKernelThread* kernel = Kernel()) {
        Log("The kernel is ready; connections on port " +
            std::to_string(kernel->GetConnectionPort()) + ".");
    }
    RegisterModules();
}

void CServer::RegisterModules() {
    // The server works with tenths of milliseconds.
    SetDefaultTimeDecimals(kServerTimeDecimals);
    CKernelThread* kernel = Kernel();
    if (kernel == nullptr) {
        return;
    }
    for (const ModuleDefinition& definition : m_modules) {
        // A module that cannot be added is logged and skipped; the others are still registered and
        // the start request still goes out after the loop.
        if (kernel->AddModule(definition) == nullptr) {
            Log("Module " + definition.name + " could not be registered.");
        }
    }
    SendRequest1012();
}

// Runs the module's waiting messages on the main thread. A notice for a module number that is not
// found is dropped.
void CServer::OnModuleMessages(uint16_t module) {
    if (CKernelThread* kernel = Kernel()) {
        if (CModuleContainer* container = kernel->FindModule(module)) {
            container->ProcessMessages(false);
        }
    }
}

void CServer::OnProcessConnected(uint8_t product, uint32_t /*processKind*/, const std::string& host,
                                 ComputerId computer, uint32_t /*address*/, uint32_t /*process*/) {
    m_tray.OnConnectionOpened(product, computer, host);
}

void CServer::OnProcessDisconnected(uint8_t product, uint32_t /*processKind*/,
                                    const std::string& /*host*/, ComputerId computer,
                                    uint32_t /*address*/, uint32_t /*process*/) {
    m_tray.OnConnectionClosed(product, computer);
}

void CServer::OnAllModulesStopped() {
    // Only the flag is set here. Run tests it at the top of its loop, so the current pass still
    // finishes its messages and timers before Finish deletes the kernel.
    m_ended = true;
}

void CServer::Log(const std::string& text) {
    DebugPrint("%s\r\n", text.c_str());
    if (CKernelThread* kernel = Kernel()) {
        kernel->WriteLog("server", text, 10);
    }
}

int32_t CServer::GetLocalConnections() const {
    const CKernel* kernel = GetKernel();
    return kernel != nullptr ? kernel->GetLocalConnections() : 0;
}

int32_t CServer::GetRemoteConnections() const {
    const CKernel* kernel = GetKernel();
    return kernel != nullptr ? kernel->GetRemoteConnections() : 0;
}

void CServer::RequestShutdown() {
    // The qualified name reaches the kernel's request, which this override of the tray's host
    // operation hides. It leaves m_signalsReceived alone, so a SIGTERM after the menu's exit still
    // counts as the first and asks for an orderly stop.
    CKernelObserver::RequestShutdown(false);
}
