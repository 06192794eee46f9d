/*
 * Routes the requests of module 3 to the appliance connector and carries the connector's reports
 * back to the subscribed clients. HandleMessage refuses restricted requests from a link, deals
 * itself with connecting, disconnecting and the ids that need no action, and leaves the rest to
 * Dispatch, which looks the id up in two tables of connector methods. Clients enter the list
 * through their greeting and leave by a disconnect or when their module goes away. The connector
 * may be absent, so code that uses it tests for that first. It calls back into this object as its
 * owner, which is why the client list is made before it and outlives its shutdown.
 */
#include "server/app/VirtualDecoderManager.h"

#include "server/appliance/J6DataManager.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"

#include <cstdio>

using namespace DecoderManagerMessageIds;

namespace {

using Connector = CKTXConnectorInterface;
using ReplyOperation = std::unique_ptr<CMessage> (Connector::*)(CMessage&);
using Operation = void (Connector::*)(CMessage&);

// The requests the connector answers, and those it takes without a reply.
struct ReplyRoute {
    uint16_t id;
    ReplyOperation operation;
};
struct Route {
    uint16_t id;
    Operation operation;
};

// Dispatch searches this table before kRoutes, so an id entered in both would only reach the
// method named here. A request whose method returns a message belongs in this table.
constexpr ReplyRoute kReplyRoutes[] = {
    {VDM_PortList, &Connector::HandleGetPortList},
    {VDM_GetDecoders, &Connector::HandleGetSystemSetup},
    {VDM_ApplianceState, &Connector::HandleGetApplianceState},
    {VDM_GetAppliances, &Connector::HandleGetAppliances},
    {VDM_ConnectionState, &Connector::HandleGetConnectionState},
    {VDM_GetIOEvents, &Connector::HandleGetIOEvents},
    {VDM_GetIOTerminals, &Connector::HandleGetIOTerminals},
};

// These methods return nothing, so Dispatch gives the sender a null reply even when the connector
// did the work.
constexpr Route kRoutes[] = {
    {VDM_PortAdded, &Connector::HandleAddPort},
    {VDM_ClosePort, &Connector::HandleClosePort},
    {VDM_DecoderChanged, &Connector::HandleDecoderChanged},
    {VDM_AssignDecoder, &Connector::HandleAssignDecoder},
    {VDM_DeleteDevice, &Connector::HandleDeleteDevice},
    {VDM_RestorePassings, &Connector::HandleRestorePassings},
    {VDM_CreateQuarnet, &Connector::HandleCreateQuarnet},
    {VDM_ConnectAppliance, &Connector::HandleConnectAppliance},
    {VDM_DisconnectAppliance, &Connector::HandleDisconnectAppliance},
    {VDM_ReadCompetitors, &Connector::HandleReadCompetitors},
    {VDM_WriteTransponders, &Connector::HandleWriteTransponders},
    {VDM_ReadTransponders, &Connector::HandleReadTransponders},
    {VDM_SetSportType, &Connector::HandleSetSportType},
    {VDM_GetSystemSetupPicture, &Connector::HandleGetSystemSetupPicture},
    {VDM_OnboardMessage, &Connector::HandleOnboardMessage},
    {VDM_ExportCompetitor, &Connector::HandleExportCompetitors},
    {VDM_Message0x0141, &Connector::HandleMessage0x0141},
    {VDM_Message0x0143, &Connector::HandleMessage0x0143},
    {VDM_SetIOEvents, &Connector::HandleSetIOEvents},
    {VDM_Message0x0146, &Connector::HandleMessage0x0146},
    {VDM_ProcessSdk, &Connector::ProcessSdkMessages},
};

// The format must take exactly one unsigned value. The widest one in use, 0x%08X, gives 10
// characters, which leaves room in the 16 bytes; a longer result would be cut.
std::string Hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "module 0x0038 of process 1234"
std::string Sender(const CMessage& message) {
    return "module " + Hex("0x%04X", message.GetSourceModule()) + " of process " +
           std::to_string(message.GetSourceProcess());
}

}  // namespace

