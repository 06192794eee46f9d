/*
 * Runs one module behind a message queue: takes what is posted, tells kernel commands from module
 * messages and calls the module with them. PostMessage runs on the poster's thread and filters
 * timer ticks and query answers; the rest waits in the queue for ProcessMessages, on the
 * container's own thread or, without one, on the owner's. A start takes two steps: StartModule
 * reports the container active, and the module is created when kModuleStarted arrives, with
 * messages from other modules held back in between. m_queryMutex guards the state that a waiting
 * Query shares with the threads that answer or release it.
 */
#include "core/kernel/ModuleContainer.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/Package.h"
#include "core/foundation/SafeFormat.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/ModuleState.h"
#include "core/kernel/ProcessLinkChange.h"

#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

using namespace KernelMessageId;

namespace {

// Also the source module of a message whose source was never set, so HandleMessage treats such a
// message as the kernel's.
constexpr uint16_t kKernelModule = 0;
constexpr uint8_t kForcedLevel = 10;
constexpr int kDefaultMaxPriority = 100;

std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

std::unique_ptr<CMessage> KernelMessage(uint16_t id) {
    return std::make_unique<CMessage>(id, kKernelModule, 0, 0);
}

// The value of "maxpriority": a whole number from 0 to 255, else the default.
uint8_t ParseMaxPriority(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, and its end pointer shows whether all the
    // text was read: "42" gives 42, while "42x", "+5", "256" and an empty text give 100.
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value < 0 || value > 255) {
        return kDefaultMaxPriority;
    }
    return static_cast<uint8_t>(value);
}

void ReportMalformed(const CMessage& message) {
    DebugPrint("Message 0x%04X to module 0x%04X is short or corrupt and was dropped\r\n",
               static_cast<unsigned>(message.GetId()),
               static_cast<unsigned>(message.GetDestinationModule()));
}

}  // namespace

// The queues are held as plain pointers and must outlive the container: its destructor may still
// log through the kernel's queue.
CModuleContainer::CModuleContainer(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                   CZelMessageQueue* kernel, CZelMessageQueue* owner)
    : CZelModule(moduleId, processId, computerId),
      m_kernel(kernel),
      m_owner(owner),
      m_settingsFileName("Module" + Hex4(moduleId)) {
    SetErrorReportQueue(kernel);
}

CModuleContainer::~CModuleContainer() {
    Stop();
    // A module without a thread of its own is still there; it goes before its settings are
    // written, so that what it sets on its way out is kept.
    m_module.reset();
    SaveSettings();
}

// What the thread reads, such as the id and the factory, is set before Start lets it run. The file
// name is made again because the id may differ from the constructor's.
void CModuleContainer::Register(const ModuleDefinition& definition) {
    m_moduleId = definition.moduleId;
    m_settingsFileName = "Module" + Hex4(m_moduleId);
    m_moduleName = definition.name.substr(0, ModuleDefinition::kMaxNameBytes);
    m_withoutThread = definition.withoutThread;
    m_factory = definition.factory;
    if (definition.ownerOnlySettings) {
        m_settings.KeepOwnerOnly();
    }
    if (m_withoutThread) {
        // The owner's thread drains the queue, which therefore takes messages without a thread.
        SetAccepting(true);
    } else {
        Start();
    }
}

// Process 0 and computer 0 in an address mean the own ones; filling them in makes two spellings of
// one address compare equal. In process 0x1234, module 0x0010 with process 0 and module 0x0010
// with process 0x1234 become the same address.
CModuleContainer::Address CModuleContainer::Normalized(uint16_t module, uint32_t process,
                                                       ComputerId computer) const {
    return {module, process != 0 ? process : m_processId, computer != 0 ? computer : m_computerId};
}

bool CModuleContainer::IsLateAnswer(const CMessage& message) const {
    // Answers carry the query flag like the query itself. An empty answer, or one made in the
    // reply form (whose origin is the asker), is an answer to this container; handed to the
    // module it would be taken for a query and answered in turn.
    return message.GetQuery() != 0 &&
           (message.GetEmptyAnswer() != 0 ||
            Normalized(message.GetOriginModule(), message.GetOriginProcess(),
                       message.GetOriginComputer()) == Own());
}

