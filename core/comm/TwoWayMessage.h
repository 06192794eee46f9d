#pragma once

#include "core/model/DM2WayMessage.h"

#include <cstdint>
#include <string>

class CVxBuffer;

// A two-way message as the two-way manager (module 8) keeps it: the decoder-side record with
// the message's 64-bit id (decoder in the high half, number in the low one) and a tag. Consoles
// create messages with id 0; the server numbers them.
class C2WayMessage : public CDM2WayMessage {
public:
    enum Status : uint16_t {
        kAdded = 1,
        kAccepted = 2,
        kRejected = 3,
        kDeleted = 4,
        kSent = 6,
        kReceived = 7,
    };

    explicit C2WayMessage(int64_t id = 0) : m_id(id) {}

    // Id, decoder, target, number, status, payload, parameter, status time, time-out, kind, tag.
    void Write(CVxBuffer& buffer) const;
    // Everything after the id, which the reader takes first. A short read leaves the message
    // unchanged.
    void Read(CVxBuffer& buffer);
    // Every field but the id.
    void CopyFrom(const C2WayMessage& other);

    // "Added", "Accepted" ...; the empty text for any other code.
    static const char* GetStatusText(uint16_t status);
    // Each byte as two hex digits and a space, a colon before every byte but the first.
    std::string GetPayloadText() const;

    int64_t GetId() const { return m_id; }
    void SetId(int64_t id) { m_id = id; }
    uint32_t GetTag() const { return m_tag; }
    void SetTag(uint32_t tag) { m_tag = tag; }

    template <typename F>
    void Fields(F& f) {
        f(m_decoder); f(m_target); f(m_number); f(m_status); f(m_payload); f(m_parameter);
        f(m_statusTime); f(m_timeout); f(m_kind); f(m_tag);
    }

private:
    int64_t m_id;
    uint32_t m_tag = 0;
};

// A change to a held message: a full copy of it, queued until the next commit.
class CModify2WayMessage : public C2WayMessage {
public:
    CModify2WayMessage() = default;
    CModify2WayMessage& operator=(const C2WayMessage& held) {
        C2WayMessage::operator=(held);
        return *this;
    }
};
