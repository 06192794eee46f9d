/*
 * Runs the kernel of one process on its own thread: starts the services that fit the process kind,
 * then takes messages from its queue until the shutdown. HandleMessage first serves tasks queued
 * by other threads, then hands the message to the shutdown logic if stopping has begun, and
 * otherwise lets Route pass it to HandleKernelMessage, to a computer's delivery, or drop it.
 * Links, topology, discovery, timer and logging are separate objects that report back by messages
 * or through host interfaces implemented here. The registry of links and modules belongs to the
 * kernel thread, so module lookups from outside go through RunOnKernelThread. Start() must come
 * last in the constructor and Stop() first in the destructor.
 */
#include "core/kernel/KernelThread.h"

#include "core/foundation/Clock.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/SharedBlocks.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/UserNotices.h"
#include "core/foundation/UserNotifier.h"
#include "core/kernel/Computer.h"
#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/FatalSignals.h"
#include "core/kernel/KernelClock.h"
#include "core/kernel/KernelHooks.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelRouting.h"
#include "core/kernel/KernelSettings.h"
#include "core/kernel/LinkDelivery.h"
#include "core/kernel/LinkLimits.h"
#include "core/kernel/LocaleLanguage.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/LoggingThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/PeerLogLimiter.h"
#include "core/kernel/Process.h"
#include "core/kernel/RemotePassword.h"
#include "core/kernel/RemotePasswordExchange.h"
#include "core/kernel/SocketListener.h"
#include "core/kernel/SocketPair.h"
#include "core/kernel/TimeServer.h"
#include "core/kernel/TimerThread.h"
#include "core/kernel/UDPServer.h"

#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <future>
#include <string>

using namespace KernelMessageId;

namespace {

// Parameter name of the remote-access password. GetSharedParameters and TakeParameters both strip
// this key, so the password neither leaves with the shared parameters nor arrives with received
// ones.
constexpr const char* kRootKey = "root";
constexpr int kServiceLogLevel = 10;
constexpr int kKernelLogLevel = 100;
constexpr size_t kMaxLogText = 127;
// Sets how late an overdue module can be noticed: with kStopDeadline at 15 seconds and a tick each
// second, about 16 seconds after the stop began.
constexpr int32_t kShutdownTickMs = 1000;
// How often a server looks whether links went and their memory can go back to the system.
constexpr int32_t kLinkMemoryTickMs = 1000;

// The token of the server's tick that gives the memory of links that went back to the system.
int64_t LinkMemoryToken() {
    return 0x4C494E4B;  // "LINK"
}

// The kernel thread reads time through the process clock alone.
std::chrono::steady_clock::time_point Now() {
    return CClock::CounterNow();
}

// The services' settings, the links sharing one limit of log lines per peer and one set of
// limits on what they hold.
KernelServiceSettings WithSharedLinkLimits(KernelServiceSettings services) {
    // A limiter or limits object supplied by the caller is kept. They are filled in before
    // m_services is handed on, so later copies of the link settings point to the same two objects.
    if (!services.link.logLimiter)
        services.link.logLimiter = std::make_shared<CPeerLogLimiter>();
    if (!services.link.limits)
        services.link.limits = std::make_shared<CLinkLimits>();
    return services;
}

// The accepted socket in a connection announcement, which nobody else will close when the
// announcement is dropped.
void CloseAnnouncedSocket(CMessage& message) {
    // A socket number is meaningful only inside the process that opened it, so an announcement
    // that came over a link is left alone; closing its number could hit an unrelated descriptor
    // here.
    if (message.GetId() == kNewConnection && !message.IsFromLink())
        ConnectionAnnouncement::CloseSocket(message);
}

}  // namespace

// Dereferences the current package, so one must exist before a kernel is constructed.
CKernelThread::CKernelThread(CKernelObserver& observer)
    : CKernelThread(observer, KernelServiceSettings::FromEnvironment(*CPackage::Current())) {}

