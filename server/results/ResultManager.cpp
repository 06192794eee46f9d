/*
 * Runs the result manager: it holds a mirror of the data manager's store, passes the store's
 * changes on to the clients that greeted, and routes client requests to the event, run, merge or
 * views concerned. Messages are sorted by source module first and by id second; a client request
 * with no handler here goes on to the data manager. Clients are in a full or a light list from
 * their greeting until a reset or disconnect. OnStart builds the mirror that nearly everything
 * else needs, and m_dataReady tells whether its data has been loaded, which decides when greetings
 * are answered.
 */
#include "server/results/ResultManager.h"

#include "core/comm/DMComm.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/MergeTable.h"
#include "server/results/PracticeTable.h"
#include "server/results/RMRun.h"
#include "server/results/ResultTable.h"
#include "server/results/ViewRequests.h"
#include "server/views/TheMatrix.h"

#include <cstdio>
#include <utility>

namespace {

constexpr const char* kLogCategory = "resultmanager";
constexpr uint16_t kVirtualDecoderManager = 3;
// The client kind of consoles and of the data and result managers.
constexpr int32_t kDecoderManagerClientKind = 0;
// The setting names whose change makes every run reload its passings ("strenght_critical" is
// the name the data manager keeps).
constexpr const char* kPassingQualitySettings[] = {"hit_normal",   "hit_low",
                                                   "hit_critical", "strength_normal",
                                                   "strength_low", "strenght_critical"};

// Cut to 32 bits, the count starts again at 0 after about 49.7 days. Compare two values by their
// unsigned difference, as the load time-outs do, and not by which is larger.
uint32_t TickMs() {
    return static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
}

// Pads to at least four digits: 115 becomes 0x0073. A full 32-bit value takes ten characters and
// the end mark, which fits the buffer.
std::string HexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

ModuleDefinition GetResultManagerModuleInfo(CResultManager::ViewsMaker makeViews) {
    ModuleDefinition definition;
    definition.moduleId = CResultManager::kModuleId;
    definition.name = CResultManager::kModuleName;
    // The lambda is not mutable, so each call copies makeViews into the new manager and the
    // factory can be called again.
    definition.factory = [makeViews = std::move(makeViews)] {
        return std::make_unique<CResultManager>(CResultManager::MirrorOf<CResultTable>(),
                                                makeViews);
    };
    return definition;
}

CResultManager::CResultManager(MirrorMaker makeMirror, ViewsMaker makeViews)
    : m_makeMirror(std::move(makeMirror)), m_makeViews(std::move(makeViews)) {}

// The order follows who points at whom. The views and the practice table were given the store, so
// they go before it. The observers are detached while the store they are attached to still exists.
// The runs in the mirror hold a plain pointer to the rule table, so the table goes after the
// mirror.
CResultManager::~CResultManager() {
    m_views.reset();
    // Saves its cache and leaves the client, so it goes before the client does.
    m_practiceTable.reset();
    if (m_dmComm) {
        m_dmComm->RemoveObserver(&m_decoderManagerObserver);
        m_dmComm.reset();
    }
    CTxTranslationsObserver::DetachFromAll();
    CChampionshipsObserver::DetachFromAll();
    CSettingObserver::DetachFromAll();
    m_mirror.reset();
    m_ruleTable.reset();
    m_fullClients.reset();
    m_lightClients.reset();
}

CData* CResultManager::GetData() {
    // Null until OnStart has made the mirror, so callers have to test it.
    return m_mirror ? &m_mirror->GetData() : nullptr;
}

size_t CResultManager::GetFullClientCount() const {
    return m_fullClients ? m_fullClients->CountClients() : 0;
}

size_t CResultManager::GetLightClientCount() const {
    return m_lightClients ? m_lightClients->CountClients() : 0;
}

// Builds the parts in the order in which they need each other. The client lists and the rule table
// come before the mirror, because the mirror's callbacks broadcast to the lists and hand the table
// to new runs. The practice table takes plain pointers to the decoder connection and the store, so
// it follows both, and the views come last since they are given the practice table.
void CResultManager::OnStart() {
    m_fullClients = std::make_unique<CClientList>(this);
    m_lightClients = std::make_unique<CClientList>(this);
    m_ruleTable = std::make_unique<CTheMatrix>();
    const CPackage* package = CPackage::Current();
    // Without a package the rule table is initialized with the current directory.
    m_ruleTable->Initialize(package != nullptr ? package->GetPath(1) : std::string("."), this);
    m_mirror = m_makeMirror(this, this);
    CData& data = m_mirror->GetData();
    CTxTranslationsObserver::Attach(&data);
    CChampionshipsObserver::Attach(&data);
    CSettingObserver::Attach(&data);
    // Connecting comes after the three observers are attached, so that they miss no change of the
    // first load.
    data.Connect(kDataManager, kDataManagerProtocol, 1);
    m_dmComm = std::make_unique<CDMComm>(this, kDecoderManagerClientKind);
    m_dmComm->AddObserver(&m_decoderManagerObserver);
    m_practiceTable = std::make_unique<CPracticeTable>(*this, m_dmComm.get(), &data);
    // An empty maker leaves m_views null; the server then runs without views, and OnViewRequest
    // logs the requests for them.
    if (m_makeViews)
        m_views = m_makeViews(*this, data, *m_practiceTable);
    SendRequest30(kTimerMs);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

std::unique_ptr<CMessage> CResultManager::HandleMessage(CMessage& message) {
    // Messages that come before OnStart has made the mirror are dropped, so the handlers below can
    // use it without a test.
    if (!m_mirror)
        return nullptr;
    const uint16_t source = message.GetSourceModule();
    if (source == kDataManager || source == kVirtualDecoderManager) {
        // Only the modules of this server speak as them.
        if (message.IsFromLink()) {
            WriteLog(kLogCategory,
                     "Message " + HexWord(message.GetId()) + " claiming to come from module " +
                         HexWord(source) + " arrived over a link and is refused.",
                     kLevelError, 0);
            return nullptr;
        }
        // Messages of these two modules feed the mirror or the decoder connection and get no
        // reply; they do not reach the client requests below. What they change comes back through
        // the callbacks at the end of the file.
        if (source == kDataManager) {
            m_mirror->HandleMessage(message);
        } else {
            m_dmComm->HandleMessage(message);
        }
        return nullptr;
    }
    if (source == kModuleId) {
        // The module's own notices: a merge's source run rebuilt its rows.
        if (message.GetId() == RM_MergeSourceRebuilt)
            OnMergeSourceRebuilt(message);
        return nullptr;
    }
    const uint16_t id = message.GetId();
    switch (id) {
        case RM_Hello:
            return OnHello(message);
        case DM_Disconnect:
            // A client saying goodbye; it is not the data manager's business.
            OnClientGone(message.GetSourceModule(), message.GetSourceProcess(),
                         message.GetSourceComputer());
            return nullptr;
        case RM_GetAllData:
            return SendSnapshot(message);
        case RM_ViewList:
        case RM_ViewSubscribe:
        case RM_ViewRelease:
            return OnViewRequest(message);
        case DM_OpenEvent:
        case DM_CloseEvent:
            return ForEvent(message);
        case DM_OpenRun:
        case DM_CloseRun:
        case DM_GetPassings:
        case DM_AddPassings:
        case DM_RefreshRun:  // 115: the end of a passing subscription
        case RM_LapRows:
        case RM_LapRowAdded:
        case RM_LapRowsChanged:
        case RM_LapViewClose:
        case RM_SectionResults:
            return ForRun(message);
        case DM_OpenMerge:
        case DM_CloseMerge:
            return ForMerge(message);
        case RM_RecalculateAll:
            RecalculateAllRuns();
            return nullptr;
        case RM_ResetClients:
            ResetClients();
            return nullptr;
        default:
            break;
    }
    // What is not answered here belongs to the data manager. The client gets no direct reply; the
    // outcome reaches it later as a broadcast from one of the mirror's callbacks.
    return ForwardToDataManager(message);
}

std::unique_ptr<CMessage> CResultManager::ForwardToDataManager(CMessage& message) {
    std::unique_ptr<CMessage> forward = m_mirror->GetData().NewMessage(message.GetId());
    if (!forward)
        return nullptr;  // no data manager bound: nothing can go
    // The client's request number travels along, so that the change the data manager reports back
    // can be matched to the request. The payload is copied byte for byte, without being read here.
    forward->SetRequestTag(message.GetRequestTag());
    forward->PutBytes(message.GetData(), message.GetLength());
    m_mirror->GetData().SendMessage(std::move(forward));
    return nullptr;
}

std::unique_ptr<CMessage> CResultManager::ForEvent(CMessage& message) {
    DMRecordId id;
    if (!id.ReadFrom(message)) {
        Refuse(message, "event");
        return nullptr;
    }
    // An unknown id and an event of another class both end as null from the cast and are dropped
    // without an answer. Only a message whose id cannot be read is logged. ForRun and ForMerge
    // treat their records the same way.
    auto* event = dynamic_cast<CRMEvent*>(m_mirror->GetData().FindEvent(id.id));
    if (event == nullptr)
        return nullptr;
    if (message.GetId() == DM_OpenEvent)
        return event->Open(message, TickMs());
    event->Close(message.GetSourceModule(), message.GetSourceProcess(),
                 message.GetSourceComputer());
    return nullptr;
}

std::unique_ptr<CMessage> CResultManager::ForRun(CMessage& message) {
    DMRecordId id;
    if (!id.ReadFrom(message)) {
        Refuse(message, "run");
        return nullptr;
    }
    auto* run = dynamic_cast<CRMRun*>(m_mirror->GetData().FindRun(id.id));
    if (run == nullptr)
        return nullptr;
    switch (message.GetId()) {
        case DM_OpenRun:
            return run->Open(message, TickMs());
        case DM_CloseRun:
            run->Close(message.GetSourceModule(), message.GetSourceProcess(),
                       message.GetSourceComputer());
            return nullptr;
        default:
            // The id has been read from the message by now, so the run goes on reading right
            // behind it.
            return run->HandleResultRequest(message);
    }
}

std::unique_ptr<CMessage> CResultManager::ForMerge(CMessage& message) {
    DMRecordId id;
    if (!id.ReadFrom(message)) {
        Refuse(message, "merge");
        return nullptr;
    }
    auto* merge = dynamic_cast<CRMMerge*>(m_mirror->GetData().FindMerge(id.id));
    if (merge == nullptr)
        return nullptr;
    // Unlike events and runs, a merge gets no start time with its opening, and OnTimer has no load
    // time-out for it.
    if (message.GetId() == DM_OpenMerge)
        return merge->OpenForClient(message);
    merge->CloseForClient(message);
    return nullptr;
}

void CResultManager::OnMergeSourceRebuilt(CMessage& message) {
    RMMergeSourceRebuilt rebuilt;
    if (!rebuilt.ReadFrom(message)) {
        Refuse(message, "merge");
        return;
    }
    // The notice is a message, so the merge may be gone by the time it arrives; the lookup then
    // gives null and the notice is dropped.
    if (auto* merge = dynamic_cast<CMergeTable*>(m_mirror->GetData().FindMerge(rebuilt.mergeId)))
        merge->RecollectAfterRunChange(rebuilt.runId);
}

// Returns a copy of the pointers rather than walking the store in the callers, for the reason
// given at ResultRuns. The pointers are not owned and are good only until the store removes a
// merge.
std::vector<CRMMerge*> CResultManager::ResultMerges() {
    std::vector<CRMMerge*> merges;
    if (!m_mirror)
        return merges;
    CData& data = m_mirror->GetData();
    for (CMerge* merge = data.GetFirstMerge(); merge != nullptr; merge = data.GetNextMerge()) {
        if (auto* result = dynamic_cast<CRMMerge*>(merge))
            merges.push_back(result);
    }
    return merges;
}

// Does no more than log, so the caller has to return by itself without using the half-read fields.
void CResultManager::Refuse(const CMessage& message, const char* what) {
    WriteLog(kLogCategory,
             std::string("A ") + what + " message " + HexWord(message.GetId()) + " from module " +
                 HexWord(message.GetSourceModule()) +
                 " ends early or is damaged; nothing of it is applied.",
             kLevelError, 0);
}

// ---------------------------------------------------------------------------------------------
// Clients

std::unique_ptr<CMessage> CResultManager::OnHello(CMessage& message) {
    DMGreeting greeting;
    if (!greeting.ReadFrom(message)) {
        Refuse(message, "greeting");
        return nullptr;
    }
    // A client with another protocol word is told with DM_DataReset and joins neither list, so it
    // gets no broadcasts and no snapshot.
    if (greeting.protocolWord != kResultManagerProtocol) {
        WriteLog(kLogCategory,
                 "Client module " + HexWord(message.GetSourceModule()) +
                     " greets with protocol word " + HexWord(greeting.protocolWord) +
                     "; it is refused.",
                 kLevelError, 0);
        return std::make_unique<CMessage>(DM_DataReset, message);
    }
    // Both lists are searched, so a client is in one of them at most. A repeated greeting does not
    // move it: one that greeted with flag 0 stays a light client when it greets again with flag 1,
    // until it has been removed.
    if (m_fullClients->FindClient(message) == nullptr &&
        m_lightClients->FindClient(message) == nullptr) {
        (greeting.clientFlag != 0 ? m_fullClients : m_lightClients)->AddClient(message);
    }
    if (!m_dataReady) {
        // The answer goes out with OnDataLoaded; one now as well would make the client fetch
        // a second full data set and drop the views it opened on the first.
        return nullptr;
    }
    auto reply = std::make_unique<CMessage>(RM_Hello, message);
    WriteGreetingAnswer(*reply);
    return reply;
}

void CResultManager::WriteGreetingAnswer(CMessage& answer) {
    // Without a package the host name is sent empty; the answer itself still goes out, as the
    // client waits for it before it fetches the data.
    const CPackage* package = CPackage::Current();
    DMGreetingAnswer{package != nullptr ? package->GetHostName() : std::string()}.WriteTo(answer);
}

// Writes the whole store into one reply, in a fixed order that the reader has to follow: field
// lists, tracks with their timelines, sections and track records, events, runs with their ranges,
// merges, transponder translations, championships, settings. The record lists written here start
// with their count, so a new list or a changed order needs the same change on the client's side.
// The call changes nothing in the store or in the client lists.
std::unique_ptr<CMessage> CResultManager::SendSnapshot(CMessage& message) {
    const bool full = m_fullClients->FindClient(message) != nullptr;
    if (!full && m_lightClients->FindClient(message) == nullptr) {
        return nullptr;  // not greeted
    }
    CData& data = m_mirror->GetData();
    auto reply = std::make_unique<CMessage>(RM_GetAllData, message);
    data.WriteFieldLists(*reply);

    reply->PutInt32(static_cast<int32_t>(data.GetTrackCount()));
    for (CTrack* track = data.GetFirstTrack(); track != nullptr; track = data.GetNextTrack()) {
        WriteVxObject(*reply, *track);
        track->WriteTimelines(*reply);
        track->WriteSections(*reply);
        track->WriteTrackRecords(*reply);
    }
    reply->PutInt32(static_cast<int32_t>(data.GetEventCount()));
    for (Cevent* event = data.GetFirstEvent(); event != nullptr; event = data.GetNextEvent()) {
        WriteVxObject(*reply, *event);
    }
    reply->PutInt32(static_cast<int32_t>(data.GetRunCount()));
    for (CRun* run = data.GetFirstRun(); run != nullptr; run = data.GetNextRun()) {
        WriteVxObject(*reply, *run);
        if (full) {
            run->WriteRanges(*reply);
        } else {
            // A light client gets a count of 0 in place of the ranges, so that the layout is the
            // same for both kinds of client.
            reply->PutInt32(0);
        }
    }
    reply->PutInt32(static_cast<int32_t>(data.GetMergeCount()));
    for (CMerge* merge = data.GetFirstMerge(); merge != nullptr; merge = data.GetNextMerge()) {
        WriteVxObject(*reply, *merge);
    }
    if (full) {
        reply->PutInt32(static_cast<int32_t>(data.GetTxTranslationCount()));
        for (CBaseTxTranslation* translation = data.GetFirstTxTranslation(); translation != nullptr;
             translation = data.GetNextTxTranslation()) {
            WriteVxObject(*reply, *translation);
        }
        reply->PutInt32(static_cast<int32_t>(data.GetChampionshipCount()));
        for (CBaseChampionship* championship = data.GetFirstChampionship(); championship != nullptr;
             championship = data.GetNextChampionship()) {
            WriteVxObject(*reply, *championship);
        }
    } else {
        // Two empty lists, the translations and the championships, keep the settings in their
        // place for a light client.
        reply->PutInt32(0).PutInt32(0);
    }
    CParameters settings;
    data.GetSettings(settings);
    std::vector<DMSetting> pairs;
    // The pairs are collected because their number has to be written before them: two settings
    // give the count 2 and then two pairs. An empty key marks the end of the walk.
    for (std::string key = settings.GetFirstKey(); !key.empty(); key = settings.GetNextKey()) {
        pairs.push_back({key, settings.GetStringValue(key)});
    }
    reply->PutInt32(static_cast<int32_t>(pairs.size()));
    for (const DMSetting& pair : pairs) {
        pair.WriteTo(*reply);
    }
    return reply;
}

std::unique_ptr<CMessage> CResultManager::OnViewRequest(CMessage& message) {
    if (m_views)
        return m_views->OnMessage(message);
    const auto client = std::make_tuple(message.GetSourceModule(), message.GetSourceProcess(),
                                        message.GetSourceComputer());
    // The insertion succeeds once per client address, so a client that keeps asking is logged a
    // single time. The entry is erased when the client goes or all are dropped, and a returning
    // client is logged again.
    if (m_viewRequestsLogged.insert(client).second) {
        WriteLog(kLogCategory,
                 "View request " + HexWord(message.GetId()) + " from module " +
                     HexWord(message.GetSourceModule()) +
                     " is not answered: this server has no views.",
                 kLevelError, 0);
    }
    return nullptr;
}

// The full clients get every broadcast; fullOnly decides about the light ones. The lists are
// tested because they do not exist before OnStart.
void CResultManager::Broadcast(const CMessage& message, bool fullOnly) {
    if (m_fullClients)
        m_fullClients->SendToClients(message);
    if (!fullOnly && m_lightClients)
        m_lightClients->SendToClients(message);
}

void CResultManager::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    Broadcast(message, false);
}

void CResultManager::DeleteAllViews() {
    if (m_views)
        m_views->DeleteAllViews();
}

void CResultManager::DropAllClients() {
    const CMessage reset(DM_Disconnect, 0, 0, 0);
    if (m_fullClients) {
        // The message has to precede RemoveAll, as an emptied list would send it to nobody.
        m_fullClients->SendToClients(reset);
        m_fullClients->RemoveAll();
    }
    if (m_lightClients) {
        m_lightClients->SendToClients(reset);
        m_lightClients->RemoveAll();
    }
    m_viewRequestsLogged.clear();
}

// Used when a change cannot be told to the clients piece by piece. They are removed as well as
// notified, so a client has to greet again before it gets broadcasts or a snapshot, and it then
// starts from the store as it is now.
void CResultManager::ResetClients() {
    DeleteAllViews();
    DropAllClients();
    DeleteAllViews();
}

void CResultManager::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                  uint32_t active) {
    if (!m_mirror)
        return;
    // Both connections hear of modules that come and modules that go, since the one concerned may
    // be the module they talk to. The cleanup below is for those that go.
    m_mirror->GetData().OnServerConnection(moduleId, processId, computerId, active != 0);
    m_dmComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (active == 0)
        OnClientGone(moduleId, processId, computerId);
}