// Takes the message in every case: one that is filtered out, or that finds a threaded container
// not running, is deleted here.
void CModuleContainer::PostMessage(std::unique_ptr<CMessage> message) {
    if (!message) {
        return;
    }
    if (message->GetSourceModule() == kKernelModule && message->GetId() == kTimerTick) {
        // The first tick is queued, the next kMaxSkippedTimerMessages are dropped while it stays
        // unhandled, and the one after those is queued again with the count back at 1, so that a
        // lost tick cannot silence the timer for good. Handling a tick sets the count to 0.
        const int32_t pending = ++m_pendingTimerMessages;
        if (pending >= 2 && pending <= kMaxSkippedTimerMessages + 1) {
            return;
        }
        if (pending > kMaxSkippedTimerMessages + 1) {
            WriteLog("timerenable", "Lot of timer messages were skipped. Re-enabling timer.");
            m_pendingTimerMessages = 1;
        }
    }
    if (m_withoutThread && m_owner != nullptr) {
        // Queued before the flag is tested: ProcessMessages clears the flag before it drains, so
        // either that drain finds this message or the exchange sees false and the owner is told
        // again.
        CZelMessageQueue::PostMessage(std::move(message));
        // The owner drains every message waiting when it is told: a notification not yet
        // drained covers this message too.
        if (!m_ownerTold.exchange(true, std::memory_order_seq_cst)) {
            auto waiting = KernelMessage(NotificationId(KernelNotification::kModuleMessages));
            waiting->PutUInt16(m_moduleId);
            m_owner->PostMessage(std::move(waiting));
        }
        return;
    }
    if (!IsRunning()) {
        return;
    }
    // An answer is caught here instead of being queued, because the thread that drains the queue
    // may be the one blocked in Query.
    if (message->GetQuery() != 0) {
        const Address source = Normalized(message->GetSourceModule(), message->GetSourceProcess(),
                                          message->GetSourceComputer());
        std::unique_lock lock(m_queryMutex);
        if (m_queryPending && !m_queryDone && source == m_queryDestination) {
            // An empty answer leaves m_queryAnswer null, so Query returns null at once and logs no
            // timeout.
            if (message->GetEmptyAnswer() == 0) {
                // The answer bypasses HandleMessage, where other messages are made whole, so its
                // tail is joined here; the rewind lets the asker read from the start.
                message->MakeWhole();
                message->Rewind();
                m_queryAnswer = std::move(message);
            }
            m_queryDone = true;
            lock.unlock();
            m_queryReleased.notify_all();
            return;
        }
        lock.unlock();
        if (IsLateAnswer(*message)) {
            DebugPrint("Answer 0x%04X from module 0x%04X came after its query was given up\r\n",
                       static_cast<unsigned>(message->GetId()),
                       static_cast<unsigned>(message->GetSourceModule()));
            return;
        }
    }
    CZelMessageQueue::PostMessage(std::move(message));
}

void CModuleContainer::Run() {
    while (IsRunning()) {
        ProcessMessages(true);
    }
}

// With wait, handles at most one message and drops it if the container has stopped running
// meanwhile; without, drains the queue until it is empty.
void CModuleContainer::ProcessMessages(bool wait) {
    if (wait) {
        std::unique_ptr<CMessage> message = GetMessage(true);
        if (message && IsRunning()) {
            Guarded([&] { HandleMessage(std::move(message)); });
        }
        return;
    }
    // Before the queue is looked at: a message posted from now on is told to the owner again.
    m_ownerTold.store(false, std::memory_order_seq_cst);
    while (std::unique_ptr<CMessage> message = GetMessage(false)) {
        Guarded([&] { HandleMessage(std::move(message)); });
    }
}

// An exception costs only the step: it is reported to the kernel's queue and the caller goes on,
// so one failing message does not end the thread's loop.
void CModuleContainer::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        WriteErrorReport(std::current_exception(), m_kernel);
    }
}

void CModuleContainer::HandleMessage(std::unique_ptr<CMessage> message) {
    // A payload shared with other destinations is copied here, on the receiver's own thread.
    message->MakeWhole();
    // The source module decides the path. Kernel messages are not held back, as the kModuleStarted
    // that ends the waiting is one of them.
    if (message->GetSourceModule() == kKernelModule) {
        HandleKernelMessage(*message);
    } else if (m_awaitingModule && IsActive()) {
        m_earlyMessages.push_back(std::move(message));
    } else {
        HandleModuleMessage(*message);
    }
}