// Builds everything the kernel thread will touch and starts the thread in the last statement.
// m_shutdown receives *this while the object is still incomplete, which works because its
// constructor merely stores the reference.
CKernelThread::CKernelThread(CKernelObserver& observer, const KernelServiceSettings& services)
    : CKernel(observer),
      m_package(*CPackage::Current()),
      m_processKind(m_package.GetProcessKind()),
      m_services(WithSharedLinkLimits(services)),
      m_shutdown(*this) {
    const std::string dataFolder = m_package.GetPath(1);
    // The report setup is in place before the handlers are installed, so a handler cannot run
    // ahead of it.
    SetErrorReportSetup(
        {m_package.GetShortName(), m_package.GetUserName(), JoinPath(dataFolder, "Log/")});
    InstallFatalSignalHandlers();

    m_settings = std::make_unique<CKernelSettings>(JoinPath(dataFolder, "Config"), m_processKind);
    // A failed load does not stop the kernel; it leaves a debug line and construction goes on.
    if (!m_settings->GetLoadFailure().empty()) {
        DebugPrint("Kernel settings %s not loaded: %s\r\n", m_settings->GetPath().c_str(),
                   m_settings->GetLoadFailure().c_str());
    }

    // Takes the locale from the environment for the whole process. It is done here because
    // setlocale must not race with other threads, and the kernel thread does not run yet.
    std::setlocale(LC_ALL, "");
    std::string language;
    // Settings are text, so the default language number goes in as decimal text and ParseInt turns
    // either the stored or the default value back into a number.
    GetSetting("Language", language, std::to_string(GetUserDefaultLanguageNumber()));
    if (CLanguages* languages = CLanguages::Current())
        languages->SelectLanguage(ParseInt(language));
    // A console does not load a saved password. The other kinds keep it in m_parameters, and
    // OnRemotePassword checks requests against that copy.
    if (m_processKind != kConsoleKind)
        m_parameters.SetString(kRootKey, m_settings->ReadRemotePassword());

    InitialiseSharedClock(m_package);
    // Must come before the registry and the listener are given the link settings and before any
    // link exists, so that the first link already meets the configured limits.
    ReadLinkLimits();

    const LinkSettings& link = m_services.link;
    // The private bases are reachable here, not inside make_unique.
    m_links = std::make_unique<CLinkRegistry>(
        static_cast<CLinkRegistry::Host&>(*this),
        CLinkRegistry::Own{link, m_package.GetProductNumber(), m_processKind}, this, &m_observer,
        m_localConnections, m_remoteConnections);
    // The topology keeps to the registry passed here, so m_links has to exist first.
    m_topology =
        std::make_unique<CModuleTopology>(static_cast<CModuleTopology::Host&>(*this), *m_links);

    m_hooks = std::make_unique<CKernelHooks>(this);
    m_hooks->SetKeyboardHook(m_observer.GetKeyboardHook());
    m_timeServer = std::make_unique<CTimeServer>(m_services.timeServicePort);
    m_discovery =
        std::make_unique<CUDPServer>(this, m_services.discovery, [this] { return DescribeSelf(); });
    m_timer = std::make_unique<CTimerThread>(this, link.own.processId, link.own.computerId);
    m_listener = std::make_unique<CSocketListener>(this, link);
    m_logging = std::make_unique<CLoggingThread>(*this);
    // Error reports are directed to this kernel's own queue. A kErrorReport that arrives there is
    // passed on to the server by HandleKernelMessage.
    SetErrorReportQueue(this);
    m_timer->SetErrorReportQueue(this);
    m_logging->SetErrorReportQueue(this);

    // The new thread may enter OnThreadStart at once and use the services created above, so
    // nothing it needs may be set up after this line.
    Start();
}

CKernelThread::~CKernelThread() {
    // The thread no longer runs once the application deletes the kernel after the shutdown, but
    // the settings document is the thread's; stopping it first keeps them apart.
    Stop();
    // The language and the password are saved from their live state, so changes made by messages
    // during the run reach the settings file only here.
    if (CLanguages* languages = CLanguages::Current())
        SetSetting("Language", std::to_string(languages->GetSelectedLanguage()));
    std::string root;
    m_parameters.GetString(kRootKey, root);
    SetSetting("Remote", root);
    if (!m_settings->Save())
        DebugPrint("Kernel settings not saved: %s\r\n", m_settings->GetPath().c_str());

    // The explicit order, links first and hooks last, holds whatever order the members are
    // declared in.
    m_links->Clear();
    m_timeServer.reset();
    m_discovery.reset();
    m_timer.reset();
    m_listener.reset();
    m_logging.reset();
    m_hooks.reset();
}

// ---------------------------------------------------------------------------------------------
// Module registry

CModuleContainer* CKernelThread::AddModule(const ModuleDefinition& definition) {
    // The task writes to this local by reference, which works because RunOnKernelThread returns
    // only after the task has run. The result stays null when there is no own computer.
    CModuleContainer* container = nullptr;
    RunOnKernelThread([&] {
        if (CComputer* own = m_links->GetOwnComputer())
            container = own->AddLocalModule(definition);
    });
    return container;
}

// Starts a walk whose whole state is the caller's position, the id of the module last returned.
// With modules 3 and 7 this gives 3, GetNextModule then gives 7, and the next call gives null with
// position 0x10000. That value is one above the largest 16-bit id, so further calls keep returning
// null.
CModuleContainer* CKernelThread::GetFirstModule(uint32_t& position) {
    CModuleContainer* container = nullptr;
    RunOnKernelThread([&] {
        const std::vector<CModuleContainer*> modules = OwnModules();
        container = modules.empty() ? nullptr : modules.front();
    });
    position = container != nullptr ? container->GetModuleId() : 0x10000;
    return container;
}