// Removes every trace of an address, whether it said goodbye itself or its module was reported
// inactive. The address need not be a listed client: closing a record it does not have open
// changes nothing, so the call may be repeated or made for any module.
void CResultManager::OnClientGone(uint16_t module, uint32_t process, ComputerId computer) {
    const CMessage reset(DM_Disconnect, 0, 0, 0);
    for (CClientList* list : {m_fullClients.get(), m_lightClients.get()}) {
        if (list != nullptr && list->FindClientAddress(module, process, computer) != nullptr) {
            // Removed before the goodbye is sent, and only a listed client gets one, so a second
            // DM_Disconnect from the same address is not answered again.
            list->RemoveClientAddress(module, process, computer);
            auto goodbye = std::make_unique<CMessage>(DM_Disconnect, module, process, computer);
            KernelSendMessage(std::move(goodbye));
        }
    }
    if (m_views)
        m_views->RemoveSubscriber(module, process, computer, CViewRequests::kAnyHandle);
    m_viewRequestsLogged.erase(std::make_tuple(module, process, computer));
    // Works on a collected list, as closing the last console of a run may drop its subscription
    // and change the run while the loop goes on.
    for (CRMRun* run : ResultRuns()) {
        run->DropSubscriber(module, process, computer);
        run->Close(module, process, computer);
    }
    for (CRMEvent* event : ResultEvents())
        event->Close(module, process, computer);
    for (CRMMerge* merge : ResultMerges())
        merge->CloseForClientAddress(module, process, computer);
}

