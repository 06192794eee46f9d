// The multi-loop and results-information feeds with a console's messages from outside: any id
// of either family, or next to it, with any payload. Ids outside the feed's family change
// nothing and get no answer; the settings answer always reads back whole; a settings payload
// is taken whole or not at all; the default-rates answer holds the ten defaults. The TCP port
// of a payload is made 0 and every COM port leads nowhere, so no input reaches a real port.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "feeds/vandrel/KDSFeed.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VandrelFeed.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

namespace {

using namespace FeedMessageIds;

// Where the TCP port lies in a settings payload: after three int32 and three bytes.
constexpr size_t kTcpPortOffset = 15;

struct Harness {
    Harness() {
        for (int port = 1; port <= 255; ++port) {
            setenv(("TRAMOX_COM" + std::to_string(port)).c_str(), "/nonexistent/fuzz-line", 1);
        }
    }
    FeedHostModule host;
    CRMComm comm{&host, 1};
};

Harness& GetHarness() {
    static Harness harness;
    return harness;
}

std::string SettingsBytes(CVandrelFeed& feed, uint16_t id) {
    CMessage request(id, 0, 0, 0);
    const std::unique_ptr<CMessage> reply = feed.HandleMessage(id, request);
    FUZZ_CHECK(reply != nullptr && reply->GetId() == id);
    return std::string(reinterpret_cast<const char*>(reply->GetData()), reply->GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    for (uint8_t choice = 0; choice < 2; ++choice) {
        FeedCommonSettings common;
        common.enabled = 1;
        common.versionInfo = "5.9.0";
        FeedRepeatRates rates;
        rates.rates = {1, 60, 30, 15, 20, 30, 15, 30, 30, 60};
        CVxBuffer buffer(256);
        buffer.PutUInt8(choice).PutUInt8(2);
        common.WriteTo(buffer);
        VandrelSettingsApply{{}, {"$", "|", 0, 1, 1, 1}, rates}.WriteTo(buffer);
        seeds.push_back(BufferBytes(buffer));
    }
    seeds.push_back(std::string("\x00\x03", 2));
    seeds.push_back(std::string("\x01\x00", 2));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = GetHarness();
    FuzzInput input(data, size);
    const bool kds = (input.Byte() & 1) != 0;
    // The family's ids, and one on either side.
    const uint16_t first = kds ? FEED_KDSStatus : FEED_VandrelStatus;
    const uint16_t last = kds ? FEED_KDSSetSettings : FEED_VandrelDefaultRates;
    const auto id = static_cast<uint16_t>(first - 1 + input.Byte() % (last - first + 3));
    std::string payload = input.Rest();
    if (id == (kds ? FEED_KDSSetSettings : FEED_VandrelSetSettings) &&
        payload.size() >= kTcpPortOffset + 4) {
        payload.replace(kTcpPortOffset, 4, std::string(4, '\0'));
    }
    harness.host.Forget();
    harness.host.SetSettings({{"Vandrel/TCPIPPort", "0"}, {"KDS/TCPIPPort", "0"}});
    std::unique_ptr<CDataFeed> created =
        kds ? CreateKDSFeed(harness.host, harness.comm) : CreateVandrelFeed(harness.host, harness.comm);
    auto& feed = static_cast<CVandrelFeed&>(*created);
    const uint16_t settingsId = kds ? FEED_KDSSettings : FEED_VandrelSettings;
    const std::string before = SettingsBytes(feed, settingsId);

    CMessage message(id, 0, 0, 0);
    message.PutBytes(reinterpret_cast<const uint8_t*>(payload.data()),
                     static_cast<uint32_t>(payload.size()));
    message.Rewind();
    const std::unique_ptr<CMessage> reply = feed.HandleMessage(id, message);
    const std::string after = SettingsBytes(feed, settingsId);

    if (id < first || id > last) {
        FUZZ_CHECK(reply == nullptr);
        FUZZ_CHECK(after == before);
    } else if (id == FEED_VandrelDefaultRates) {
        FUZZ_CHECK(reply != nullptr);
        FeedRepeatRates rates;
        CVxBuffer read(64);
        read.PutBytes(reply->GetData(), reply->GetLength());
        read.Rewind();
        FUZZ_CHECK(rates.ReadFrom(read));
        for (int index = 0; index < COutputStreamVDFeed::kRateCount; ++index) {
            FUZZ_CHECK(static_cast<uint32_t>(rates.rates[static_cast<size_t>(index)]) ==
                       COutputStreamVDFeed::kDefaultRates[static_cast<size_t>(index)]);
        }
    } else if (id == settingsId) {
        FUZZ_CHECK(reply != nullptr && after == before);
    }
    // The answer always reads back whole.
    CVxBuffer answer(256);
    FillBuffer(answer, after);
    FeedCommonSettings common;
    VandrelSettingsAnswer settings;
    FUZZ_CHECK(common.ReadFrom(answer) && settings.ReadFrom(answer));
    return 0;
}
