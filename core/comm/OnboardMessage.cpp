/*
 * Moves onboard messages between objects and a byte buffer by running one field list per part with
 * either a reader or a writer, so both directions keep the same order. Key and kind stand outside
 * the lists: the caller takes them from the buffer and sets up the message with them, then reads
 * the header, then the body that fits the kind. Writing a kind puts out its header first.
 */
#include "core/comm/OnboardMessage.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/PayloadFields.h"


namespace {

// Reads one part of the message into a copy and takes it only when it read whole.
template <typename Part>
bool ReadPart(OnboardMessage& message, CVxBuffer& buffer, Part part) {
    // Starting from a copy keeps the parts read earlier, such as the header while a body is read,
    // and lets a failed read drop its half-filled fields.
    OnboardMessage read(message);
    CPayloadReader reader(buffer);
    part(read, reader);
    if (buffer.Failed()) {
        return false;
    }
    message = std::move(read);
    return true;
}

template <typename Part>
void WritePart(const OnboardMessage& message, CVxBuffer& buffer, Part part) {
    CPayloadWriter writer(buffer);
    // The field lists are non-const because a reader fills the members through them, so writing a
    // const message needs the cast.
    part(const_cast<OnboardMessage&>(message), writer);
}

}  // namespace

// Assigning a fresh object also resets the body fields of the other kinds, so nothing of an
// earlier message stays.
void OnboardMessage::Init(int64_t newKey, uint16_t newKind) {
    *this = OnboardMessage(newKey, newKind);
}

OnboardMessage::OnboardMessage(int64_t newKey, uint16_t newKind) : key(newKey), kind(newKind) {}

void OnboardMessage::InitKind256(int64_t newKey) {
    Init(newKey, kLap);
}

void OnboardMessage::InitKind257(int64_t newKey) {
    Init(newKey, kGap);
}

void OnboardMessage::InitKind258(int64_t newKey) {
    Init(newKey, kPersonal);
}

bool OnboardMessage::ReadHeader(CVxBuffer& buffer) {
    return ReadPart(*this, buffer, [](OnboardMessage& m, CPayloadReader& r) { m.HeaderFields(r); });
}

void OnboardMessage::WriteHeader(CVxBuffer& buffer) const {
    buffer.PutInt64(key).PutUInt16(kind);
    WritePart(*this, buffer, [](OnboardMessage& m, CPayloadWriter& w) { m.HeaderFields(w); });
}

bool OnboardMessage::ReadKind256(CVxBuffer& buffer) {
    return ReadPart(*this, buffer, [](OnboardMessage& m, CPayloadReader& r) { m.Kind256Fields(r); });
}

bool OnboardMessage::ReadKind257(CVxBuffer& buffer) {
    return ReadPart(*this, buffer, [](OnboardMessage& m, CPayloadReader& r) { m.Kind257Fields(r); });
}

bool OnboardMessage::ReadKind258(CVxBuffer& buffer) {
    return ReadPart(*this, buffer, [](OnboardMessage& m, CPayloadReader& r) { m.Kind258Fields(r); });
}

// The kind goes out as stored, so it must already be 256 to match this body.
void OnboardMessage::WriteKind256(CVxBuffer& buffer) const {
    WriteHeader(buffer);
    WritePart(*this, buffer, [](OnboardMessage& m, CPayloadWriter& w) { m.Kind256Fields(w); });
}

void OnboardMessage::WriteKind257(CVxBuffer& buffer) const {
    WriteHeader(buffer);
    WritePart(*this, buffer, [](OnboardMessage& m, CPayloadWriter& w) { m.Kind257Fields(w); });
}

void OnboardMessage::WriteKind258(CVxBuffer& buffer) const {
    WriteHeader(buffer);
    WritePart(*this, buffer, [](OnboardMessage& m, CPayloadWriter& w) { m.Kind258Fields(w); });
}

std::string OnboardMessage::FormatTitle() const {
    return FormatHexBytes(rawData, "|");
}

// A message whose status was never read holds 65535 and gives the empty text.
std::string OnboardMessage::GetStatusText() const {
    switch (status) {
        case 0:
            return LanguageText("lgLabel_Queued");
        case 1:
            return LanguageText("lgLabel_Sent");
        case 2:
            return LanguageText("lgLabel_Failed_Items");
        case 3:
            return LanguageText("lgLabel_Received");
        case 99:
            return LanguageText("lgLabel_Acknowledged");
        default:
            return {};
    }
}