// ---------------------------------------------------------------------------------------------
// Runs

std::vector<CRMRun*> CResultManager::ResultRuns() {
    // GetFirstRun and GetNextRun take no position, so the store itself remembers where the walk
    // is. A caller that acted on a run inside such a walk could have it moved by another walk;
    // with the pointers collected first, it cannot. Runs that are not a CRMRun are left out.
    std::vector<CRMRun*> runs;
    if (!m_mirror)
        return runs;
    CData& data = m_mirror->GetData();
    for (CRun* run = data.GetFirstRun(); run != nullptr; run = data.GetNextRun()) {
        if (auto* resultRun = dynamic_cast<CRMRun*>(run))
            runs.push_back(resultRun);
    }
    return runs;
}

std::vector<CRMEvent*> CResultManager::ResultEvents() {
    std::vector<CRMEvent*> events;
    if (!m_mirror)
        return events;
    CData& data = m_mirror->GetData();
    for (Cevent* event = data.GetFirstEvent(); event != nullptr; event = data.GetNextEvent()) {
        if (auto* resultEvent = dynamic_cast<CRMEvent*>(event))
            events.push_back(resultEvent);
    }
    return events;
}

void CResultManager::RecalculateAllRuns() {
    // Each run is only asked here; how and when it calculates is up to its own
    // ScheduleRecalculation.
    for (CRMRun* run : ResultRuns()) {
        run->ScheduleRecalculation();
    }
}

