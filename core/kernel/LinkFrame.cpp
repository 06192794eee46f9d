/*
 * Converts between a message's header fields and the fixed header that precedes its payload on a
 * link. A small writer and reader walk a raw pointer through the header, one field per operator,
 * so the order of the chained fields is the format itself, and encoding and decoding must list
 * them alike. Neither checks a bound: the caller supplies kLinkFrameHeaderSize bytes and judges
 * the announced payload length.
 */
#include "core/kernel/LinkFrame.h"

#include "core/kernel/Message.h"

#include <bit>
#include <cstring>

// Fields are copied as they lie in memory, each in its own width: that is the frame's
// little-endian form only on a little-endian processor.
static_assert(std::endian::native == std::endian::little, "the frame header is little-endian");

namespace {

class HeaderWriter {
public:
    explicit HeaderWriter(uint8_t* header) : m_next(header) {}

    template <typename T>
    HeaderWriter& operator<<(T value) {
        // The argument's type alone decides how many bytes go out, so a getter that returned a
        // wider type would shift every later field. Copying bytes also allows for unaligned
        // fields, such as the 8-byte request tag at offset 34.
        std::memcpy(m_next, &value, sizeof(T));
        m_next += sizeof(T);
        return *this;
    }

private:
    uint8_t* m_next;
};

class HeaderReader {
public:
    explicit HeaderReader(const uint8_t* header) : m_next(header) {}

    template <typename T>
    HeaderReader& operator>>(T& value) {
        std::memcpy(&value, m_next, sizeof(T));
        m_next += sizeof(T);
        return *this;
    }

private:
    const uint8_t* m_next;
};

}  // namespace

void EncodeLinkFrameHeader(const CMessage& message, uint8_t* header) {
    HeaderWriter(header) << message.GetId() << message.GetDestinationModule()
                         << message.GetDestinationProcess() << message.GetDestinationComputer()
                         << message.GetSourceModule() << message.GetSourceProcess()
                         << message.GetSourceComputer() << message.GetVersion()
                         << message.GetRequestTag() << message.GetOriginModule()
                         << message.GetOriginProcess() << message.GetOriginComputer()
                         << static_cast<uint8_t>(message.GetQuery())
                         << static_cast<uint8_t>(message.GetEmptyAnswer()) << message.GetReserved()
                         << static_cast<int32_t>(message.GetPayloadLength());
}

int32_t LinkFramePayloadLength(const uint8_t* header) {
    // The length is the header's last field.
    int32_t length = 0;
    // 63 - 4 = 59, just behind the three single-byte fields, so the length can be read without
    // decoding the rest.
    HeaderReader(header + kLinkFrameHeaderSize - sizeof length) >> length;
    return length;
}

std::unique_ptr<CMessage> DecodeLinkFrameHeader(const uint8_t* header, int32_t& payloadLength) {
    uint16_t id, destinationModule, sourceModule, originModule;
    uint32_t destinationProcess, sourceProcess, version, originProcess;
    uint64_t destinationComputer, sourceComputer, originComputer;
    int64_t requestTag;
    uint8_t query, emptyAnswer, reserved;
    // The widths of these locals add up to the header: 16 bytes for id and destination, 14 for the
    // source, 4 + 8 for version and tag, 14 for the origin, 3 single bytes and 4 for the length,
    // 63 in all.
    HeaderReader(header) >> id >> destinationModule >> destinationProcess >> destinationComputer >>
        sourceModule >> sourceProcess >> sourceComputer >> version >> requestTag >> originModule >>
        originProcess >> originComputer >> query >> emptyAnswer >> reserved >> payloadLength;
    auto message =
        std::make_unique<CMessage>(id, destinationModule, destinationProcess, destinationComputer);
    message->SetSource(sourceModule, sourceProcess, sourceComputer);
    message->SetRequestTag(requestTag);
    message->SetOrigin(originModule, originProcess, originComputer);
    // After the source, which gives the message the own version word: the frame's one holds.
    message->SetRouting(query, emptyAnswer, reserved, version);
    return message;
}
