// Feeds the appliance connector the live event reports an appliance sends: passings, I/O events
// and passing triggers, each with a notification kind, any times and ids. Nothing an appliance
// reports may end the process; only a live report adds a passing, each at most once, and every
// passing sent out carries times whose difference was held.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BasePassing.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/server/appliance/ConnectorOwner.h"

using namespace DecoderManagerMessageIds;

namespace {

constexpr uint32_t kLoop = 4;
constexpr uint64_t kDevice = 0x77;

// The two halves are read in separate statements so that the low word is taken before the high
// one. As operands of one expression, the two calls could run in either order.
int64_t Int64(FuzzInput& input) {
    const uint64_t low = input.UInt32();
    const uint64_t high = input.UInt32();
    return static_cast<int64_t>(low | (high << 32));
}

// One record: a type byte, then its fields; the loop and device are mostly the configured ones.
SdkEvent Record(FuzzInput& input) {
    const uint8_t type = input.Byte();
    // The top bit chooses between the configured loop or device and one taken from the record id,
    // while type % 3 uses the whole byte. So 0x00 is a passing on loop 4, and 0x81 (129 % 3 = 0)
    // is a passing on a loop numbered by its id.
    const bool known = (type & 0x80) == 0;
    const int64_t utc = Int64(input);
    const int64_t local = Int64(input);
    const uint32_t id = input.UInt32();
    const uint32_t flags = input.UInt32();
    switch (type % 3) {
        case 0: {
            SdkPassing passing;
            passing.utcTime = utc;
            passing.localTime = local;
            passing.passingId = id;
            passing.loopId = known ? static_cast<int32_t>(kLoop) : static_cast<int32_t>(id);
            passing.transponder = input.UInt32();
            passing.flags = flags;
            // The cast keeps the low 16 bits, so negative strengths occur too.
            passing.strengthHundredths = static_cast<int16_t>(input.UInt32());
            passing.hits = static_cast<uint16_t>(input.UInt32());
            return passing;
        }
        case 1: {
            SdkIoEvent event;
            event.deviceId = known ? kDevice : id;
            event.utcTime = utc;
            event.localTime = local;
            event.eventId = id;
            event.terminalId = static_cast<int32_t>(input.Byte() % 3);
            event.flags = flags;
            return event;
        }
        default: {
            SdkPassingTrigger trigger;
            trigger.utcTime = utc;
            trigger.localTime = local;
            trigger.loopId = known ? static_cast<int32_t>(kLoop) : static_cast<int32_t>(id);
            trigger.transponder = input.UInt32();
            trigger.flags = flags;
            return trigger;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same instant as utc in MakeFuzzSeeds, so the seeded events happen at the clock's present
    // time. As the first local it is destroyed last, after the connector.
    CManualClock clock(1'709'294'400'000'000);
    ConnectorOwner owner;
    owner.module.m_settings = {{"KTX/IOTerminalID", "1"}, {"KTX/IOChannel2", "3"}};
    CKTXConnector connector(owner, {});
    // The settings have to be in the module before this call, and the decoder below carries the
    // loop and device that Record uses for known events.
    connector.ReadSettings();
    CSDKDecoder decoder(owner.module);
    decoder.SetId(kLoop);
    decoder.SetDecoderId(kLoop);
    decoder.SetDeviceNumber(static_cast<uint32_t>(kDevice));
    decoder.SetPhotocell1Input(1);
    decoder.SetStartPulseInput(2);
    connector.SetDecoderSetting(decoder);

    FuzzInput input(data, size);
    size_t live = 0;
    while (!input.Empty()) {
        const int change = input.Byte() % 6;
        std::vector<SdkEvent> records;
        // At most three records go into one report, and a count larger than the remaining input
        // ends early, which also keeps the outer loop finite.
        for (uint8_t count = input.Byte() % 4; count > 0 && !input.Empty(); --count) {
            records.push_back(Record(input));
        }
        // Records are counted whatever their type, because the same mixed list goes to all three
        // handlers below. Each handler therefore also meets records that are not of its own kind.
        live += change == sdk::kChangeLive ? records.size() : 0;
        connector.OnPassings(change, records);
        connector.OnIoEvents(change, records);
        connector.OnPassingTriggers(change, records);
    }
    const auto sent = owner.SentWith(VDM_Passings);
    // A live I/O event gives a passing or a flag, a live passing at most one passing.
    FUZZ_CHECK(sent.size() <= 2 * live);
    for (const auto& message : sent) {
        // The extra byte means that even an empty payload asks for a buffer of at least one byte.
        CVxBuffer buffer(static_cast<uint32_t>(message.payload.size() + 1));
        buffer.PutBytes(message.payload.data(), message.payload.size());
        buffer.Rewind();
        int32_t marker = 0;
        uint32_t count = 0;
        uint32_t id = 0;
        // The message starts with a marker of -1, a count of 1 and the passing's id. The id is
        // read here because the constructor takes it and the read form of Serialize starts after
        // it.
        buffer.GetInt32(marker).GetUInt32(count).GetUInt32(id);
        CBasePassing passing(id);
        passing.Serialize(buffer, true);
        FUZZ_CHECK(!buffer.Failed() && marker == -1 && count == 1);
        int64_t local = 0;
        // The builtin returns true when the sum does not fit in 64 bits. An offset of 1 on the
        // largest int64_t would fail here, so UTC time plus offset must give a local time that can
        // be represented.
        FUZZ_CHECK(!__builtin_add_overflow(passing.GetUtcTime(), passing.GetOffsetTime(), &local));
    }
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    // Builds 37 bytes in the order Record reads them: the type, two 8-byte times, then five 4-byte
    // words. The id and flags are followed by extra three times, which a passing takes as
    // transponder, strength and hits.
    auto record = [](uint8_t type, int64_t utc, int64_t local, uint32_t id, uint32_t flags,
                     uint32_t extra) {
        std::string bytes(1, static_cast<char>(type));
        for (const uint64_t word : {static_cast<uint64_t>(utc), static_cast<uint64_t>(local)}) {
            for (int i = 0; i < 8; ++i) {
                bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
            }
        }
        for (const uint32_t word : {id, flags, extra, extra, extra}) {
            for (int i = 0; i < 4; ++i) {
                bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
            }
        }
        return bytes;
    };
    const int64_t utc = 1'709'294'400'000'000;
    const int64_t hour = 3'600'000'000;
    std::vector<std::string> seeds;
    for (const char change : {0, 1, 2, 3}) {
        // The first byte is the change kind, the second the record count. The times differ by one
        // hour, so the local offset is not zero.
        seeds.push_back(std::string(1, change) + std::string(1, 3) +
                        record(0, utc, utc + hour, 7, 0, 1234) +
                        record(1, utc, utc + hour, 8, 1, 0) +
                        record(2, utc, utc + hour, 9, 1u << 10, 1234));
    }
    seeds.push_back(std::string(1, 1) + std::string(1, 1) + record(0, utc, utc, 7, 1u << 10, 5));
    return seeds;
}