void CResultManager::OnTimer() {
    if (!m_mirror)
        return;
    // Read once, so that all events and runs are measured against the same moment. A request is
    // overdue after more than 30000 ms and is answered at the next timer call, so slightly later
    // than that.
    const uint32_t now = TickMs();
    for (CRMEvent* event : ResultEvents())
        event->CheckLoadTimeout(now);
    for (CRMRun* run : ResultRuns()) {
        run->CheckLoadTimeout(now);
        run->Tick();
    }
    m_practiceTable->OnTimer();
    // Notified last, after the events, runs and practice table have done their work for this call.
    m_mirror->GetData().CTimerSubject::Notify();
}

// Reads the options that apply to all runs and recalculates when one of the two calculation
// options differs from before. Called after each load and after each setting change once the data
// is ready, so it must be cheap when nothing has changed.
void CResultManager::ReadResultOptions() {
    CData& data = m_mirror->GetData();
    // Only the value 1 switches an option on; a setting of 2 reads as 0, just as 0 does.
    const int32_t bestInPit = data.GetSettingInt64("set_best_in_pit") == 1 ? 1 : 0;
    const int64_t skipSecond = data.GetSettingInt64("best_skip_second_time") == 1 ? 1 : 0;
    // Compared before the new values are stored below; afterwards there would be no difference
    // left to see.
    const bool changed =
        bestInPit != m_ruleTable->GetBestInPit() || skipSecond != m_bestSkipSecondTime;
    m_ruleTable->SetBestInPit(bestInPit);
    m_bestSkipSecondTime = skipSecond;
    CResultTable::SetBestSkipSecondTime(skipSecond == 1);
    // Done even when `changed` is false, because it covers neither the classified text, the
    // decimals nor the transponder mode. It precedes the recalculation, so that the runs calculate
    // with the new values.
    for (CRMRun* run : ResultRuns())
        PassSettings(run);
    if (changed)
        RecalculateAllRuns();
}