// Ends the waiting and hands the messages over in their order of arrival. Without an active
// module, queries among them get an empty answer and the others are dropped.
void CModuleContainer::HandOverEarlyMessages() {
    m_awaitingModule = false;
    std::vector<std::unique_ptr<CMessage>> early = std::move(m_earlyMessages);
    m_earlyMessages.clear();
    for (std::unique_ptr<CMessage>& message : early) {
        Guarded([&] { HandleModuleMessage(*message); });
    }
}

void CModuleContainer::HandleModuleMessage(CMessage& message) {
    std::unique_ptr<CMessage> answer;
    if (IsActive() && m_module) {
        // A fault costs the message, not the answer that the asker waits for.
        Guarded([&] { answer = m_module->HandleMessage(message); });
    }
    if (answer) {
        answer->SetSource(m_moduleId, m_processId, m_computerId);
        // The query flag is copied from the request, since the asker's PostMessage looks for
        // answers only among messages that carry it.
        answer->SetRouting(message.GetQuery(), 0, 0, answer->GetVersion());
        PostToKernel(std::move(answer));
    } else if (message.GetQuery() != 0) {
        // Without this the asker would wait until its timeout. The plain form leaves the origin 0,
        // so it is the empty-answer flag that marks this message as an answer.
        auto empty =
            std::make_unique<CMessage>(message.GetId(), message.GetSourceModule(),
                                       message.GetSourceProcess(), message.GetSourceComputer());
        empty->SetSource(m_moduleId, m_processId, m_computerId);
        empty->SetRouting(1, 1, 0, empty->GetVersion());
        PostToKernel(std::move(empty));
    }
}

void CModuleContainer::HandleKernelMessage(CMessage& message) {
    switch (message.GetId()) {
        case kTopology:
            HandleTopology(message);
            return;
        case kModuleState:
            HandleModuleState(message);
            return;
        case kModuleStarted:
            CreateModule(message);
            HandOverEarlyMessages();
            return;
        case kMayStop:
            // Consent is the same id sent back; a module that cannot stop yet sends nothing.
            // Without a module there is nothing to ask, and consent is given.
            if (!m_module || m_module->CanStop()) {
                SendToKernel(KernelMessage(kMayStop));
            }
            return;
        case kTimerTick:
            // Reset before OnTimer runs, so that a tick posted during a long OnTimer is queued
            // rather than dropped.
            m_pendingTimerMessages = 0;
            if (m_module) {
                m_module->OnTimer();
            }
            return;
        case kHotKey: {
            int64_t timeUs = 0;
            uint32_t keyCode = 0;
            message.GetInt64(timeUs).GetUInt32(keyCode);
            if (message.Failed()) {
                ReportMalformed(message);
            } else if (m_module) {
                m_module->OnHotKey(keyCode, timeUs);
            }
            return;
        }
        case kKernelFound: {
            CKernelInfo info(0);
            info.Serialize(message, true);
            if (message.Failed()) {
                ReportMalformed(message);
            } else if (m_module) {
                m_module->OnKernelInfo(info);
            }
            return;
        }
        case kLogRequest:
            HandleLogItems(message);
            return;
        case kLogItem: {
            CLogItem item;
            item.Serialize(message, true);
            if (message.Failed()) {
                ReportMalformed(message);
            } else if (m_module) {
                m_module->OnLogItem(item);
            }
            return;
        }
        case kLinkUp:
        case kLinkDown: {
            ProcessLinkChange change;
            if (!change.ReadFrom(message)) {
                ReportMalformed(message);
            } else if (m_module && message.GetId() == kLinkUp) {
                m_module->OnProcessConnected(change.productNumber, change.computerId,
                                             change.address, change.processId);
            } else if (m_module) {
                m_module->OnProcessDisconnected(change.productNumber, change.computerId,
                                                change.address, change.processId);
            }
            return;
        }
        case kConnectionFailed: {
            ConnectionFailure failure;
            if (!failure.ReadFrom(message)) {
                ReportMalformed(message);
            } else if (m_module) {
                m_module->OnConnectionFailed(failure.address,
                                             static_cast<uint16_t>(failure.port & 0xFFFF));
            }
            return;
        }
        case kStartModule:
            StartModule();
            return;
        case kStopModule:
            StopSequence();
            return;
        default:
            return;
    }
}