CVirtualDecoderManager::CVirtualDecoderManager(const ConnectorFactory& connectorFactory)
    : m_clients(std::make_unique<CClientList>(this)) {
    // The factory gets this object as the owner and may send reports through it at once, so the
    // client list has to exist by now.
    if (connectorFactory) {
        m_connector = connectorFactory(*this);
    }
}

CVirtualDecoderManager::~CVirtualDecoderManager() {
    // Shutdown runs while the client list still stands, so reports sent during it have somewhere
    // to go. Once the list is reset, the connector's destructor must not send through its owner.
    if (m_connector) {
        m_connector->Shutdown();
    }
    m_clients.reset();
    m_connector.reset();
}

ModuleDefinition GetVirtualDecoderManagerModuleInfo(
    CVirtualDecoderManager::ConnectorFactory connectorFactory) {
    ModuleDefinition definition;
    definition.moduleId = CVirtualDecoderManager::kModuleId;
    definition.name = CVirtualDecoderManager::kModuleName;
    // The appliance login's password is kept among the settings.
    definition.ownerOnlySettings = true;
    // The registration keeps the connector factory and only lends it to the module, so a module
    // made again from the same registration asks the same factory for a new connector.
    definition.factory = [connectorFactory = std::move(connectorFactory)] {
        return std::make_unique<CVirtualDecoderManager>(connectorFactory);
    };
    return definition;
}

// HandleMessage consults this for messages from a link only; the same ids sent within the server
// pass. An id not named here counts as open to links, so a new internal request has to be added to
// the list.
bool CVirtualDecoderManager::IsOwnModulesOnly(uint16_t id) {
    switch (id) {
        case VDM_SetSportType:
        case VDM_OnboardMessage:
        case VDM_ExportCompetitor:
        case VDM_Message0x0143:
        case VDM_Message0x0146:
        case VDM_ProcessSdk:
            return true;
        default:
            return false;
    }
}

size_t CVirtualDecoderManager::GetClientCount() const {
    return m_clients->CountClients();
}

std::unique_ptr<CMessage> CVirtualDecoderManager::HandleMessage(CMessage& message) {
    message.Rewind();
    // Tested ahead of the switch, so a refused request touches neither the client list nor the
    // connector. The sender gets no reply; the log line is the only trace.
    if (message.IsFromLink() && IsOwnModulesOnly(message.GetId())) {
        WriteLog("vdmsender",
                 "Refused " + Hex("0x%04X", message.GetId()) + " from " + Sender(message) +
                     ": only the server's own modules send it",
                 10, 0);
        return nullptr;
    }
    switch (message.GetId()) {
        case VDM_Connect:
            return OnConnect(message);
        case VDM_Disconnect:
            m_clients->RemoveClient(message);
            // The data manager is listed under two keys, so both entries must go. The second
            // removal is made for each sender, without asking whether it had such an entry.
            m_clients->RemoveClient(message, kOnboardClientKey);
            return nullptr;
        case VDM_SimulatedPassing:
            // Taken without effect. The id is in neither table, so without this case Dispatch
            // would report it as unhandled.
            return nullptr;
        case VDM_GetPingBoxes:
        case VDM_HistoricalPassings:
            // Every client asks for both once connected. This server keeps no ping boxes and
            // offers the held passings by itself whenever they change: nothing to answer.
            return nullptr;
        case VDM_RunState:
            // The data manager tells of every change of its runs whether a run may start. The
            // appliance link starts and stops nothing by the runs, so the report is taken
            // without effect; left unread it wrote a "not implemented" line at every start and
            // run change, among which a message truly left unread would go unnoticed.
            return nullptr;
        default:
            return Dispatch(message);
    }
}