CModuleContainer* CKernelThread::GetNextModule(uint32_t& position) {
    CModuleContainer* container = nullptr;
    RunOnKernelThread([&] {
        // The caller's position, not a cursor, says where the walk stands: other walks may have
        // run in between.
        for (CModuleContainer* next : OwnModules()) {
            // Takes the first larger id, which is the next one only because the modules come in
            // ascending order. A module that vanished between two calls does no harm: position 3
            // still leads to 7 after module 3 is gone.
            if (next->GetModuleId() > position) {
                container = next;
                break;
            }
        }
    });
    position = container != nullptr ? container->GetModuleId() : 0x10000;
    return container;
}

// The lookup runs as a task because the registry may change on the kernel thread; null means no
// own computer or no such module.
CModuleContainer* CKernelThread::FindModule(uint16_t moduleId) {
    CModuleContainer* container = nullptr;
    RunOnKernelThread([&] {
        CComputer* own = m_links->GetOwnComputer();
        container = own != nullptr ? own->FindModule(0, moduleId) : nullptr;
    });
    return container;
}

// Lets the settings override the link limits, each limit's present value serving as its default.
// The two memory limits are written in megabytes, the number of links as a plain count.
void CKernelThread::ReadLinkLimits() {
    constexpr size_t kMegabyte = 1024 * 1024;
    CLinkLimits& limits = *m_services.link.limits;
    // A setting of 128 with the megabyte unit gives 134217728 bytes. Zero or a negative number
    // keeps the current value, and so does a current value below one megabyte with no setting,
    // since its default divides down to 0. The cast comes before the multiplication so that the
    // product is formed in size_t, not in 32 bits.
    const auto read = [this](const char* key, size_t current, size_t unit) {
        std::string value;
        GetSetting(key, value, std::to_string(current / unit));
        const int32_t number = ParseInt(value);
        return number > 0 ? static_cast<size_t>(number) * unit : current;
    };
    limits.SetReceiveMemory(read(CLinkLimits::kReceiveMemoryKey, limits.GetReceiveMemory(), kMegabyte));
    limits.SetSendQueue(read(CLinkLimits::kSendQueueKey, limits.GetSendQueue(), kMegabyte));
    limits.SetMaxLinks(read(CLinkLimits::kMaxLinksKey, limits.GetMaxLinks(), 1));
}

// Runs the task on the kernel thread and returns when it is done. On the kernel thread itself the
// task is called directly, since waiting for its own queue would block for ever; without a running
// thread there is nobody to hand it to, so it also runs in place.
void CKernelThread::RunOnKernelThread(const std::function<void()>& task) {
    if (!IsRunning() || std::this_thread::get_id() == m_threadId.load()) {
        task();
        return;
    }
    // The packaged task lives on this stack frame and is queued by reference; done.get() keeps the
    // frame alive until it has run. An exception thrown by the task is stored in the future and
    // rethrown here, in the caller's thread, not in the message loop.
    std::packaged_task<void()> work(task);
    std::future<void> done = work.get_future();
    {
        std::lock_guard lock(m_tasksMutex);
        m_tasks.emplace_back([&work] { work(); });
    }
    // Posted after the task is in the list, so the kernel thread finds it when the message
    // arrives. The message carries nothing itself and only triggers RunTasks.
    PostMessage(std::make_unique<CMessage>(kRunTasks, 0, 0, 0));
    done.get();
}

// Takes the whole list under the lock and runs it without the lock, so other threads can queue
// meanwhile. One message may thus serve the tasks of several callers; the messages of the others
// then find an empty list and do nothing.
void CKernelThread::RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_tasksMutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
}

// ---------------------------------------------------------------------------------------------
// Settings, log, start failure

bool CKernelThread::GetSetting(const std::string& key, std::string& value,
                               const std::string& defaultValue) {
    return m_settings->GetSetting(key, value, defaultValue);
}

bool CKernelThread::SetSetting(const std::string& key, const std::string& value) {
    return m_settings->SetSetting(key, value);
}

// Posts the line to the kernel's own queue, where HandleKernelMessage forwards it to the server,
// so a caller on another thread does not touch the registry. The level is stored in eight bits and
// must lie between 0 and 255.
void CKernelThread::WriteLog(const std::string& category, const std::string& text, int level) {
    // The cut goes through Utf8Prefix and not straight to kMaxLogText, so that it need not fall
    // inside a multi-byte character.
    CLogItem item(category, text.substr(0, Utf8Prefix(text, kMaxLogText)),
                  static_cast<uint8_t>(level), 0);
    auto message = std::make_unique<CMessage>(kLogItem, 0, 0, 0);
    WriteVxObject(*message, item);
    PostMessage(std::move(message));
}

// Returns a copy under the lock, because the kernel thread writes the text while other threads may
// ask for it. It is empty as long as no start has failed.
std::string CKernelThread::GetStartFailure() const {
    std::lock_guard lock(m_failureMutex);
    return m_startFailure;
}

// ---------------------------------------------------------------------------------------------
// Services