void CResultManager::PassSettings(CRMRun* run) {
    // These settings exist only on a CResultTable; another kind of CRMRun is skipped.
    auto* table = dynamic_cast<CResultTable*>(run);
    if (table == nullptr || !m_mirror)
        return;
    CData& data = m_mirror->GetData();
    std::string classifiedText;
    data.GetSetting("ClassifiedText", classifiedText);
    table->SetClassifiedTextSetting(classifiedText);
    table->SetTimeDecimals(static_cast<unsigned>(GetDefaultTimeDecimals(1)));
    table->SetTransponderUsageMode(TransponderUsage::GetMode(data));
}

// ---------------------------------------------------------------------------------------------
// The mirror's callbacks

void CResultManager::OnDisconnected() {
    // While the data is still loading, the listed clients are waiting for the greeting answer that
    // OnDataLoaded broadcasts. Dropping them here would lose it, so they stay. Clients that
    // already work with loaded data have to start again.
    if (!m_dataReady)
        return;
    m_dataReady = false;
    DropAllClients();
    DeleteAllViews();
}

void CResultManager::OnDataLoaded() {
    // The clients that greeted while the data was loading are answered now, as they would have
    // been at once.
    CMessage hello(RM_Hello, 0, 0, 0);
    // It answers many greetings at once, so it carries no request number of a single client.
    WriteGreetingAnswer(hello);
    Broadcast(hello, false);
    m_dataReady = true;
    // Settings that arrived during the load did not get this far in OnSettingChanged, which waits
    // for m_dataReady, so their effect is taken over here in one go.
    ReadResultOptions();
}

