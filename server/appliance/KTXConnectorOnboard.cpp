// The onboard feed over the appliance's radio link: messages and lap triggers sent to the
// transponders' displays as CAN frames, and the appliance's reports of that traffic (echoes,
// delivery states, acknowledgements and refusals) passed on to every client of module 3.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/OnboardCanPayloads.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SdkAccessors.h"

#include <cstdio>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

constexpr const char* kOnboardCategory = "onboardfeedmessage";
// The radio link keeps a frame this long before it gives up on the display.
constexpr uint32_t kLapTriggerLifetimeSeconds = 20;
// Frames of this kind reach the default case of OnCanMessages and are dropped there without the
// "unknown type" log line.
constexpr uint16_t kIgnoredKind = 1844;

// The width counts characters without the terminator, so 20 makes a buffer of 21 bytes. The buffer
// starts as zeros, and the returned string ends at the first zero byte.
std::string CodeText(uint32_t code, size_t width) {
    std::vector<char> text(width + 1, '\0');
    FormatTransponderCode(text.data(), text.size(), code);
    return text.data();
}

}  // namespace

// Splits the records by the kind of change. Added frames go to the handler for their kind, which
// may pass on a reply, a status or a refusal; changed frames lead to a status and nothing else.
// Other changes are ignored.
void CKTXConnector::OnCanMessages(int change, const std::vector<SdkEvent>& records) {
    if (change != sdk::kChangeAdded && change != sdk::kChangeChanged) {
        return;
    }
    for (const SdkEvent& record : records) {
        const auto* can = std::get_if<SdkCanMessage>(&record);
        // The list can mix event types, so a record that is no CAN message, or a frame outside
        // both accepted groups, is skipped and the loop goes on with the next one.
        if (can == nullptr || (!IsRangeFrame(*can) && !IsOnboardFrame(*can))) {
            continue;
        }
        CanFrame frame;
        ReadFrameRecord(*can, frame);
        OnboardMessage header;
        InitStatusFromFrame(header, frame);
        if (change == sdk::kChangeChanged) {
            // Decoded as far as its kind goes, so that consoles match the status to the message
            // by its sequence number.
            OnboardMessage message = header;
            // The results of the unpack functions are not looked at here: a status goes out even
            // when the payload does not decode or the kind has no case. Added frames are treated
            // differently, as those that do not decode are logged and no status is sent.
            switch (frame.identifier) {
                case onboard::kPositionKind:
                    UnpackPositionMessage(frame, message);
                    break;
                case onboard::kGapsKind:
                    UnpackGapsMessage(frame, message);
                    break;
                case onboard::kDifferencesKind:
                    UnpackDifferencesMessage(frame, message);
                    break;
                case onboard::kAcknowledgementKind:
                    UnpackAcknowledgement(frame, message);
                    break;
                default:
                    break;
            }
            SendOnboardStatus(message);
            continue;
        }
        switch (frame.identifier) {
            case onboard::kPositionKind:
                HandleLapTimeReply(header, frame);
                break;
            case onboard::kGapsKind:
                HandleGapReply(header, frame);
                break;
            case onboard::kDifferencesKind:
                HandlePersonalReply(header, frame);
                break;
            case onboard::kAcknowledgementKind:
                HandleAcknowledge(header, frame);
                break;
            case onboard::kNotLicensedKind:
                HandleNotLicensed(header, frame);
                break;
            default:
                // Only the latest unknown kind is remembered, which keeps a run of equal frames to
                // one log line. With neither kind remembered at first, A, A, B, A gives three
                // lines: the last A is logged again because B has replaced it.
                if (frame.identifier == kIgnoredKind ||
                    frame.identifier == m_lastUnknownOnboardType) {
                    break;
                }
                char text[128];
                // The temporary string from CodeText lives until the end of this full expression,
                // so its c_str() stays valid for the call.
                std::snprintf(text, sizeof text,
                              "Received a message of unknown type: 0x%x belonging to transponder %s",
                              frame.identifier, CodeText(frame.transponder, 20).c_str());
                Log(kOnboardCategory, text, 100);
                m_lastUnknownOnboardType = frame.identifier;
                break;
        }
    }
}

// The lambda must stay without captures: PassOnReply takes a plain function pointer, and a
// capturing lambda does not convert to one.
int CKTXConnector::HandleLapTimeReply(const OnboardMessage& header, const CanFrame& frame) {
    return PassOnReply(header, frame, "laptime",
                       [](const CanFrame& received, OnboardMessage& message) {
                           if (!UnpackPositionMessage(received, message)) {
                               return false;
                           }
                           // The version the display speaks, which consoles show.
                           message.displayVersion = GetPositionMessageVersion(received);
                           return true;
                       },
                       &OnboardMessage::WriteKind256);
}

