/*
 * Runs the module that stands between the consoles, the server's decoder and result managers, and
 * the appliance connector. On start it builds a client for each of the two managers, the list of
 * consoles, the status relay and last the connector, whose presence marks the module as started.
 * Incoming messages are sorted first into the module's own notes, then by source module, then by
 * id: manager traffic goes to the matching client or on to the consoles, and the rest sets or
 * reads a switch. The connector keeps the switch values, while this code saves, logs and announces
 * changes to them. The timer drives the rows that wait for a free message number.
 */
#include "server/appliance/J6DataManager.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "core/model/RecordMessages.h"
#include "server/appliance/J6DataConnector.h"
#include "server/appliance/OnboardStatusRelay.h"

#include <cstdio>
#include <string>

using namespace J6DataMessageIds;

namespace {

// The module writes its switch lines at the level of an operator's action.
constexpr uint8_t kSwitchLogLevel = 100;
// The decoder-manager client says it is a console's, as the module asks what any console asks.
constexpr int32_t kDecoderClientKind = 0;
// The module needs no ranges, translations or championships of the result manager.
constexpr int32_t kResultGreetingFlag = 0;

// The state message that answers each set message.
uint16_t StateOf(uint16_t setId) {
    // The default stands for J6D_SetPassingTrigger, so call this only with one of the three set
    // ids, as HandleMessage does.
    switch (setId) {
        case J6D_SetOnboardFeed:
            return J6D_OnboardFeedState;
        case J6D_SetCompetitorExport:
            return J6D_CompetitorExportState;
        default:
            return J6D_PassingTriggerState;
    }
}

}  // namespace

CJ6DataManager::CJ6DataManager() = default;

CJ6DataManager::~CJ6DataManager() {
    // The connector goes first because it holds plain pointers to both clients and still uses the
    // module to save its settings. The relay goes before the client list, which its callback
    // dereferences.
    m_connector.reset();
    m_statusRelay.reset();
    m_clients.reset();
    m_decoderComm.reset();
    if (m_resultComm) {
        // AttachComm was given a plain pointer, so the client is detached while it still exists.
        DetachComm(m_resultComm.get());
    }
    m_resultComm.reset();
}

ModuleDefinition GetJ6DataManagerModuleInfo() {
    ModuleDefinition definition;
    definition.moduleId = CJ6DataManager::kModuleId;
    definition.name = CJ6DataManager::kModuleName;
    definition.factory = [] { return std::make_unique<CJ6DataManager>(); };
    return definition;
}

size_t CJ6DataManager::GetClientCount() const {
    return m_clients ? m_clients->CountClients() : 0;
}

void CJ6DataManager::OnStart() {
    m_resultComm = std::make_unique<CRMComm>(this, kResultGreetingFlag);
    AttachComm(m_resultComm.get());
    m_decoderComm = std::make_unique<CDMComm>(this, kDecoderClientKind);
    m_clients = std::make_unique<CClientList>(this);
    // The callback uses m_clients without a check, which holds because the list is created before
    // the relay and destroyed after it.
    m_statusRelay = std::make_unique<COnboardStatusRelay>(
        [this](const CMessage& report) { m_clients->SendToClients(report); });
    m_connector =
        std::make_unique<CJ6DataConnector>(m_resultComm.get(), m_decoderComm.get(), this);
    LogSwitch(J6D_OnboardFeedState, m_connector->GetOnboardFeed());
    LogSwitch(J6D_CompetitorExportState, m_connector->GetExportCompetitors());
    SendRequest30(kTimerMs);
}

void CJ6DataManager::OnTimer() {
    // A number is taken at most every 20,000,000 / 8 = 2,500,000 microseconds per counter, so a
    // paced row may sit through many ticks before it goes.
    if (m_connector) {
        m_connector->SendDueRows();
    }
}

void CJ6DataManager::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                  uint32_t active) {
    if (!m_connector) {
        return;  // not started
    }
    // Both clients are told of every module, whatever its id; only the console list below is
    // limited to the consoles' main module.
    m_resultComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    m_decoderComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (moduleId != kConsoleMainModule) {
        return;
    }
    if (active != 0) {
        m_clients->AddClientAddress(moduleId, processId, computerId);
    } else {
        m_clients->RemoveClientAddress(moduleId, processId, computerId);
    }
}

void CJ6DataManager::OnDisconnected() {
    if (m_connector) {
        m_connector->DetachViews();
    }
}

void CJ6DataManager::OnCurrentRun(CRun* run) {
    // The result manager's client tells the run again once its view list arrives; only a
    // change of run starts over.
    if (m_connector && (run == nullptr || run != m_connector->GetCurrentRun())) {
        // Null passes even when the connector has no run, while a repeated run is dropped, since
        // SetRun would discard what the displays were already sent.
        m_connector->SetRun(run);
    }
}

// The check covers calls made before OnStart has created the list, when there is nobody to tell.
void CJ6DataManager::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    if (m_clients) {
        m_clients->SendToClients(message);
    }
}

