/*
 * Keeps the address of the J6 data server and the last reported state of its three switches, and
 * passes its onboard reports to the attached observers. A link that comes up stores the address
 * that outgoing messages need and asks for the three states; the answers arrive in HandleMessage.
 * The setters only send: a held switch changes when the server reports it, not when the console
 * asks for it.
 */
#include "core/comm/J6DataComm.h"

#include "core/comm/CommMessages.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/J6DataObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/RecordMessages.h"

#include <utility>

using namespace J6DataMessageIds;

namespace {

constexpr uint16_t kJ6DataModule = 19;

}  // namespace

CJ6DataComm::CJ6DataComm(CBaseModule* owner) : m_owner(owner) {}

CJ6DataComm::~CJ6DataComm() {
    m_observers.ReleaseAll(this);
}

std::unique_ptr<CMessage> CJ6DataComm::NewMessage(uint16_t id) const {
    // The initial process id means that no server has been seen yet, so there is nowhere to
    // address a message.
    if (m_process == 0xFFFFFFFF) {
        return nullptr;
    }
    return std::make_unique<CMessage>(id, kJ6DataModule, m_process, m_computer);
}

bool CJ6DataComm::Send(uint16_t id, const int32_t* value) {
    std::unique_ptr<CMessage> message = NewMessage(id);
    if (!message || m_owner == nullptr) {
        return false;
    }
    // State requests pass null and travel without a body; the setters pass the new switch value.
    if (value != nullptr) {
        message->PutInt32(*value);
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

void CJ6DataComm::OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                     bool connected) {
    // A lost link returns here too, so the last address and the held states remain.
    if (moduleId != kJ6DataModule || !connected) {
        return;
    }
    m_process = processId;
    m_computer = computerId;
    for (uint16_t id : {J6D_OnboardFeedState, J6D_CompetitorExportState, J6D_PassingTriggerState}) {
        Send(id, nullptr);
    }
}

bool CJ6DataComm::SetOnboardFeed(int32_t on) {
    return Send(J6D_SetOnboardFeed, &on);
}

bool CJ6DataComm::SetCompetitorExport(int32_t on) {
    return Send(J6D_SetCompetitorExport, &on);
}

bool CJ6DataComm::SetPassingTrigger(int32_t on) {
    return Send(J6D_SetPassingTrigger, &on);
}

bool CJ6DataComm::Reads(uint16_t id) {
    // Keep these ids in step with the cases of HandleMessage: one missing here is reported as not
    // read although it has a handler.
    switch (id) {
        case J6D_OnboardFeedState:
        case J6D_CompetitorExportState:
        case J6D_PassingTriggerState:
        case J6D_OnboardMessage:
        case J6D_OnboardStatus:
        case J6D_TransponderPosition:
            return true;
        default:
            return false;
    }
}

int CJ6DataComm::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case J6D_OnboardFeedState:
            message.GetInt32(m_onboardFeed);
            break;
        case J6D_CompetitorExportState: {
            // The local keeps a short message from altering the held state or marking it as
            // reported.
            int32_t state = 0;
            if (!message.GetInt32(state).Failed()) {
                m_competitorExport = state;
                m_competitorExportReported = true;
            }
            break;
        }
        case J6D_PassingTriggerState: {
            int32_t state = 0;
            if (!message.GetInt32(state).Failed()) {
                m_passingTrigger = state;
                m_passingTriggerReported = true;
            }
            break;
        }
        case J6D_OnboardMessage: {
            int64_t key = 0;
            uint16_t kind = 0;
            uint32_t transponder = 0;
            uint8_t sequenceNumber = 0;
            message.GetInt64(key).GetUInt16(kind);
            // The transponder and sequence number are read ahead for the callback's arguments, yet
            // they belong to the body, so its start is kept to go back to.
            const uint32_t body = message.GetPosition();
            message.GetUInt32(transponder).GetUInt8(sequenceNumber);
            if (message.Failed()) {
                break;
            }
            message.SetPosition(body);
            m_observers.ForEach([&](CJ6DataObserver* o) {
                // Observers share one message and its read position; without this rewind, the
                // second would start where the first stopped reading.
                message.SetPosition(body);
                o->OnOnboardMessage(transponder, kind, sequenceNumber, message);
            });
            message.ClearError();  // an observer's short read is its own to report
            return 0;
        }
        case J6D_OnboardStatus: {
            J6OnboardStatus status;
            // Observers are called only once the whole record has been read, so none sees a
            // half-filled one.
            if (status.ReadFrom(message)) {
                m_observers.ForEach([&](CJ6DataObserver* o) {
                    o->OnOnboardStatus(status.transponder, status.kind, status.status,
                                       status.sequenceNumber, status.time);
                });
            }
            break;
        }
        case J6D_TransponderPosition: {
            J6TransponderPosition position;
            if (position.ReadFrom(message)) {
                m_observers.ForEach([&](CJ6DataObserver* o) {
                    o->OnTransponderPosition(position.transponder, position.latitude,
                                             position.longitude, position.value, position.owner);
                });
            }
            break;
        }
        default:
            ReportUnhandledMessage(message);
            return 0;
    }
    // Reached by the cases that break, including an onboard message too short for its leading
    // fields; the refusal is logged and the result is still 0.
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "J6 data manager");
    }
    return 0;
}