void CModuleContainer::HandleTopology(CMessage& message) {
    // Read whole before anything is reported, so that a corrupt list reports nothing.
    KernelTopology topology;
    if (!topology.ReadFrom(message)) {
        ReportMalformed(message);
        return;
    }
    m_topologyReceived = true;
    if (!m_module) {
        return;
    }
    for (const KernelTopology::Computer& computer : topology.computers) {
        for (const KernelTopology::Process& process : computer.processes) {
            for (const ModuleDescriptor& module : process.modules) {
                m_module->OnModuleInfo(module.moduleId, process.processId, computer.computerId,
                                       static_cast<uint32_t>(module.active));
            }
        }
    }
}

void CModuleContainer::HandleModuleState(CMessage& message) {
    ModuleState state;
    if (!state.ReadFrom(message)) {
        ReportMalformed(message);
        return;
    }
    // Until a topology has come since the last start, a change is read and dropped; StartModule
    // clears the flag again.
    if (m_topologyReceived && m_module) {
        m_module->OnModuleInfo(state.module.moduleId, state.processId, state.computerId,
                               static_cast<uint32_t>(state.module.active));
    }
}

void CModuleContainer::HandleLogItems(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    std::vector<std::unique_ptr<CKernelLogItem>> items;
    // The count comes from the payload, so no memory is reserved by it: a count larger than the
    // payload holds ends the loop at the first failed read, and the whole list is dropped.
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        auto item = std::make_unique<CKernelLogItem>();
        item->Serialize(message, true);
        items.push_back(std::move(item));
    }
    if (message.Failed()) {
        ReportMalformed(message);
        return;
    }
    if (m_module) {
        CObjectVector<CKernelLogItem> list;
        for (const auto& item : items) {
            list.Add(item.get());
        }
        m_module->OnLogItems(list);
    }
}

void CModuleContainer::StartModule() {
    Clear();
    // Whatever an earlier start left waiting gets its empty answer before this start begins.
    HandOverEarlyMessages();
    // From here HandleMessage holds module messages back, until CreateModule has run or the module
    // is stopped.
    m_awaitingModule = true;
    m_active = true;
    m_topologyReceived = false;
    {
        std::lock_guard lock(m_queryMutex);
        m_queryAnswer.reset();
    }
    const CFormatArg args[] = {m_moduleName, static_cast<int>(m_moduleId)};
    WriteLog("modulestart", SafeFormat("The '%s' module [%d] is started", args));
    ReportState(true);
}

// The settings are read first, since the module can ask for them as soon as it is bound. An
// exception from the factory or from OnStart leaves through Guarded, so kModuleReady is sent only
// after OnStart has returned.
void CModuleContainer::CreateModule(CMessage& confirmation) {
    ModuleDescriptor confirmed;
    if (!confirmed.ReadFrom(confirmation)) {
        ReportMalformed(confirmation);
        return;
    }
    // A confirmation that arrives after the module was stopped again starts nothing.
    if (!IsActive()) {
        return;
    }
    LoadSettings();
    std::unique_ptr<CBaseModule> created = m_factory ? m_factory() : nullptr;
    if (!created) {
        // The container stays active without a module, so queries to it still get their empty
        // answers.
        DebugPrint("Module (0x%04X) could not be created\r\n", static_cast<unsigned>(m_moduleId));
        return;
    }
    m_module = std::move(created);

    // The hooks capture this, so the module must not outlive the container; the destructor resets
    // it while the members they use still exist.
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) -> uint32_t {
        if (!message) {
            return 0;
        }
        SendToKernel(std::move(message));
        return 1;
    };
    hooks.takesSharedTails = true;
    // Goes through the container's own queue, so the module handles the message later and not
    // inside this call.
    hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
        if (!message) {
            return;
        }
        message->SetSource(m_moduleId, m_processId, m_computerId);
        message->SetDestination(m_moduleId, m_processId, m_computerId);
        PostMessage(std::move(message));
    };
    hooks.kernelQuery = [this](std::unique_ptr<CMessage> message) {
        return Query(std::move(message));
    };
    hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                    const std::string& defaultValue) {
        return m_settings.GetString(key, value, defaultValue);
    };
    hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
        return m_settings.SetString(key, value);
    };
    hooks.kernelSaveSettings = [this] { return SaveSettings(); };
    hooks.kernelStartStopModule = [this](uint16_t moduleId, bool start) {
        // Posted without SetSource: the source stays module 0, which a container's HandleMessage
        // takes for the kernel. With this module's address it would be read as a module message.
        PostToKernel(
            std::make_unique<CMessage>(start ? kStartModule : kStopModule, moduleId, 0, 0));
    };
    m_module->Bind(this, m_moduleId, std::move(hooks));

    SendToKernel(KernelMessage(kTopology));
    std::string maxPriority;
    m_settings.GetString("maxpriority", maxPriority, std::to_string(kDefaultMaxPriority));
    m_module->SetMaxLogPriority(ParseMaxPriority(maxPriority));
    m_module->OnStart();
    SendToKernel(KernelMessage(kModuleReady));
}