void CResultManager::OnNewRun(CRun* run) {
    if (auto* resultRun = dynamic_cast<CRMRun*>(run)) {
        // A new run gets the table and the current settings at once, since ReadResultOptions
        // reaches just the runs that exist when it is called. The table is shared by all runs and
        // stays owned by the manager.
        resultRun->SetRuleTable(m_ruleTable.get());
        PassSettings(resultRun);
    }
}

// The field lists reach the clients at the head of the snapshot and have no change message here,
// so a new, changed or deleted field makes all clients greet and fetch again.
void CResultManager::OnFieldAdded(uint32_t /*kind*/, CBaseField* /*field*/) {
    ResetClients();
}

void CResultManager::OnFieldModified(uint32_t /*kind*/, CBaseField* /*field*/) {
    ResetClients();
}

void CResultManager::OnFieldDeleted(uint32_t /*kind*/, CBaseField* /*field*/) {
    ResetClients();
}

// The data manager's answers go on whole, with their status, so that a console learns of a
// failure as well as of success.
void CResultManager::OnBackupCreated(int32_t status) {
    CMessage message(DM_CreateBackup, 0, 0, 0);
    DMAnswerStatus{status}.WriteTo(message);
    // Goes to all full clients, not just to the one that asked, as the callback does not say who
    // that was.
    Broadcast(message, true);
}