void CKernelThread::OnThreadStart() {
    // Stored before anything else, so that RunOnKernelThread recognises calls made on this thread
    // from the start of the services on.
    m_threadId.store(std::this_thread::get_id());
    std::string failure;
    if (StartServices(failure)) {
        Notify(NewKernelMessage(NotificationId(KernelNotification::kKernelReady)));
        return;
    }
    ServicesError(failure);
    WriteLog("shutdown", "Shutdown forced", kServiceLogLevel);
    const std::string caption = m_package.GetShortName();
    std::string text = "The program will shut down.";
    if (CLanguages* languages = CLanguages::Current())
        text = languages->FormatText("lgLabel_ProgramShutdown");
    CUserNotices::PostMessageBox(text, caption, kMbIconInformation);
    // The shutdown is posted, not begun here, so it is handled by the normal loop behind the log
    // lines queued above. The value 1 makes it forced: modules are stopped without being asked
    // first.
    auto request = NewKernelMessage(kShutdown);
    request->PutInt32(1);
    PostMessage(std::move(request));
}

// Starts the services for the process kind and stops at the first failure, with its reason in
// failure. What had started by then keeps running until StopServices, which works through the
// services of the kind without regard to how far the start came.
bool CKernelThread::StartServices(std::string& failure) {
    DebugPrint("   Starting services...\r\n");
    DebugPrint("   --------------------\r\n");
    if (m_processKind == kServerKind)
        m_logging->Start();
    m_timer->Start();
    if (!m_discovery->Start(failure))
        return false;
    if (m_processKind == kConsoleKind) {
        m_hooks->Install();
        m_discovery->RequestSearch();
        auto request = NewKernelMessage(kSetTimer);
        // The token is the kernel's own address. It differs from LinkMemoryToken, so
        // HandleKernelMessage passes these ticks to the registry's OnClockTick.
        request->PutInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)))
            .PutInt32(kClockFollowIntervalMs);
        m_timer->PostMessage(std::move(request));
        return true;
    }
    if (!m_listener->Start(m_services.connectionPort, failure))
        return false;
    // Publishes the port the listener reports, not the configured one, for DescribeSelf to
    // announce.
    m_listeningPort.store(m_listener->GetPort());
    if (m_processKind == kServerKind && !m_timeServer->Start(failure))
        return false;
    auto request = NewKernelMessage(kSetTimer);
    request->PutInt64(LinkMemoryToken()).PutInt32(kLinkMemoryTickMs);
    m_timer->PostMessage(std::move(request));
    return true;
}

// Keeps the failure for GetStartFailure, logs it and tells the user. The lock covers only the
// assignment, so it is not held while messages are posted.
void CKernelThread::ServicesError(const std::string& text) {
    {
        std::lock_guard lock(m_failureMutex);
        m_startFailure = text;
    }
    WriteLog("serviceserror", text, kServiceLogLevel);
    DebugPrint("%s\r\n", text.c_str());
    const int port = m_services.connectionPort;
    std::string message = "Unable to start the internal services: port " + std::to_string(port) +
                          " is already in use.";
    if (CLanguages* languages = CLanguages::Current())
        message = languages->FormatText("lgtmxLabel_CouldNotStartInternalServicePortInUse", port);
    const std::string caption = m_package.GetShortName() + " Server " + m_package.GetVersionText();
    CUserNotices::PostMessageBox(message, caption, kMbIconError);
}

// The services stop first so that the listener adds no more announcements while the queue is
// drained. Messages left in the queue are discarded unhandled, apart from closing an announced
// socket.
void CKernelThread::OnThreadEnd() {
    StopServices();
    // Connections announced but never taken over would keep their sockets open.
    while (std::unique_ptr<CMessage> message = GetMessage(false))
        CloseAnnouncedSocket(*message);
}

void CKernelThread::StopServices() {
    DebugPrint("\r\n\r\n   Stopping services...\r\n");
    DebugPrint("   --------------------\r\n");
    m_timer->Stop();
    m_discovery->Stop();
    if (m_processKind == kConsoleKind) {
        m_hooks->Remove();
        return;
    }
    // The listener may already have been stopped by OnStopListening, so its Stop has to accept a
    // second call.
    m_listener->Stop();
    m_listeningPort.store(0);
    if (m_processKind == kServerKind) {
        m_timeServer->Stop();
        m_logging->Stop();
    }
}

// Handed to the discovery server as a callback, so it reads the listening port from an atomic and
// changes nothing.
CKernelInfo CKernelThread::DescribeSelf() const {
    CKernelInfo info(0);
    info.m_hostName = m_package.GetHostName();
    info.m_address = m_package.GetAddress();
    info.m_netmask = m_package.GetNetmask();
    // Loaded once, so the test and the value used agree even if the listener stops in between.
    // Zero means nothing listens now, and the configured port is given instead.
    const uint16_t listening = m_listeningPort.load();
    info.m_port = listening != 0 ? listening : m_services.connectionPort;
    info.m_computerId = m_services.link.own.computerId;
    info.m_productNumber = static_cast<uint8_t>(m_package.GetProductNumber());
    if (const CLanguages* languages = CLanguages::Current())
        info.m_languageNumber = static_cast<uint32_t>(languages->GetSelectedLanguage());
    info.m_kernelVersion = m_package.GetLinkVersion();
    info.m_productVersion = m_package.GetVersion();
    info.m_processKind = static_cast<uint32_t>(m_processKind);
    info.m_shortName = m_package.GetShortName();
    info.m_versionText = m_package.GetVersionText();
    return info;
}

