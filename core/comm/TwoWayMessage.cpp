/*
 * Converts a two-way message to and from its wire form and to display text; Write puts the id
 * first, but Read starts after it, as the receiver needs the id to create or find the message.
 */
#include "core/comm/TwoWayMessage.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/PayloadFields.h"


void C2WayMessage::Write(CVxBuffer& buffer) const {
    buffer.PutInt64(m_id);
    WritePayload(*this, buffer);
}

void C2WayMessage::Read(CVxBuffer& buffer) {
    // Fields are read into a copy that already has the id and replaces this message only when the
    // whole read succeeded.
    C2WayMessage read(*this);
    CPayloadReader reader(buffer);
    read.Fields(reader);
    if (!buffer.Failed()) {
        *this = std::move(read);
    }
}

void C2WayMessage::CopyFrom(const C2WayMessage& other) {
    const int64_t id = m_id;
    *this = other;
    m_id = id;
}

const char* C2WayMessage::GetStatusText(uint16_t status) {
    switch (status) {
        case kAdded:
            return "Added";
        case kAccepted:
            return "Accepted";
        case kRejected:
            return "Rejected";
        case kDeleted:
            return "Deleted";
        case kSent:
            return "Sent";
        case kReceived:
            return "Received";
        default:
            return "";
    }
}

std::string C2WayMessage::GetPayloadText() const {
    return FormatHexBytes(m_payload, ":");
}
