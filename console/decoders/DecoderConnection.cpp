#include "console/decoders/DecoderConnection.h"

#include "console/decoders/ConnectionObserver.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"
#include "core/model/ModifyDecoder.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

namespace {

constexpr uint8_t kConfiguredLoop = 0;
constexpr uint8_t kConfiguredQuarnet = 2;
constexpr uint8_t kLoopWithoutDecoder = 3;
constexpr uint8_t kQuarnetWithoutBaseStation = 4;
constexpr uint32_t kStartFinish = 257;
constexpr uint32_t kPitStartFinish = 1025;
// A Quarnet's timeline id while it is in use.
constexpr uint32_t kQuarnetInUse = 1;
constexpr int32_t kNoPort = -1;

std::string KindName(uint8_t kind) {
    switch (kind) {
        case CDecoderConnection::kDecoder:
            return LanguageText("lgLabel_Decoder");
        case CDecoderConnection::kController:
            return LanguageText("lgLabel_Controller");
        case CDecoderConnection::kQuarnet:
            return LanguageText("razavLabel_Quarnet");
        default:
            return {};
    }
}

bool IsConnectedDevice(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

bool IsOpen(const CDMPort& port) {
    return port.GetPortValueA() != 0;
}

// What the server needs of the timeline to make a loop for a decoder.
DecoderAssignment AssignmentOf(const CBaseTimeline* timeline) {
    DecoderAssignment loop;
    if (timeline != nullptr) {
        loop.firstLoopText = timeline->GetShortName();
        loop.secondLoopText = timeline->GetName();
        loop.loopFlag = timeline->HasFlag(CBaseTimeline::kPitLane) ? 1 : 0;
        loop.loopValue = static_cast<int8_t>(timeline->GetOrder());
        loop.lapCounterFlag = timeline->HasFlag(CBaseTimeline::kLapCounter) ? 1 : 0;
    }
    return loop;
}

}  // namespace

CDecoderConnection::CDecoderConnection(CDMComm* comm, uint8_t kind, CBaseTrack* track,
                                       const CBaseTimeline* timeline)
    : m_comm(comm), m_track(track), m_timeline(timeline), m_kind(kind), m_kindName(KindName(kind)) {
    AttachComm(m_comm);
}

CDecoderConnection::~CDecoderConnection() {
    DetachComm(m_comm);
}

int64_t CDecoderConnection::GetConnectedDecoderId() const {
    return m_state == kConnected && m_deviceId ? static_cast<int64_t>(*m_deviceId) : -1;
}

bool CDecoderConnection::SelectDevice(uint32_t decoderId) {
    m_chosenId = decoderId;
    const CDMDecoder* decoder = m_comm->FindDecoder(decoderId);
    if (decoder == nullptr) {
        return false;
    }
    m_deviceId.reset();
    m_portId.reset();
    const uint8_t deviceClass = decoder->GetKind();
    if ((m_timeline != nullptr && decoder->GetTimelineId() != m_timeline->GetId()) ||
        deviceClass == kQuarnetWithoutBaseStation) {
        if (decoder->GetPort() != kNoPort && !ConfirmTakeOver(*decoder)) {
            return false;
        }
        AssignToTimeline(*decoder);
    }
    m_host = decoder->GetIpAddressText();
    m_portNumber = CDMComm::DecoderTcpPort(decoder->GetType());
    m_method = kNetworkMethod;
    m_needsPort = deviceClass != kLoopWithoutDecoder && deviceClass != kQuarnetWithoutBaseStation;
    const CDMPort* port = decoder->GetPort() != kNoPort
                              ? m_comm->FindPort(static_cast<uint32_t>(decoder->GetPort()))
                              : nullptr;
    if (IsConnectedDevice(*decoder)) {
        m_deviceId = decoderId;
        SetState(kConnected);
    } else if (port != nullptr && IsOpen(*port) && m_needsPort) {
        // The decoder's own port is open already: the attempt waits on it for the decoder
        // instead of asking for a port the server holds.
        m_deviceId = decoderId;
        m_portId = port->GetId();
        SetState(kSearching);
    }
    if (deviceClass == kLoopWithoutDecoder) {
        m_deviceId = decoderId;
        SetState(kSearching);
        m_comm->AssignDecoder(decoderId, AssignmentOf(m_timeline));
    } else if (deviceClass == kQuarnetWithoutBaseStation) {
        m_deviceId = decoderId;
        SetState(kSearching);
        m_comm->CreateQuarnet(decoderId);
    }
    return true;
}

bool CDecoderConnection::ConnectByHost(const std::string& host) {
    m_chosenId = kChosenHost;
    m_deviceId.reset();
    m_portId.reset();
    m_host = host;
    m_portNumber = 0;
    m_method = kNetworkMethod;
    m_needsPort = false;
    SetState(kSearching);
    m_comm->AssignDecoderByAddress(host, AssignmentOf(m_timeline));
    return true;
}

void CDecoderConnection::Start() {
    if (m_state == kConnected) {
        return;
    }
    m_assignedOnPort = false;
    m_countdown = kStartSeconds;
    SetState(kOpening);
    if (!m_needsPort || m_method != kNetworkMethod || m_host.empty()) {
        return;
    }
    const CDMPort* held = m_portId ? m_comm->FindPort(*m_portId) : nullptr;
    if (held != nullptr && IsOpen(*held)) {
        HoldPort(*held);
        return;
    }
    ForgetPort();
    if (const CDMPort* known = m_comm->FindPortByHost(m_host)) {
        // The server does not take changes of a port it holds: an open port of the attempt is
        // adopted, and any other port of that host is left for the server to report.
        if (IsAttemptPort(*known) && IsOpen(*known)) {
            HoldPort(*known);
        }
        return;
    }
    m_comm->OpenHostPort(m_host, m_portNumber);
}

void CDecoderConnection::Tick() {
    if ((m_state != kOpening && m_state != kSearching) || m_countdown == 0) {
        return;
    }
    if (--m_countdown > 0) {
        return;
    }
    if (m_portId) {
        m_comm->ClosePort(*m_portId);
        ForgetPort();
    }
    SetState(kFailed);
}

void CDecoderConnection::OnPortChanged(CDMPort* port) {
    if (m_state != kOpening && m_state != kSearching) {
        return;
    }
    if (m_portId && port->GetId() == *m_portId && !IsOpen(*port)) {
        m_comm->ClosePort(port->GetId());
        ForgetPort();
        SetState(kFailed);
        return;
    }
    if (IsAttemptPort(*port)) {
        HoldPort(*port);
    }
}

void CDecoderConnection::OnPortRemoved(CDMPort* port) {
    if ((m_state != kOpening && m_state != kSearching) || !m_portId || port->GetId() != *m_portId) {
        return;
    }
    // The server closed the port itself: nothing is left to close.
    ForgetPort();
    SetState(kFailed);
}

void CDecoderConnection::OnDecoderChanged(CDMDecoder* decoder) {
    if (m_state != kSearching || !m_portId ||
        decoder->GetPort() != static_cast<int32_t>(*m_portId)) {
        return;
    }
    m_deviceId = decoder->GetId();
    if (IsConnectedDevice(*decoder)) {
        m_state = kConnected;
    }
    Tell();
    // Every console hears the echo of each change: the assignment goes out once per attempt,
    // not once per echo.
    if (!m_assignedOnPort) {
        m_assignedOnPort = true;
        AssignToTimeline(*decoder);
    }
}

void CDecoderConnection::AssignToTimeline(const CDMDecoder& decoder) {
    const uint8_t deviceClass = decoder.GetKind();
    if (m_kind == kQuarnet && deviceClass == kConfiguredQuarnet) {
        if (CModifyDecoder* change = m_comm->ModifyDecoder(decoder.GetId())) {
            change->SetTimelineId(kQuarnetInUse);
            change->SetTimelineName({});
        }
    } else if (m_kind == kDecoder && deviceClass == kConfiguredLoop) {
        // Without a timeline there is nothing to assign. An unchanged change would still go out
        // with the timeline the decoder serves, and for one that serves none that is timeline 0,
        // which the server takes as "out of service": it would drop the decoder just connected.
        if (m_timeline == nullptr) {
            return;
        }
        if (CModifyDecoder* change = m_comm->ModifyDecoder(decoder.GetId())) {
            change->SetTimelineId(m_timeline->GetId());
            change->SetTimelineName(m_timeline->GetName());
            change->SetTimelineIdA(m_timeline->GetId());
            const int32_t type = decoder.GetType();
            if ((type == 4 || type == 6) && m_timeline->GetId() == kStartFinish) {
                change->SetSecondTimelineId(kPitStartFinish);
            }
        }
    } else {
        return;
    }
    m_comm->CommitChanges();
}

bool CDecoderConnection::ConfirmTakeOver(const CDMDecoder& decoder) const {
    const std::string timeline = TimelineFunctionText(decoder.GetTimelineId());
    const CLanguages* languages = CLanguages::Current();
    const std::string text =
        languages != nullptr
            ? languages->GetTextArg("lgMsgGeneral_Decoder_Used_For_Timeline", timeline)
            : std::string("lgMsgGeneral_Decoder_Used_For_Timeline");
    return ZServices::MessageBox().Show(nullptr, text, LanguageText("lgTitle_Decoder_In_Use"),
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CDecoderConnection::IsAttemptPort(const CDMPort& port) const {
    // The server reports a port it opened for a decoder with the decoder's connection kind where
    // the TCP port goes, so the kind and the decoder's address alone tell the attempt's port.
    return port.GetKind() == m_method && port.GetHost() == m_host;
}

void CDecoderConnection::HoldPort(const CDMPort& port) {
    m_portId = port.GetId();
    if (IsOpen(port)) {
        m_countdown = kPortSeconds;
        SetState(kSearching);
    } else {
        SetState(kFailed);
    }
}

void CDecoderConnection::ForgetPort() {
    m_portId.reset();
}

void CDecoderConnection::SetState(int32_t state) {
    m_state = state;
    Tell();
}

void CDecoderConnection::Tell() {
    if (m_listener != nullptr) {
        m_listener->OnConnectionChanged(*this);
    }
}