// Logs and reports a stop only if this call made it: after ForceStop, which has already reported
// it, the module is merely released.
void CModuleContainer::StopSequence() {
    const bool stopped = StopModule();
    // A module stopped before it was created answers what it held with nothing.
    HandOverEarlyMessages();
    if (!stopped) {
        return;
    }
    const CFormatArg args[] = {m_moduleName, static_cast<int>(m_moduleId)};
    WriteLog("modulestop", SafeFormat("The '%s' module [%d] is stopped", args));
    ReportState(false);
}

bool CModuleContainer::StopModule() {
    // The exchange lets just one of StopModule and ForceStop see true for a start, even from two
    // threads, so a stop is reported once.
    if (!m_active.exchange(false)) {
        DebugPrint("StopModule (0x%04X) called, but module is not active\r\n",
                   static_cast<unsigned>(m_moduleId));
        ReleaseStoppedModule();
        return false;
    }
    DebugPrint("Module (0x%04X) is stopping\r\n", static_cast<unsigned>(m_moduleId));
    m_module.reset();
    // Saved at every stop, so that a module stopped and started again keeps what it set.
    SaveSettings();
    return true;
}

// Leaves m_module in place, since the module's thread may be inside one of its calls;
// ReleaseStoppedModule destroys it later.
bool CModuleContainer::ForceStop() {
    if (!m_active.exchange(false)) {
        return false;
    }
    const CFormatArg args[] = {m_moduleName, static_cast<int>(m_moduleId)};
    WriteLog("modulestop", SafeFormat("The '%s' module [%d] is forced to stop", args),
             kForcedLevel);
    ReleaseQuery();
    ReportState(false);
    return true;
}

void CModuleContainer::OnThreadEnd() {
    ReleaseQuery();
    // The stop sequence has stopped the module before its thread ends: only a module that is
    // still running is stopped here, without a second stop of the others.
    if (IsActive()) {
        StopModule();
    } else {
        ReleaseStoppedModule();
    }
}

void CModuleContainer::ReleaseStoppedModule() {
    // What a forced stop left behind.
    m_module.reset();
    SaveSettings();
}

// Wakes a waiting Query without an answer. An answer already stored but not yet fetched is
// discarded too, so the asker gets null.
void CModuleContainer::ReleaseQuery() {
    {
        std::lock_guard lock(m_queryMutex);
        m_queryAnswer.reset();
        if (!m_queryPending) {
            return;
        }
        m_queryDone = true;
    }
    m_queryReleased.notify_all();
}

// Process 0 here means every process of the computer, so the process is compared only when one was
// named. A query already answered is left alone and keeps its answer.
void CModuleContainer::ReleaseQueryTo(uint32_t processId, ComputerId computerId) {
    const Address gone = Normalized(0, processId, computerId);
    {
        std::lock_guard lock(m_queryMutex);
        if (!m_queryPending || m_queryDone || m_queryDestination.computer != gone.computer ||
            (processId != 0 && m_queryDestination.process != gone.process)) {
            return;
        }
        m_queryDone = true;
    }
    m_queryReleased.notify_all();
}

