#include "core/kernel/LinkFrame.h"

#include "core/kernel/Message.h"

namespace {

class HeaderWriter {
public:
    explicit HeaderWriter(uint8_t* header) : m_next(header) {}

    template <typename T>
    HeaderWriter& operator<<(T value) {
        for (size_t i = 0; i < sizeof(T); ++i) {
            *m_next++ = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        }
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
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            bits |= static_cast<uint64_t>(*m_next++) << (8 * i);
        }
        value = static_cast<T>(bits);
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
                         << static_cast<int32_t>(message.GetLength());
}

std::unique_ptr<CMessage> DecodeLinkFrameHeader(const uint8_t* header, int32_t& payloadLength) {
    uint16_t id, destinationModule, sourceModule, originModule;
    uint32_t destinationProcess, sourceProcess, version, originProcess;
    uint64_t destinationComputer, sourceComputer, originComputer;
    int64_t requestTag;
    uint8_t query, emptyAnswer, reserved;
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