// ---------------------------------------------------------------------------------------------
// Routing

void CKernelThread::HandleMessage(std::unique_ptr<CMessage> message) {
    // Checked ahead of the shutdown test: a thread blocked in RunOnKernelThread must be released
    // even while the kernel is stopping. A message of this id from a link does not count as a
    // trigger.
    if (message->GetId() == kRunTasks && message->GetDestinationModule() == 0 &&
        !message->IsFromLink()) {
        RunTasks();
        return;
    }
    if (m_trace.load(std::memory_order_relaxed))
        DebugPrint("%s\r\n", message->Describe().c_str());
    if (m_shutdown.IsStopping()) {
        // No link will be made from an announcement any more once stopping has begun, so its
        // socket is closed before the message goes to the shutdown.
        if (message->GetDestinationModule() == 0)
            CloseAnnouncedSocket(*message);
        // Whatever was read so far is undone, so that the shutdown reads the payload from its
        // beginning.
        message->Rewind();
        m_shutdown.HandleWhileStopping(std::move(message), Now());
        return;
    }
    Route(std::move(message));
}

void CKernelThread::Route(std::unique_ptr<CMessage> message) {
    const uint32_t ownProcess = m_services.link.own.processId;
    const ComputerId ownComputer = m_services.link.own.computerId;
    // The resolver learns through the lambda which computers are known. The Deliver case uses
    // FindComputer's result without a null check and so depends on that answer, which still holds
    // because both lookups run on this thread with nothing in between.
    const KernelRouteDecision decision = ResolveKernelRoute(
        *message, ownProcess, ownComputer,
        [this](ComputerId computer) { return m_links->FindComputer(computer) != nullptr; });
    switch (decision.route) {
        case KernelRoute::Kernel:
            HandleKernelMessage(std::move(message));
            return;
        case KernelRoute::Deliver:
            m_links->FindComputer(decision.computer)->Deliver(std::move(message));
            return;
        // Local messages without a route vanish silently, while those from a link leave a log
        // line. A dropped announcement still owns its socket, which has to be closed here.
        case KernelRoute::Drop:
            if (message->IsFromLink())
                LogRefusedFromLink(*message);
            if (message->GetDestinationModule() == 0)
                CloseAnnouncedSocket(*message);
            return;
    }
}

void CKernelThread::LogRefusedFromLink(const CMessage& message) {
    char text[160];
    // The ids stand ahead of the reason because WriteLog shortens long lines. With a ten-digit
    // process number and a 12-digit computer id the text has 133 characters, so the limit of 127
    // costs only the end of the closing words.
    std::snprintf(text, sizeof text,
                  "Refused message 0x%04X from module 0x%04X of process %u on computer 0x%012llX "
                  "to module 0x%04X: not accepted from a link",
                  static_cast<unsigned>(message.GetId()),
                  static_cast<unsigned>(message.GetSourceModule()),
                  static_cast<unsigned>(message.GetSourceProcess()),
                  static_cast<unsigned long long>(message.GetSourceComputer()),
                  static_cast<unsigned>(message.GetDestinationModule()));
    WriteLog("refusedmessage", text, kKernelLogLevel);
}