int CKTXConnector::HandleGapReply(const OnboardMessage& header, const CanFrame& frame) {
    return PassOnReply(header, frame, "gap", &UnpackGapsMessage, &OnboardMessage::WriteKind257);
}

int CKTXConnector::HandlePersonalReply(const OnboardMessage& header, const CanFrame& frame) {
    return PassOnReply(header, frame, "personal", &UnpackDifferencesMessage,
                       &OnboardMessage::WriteKind258);
}

// Common path of the three reply kinds: unpack turns the payload into fields, and write puts them
// into the reply in the layout of that kind. Callers must pass a matching pair, as nothing here
// checks that the two belong together. Returns 1 once the reply and status are sent, 0 when the
// frame did not decode.
int CKTXConnector::PassOnReply(const OnboardMessage& header, const CanFrame& frame,
                               const char* kindName,
                               bool (*unpack)(const CanFrame&, OnboardMessage&),
                               void (OnboardMessage::*write)(CVxBuffer&) const) {
    // Unpacking works on a copy, so whatever a failed unpack leaves behind, the header is intact
    // for the log line.
    OnboardMessage message = header;
    if (!unpack(frame, message)) {
        ReportUndecodable(header, kindName);
        return 0;
    }
    std::unique_ptr<CMessage> reply = NewMessage(VDM_OnboardReply);
    (message.*write)(*reply);
    // The same clients get the decoded contents first and the short status after them.
    m_owner.SendToOnboardClients(*reply);
    SendOnboardStatus(message);
    return 1;
}

// Sends a status but no VDM_OnboardReply, unlike the replies that go through PassOnReply. A frame
// that does not decode is only logged.
int CKTXConnector::HandleAcknowledge(const OnboardMessage& header, const CanFrame& frame) {
    // The acknowledged message's kind and sequence number, so that consoles match it.
    OnboardMessage acknowledged = header;
    if (!UnpackAcknowledgement(frame, acknowledged)) {
        ReportUndecodable(header, "acknowledge");
        return 0;
    }
    SendOnboardStatus(acknowledged);
    return 1;
}

// The refused kind is read from the payload, since the frame's own identifier only says that this
// is a refusal. The result goes out by Broadcast, not through SendToOnboardClients as the other
// reports do.
int CKTXConnector::HandleNotLicensed(const OnboardMessage& header, const CanFrame& frame) {
    uint16_t refusedKind = 0;
    if (!ReadNotLicensedReply(frame, refusedKind)) {
        ReportUndecodable(header, "notlicensed");
        return 0;
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_OnboardNotLicensed);
    message->PutUInt32(header.transponder).PutUInt16(refusedKind);
    Broadcast(*message);
    // Each decoded refusal is broadcast, but the log gets one line per transponder, and only for
    // refused position messages. Two of these for one transponder give two broadcasts and one
    // line.
    if (refusedKind == onboard::kPositionKind && m_velmarWarned.count(header.transponder) == 0) {
        Log(kOnboardCategory,
            "Received a \"Velmar message not licensed\" message belonging to transponder " +
                CodeText(header.transponder, 19),
            100);
        m_velmarWarned[header.transponder] = 1;
    }
    return 1;
}

// The receiver must read the fields in this order and with these widths, so a change here needs
// the same change in the clients.
void CKTXConnector::SendOnboardStatus(const OnboardMessage& message) {
    std::unique_ptr<CMessage> status = NewMessage(VDM_OnboardStatus);
    status->PutUInt32(message.transponder)
        .PutUInt16(message.kind)
        .PutUInt16(message.status)
        .PutUInt8(message.sequenceNumber)
        .PutInt64(message.time);
    m_owner.SendToOnboardClients(*status);
}

void CKTXConnector::ReportUndecodable(const OnboardMessage& header, const std::string& kindName) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Received a %s message (0x%X) which cannot be decoded belonging to transponder %s",
                  kindName.c_str(), header.kind, CodeText(header.transponder, 19).c_str());
    Log(kOnboardCategory, text, 100);
}