// Posts the query and blocks until PostMessage brings the answer, a release comes or
// m_queryTimeout passes. Null stands for a timeout, an empty answer, a release or a query that
// could not be made; of these only the timeout is logged.
std::unique_ptr<CMessage> CModuleContainer::Query(std::unique_ptr<CMessage> message) {
    // The application's thread must never block on a query.
    if (m_withoutThread || !message || m_kernel == nullptr) {
        return nullptr;
    }
    // The pending state has room for one query, so a second caller waits here until the first has
    // its result.
    std::lock_guard oneAtATime(m_queryCallMutex);
    message->SetSource(m_moduleId, m_processId, m_computerId);
    message->SetRouting(1, 0, 0, message->GetVersion());
    const uint16_t id = message->GetId();
    const Address destination =
        Normalized(message->GetDestinationModule(), message->GetDestinationProcess(),
                   message->GetDestinationComputer());
    {
        // Set before the post, as the answer can come on another thread before PostToKernel
        // returns; m_queryDone then ends the wait at once.
        std::lock_guard lock(m_queryMutex);
        m_queryPending = true;
        // After the thread's end nothing would release the wait.
        m_queryDone = !IsRunning();
        m_queryDestination = destination;
        m_queryAnswer.reset();
    }
    PostToKernel(std::move(message));

    std::unique_lock lock(m_queryMutex);
    // wait_for returns the final value of m_queryDone, so an answer that comes just at the
    // deadline still counts, and a spurious wake-up goes on waiting.
    const bool released =
        m_queryReleased.wait_for(lock, m_queryTimeout, [this] { return m_queryDone; });
    // Cleared under the same lock: an answer that comes from now on is left to IsLateAnswer.
    m_queryPending = false;
    std::unique_ptr<CMessage> answer = std::move(m_queryAnswer);
    lock.unlock();
    if (!released) {
        const CFormatArg args[] = {static_cast<unsigned>(id),
                                   static_cast<unsigned>(destination.module),
                                   static_cast<int64_t>(m_queryTimeout.count())};
        WriteLog("querytimeout",
                 SafeFormat("Query 0x%04x to module 0x%04x got no answer within %lld ms", args),
                 kForcedLevel);
    }
    return answer;
}

// Stamps this module as the source, replacing one set before. The message must not be null; the
// kernelSendMessage hook checks that for the module.
void CModuleContainer::SendToKernel(std::unique_ptr<CMessage> message) {
    message->SetSource(m_moduleId, m_processId, m_computerId);
    PostToKernel(std::move(message));
}

// Without a kernel queue the message is deleted here unsent.
void CModuleContainer::PostToKernel(std::unique_ptr<CMessage> message) {
    if (m_kernel != nullptr) {
        m_kernel->PostMessage(std::move(message));
    }
}

void CModuleContainer::ReportState(bool started) {
    auto message = KernelMessage(kOwnModuleState);
    message->PutInt32(started ? 1 : 0);
    SendToKernel(std::move(message));
}

// The item travels to the kernel's queue as a message, so this also works on a poster's thread, as
// PostMessage needs for skipped ticks.
void CModuleContainer::WriteLog(const std::string& category, const std::string& text,
                                uint8_t level) {
    CLogItem item(category, text, level, m_moduleId);
    auto message = KernelMessage(kLogItem);
    WriteVxObject(*message, item);
    SendToKernel(std::move(message));
}

// Empty without a current package, and SaveSettings then fails without trying to write. For module
// id 16 the path ends in Config/Module0010.xml.
std::string CModuleContainer::SettingsPath() const {
    const CPackage* package = CPackage::Current();
    if (package == nullptr) {
        return {};
    }
    return JoinPath(package->GetPath(1), "Config/" + m_settingsFileName + ".xml");
}

void CModuleContainer::LoadSettings() {
    const std::string path = SettingsPath();
    m_settings.Load(path);
    if (!m_settings.GetLoadFailure().empty()) {
        const CFormatArg args[] = {path, m_settings.GetLoadFailure()};
        WriteLog("settingsfile",
                 SafeFormat("The settings file %s could not be read (%s); the defaults apply and "
                            "the file is set aside when the settings are saved",
                            args),
                 kForcedLevel);
    }
}

// True also when there was nothing to write. A failed save is logged here, and kernelSaveSettings
// passes the result on to the module.
bool CModuleContainer::SaveSettings() {
    if (!m_settings.IsModified()) {
        return true;
    }
    const std::string path = SettingsPath();
    if (path.empty() || !m_settings.Save(path)) {
        const CFormatArg args[] = {path};
        WriteLog("settingsfile", SafeFormat("The settings file %s could not be saved", args),
                 kForcedLevel);
        return false;
    }
    if (!m_settings.GetSetAsidePath().empty()) {
        const CFormatArg args[] = {m_settings.GetSetAsidePath()};
        WriteLog("settingsfile",
                 SafeFormat("The settings file that could not be read was kept as %s", args));
    }
    return true;
}