void CKernelThread::HandleKernelMessage(std::unique_ptr<CMessage> message) {
    // Refers into the message, so a case that moves the message on must not use m afterwards. In
    // the other cases the message is destroyed on return, and handlers must copy what they want to
    // keep.
    CMessage& m = *message;
    switch (m.GetId()) {
        case kTopology:
            m_topology->OnTopologyRequest(m);
            return;
        case kModuleReady: {
            auto notification =
                NewKernelMessage(NotificationId(KernelNotification::kModuleStartFinished));
            notification->PutUInt16(m.GetSourceModule());
            Notify(std::move(notification));
            return;
        }
        case kMayStop:
            m_shutdown.OnAnswer(m.GetSourceModule(), Now());
            return;
        case kSetTimer:
            m_timer->PostMessage(std::move(message));
            return;
        case kTimerTick: {
            int64_t token = 0;
            m.Rewind();
            m.GetInt64(token);
            // The token starts at 0, so a tick without a readable token counts as a clock tick, as
            // does any token other than LinkMemoryToken.
            if (token == LinkMemoryToken()) {
                SettleLinkMemory();
            } else {
                m_links->OnClockTick();
            }
            return;
        }
        case kHotKeySubscribe:
            m_hooks->HandleSubscription(m);
            return;
        case kSearch:
            m_discovery->RequestSearch();
            return;
        case kKernelFound: {
            CKernelInfo info(0);
            info.Serialize(m, true);
            // A description that cannot be read completely is dropped before modules or the
            // observer hear of it.
            if (m.Failed())
                return;
            SendToLocalModules(m, kKernelFound);
            auto notification = NewKernelMessage(NotificationId(KernelNotification::kKernelInfo));
            info.Serialize(*notification, false);
            Notify(std::move(notification));
            return;
        }
        case kLogRequest:
        case kLogItem:
        case kErrorReport:
            m_links->ForwardToServer(std::move(message));
            return;
        // Modules receive the item as kLogItem directly. Posted to the kernel under that id, it
        // would be forwarded to the server again.
        case kRelayedLogItem:
            SendToLocalModules(m, kLogItem);
            return;
        case kNewConnection:
            m_links->OnNewConnection(m);
            // Only announcements made in this process are reported back to the listener; one from
            // a link was not its own.
            if (m_listener && !m.IsFromLink())
                m_listener->AnnouncementTaken();
            return;
        case kOpenConnection:
            m_links->OnOpenConnection(m);
            return;
        case kLinkUp:
            m_links->OnLinkUp(m);
            return;
        case kLinkDown:
            m_links->OnLinkDown(m);
            return;
        case kCloseConnection:
            m_links->OnCloseConnection(m);
            return;
        case kCloseAll:
            m_links->OnCloseAll();
            return;
        case kStopListening:
            OnStopListening();
            return;
        case kLinkOpened:
            m_links->OnLinkOpened(m);
            return;
        case kLinkFailed:
            m_links->OnLinkFailed(m);
            return;
        case kLinkMark:
            m_links->OnLinkMark(m);
            return;
        case kShutdown: {
            int32_t forced = 0;
            // A request whose value cannot be read is ignored, not taken as an unforced shutdown.
            if (!m.GetInt32(forced).Failed())
                m_shutdown.Request(forced != 0, Now());
            if (m_shutdown.IsStopping())
                m_linksDeliver.store(false, std::memory_order_release);
            return;
        }
        case kPeerDescription:
            m_topology->OnPeerDescription(m);
            return;
        case kStartAll:
            OnStartStopAll(kStartModule);
            return;
        case kStopAll:
            OnStartStopAll(kStopModule);
            return;
        case kRemoteModuleState:
            m_topology->OnRemoteModuleState(m);
            return;
        case kOwnModuleState:
            m_topology->OnOwnModuleState(m);
            return;
        case kSelectLanguage:
            OnSelectLanguage(m);
            return;
        case kRemotePassword:
            OnRemotePassword(m);
            return;
        // The low 16 bits of the request tag are the id under which the payload is delivered: a
        // tag of 0x12340031 yields message 0x0031. The next case uses the same rule for the
        // kernels of other processes.
        case kRelayToModules:
            SendToLocalModules(m, static_cast<uint16_t>(m.GetRequestTag() & 0xFFFF));
            return;
        case kRelayToProcesses: {
            CMessage relayed(static_cast<uint16_t>(m.GetRequestTag() & 0xFFFF), 0, 0, 0);
            relayed.CopyFrom(m);
            m_links->SendToKernels(relayed);
            return;
        }
        case kShutdownServers:
            OnShutdownServers(m);
            return;
        case kKtxConnection:
            OnKtxConnection(m);
            return;
        // Unknown ids are ignored without a log line.
        default:
            return;
    }
}

// Gives each active module of the process its own copy under the given id. The copies go straight
// to delivery, not through the kernel's queue, so they overtake messages still waiting there.
void CKernelThread::SendToLocalModules(const CMessage& message, uint16_t id) {
    const uint32_t ownProcess = m_services.link.own.processId;
    const ComputerId ownComputer = m_services.link.own.computerId;
    for (CModuleContainer* container : OwnModules()) {
        if (!container->IsActive())
            continue;
        auto copy =
            std::make_unique<CMessage>(id, container->GetModuleId(), ownProcess, ownComputer);
        copy->CopyFrom(message);
        // Set after CopyFrom, so the receiver sees the own kernel, module 0, as the sender and not
        // the origin of the copied message.
        copy->SetSource(0, ownProcess, ownComputer);
        m_links->OwnComputer().Deliver(std::move(copy));
    }
}

void CKernelThread::PostToSelf(std::unique_ptr<CMessage> message) {
    PostMessage(std::move(message));
}

void CKernelThread::Notify(std::unique_ptr<CMessage> notification) {
    m_observer.PostMessage(std::move(notification));
}

std::unique_ptr<CMessage> CKernelThread::NewKernelMessage(uint16_t id) const {
    return std::make_unique<CMessage>(id, 0, 0, 0);
}