// Keeps two cases apart in the log: an id found in a table while there is no connector goes to
// LogUnserved, and an id in neither table is reported as unhandled.
std::unique_ptr<CMessage> CVirtualDecoderManager::Dispatch(CMessage& message) {
    const uint16_t id = message.GetId();
    for (const ReplyRoute& route : kReplyRoutes) {
        if (route.id == id) {
            if (!m_connector) {
                LogUnserved(message);
                return nullptr;
            }
            return ((*m_connector).*(route.operation))(message);
        }
    }
    for (const Route& route : kRoutes) {
        if (route.id == id) {
            if (!m_connector) {
                LogUnserved(message);
                return nullptr;
            }
            ((*m_connector).*(route.operation))(message);
            return nullptr;
        }
    }
    ReportUnhandledMessage(message);
    return nullptr;
}

std::unique_ptr<CMessage> CVirtualDecoderManager::OnConnect(CMessage& message) {
    VdmConnect greeting;
    // A greeting that cannot be read ends here, before AddClient, so its sender is not subscribed.
    if (!greeting.ReadFrom(message)) {
        WriteLog("vdmconnect", "Malformed greeting from " + Sender(message) + " refused", 10, 0);
        return nullptr;
    }
    // Subscribed whatever the version: the client hears the module's reports either way.
    m_clients->AddClient(message);
    // The J6 data manager is listed twice, under the default key for the general reports and under
    // the onboard key for those of SendToOnboardClients. No other module is given the second
    // entry.
    if (message.GetSourceModule() == CJ6DataManager::kModuleId) {
        m_clients->AddClient(message, kOnboardClientKey);
    }
    // Only an exact match is accepted; a newer version is refused just like an older one.
    if (greeting.version != kProtocolVersion) {
        WriteLog("vdmconnect",
                 "Refused protocol version " + Hex("0x%08X", greeting.version) + " of " +
                     Sender(message) + " (this server speaks " + Hex("0x%08X", kProtocolVersion) +
                     "); the client stays subscribed to the reports",
                 10, 0);
        return std::make_unique<CMessage>(VDM_VersionRefused, message);
    }
    VdmConnectReply answer;
    // Without a current package the reply still goes out, with the host name left as
    // VdmConnectReply sets it.
    if (const CPackage* package = CPackage::Current()) {
        answer.hostName = package->GetHostName();
    }
    auto reply = std::make_unique<CMessage>(VDM_Connect, message);
    answer.WriteTo(*reply);
    return reply;
}

void CVirtualDecoderManager::LogUnserved(const CMessage& message) {
    // The insert fails for an id already in the set, so a client that repeats a request fills no
    // log: the first 0x0141 writes a line, the second none, and a first 0x0143 its own. The set is
    // never cleared, so this holds for the life of the module.
    if (!m_unservedLogged.insert(message.GetId()).second) {
        return;
    }
    WriteLog("vdmconnector",
             "No appliance link: request " + Hex("0x%04X", message.GetId()) + " from " +
                 Sender(message) + " cannot be served",
             10, 0);
}

void CVirtualDecoderManager::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    SendToClients(message);
}

void CVirtualDecoderManager::SendToClients(const CMessage& message) {
    m_clients->SendToClients(message);
}

void CVirtualDecoderManager::SendToOnboardClients(const CMessage& message) {
    m_clients->SendToClients(message, kOnboardClientKey);
}

void CVirtualDecoderManager::OnStart() {
    if (m_connector) {
        // The SDK is initialised before the connector starts; keep this order.
        m_connector->InitSdk();
        m_connector->Start();
    } else {
        WriteLog("vdmconnector",
                 "Started without an appliance link: decoders and appliances are not served", 10,
                 0);
    }
    SendRequest30(kTimerIntervalMs);
}

void CVirtualDecoderManager::OnModuleInfo(uint16_t moduleId, uint32_t processId,
                                          ComputerId computerId, uint32_t active) {
    // Clients join with their greeting; one whose module went away leaves.
    if (active == 0) {
        m_clients->RemoveClientAddress(moduleId, processId, computerId);
        // Without this second removal, onboard reports would still be addressed to a data manager
        // that has gone.
        m_clients->RemoveClientAddress(moduleId, processId, computerId, kOnboardClientKey);
    }
}

void CVirtualDecoderManager::OnTimer() {
    // OnStart passes the timer interval with or without a connector, so this test has to stay.
    if (m_connector) {
        m_connector->CheckTimeSync();
    }
}