// The flag is set before the search, so the list is walked once rather than for each message, even
// when a Quarnet is found. HandleClosePort and HandleDecoderChanged clear it when a decoder is
// disconnected, and the next message then checks again. The warning does not hold the message
// back.
void CKTXConnector::WarnNoQuarnet() {
    if (m_onboardWarningGiven) {
        return;
    }
    m_onboardWarningGiven = true;
    for (const auto& [key, decoder] : m_decoderSettings) {
        if (decoder->GetKind() == CSDKDecoder::kKindQuarnet) {
            return;
        }
    }
    Log(kOnboardCategory,
        "Onboard Feed messages will not be delivered because there is no Quarnet connection", 10);
}

// Turns a console's message into a CAN frame: the kind picks the reader and the matching packer,
// and SendCanMessage queues the payload. Only the master does this; elsewhere the request is
// dropped unread.
void CKTXConnector::HandleOnboardMessage(CMessage& request) {
    if (!IsMaster()) {
        return;
    }
    WarnNoQuarnet();
    OnboardMessage message;
    // Key and kind are read and checked before the rest, because the kind decides how the
    // remaining bytes are laid out.
    request.GetInt64(message.key).GetUInt16(message.kind);
    if (RefuseShort(request)) {
        return;
    }
    bool read = false;
    bool packed = false;
    uint8_t payload[onboard::kPayloadSize] = {};
    switch (message.kind) {
        case OnboardMessage::kLap:
            read = message.ReadHeader(request) && message.ReadKind256(request);
            // The && keeps a message that was not read completely from being packed.
            packed = read && PackPositionMessage(message, payload, sizeof payload);
            break;
        case OnboardMessage::kGap:
            read = message.ReadHeader(request) && message.ReadKind257(request);
            packed = read && PackGapsMessage(message, payload, sizeof payload);
            break;
        case OnboardMessage::kPersonal:
            read = message.ReadHeader(request) && message.ReadKind258(request);
            packed = read && PackDifferencesMessage(message, payload, sizeof payload);
            break;
        default:
            return;  // no display shows other kinds
    }
    if (!read) {
        // Logs only when the request ran short; a read that failed for another reason ends here
        // without a log line.
        RefuseShort(request);
        return;
    }
    if (packed) {
        constexpr int64_t kSecondUs = 1'000'000;
        // The lifetime comes from secondTime, counted in microseconds, and the division drops the
        // fraction: 2,500,000 gives 2 seconds, and anything from 0 to 999,999 gives 0.
        SendCanMessage(message.kind, message.transponder,
                       static_cast<uint32_t>(message.secondTime / kSecondUs), payload,
                       sizeof payload);
    }
}

// Sends a lap trigger to one transponder. Unlike HandleOnboardMessage, it uses the fixed lifetime
// of 20 seconds and takes none from the request.
void CKTXConnector::HandleMessage0x0143(CMessage& request) {
    if (!IsMaster()) {
        return;
    }
    WarnNoQuarnet();
    uint32_t transponder = 0;
    int64_t timeUs = 0;
    uint32_t loopId = 0;
    request.GetUInt32(transponder).GetInt64(timeUs).GetUInt32(loopId);
    if (RefuseShort(request)) {
        return;
    }
    // The request names the loop by its id, while the payload carries the loop's number, so the
    // loop must be known here. A trigger for an unknown loop is dropped.
    const auto* loop = FindObject<SdkLoop>(SdkList::kLoop, static_cast<int64_t>(loopId));
    if (loop == nullptr) {
        return;
    }
    uint8_t payload[onboard::kPayloadSize] = {};
    StorePayload(PackLapTrigger(timeUs, loop->number), payload, sizeof payload);
    SendCanMessage(onboard::kLapTriggerKind, transponder, kLapTriggerLifetimeSeconds, payload,
                   sizeof payload);
}

// Inserts a record, fills it and commits. Returns 0 when there is no SDK object or event handle,
// or when no record could be inserted; 1 means that the commit was called, not that a display got
// the frame.
int CKTXConnector::SendCanMessage(uint16_t kind, uint32_t transponder, uint32_t lifetimeSeconds,
                                  const uint8_t* payload, size_t length) {
    if (m_sdk == nullptr || m_eventHandle == 0) {
        return 0;
    }
    SdkCanMessage* record = m_sdk->CanMessageInsert(m_eventHandle);
    if (record == nullptr) {
        return 0;
    }
    record->transponder = transponder;
    record->lifetimeSeconds = lifetimeSeconds;
    // The record must be complete before the commit below, which hands over the pending changes of
    // the event.
    WriteFrameRecord(*record, kind, false, length, payload);
    m_sdk->EventDataChangesCommit(m_eventHandle);
    return 1;
}