// Returns a snapshot, so a caller's loop is not disturbed when the module list changes. It is
// empty while the own computer or process does not exist.
std::vector<CModuleContainer*> CKernelThread::OwnModules() const {
    CComputer* own = m_links->GetOwnComputer();
    CProcess* process = own != nullptr ? own->GetOwnProcess() : nullptr;
    return process != nullptr ? process->GetModules() : std::vector<CModuleContainer*>{};
}

void CKernelThread::ReleaseQueriesTo(uint32_t processId, ComputerId computerId) {
    for (CModuleContainer* container : OwnModules())
        container->ReleaseQueryTo(processId, computerId);
}

// ---------------------------------------------------------------------------------------------
// Kernel messages

void CKernelThread::OnStopListening() {
    if (m_processKind == kConsoleKind)
        return;
    m_listener->Stop();
    m_listeningPort.store(0);
    WriteLog("connectionstoplisten", "Stop listening for incoming connections", kKernelLogLevel);
}

// One request per module, active or not, is posted to the own queue, so each takes the normal way
// through Route after the current message is finished.
void CKernelThread::OnStartStopAll(uint16_t id) {
    for (CModuleContainer* container : OwnModules()) {
        auto request = std::make_unique<CMessage>(id, container->GetModuleId(), 0, 0);
        request->SetSource(0, 0, 0);
        PostToSelf(std::move(request));
    }
}

void CKernelThread::OnSelectLanguage(CMessage& message) {
    uint32_t language = 0;
    if (message.GetUInt32(language).Failed())
        return;
    CLanguages* languages = CLanguages::Current();
    if (languages == nullptr || !languages->SelectLanguage(static_cast<int>(language)))
        return;
    // Only a console that is not remote passes the choice on. Receivers of other kinds apply it
    // without forwarding, so the change does not circulate between processes.
    if (m_processKind == kConsoleKind && !m_package.IsRemote()) {
        CMessage forward(kSelectLanguage, 0, 0, 0);
        forward.PutUInt32(language);
        m_links->SendToKernels(forward);
    }
    auto notification = NewKernelMessage(NotificationId(KernelNotification::kLanguageSelected));
    notification->PutUInt32(language);
    Notify(std::move(notification));
}

void CKernelThread::OnRemotePassword(CMessage& message) {
    // Created on first use and then kept, because an exchange with a peer spans several messages
    // and needs its state between them.
    if (!m_passwordExchange) {
        m_passwordExchange = std::make_unique<CRemotePasswordExchange>(
            CRemotePasswordExchange::Process{static_cast<uint64_t>(m_services.link.own.computerId),
                                             m_services.link.own.processId});
    }
    const bool server = m_processKind != kConsoleKind;
    if (!message.IsFromLink() && !server) {
        // The console asks its servers for a challenge and proves the old password to each;
        // neither password crosses a link.
        std::string password;
        std::string oldPassword;
        if (message.GetString(password).GetString(oldPassword).Failed())
            return;
        m_links->SendToKernels(
            *m_passwordExchange->Request(std::move(password), std::move(oldPassword)));
        return;
    }
    // Goes in as the current password and holds the new one after a successful change.
    // m_parameters is written only in that case.
    std::string stored;
    m_parameters.GetString(kRootKey, stored);
    bool changed = false;
    bool refused = false;
    if (message.IsFromLink()) {
        CRemotePasswordExchange::Outcome outcome = CRemotePasswordExchange::Outcome::kNone;
        std::unique_ptr<CMessage> answer =
            m_passwordExchange->OnLinkMessage(message, server, stored, outcome);
        if (answer) {
            // The peer may be gone by the time its message is handled; the answer is then dropped.
            if (CComputer* computer = m_links->FindComputer(answer->GetDestinationComputer()))
                computer->Deliver(std::move(answer));
        }
        // Intermediate steps of the exchange leave the outcome at kNone, so neither flag is set
        // and nothing is logged.
        changed = outcome == CRemotePasswordExchange::Outcome::kChanged;
        refused = outcome == CRemotePasswordExchange::Outcome::kRefused;
    } else {
        changed = ApplyRemotePasswordRequest(message, stored);
        refused = !changed;
    }
    if (changed) {
        // Changes the live value only; the destructor writes it to the settings.
        m_parameters.SetString(kRootKey, stored);
        WriteLog("remotepassword", "Remote password changed", kKernelLogLevel);
    } else if (refused) {
        WriteLog("remotepassword", "Remote password not changed: the old password is wrong",
                 kKernelLogLevel);
    }
}

void CKernelThread::OnKtxConnection(CMessage& message) {
    int32_t enabled = 0;
    if (message.GetInt32(enabled).Failed())
        return;
    if (m_processKind == kConsoleKind) {
        CMessage forward(kKtxConnection, 0, 0, 0);
        forward.PutInt32(enabled);
        m_links->SendToKernels(forward);
    }
    SetSetting("KTXConnection", enabled != 0 ? "enabled" : "disabled");
}

