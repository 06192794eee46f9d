// Feeds the messages a console sends to a feed (status, settings, set settings, select run,
// reset) with fuzzed payloads. A settings payload is applied whole or not at all: after a
// refusal the settings the feed reports are those it had; after an apply they are exactly those
// sent. Every reply reads back in its own form. The TCP port of a payload is made 0 (the system
// chooses) and every COM port leads nowhere, so no input reaches a real port or line.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"
#include "feeds/stream/OutputStream.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

using namespace FeedMessageIds;

namespace {

// Where the TCP port lies in a settings payload: after three int32 and three bytes.
constexpr size_t kTcpPortOffset = 15;

// A feed of the multi-loop family over a plain stream.
class FuzzFeed : public CDataFeed {
public:
    FuzzFeed(CBaseModule& host, CRMComm& rmComm) : CDataFeed(host, rmComm) {
        SetStream(std::make_unique<COutputStream>(host, "DataFeed", "Vandrel", 0));
    }

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override {
        switch (id) {
            case FEED_VandrelStatus:
                return MakeStatusReply(id);
            case FEED_VandrelSettings:
                return MakeSettingsReply(id);
            case FEED_VandrelSetSettings:
                m_applied = ApplySettings(message);
                return nullptr;
            case FEED_ScoreboardAttachRun: {
                uint32_t runId = 0;
                message.GetUInt32(runId);
                if (!message.Failed()) {
                    SelectRun(runId);
                }
                return nullptr;
            }
            case FEED_ScoreboardRefresh:
                ResetOutput();
                return nullptr;
            default:
                return nullptr;
        }
    }
    void OnTimer(int32_t) override {}
    void AttachRun(CRun*, uint32_t) override {}
    void DetachRun() override {}
    void Refresh() override {}
    void SendInitRecords() override {}

    bool m_applied = false;
};

struct Harness {
    Harness() {
        for (int port = 1; port <= 255; ++port) {
            setenv(("TRAMOX_COM" + std::to_string(port)).c_str(), "/nonexistent/fuzz-line", 1);
        }
    }
    FeedHostModule host;
    CRMComm rmComm{&host, 1};
};

Harness& GetHarness() {
    static Harness harness;
    return harness;
}

std::string SettingsBytes(FuzzFeed& feed) {
    CMessage request(FEED_VandrelSettings, 32, 0, 0);
    std::unique_ptr<CMessage> reply = feed.HandleMessage(FEED_VandrelSettings, request);
    FUZZ_CHECK(reply != nullptr);
    reply->Rewind();
    FeedCommonSettings settings;
    FUZZ_CHECK(settings.ReadFrom(*reply));
    FUZZ_CHECK(reply->GetPosition() == reply->GetLength());
    return BufferBytes(*reply);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // Settings: disabled, enabled, enabled with a line in each parity.
    for (uint8_t parity = 0; parity <= 4; ++parity) {
        FeedCommonSettings settings;
        settings.enabled = parity == 0 ? 0 : 1;
        settings.comPort = parity < 2 ? 0 : 2;
        settings.parity = parity;
        settings.stopBits = 1;
        settings.versionInfo = "5.9.0";
        CVxBuffer buffer(64);
        buffer.PutUInt8(0);
        settings.WriteTo(buffer);
        seeds.push_back(BufferBytes(buffer));
    }
    // Select run, reset and a status request, each with a run id as payload.
    for (uint8_t choice = 1; choice <= 3; ++choice) {
        CVxBuffer buffer(8);
        buffer.PutUInt8(choice);
        buffer.PutUInt32(0x40000001);
        seeds.push_back(BufferBytes(buffer));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = GetHarness();
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    std::string payload = input.Rest();
    harness.host.Forget();
    FuzzFeed feed(harness.host, harness.rmComm);

    switch (choice % 5) {
        case 0: {
            const std::string before = SettingsBytes(feed);
            if (payload.size() >= kTcpPortOffset + 4) {
                payload.replace(kTcpPortOffset, 4, std::string(4, '\0'));
            }
            CMessage message(FEED_VandrelSetSettings, 32, 0, 0);
            FillBuffer(message, payload);
            feed.HandleMessage(FEED_VandrelSetSettings, message);
            const std::string after = SettingsBytes(feed);
            if (!feed.m_applied) {
                FUZZ_CHECK(after == before);
                break;
            }
            // What was applied is what the feed now reports.
            CVxBuffer sent(64);
            FillBuffer(sent, payload);
            FeedCommonSettings applied;
            FUZZ_CHECK(applied.ReadFrom(sent));
            CVxBuffer expected(64);
            applied.WriteTo(expected);
            FUZZ_CHECK(BufferBytes(expected) == after);
            std::unique_ptr<CMessage> status = feed.HandleMessage(FEED_VandrelStatus, message);
            if (status != nullptr) {
                status->Rewind();
                FeedStatus read;
                FUZZ_CHECK(read.ReadFrom(*status));
            }
            break;
        }
        case 1:
        case 2: {
            CMessage message(FEED_ScoreboardAttachRun, 32, 0, 0);
            FillBuffer(message, payload);
            feed.HandleMessage(choice % 5 == 1 ? FEED_ScoreboardAttachRun : FEED_ScoreboardRefresh,
                               message);
            FUZZ_CHECK(feed.GetRun() == nullptr);
            break;
        }
        default: {
            // Requests whose payload means nothing: answered as without one.
            CMessage message(FEED_VandrelStatus, 32, 0, 0);
            FillBuffer(message, payload);
            FUZZ_CHECK(feed.HandleMessage(FEED_VandrelStatus, message) == nullptr);
            SettingsBytes(feed);
            break;
        }
    }
    return 0;
}