std::unique_ptr<CMessage> CJ6DataManager::HandleMessage(CMessage& message) {
    message.Rewind();
    if (!m_connector) {
        return nullptr;  // not started
    }
    // Own notes are tested before the source and id dispatch, which would otherwise report them as
    // unhandled.
    if (IsOwnNote(message, CJ6DataConnector::kOnboardBatchNote)) {
        m_connector->EndOnboardBatch();
        return nullptr;
    }
    if (IsOwnNote(message, kOnboardStatusNote)) {
        // Cleared so that the next status posts a new note; if it stayed set, later statuses would
        // be held with no note coming to flush them.
        m_statusNotePosted = false;
        m_statusRelay->Flush();
        return nullptr;
    }
    const uint16_t source = message.GetSourceModule();
    // The source decides before the id does, so a message from either manager never reaches the
    // switch handling below.
    if (source == kDecoderManager || source == kResultManager) {
        return FromServerModule(message);
    }
    switch (message.GetId()) {
        case J6D_SetOnboardFeed:
        case J6D_SetCompetitorExport:
        case J6D_SetPassingTrigger:
            SetSwitch(message);
            return nullptr;
        // A console asks for a switch with the same id that the answer carries; the returned
        // message is the reply.
        case J6D_OnboardFeedState:
        case J6D_CompetitorExportState:
        case J6D_PassingTriggerState:
            return AnswerState(message);
        default:
            ReportUnhandledMessage(message);
            return nullptr;
    }
}

std::unique_ptr<CMessage> CJ6DataManager::FromServerModule(CMessage& message) {
    // Only this server's own modules speak as the decoder or result manager: over a link the
    // same ids could feed the appliance made-up results and passings.
    if (message.IsFromLink()) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Message 0x%04X claiming to come from module %u arrived over a link and is "
                      "refused",
                      message.GetId(), message.GetSourceModule());
        WriteLog("j6refused", text, 10, 0);
        return nullptr;
    }
    if (message.GetSourceModule() == kResultManager) {
        m_resultComm->HandleMessage(message);
        return nullptr;
    }
    using namespace DecoderManagerMessageIds;
    switch (message.GetId()) {
        // The consoles' onboard windows listen to this module for these reports.
        case VDM_OnboardReply:
            m_statusRelay->PassReply(message);
            return nullptr;
        case VDM_OnboardStatus:
            RelayStatus(message);
            return nullptr;
        case VDM_GpsPosition:
            m_clients->SendToClients(message);
            return nullptr;
        default:
            m_decoderComm->HandleMessage(message);
            return nullptr;
    }
}

bool CJ6DataManager::IsOwnNote(const CMessage& message, uint16_t id) const {
    // The id alone is not enough: a note must also name this module as its source and come from
    // this server, or another sender could end a batch or flush early.
    return message.GetId() == id && message.GetSourceModule() == kModuleId && !message.IsFromLink();
}

void CJ6DataManager::RelayStatus(const CMessage& status) {
    if (!COnboardStatusRelay::IsForConsoles(status)) {
        return;
    }
    // The note is posted before the status is held, so nothing is held without a flush on its way.
    // Of three statuses arriving before the note is handled, the first posts it and the other two
    // share it. If posting fails or the relay does not take the status, it goes to the consoles at
    // once.
    if (!m_statusNotePosted) {
        auto note = std::make_unique<CMessage>(kOnboardStatusNote, kModuleId, 0, 0);
        m_statusNotePosted = ThreadSendMessage(note);
    }
    if (!m_statusNotePosted || !m_statusRelay->HoldStatus(status)) {
        m_clients->SendToClients(status);
    }
}

void CJ6DataManager::SetSwitch(CMessage& message) {
    int32_t value = 0;
    message.GetInt32(value);
    // Tested before the value is used, so a message too short to hold the number leaves the
    // switch, the settings and the consoles untouched.
    if (message.Failed()) {
        LogRefusedMessage(this, message, "J6 data manager");
        return;
    }
    const uint16_t stateId = StateOf(message.GetId());
    switch (stateId) {
        case J6D_OnboardFeedState:
            m_connector->SetOnboardFeed(value);
            break;
        case J6D_CompetitorExportState:
            m_connector->SetExportCompetitors(value);
            break;
        default:
            m_connector->SetSendLapTriggers(value);
            break;
    }
    // Saved at once, so that a switch survives a server that does not stop in order.
    m_connector->SaveSettings();
    LogSwitch(stateId, value);
    // Every listed console gets the new state, not just the one that asked. The value goes out as
    // received: 5 is announced as 5 and logged as enabled.
    CMessage state(stateId, message);
    state.PutInt32(value);
    m_clients->SendToClients(state);
}

std::unique_ptr<CMessage> CJ6DataManager::AnswerState(CMessage& message) {
    int32_t value = 0;
    switch (message.GetId()) {
        case J6D_OnboardFeedState:
            value = m_connector->GetOnboardFeed();
            break;
        case J6D_CompetitorExportState:
            value = m_connector->GetExportCompetitors();
            break;
        default:
            value = m_connector->GetSendLapTriggers();
            break;
    }
    // The reply is built from the request and repeats its id, so the value is all that is added.
    auto reply = std::make_unique<CMessage>(message.GetId(), message);
    reply->PutInt32(value);
    return reply;
}

void CJ6DataManager::LogSwitch(uint16_t stateId, int32_t value) {
    const char* format = nullptr;
    const char* category = nullptr;
    switch (stateId) {
        case J6D_OnboardFeedState:
            format = "Onboard feed is %s";
            category = "onboardfeed";
            break;
        case J6D_CompetitorExportState:
            format = "Competitor Export to J6 is %s";
            category = "j6compexport";
            break;
        default:
            format = "Passing Trigger is %s";
            category = "j6passingtrigger";
            break;
    }
    // The longest line, the competitor export being disabled, takes 35 characters and the
    // terminator, well within 64; check this when adding a format.
    char text[64];
    std::snprintf(text, sizeof text, format, value != 0 ? "enabled" : "disabled");
    WriteLog(category, text, kSwitchLogLevel, 0);
}
