// CAN frames as the appliance reports them: a frame record's two header bytes, delivery word and
// eight data bytes. Reading the record never goes past its data, and an unpacked onboard message,
// packed and unpacked again, settles after one round: what the server sends from a received
// message reads back as the same message.
#include "core/foundation/VxBuffer.h"
#include "server/appliance/OnboardCanPayloads.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Packer = bool (*)(const OnboardMessage&, uint8_t*, size_t);
using Unpacker = bool (*)(const CanFrame&, OnboardMessage&);

// Turns a message into bytes so that two of them can be compared whole. The kind picks the writer,
// and anything other than a lap or a gap goes through WriteKind258.
std::string Written(const OnboardMessage& message) {
    CVxBuffer buffer(256);
    switch (message.kind) {
        case OnboardMessage::kLap:
            message.WriteKind256(buffer);
            break;
        case OnboardMessage::kGap:
            message.WriteKind257(buffer);
            break;
        default:
            message.WriteKind258(buffer);
            break;
    }
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

// The status is set from the frame before the payload is unpacked. The unpacker has to accept
// whatever it is given here, however short the frame's data, because a refusal fails the check.
OnboardMessage Unpack(const CanFrame& frame, Unpacker unpack) {
    OnboardMessage message;
    InitStatusFromFrame(message, frame);
    FUZZ_CHECK(unpack(frame, message));
    return message;
}

// The frame is taken by value: its identifier, length and delivery state stay as received, and
// only the eight data bytes are replaced by the packed ones.
OnboardMessage Repack(const OnboardMessage& message, CanFrame frame, Packer pack, Unpacker unpack) {
    uint8_t bytes[8];
    FUZZ_CHECK(pack(message, bytes, sizeof bytes));
    std::memcpy(frame.data.data(), bytes, sizeof bytes);
    return Unpack(frame, unpack);
}

void CheckSettles(const CanFrame& frame, Packer pack, Unpacker unpack) {
    // The first unpacking is not compared, since arbitrary bytes may hold something the packer
    // writes differently. Both messages compared have been through the packer, once and twice, and
    // from there nothing may change.
    const OnboardMessage once = Repack(Unpack(frame, unpack), frame, pack, unpack);
    const OnboardMessage twice = Repack(once, frame, pack, unpack);
    FUZZ_CHECK(Written(once) == Written(twice));
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // Builds an input in the order the target reads it: two header bytes, the delivery byte, then
    // the record's data. WriteFrameRecord makes the header, so identifier and length agree with
    // the data.
    const auto seed = [&](uint16_t identifier, uint8_t state, const std::vector<uint8_t>& data) {
        SdkCanMessage record;
        WriteFrameRecord(record, identifier, false, data.size(), data.data());
        std::string input(reinterpret_cast<const char*>(record.header.data()), 2);
        input.push_back(static_cast<char>(state));
        input.append(reinterpret_cast<const char*>(record.data.data()), record.data.size());
        seeds.push_back(input);
    };
    OnboardMessage lap(0, OnboardMessage::kLap);
    lap.position = 3;
    lap.lapTime = 83'456'789;
    lap.laps = 12;
    // One array serves all three packed messages; each is copied into its seed before the next is
    // packed over it.
    std::vector<uint8_t> bytes(8);
    PackPositionMessage(lap, bytes.data(), bytes.size());
    seed(256, 3, bytes);
    OnboardMessage gaps(0, OnboardMessage::kGap);
    gaps.gaps[0] = {1, 0, 1'234'567};
    PackGapsMessage(gaps, bytes.data(), bytes.size());
    seed(257, 1, bytes);
    OnboardMessage personal(0, OnboardMessage::kPersonal);
    personal.lastLapDifference = -1'500'000;
    PackDifferencesMessage(personal, bytes.data(), bytes.size());
    seed(258, 2, bytes);
    seed(500, 3, {0x00, 0x29});
    seed(1841, 0, {0xB0, 0x00, 0x01});
    seed(1841, 0, {0xB1, 0x00, 0x01});
    seed(300, 3, std::vector<uint8_t>(8, 0xFF));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    SdkCanMessage record;
    record.header[0] = input.Byte();
    record.header[1] = input.Byte();
    record.delivery = input.Byte();
    const std::string payload = input.Bytes(8);
    // The copy goes by the payload's own size, so an input that ends early does not make it read
    // past the string.
    std::memcpy(record.data.data(), payload.data(), payload.size());
    record.transponder = 4711;

    CanFrame frame;
    ReadFrameRecord(record, frame);
    // This bound must hold for any two header bytes, since the length is used below as an index
    // into the data and as the count to write back.
    FUZZ_CHECK(frame.length <= 8);
    FUZZ_CHECK(frame.deliveryState <= 3);
    // Bytes past the length must read as zero even if the record carried something there: with a
    // length of 3, data[3] to data[7] are checked.
    for (size_t i = frame.length; i < frame.data.size(); ++i) {
        FUZZ_CHECK(frame.data[i] == 0);
    }
    // The header written back from the frame reads as the same frame.
    SdkCanMessage written;
    WriteFrameRecord(written, frame.identifier, frame.remoteRequest, frame.length,
                     frame.data.data());
    // WriteFrameRecord is not given these three, so they are carried over by hand to make the
    // second record match the first.
    written.transponder = record.transponder;
    written.delivery = record.delivery;
    written.time = record.time;
    CanFrame again;
    ReadFrameRecord(written, again);
    FUZZ_CHECK(again.identifier == frame.identifier && again.length == frame.length &&
               again.data == frame.data && again.remoteRequest == frame.remoteRequest);

    OnboardMessage header;
    InitStatusFromFrame(header, frame);
    FUZZ_CHECK(header.status <= 3 || header.status == onboard::kStatusAcknowledged);

    switch (frame.identifier) {
        case onboard::kPositionKind:
            CheckSettles(frame, PackPositionMessage, UnpackPositionMessage);
            FUZZ_CHECK(GetPositionMessageVersion(frame) <= 7);
            break;
        case onboard::kGapsKind:
            CheckSettles(frame, PackGapsMessage, UnpackGapsMessage);
            break;
        case onboard::kDifferencesKind:
            CheckSettles(frame, PackDifferencesMessage, UnpackDifferencesMessage);
            break;
        case onboard::kAcknowledgementKind:
            FUZZ_CHECK(UnpackAcknowledgement(frame, header));
            // A kind here is a CAN identifier, and the standard ones have 11 bits, so it stays
            // below 2048; the sequence number must fit in three bits.
            FUZZ_CHECK(header.kind < 2048 && header.sequenceNumber < 8);
            break;
        case onboard::kNotLicensedKind: {
            uint16_t refused = 0;
            // Two separate tests have to agree: the reply is readable exactly when the record
            // counts as an onboard frame. Either answer is accepted, a difference is not.
            FUZZ_CHECK(ReadNotLicensedReply(frame, refused) == IsOnboardFrame(record));
            break;
        }
        default:
            // A record with any other identifier must not be taken for an onboard frame, so a kind
            // added to IsOnboardFrame needs its own case above.
            FUZZ_CHECK(!IsOnboardFrame(record));
            break;
    }
    return 0;
}