void CResultManager::OnRestoreResult(int32_t value) {
    CMessage message(DM_Progress, 0, 0, 0);
    DMProgress{value}.WriteTo(message);
    Broadcast(message, true);
}

void CResultManager::OnRunDataImported(uint32_t eventId, int32_t status) {
    CMessage message(DM_ImportRunData, 0, 0, 0);
    DMImportRunDataAnswer answer;
    answer.eventId = eventId;
    answer.status.status = status;
    answer.WriteTo(message);
    Broadcast(message, true);
}

void CResultManager::OnRunDataExported(uint32_t eventId, const std::string& document,
                                       int32_t status) {
    CMessage message(DM_ExportRunData, 0, 0, 0);
    DMExportRunDataAnswer answer;
    answer.eventId = eventId;
    // The document goes along whatever the status is, so the receiver has to look at the status
    // before it uses the text.
    answer.document = document;
    answer.status.status = status;
    answer.WriteTo(message);
    Broadcast(message, true);
}

void CResultManager::OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                             int64_t requestNumber) {
    // The range test relies on the three kinds being consecutive, with added lowest and removed
    // highest; the choice below treats whatever is neither added nor modified as removed.
    if (translation == nullptr || kind < kChangeAdded || kind > kChangeRemoved)
        return;
    CMessage message(kind == kChangeAdded      ? DM_AddTxTranslation
                     : kind == kChangeModified ? DM_ModifyTxTranslation
                                               : DM_DeleteTxTranslation,
                     0, 0, 0);
    message.SetRequestTag(requestNumber);
    // A removal needs just the id, but it is read from the object, so the translation must still
    // exist during the call.
    if (kind == kChangeRemoved) {
        DMRecordId{translation->GetId()}.WriteTo(message);
    } else {
        WriteVxObject(message, *translation);
    }
    Broadcast(message, true);
}