void CKernelThread::OnShutdownServers(CMessage& message) {
    int32_t value = 0;
    if (message.GetInt32(value).Failed())
        return;
    if (m_processKind != kConsoleKind || m_package.IsRemote())
        return;
    // The value is passed on unchanged and is read by the receiving kernels as the forced flag,
    // where anything but 0 counts as forced.
    CMessage request(kShutdown, 0, 0, 0);
    request.PutInt32(value);
    m_links->SendToKernels(request);
}

void CKernelThread::FollowServerClock(uint32_t address) {
    const uint32_t seconds = m_timeServer->SyncWithServer(address);
    auto notification = NewKernelMessage(NotificationId(KernelNotification::kTimeSynchronised));
    notification->PutUInt32(seconds);
    Notify(std::move(notification));
}

// ---------------------------------------------------------------------------------------------
// Shutdown

std::vector<CKernelShutdown::Module> CKernelThread::GetActiveModules() {
    std::vector<CKernelShutdown::Module> modules;
    for (CModuleContainer* container : OwnModules()) {
        if (container->IsActive())
            modules.push_back({container->GetModuleId(), container->GetModuleName()});
    }
    return modules;
}

// Delivers directly, because during the stop phase a message posted to the kernel's queue would go
// to the shutdown instead of the module. The question kMayStop additionally gets routing data,
// which the stop order goes without.
void CKernelThread::SendToModule(uint16_t messageId, uint16_t module) {
    auto message = std::make_unique<CMessage>(messageId, module, m_services.link.own.processId,
                                              m_services.link.own.computerId);
    if (messageId == kMayStop)
        message->SetRouting(0, 0, 0, m_package.GetVersion());
    m_links->OwnComputer().Deliver(std::move(message));
}

void CKernelThread::StopListening() {
    PostToSelf(NewKernelMessage(kStopListening));
}

void CKernelThread::ForwardLogItem(std::unique_ptr<CMessage> message) {
    m_links->ForwardToServer(std::move(message));
}

// Waits for a tick at which no further link has gone, so that a mass disconnect costs one
// clean-up, not one per tick. With both members at 0 and counts of 5, 8, 8, 8 on successive ticks,
// the first two wait, the third gives the memory back and the fourth finds 8 already settled.
void CKernelThread::SettleLinkMemory() {
    const uint64_t gone = m_services.link.limits->GetLinksRemoved();
    const bool stillGoing = gone != m_linksGoneAtTick;
    m_linksGoneAtTick = gone;
    if (stillGoing || gone == m_linksGoneSettled)
        return;
    m_linksGoneSettled = gone;
    // Their threads' stocks of blocks went to the pool's shared lists, their buffers to the C
    // allocator's free lists: both keep the pages until given back.
    GiveBackSharedBlocks();
    malloc_trim(0);
}

void CKernelThread::RequestTicks() {
    auto request = NewKernelMessage(kSetTimer);
    // While stopping, these ticks go to HandleWhileStopping like other messages, so they drive the
    // deadline check and not the registry's clock.
    request->PutInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)))
        .PutInt32(kShutdownTickMs);
    m_timer->PostMessage(std::move(request));
}

void CKernelThread::ReportAllStopped() {
    Notify(NewKernelMessage(NotificationId(KernelNotification::kAllModulesStopped)));
}

void CKernelThread::ForceStopModule(uint16_t module) {
    // A module that no longer exists is passed over.
    if (CModuleContainer* container = m_links->OwnComputer().FindModule(0, module))
        container->ForceStop();
}

// ---------------------------------------------------------------------------------------------
// Link registry and topology

std::unique_ptr<CSocketPair> CKernelThread::OpenLink(uint32_t address, uint16_t port) {
    return CComputer::OpenConnection(this, address, port, m_services.link, NewLinkDelivery());
}

// Gives a link a fixed list of the modules present now; one added later is not in it. The list
// holds plain pointers, so the containers must outlive the links that use it.
std::shared_ptr<CLinkDelivery> CKernelThread::NewLinkDelivery() {
    CLinkDelivery::Containers containers;
    for (CModuleContainer* container : OwnModules())
        containers.emplace_back(container->GetModuleId(), container);
    return std::make_shared<CLinkDelivery>(m_services.link.own.processId,
                                           m_services.link.own.computerId, std::move(containers),
                                           m_linksDeliver, m_trace);
}

CParameters CKernelThread::GetSharedParameters() {
    // The remote-access password stays with the server that checks it.
    CParameters shared = m_parameters;
    shared.Remove(kRootKey);
    return shared;
}

// Goes to the logging thread of this process, which StartServices starts only in a server.
void CKernelThread::LogLocally(std::unique_ptr<CMessage> message) {
    m_logging->PostMessage(std::move(message));
}

// Strips the key from the caller's object itself, so received no longer holds it after the call.
void CKernelThread::TakeParameters(CParameters& received) {
    // Only the process's own configuration sets its remote-access password.
    received.Remove(kRootKey);
    m_parameters.AddValues(received);
}
