/*
 * Takes in the kernel messages addressed to the two-way manager and sorts them by sender first,
 * then by id. What module 3 sends goes to the decoder-manager client, add, modify and delete
 * requests go to the mail box, and connect and disconnect change the client list. The mail box
 * works on references to the other two objects, so all three are built and torn down in a fixed
 * order. OnStart hands the mail box its limit per console, and OnTimer passes the timer on to it.
 */
#include "server/app/TwoWayManager.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/foundation/Package.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "server/app/MailBox.h"

#include <cstdio>

using namespace TwoWayMessageIds;

namespace {

constexpr uint16_t kDecoderManagerModule = 3;

// The longest text, with 16-bit ids and a 32-bit process number, is 47 characters, so the buffer
// never cuts it.
std::string Describe(const CMessage& message) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%04X from module 0x%04X of process %u", message.GetId(),
                  message.GetSourceModule(), message.GetSourceProcess());
    return text;
}

}  // namespace

C2WayManager::C2WayManager()
    : m_comm(std::make_unique<CDMComm>(this, kClientKind)),
      m_clients(std::make_unique<CClientList>(this)),
      m_mailBox(std::make_unique<CMailBox>(
          *m_comm, *m_clients, [this](const std::string& text) { WriteLog("twoway", text, 50, 0); })) {}

// Reverse declaration order would destroy the mail box first; the explicit resets put the client
// list ahead of it. The mail box was given a reference to that list, so its destructor must not
// use it.
C2WayManager::~C2WayManager() {
    m_clients.reset();
    m_mailBox.reset();
    m_comm.reset();
}

ModuleDefinition Get2WayManagerModuleInfo() {
    ModuleDefinition definition;
    definition.moduleId = C2WayManager::kModuleId;
    definition.name = C2WayManager::kModuleName;
    definition.factory = [] { return std::make_unique<C2WayManager>(); };
    return definition;
}

size_t C2WayManager::GetClientCount() const {
    return m_clients->CountClients();
}

// The sender is tested before the id, so a message from module 3 never reaches the switch,
// whatever its id.
std::unique_ptr<CMessage> C2WayManager::HandleMessage(CMessage& message) {
    message.Rewind();
    if (message.GetSourceModule() == kDecoderManagerModule) {
        return FromDecoderManager(message);
    }
    switch (message.GetId()) {
        case TWOWAY_Connect:
            return OnConnect(message);
        case TWOWAY_Disconnect:
            m_clients->RemoveClient(message);
            return nullptr;
        case TWOWAY_AddMessage:
        case TWOWAY_ModifyMessage:
        case TWOWAY_DeleteMessage: {
            std::unique_ptr<CMessage> answer;
            if (!m_mailBox->HandleMessage(message, answer)) {
                WriteLog("twoway", "Malformed two-way message " + Describe(message) + " refused",
                         10, 0);
            }
            // Returned after a refusal too: the sender then gets what the mail box left in answer,
            // or nothing if it set none.
            return answer;
        }
        default:
            ReportUnhandledMessage(message);
            return nullptr;
    }
}

std::unique_ptr<CMessage> C2WayManager::FromDecoderManager(CMessage& message) {
    // Only this server's own module 3 speaks as module 3: status notices over a link could
    // withdraw or invent messages.
    if (message.IsFromLink()) {
        WriteLog("twoway",
                 "Message " + Describe(message) +
                     " claiming to come from the virtual decoder manager arrived over a link "
                     "and is refused",
                 10, 0);
        return nullptr;
    }
    m_comm->HandleMessage(message);
    return nullptr;
}

std::unique_ptr<CMessage> C2WayManager::OnConnect(CMessage& message) {
    // A client that greets again is not listed twice, yet it still gets its reply.
    if (m_clients->FindClient(message) == nullptr) {
        m_clients->AddClient(message);
    }
    auto reply = std::make_unique<CMessage>(TWOWAY_Connect, message);
    const CPackage* package = CPackage::Current();
    reply->PutString(package != nullptr ? package->GetHostName() : std::string());
    return reply;
}

void C2WayManager::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    SendToAllClients(message);
}

void C2WayManager::SendToAllClients(const CMessage& message) {
    m_clients->SendToClients(message);
}

void C2WayManager::OnStart() {
    uint32_t limit = CMailBox::kDefaultMessagesPerConsole;
    KernelGetSettingUInt(kMessagesPerConsoleKey, limit, CMailBox::kDefaultMessagesPerConsole);
    m_mailBox->SetMessagesPerConsole(limit);
    SendRequest30(kTimerIntervalMs);
}

void C2WayManager::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                uint32_t active) {
    // The decoder-manager client hears of modules that come and go alike, while the client list
    // only loses entries here; joining takes a TWOWAY_Connect.
    m_comm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (active == 0) {
        m_clients->RemoveClientAddress(moduleId, processId, computerId);
    }
}

void C2WayManager::OnTimer() {
    m_mailBox->OnTimer();
}