void CResultManager::OnChampionshipsChanged(int32_t kind, CBaseChampionship* championship,
                                            int64_t requestNumber) {
    // A kind outside the three, or a missing championship, sends nothing; otherwise the message id
    // would wrongly say removed.
    if (championship == nullptr || kind < kChangeAdded || kind > kChangeRemoved)
        return;
    CMessage message(kind == kChangeAdded      ? DM_AddChampionship
                     : kind == kChangeModified ? DM_ModifyChampionship
                                               : DM_DeleteChampionship,
                     0, 0, 0);
    message.SetRequestTag(requestNumber);
    if (kind == kChangeRemoved) {
        DMRecordId{championship->GetId()}.WriteTo(message);
    } else {
        WriteVxObject(message, *championship);
    }
    Broadcast(message, true);
}

// Tells the full clients first and then deals with what the setting means here: a new transponder
// mode resets the clients, a passing quality setting reloads the passings of all runs, and at the
// end the result options are read again. The broadcast has to come before the reset, which empties
// the client lists.
void CResultManager::OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) {
    if (kind < kChangeAdded || kind > kChangeRemoved)
        return;
    CData& data = m_mirror->GetData();
    CMessage message(kind == kChangeAdded      ? DM_SetSetting
                     : kind == kChangeModified ? DM_SettingValue
                                               : DM_DeleteSetting,
                     0, 0, 0);
    message.SetRequestTag(requestNumber);
    // A removed setting has no value any more, so its message carries the key alone.
    if (kind == kChangeRemoved) {
        DMSettingKey{key}.WriteTo(message);
    } else {
        // The value goes with a modification too: the clients' stores read it.
        std::string value;
        data.GetSetting(key, value);
        DMSetting{key, value}.WriteTo(message);
    }
    Broadcast(message, true);

    if (TransponderUsage::IsModeKey(key.data(), key.size())) {
        ResetClients();
    } else {
        for (const char* name : kPassingQualitySettings) {
            if (key != name)
                continue;
            for (CRMRun* run : ResultRuns()) {
                run->RefreshPassings();
                run->RequestPassings();
            }
            // A key equals one of the names at most, so the search ends and the passings are
            // requested a single time.
            break;
        }
    }
    // Skipped during the load, when settings arrive one after the other; OnDataLoaded reads the
    // options once for all of them.
    if (m_dataReady)
        ReadResultOptions();
}

void CResultManager::OnLoopTrigger(const CDMLoopTrigger& trigger) {
    // The connector carries the trigger's timeline id in the decoder field; its second byte
    // says what the loop measures, 1 being the track temperature.
    constexpr uint32_t kTemperatureLoop = 1;
    // Takes the second byte from the right: 0x0103 gives 1 and is used, 0x0203 gives 2 and is
    // ignored.
    if (((trigger.GetDecoderId() >> 8) & 0xFF) != kTemperatureLoop) {
        return;
    }
    CData* data = GetData();
    // The temperature goes to the current run alone. Without a store, without a current run, or
    // with one that is not a result table, the cast gives null and the reading is dropped.
    if (auto* table = dynamic_cast<CResultTable*>(data != nullptr ? data->GetCurrentRun() : nullptr)) {
        table->SetTrackTemperature(trigger.GetTemperature());
    }
}
