// Feeds the scoreboard feed and the local app feed the messages a console sends them (status,
// settings, set settings, hold, select run, reset) with fuzzed payloads, between their periodic
// steps, while they follow a run whose information and results views carry fuzzed rows. A
// settings payload is applied whole or not at all: after a refusal the feed reports the settings
// it had, after an apply exactly those sent (its flags as 0 or 1), and the run records are built
// for legacy boards exactly when the legacy mode is on. Every reply reads back in its own form.
// TCP ports in payloads are made 0 (the system chooses) and every COM port leads nowhere, so no
// input reaches a real port or line.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/XmlCodePoints.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/sorvane/AppFeedLocal.h"
#include "feeds/sorvane/ScoreboardFeed.h"
#include "feeds/sorvane/SorvInfoBase.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/sorvane/RunViews.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

using namespace FeedMessageIds;

namespace {

// Where the TCP port lies in a settings payload: the scoreboard's after three int32 and three
// bytes, the app feed's after one int32.
constexpr size_t kScoreboardPortOffset = 15;
constexpr size_t kAppFeedPortOffset = 4;

// What an input does, one step at a time: the first six are the messages of the feed's family,
// whose ids follow its status id in this order.
enum Operation : uint8_t {
    kStatus,
    kSettings,
    kSetSettings,
    kHold,
    kSelectRun,
    kReset,
    kStep,
    kRefresh,
    kOperations
};
static_assert(FEED_ScoreboardStatus + kSetSettings == FEED_ScoreboardSetSettings &&
              FEED_ScoreboardStatus + kReset == FEED_ScoreboardRefresh &&
              FEED_AppFeedStatus + kSetSettings == FEED_AppFeedSetSettings &&
              FEED_AppFeedStatus + kReset == FEED_AppFeedRefresh);

struct Harness {
    Harness() {
        for (int port = 1; port <= 255; ++port) {
            setenv(("TRAMOX_COM" + std::to_string(port)).c_str(), "/nonexistent/fuzz-line", 1);
        }
        comm.Load();
    }
    FeedHostModule scoreboardHost{32};
    FeedHostModule appFeedHost{67};
    RMCommFixture comm;
};

Harness& GetHarness() {
    static Harness harness;
    return harness;
}

// The settings the scoreboard feed reports, in its own form.
struct ScoreboardReply {
    FeedCommonSettings common;
    SorvaneStreamSettings stream;
    ScoreboardFeedSettings feed;
    bool ReadFrom(CVxBuffer& buffer) {
        return common.ReadFrom(buffer) && stream.ReadFrom(buffer) && feed.ReadFrom(buffer);
    }
    void WriteTo(CVxBuffer& buffer) const {
        common.WriteTo(buffer);
        stream.WriteTo(buffer);
        feed.WriteTo(buffer);
    }
};

// The settings reply, checked to read back whole in the feed's form.
std::string SettingsBytes(CDataFeed& feed, uint16_t family, bool appFeed) {
    const uint16_t id = family + kSettings;
    CMessage request(id, 32, 0, 0);
    std::unique_ptr<CMessage> reply = feed.HandleMessage(id, request);
    FUZZ_CHECK(reply != nullptr);
    reply->Rewind();
    if (appFeed) {
        AppFeedStreamSettings settings;
        FUZZ_CHECK(settings.ReadFrom(*reply));
    } else {
        ScoreboardReply settings;
        FUZZ_CHECK(settings.ReadFrom(*reply));
    }
    FUZZ_CHECK(reply->GetPosition() == reply->GetLength());
    return BufferBytes(*reply);
}

// What the feed must report after the payload was applied, or empty when it must refuse it.
std::string ExpectedSettings(const std::string& payload, bool appFeed) {
    CVxBuffer sent(64);
    FillBuffer(sent, payload);
    CVxBuffer expected(64);
    if (appFeed) {
        AppFeedStreamSettings settings;
        if (!settings.ReadFrom(sent)) {
            return {};
        }
        settings.WriteTo(expected);
    } else {
        ScoreboardReply settings;
        // A version text the settings file could not keep refuses the payload.
        if (!settings.ReadFrom(sent) || !IsUtf8Text(settings.common.versionInfo)) {
            return {};
        }
        settings.feed.legacyMode = settings.feed.legacyMode != 0 ? 1 : 0;
        settings.feed.autoRefreshMode = settings.feed.autoRefreshMode != 0 ? 1 : 0;
        settings.WriteTo(expected);
    }
    return BufferBytes(expected);
}

void SetSettings(CDataFeed& feed, uint16_t family, bool appFeed, std::string payload) {
    const size_t portOffset = appFeed ? kAppFeedPortOffset : kScoreboardPortOffset;
    if (payload.size() >= portOffset + 4) {
        payload.replace(portOffset, 4, std::string(4, '\0'));
    }
    const std::string before = SettingsBytes(feed, family, appFeed);
    const uint16_t id = family + kSetSettings;
    CMessage message(id, 32, 0, 0);
    FillBuffer(message, payload);
    const std::unique_ptr<CMessage> answer = feed.HandleMessage(id, message);
    const std::string after = SettingsBytes(feed, family, appFeed);
    const std::string expected = ExpectedSettings(payload, appFeed);
    FUZZ_CHECK(after == (expected.empty() ? before : expected));
    // A refusal is answered with the settings in force; an applied set is not answered.
    if (expected.empty()) {
        FUZZ_CHECK(answer != nullptr && answer->GetId() == family + kSettings);
        FUZZ_CHECK(BufferBytes(*answer) == before);
    } else {
        FUZZ_CHECK(answer == nullptr);
    }
    if (!appFeed) {
        auto& scoreboard = static_cast<CScoreboardFeed&>(feed);
        FUZZ_CHECK(scoreboard.GetInfoBuilder() != nullptr);
        FUZZ_CHECK(scoreboard.GetInfoBuilder()->IsCadrelle() == scoreboard.GetLegacyMode());
    }
}

std::string Text(FuzzInput& input) {
    return input.Bytes(input.Byte() % 64);
}

int64_t Int64(FuzzInput& input) {
    const uint64_t low = input.UInt32();
    return static_cast<int64_t>(low | (static_cast<uint64_t>(input.UInt32()) << 32));
}

RunViews::RunInfo FuzzRunInfo(FuzzInput& input) {
    RunViews::RunInfo info;
    info.track = Text(input);
    const int64_t lengthBits = Int64(input);
    std::memcpy(&info.length, &lengthBits, sizeof info.length);
    info.run = Text(input);
    info.lapsToGo = static_cast<int32_t>(input.UInt32());
    info.timeToGo = Int64(input);
    info.timeOfDay = Int64(input);
    info.elapsed = Int64(input);
    info.flag = input.UInt32();
    info.flagKind = input.UInt32();
    return info;
}

std::vector<RunViews::Entry> FuzzEntries(FuzzInput& input) {
    std::vector<RunViews::Entry> entries;
    for (uint8_t count = input.Byte() % 4; count > 0; --count) {
        RunViews::Entry entry{};
        entry.id = static_cast<int32_t>(input.UInt32());
        entry.no = Text(input);
        entry.registration = Text(input);
        entry.transponders = Text(input);
        entry.first = Text(input);
        entry.last = Text(input);
        entry.name = Text(input);
        entry.additional0 = Text(input);
        entry.additional1 = Text(input);
        entry.className = Text(input);
        entry.hidden = input.Byte() & 1;
        entries.push_back(entry);
    }
    return entries;
}

// The run's views as the result manager fills them, for the views the feed subscribed to.
void FillRunViews(RMCommFixture& comm, FuzzInput& input) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", RMCommFixture::kRun);
    CVxView* info = comm.Comm().GetView("lgView_RunInfo", false, parameters, 0);
    CVxView* competitors = comm.Comm().GetView("lgView_Competitors", false, parameters, 0);
    CVxView* results = comm.Comm().GetView("lgView_Results", false, parameters, 0);
    FUZZ_CHECK(info != nullptr && competitors != nullptr && results != nullptr);
    ApplyColumns(*info, RunViews::RunInfoColumns());
    ApplyColumns(*competitors, RunViews::ResultsColumns());
    ApplyColumns(*results, RunViews::ResultsColumns());
    ApplyFull(*results, RunViews::Rows(FuzzEntries(input)));
    ApplyFull(*competitors, RunViews::Rows(FuzzEntries(input)));
    ApplyFull(*info, RunViews::Rows(FuzzRunInfo(input)));
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // Each feed, with and without a run: its settings (the scoreboard's with legacy mode and
    // the automatic refresh on), a hold and its end, a step, a refresh and a reset.
    for (uint8_t setup = 0; setup < 4; ++setup) {
        const bool appFeed = (setup & 1) != 0;
        CVxBuffer buffer(256);
        buffer.PutUInt8(setup);
        if ((setup & 2) != 0) {
            const RunViews::Entry anna = RunViews::Anna();
            for (int view = 0; view < 2; ++view) {
                buffer.PutUInt8(1);
                buffer.PutUInt32(static_cast<uint32_t>(anna.id));
                for (const std::string* text :
                     {&anna.no, &anna.registration, &anna.transponders, &anna.first, &anna.last,
                      &anna.name, &anna.additional0, &anna.additional1, &anna.className}) {
                    buffer.PutUInt8(static_cast<uint8_t>(text->size()));
                    buffer.PutBytes(text->data(), text->size());
                }
                buffer.PutUInt8(0);
            }
            const RunViews::RunInfo info;
            buffer.PutUInt8(static_cast<uint8_t>(info.track.size()));
            buffer.PutBytes(info.track.data(), info.track.size());
            int64_t lengthBits = 0;
            std::memcpy(&lengthBits, &info.length, sizeof lengthBits);
            buffer.PutInt64(lengthBits);
            buffer.PutUInt8(static_cast<uint8_t>(info.run.size()));
            buffer.PutBytes(info.run.data(), info.run.size());
            buffer.PutInt32(info.lapsToGo);
            buffer.PutInt64(info.timeToGo);
            buffer.PutInt64(info.timeOfDay);
            buffer.PutInt64(info.elapsed);
            buffer.PutUInt32(info.flag);
            buffer.PutUInt32(info.flagKind);
        }
        CVxBuffer settings(64);
        if (appFeed) {
            AppFeedStreamSettings{{}, 1, 0}.WriteTo(settings);
        } else {
            ScoreboardReply scoreboard;
            scoreboard.common.enabled = 1;
            scoreboard.feed.legacyMode = 1;
            scoreboard.feed.autoRefreshMode = 1;
            scoreboard.WriteTo(settings);
        }
        buffer.PutUInt8(kSetSettings);
        buffer.PutUInt8(static_cast<uint8_t>(settings.GetLength()));
        buffer.PutBytes(settings.GetData(), settings.GetLength());
        for (const uint8_t operation : {kHold, kStep, kSettings, kStatus, kRefresh, kReset}) {
            buffer.PutUInt8(operation);
            buffer.PutUInt8(1);
            buffer.PutUInt8(1);
        }
        buffer.PutUInt8(kHold);
        buffer.PutUInt8(1);
        buffer.PutUInt8(0);
        buffer.PutUInt8(kSelectRun);
        buffer.PutUInt8(4);
        buffer.PutUInt32(RMCommFixture::kOtherRun);
        seeds.push_back(BufferBytes(buffer));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& harness = GetHarness();
    FuzzInput input(data, size);
    const uint8_t setup = input.Byte();
    const bool appFeed = (setup & 1) != 0;
    const bool withRun = (setup & 2) != 0;
    const uint16_t family = appFeed ? FEED_AppFeedStatus : FEED_ScoreboardStatus;
    FeedHostModule& host = appFeed ? harness.appFeedHost : harness.scoreboardHost;
    RMCommFixture& comm = harness.comm;
    // Every input starts from the stored defaults: the feeds write their settings back.
    host.SetSettings({});
    host.Forget();
    std::unique_ptr<CDataFeed> feed = appFeed ? CreateAppFeedLocalFeed(host, comm.Comm())
                                              : CreateScoreboardFeed(host, comm.Comm());
    FUZZ_CHECK(feed != nullptr);
    if (withRun) {
        feed->OpenRun(comm.Comm().FindRun(RMCommFixture::kRun));
        FillRunViews(comm, input);
    }

    while (!input.Empty()) {
        const uint8_t operation = input.Byte() % kOperations;
        const std::string payload = input.Bytes(input.Byte());
        switch (operation) {
            case kStatus: {
                CMessage request(family, 32, 0, 0);
                FillBuffer(request, payload);
                if (std::unique_ptr<CMessage> reply = feed->HandleMessage(family, request)) {
                    reply->Rewind();
                    FeedStatus status;
                    FUZZ_CHECK(status.ReadFrom(*reply));
                }
                break;
            }
            case kSettings:
                SettingsBytes(*feed, family, appFeed);
                break;
            case kSetSettings:
                SetSettings(*feed, family, appFeed, payload);
                break;
            case kHold: {
                // The run's flags change, and the host tells the feed.
                const uint32_t flags = !payload.empty() && (payload[0] & 1) != 0
                                           ? CDataFeed::kRunRunning | CDataFeed::kRunHold
                                           : CDataFeed::kRunRunning;
                comm.Deliver(DM_ModifyRun, [flags](CVxBuffer& b) {
                    ServerForms::PutRun(b, RMCommFixture::kRun, "Run", flags);
                });
                CMessage request(family + kHold, 32, 0, 0);
                FillBuffer(request, payload);
                FUZZ_CHECK(feed->HandleMessage(family + kHold, request) == nullptr);
                break;
            }
            case kSelectRun:
            case kReset: {
                const auto id = static_cast<uint16_t>(family + operation);
                CMessage request(id, 32, 0, 0);
                FillBuffer(request, payload);
                FUZZ_CHECK(feed->HandleMessage(id, request) == nullptr);
                break;
            }
            case kStep:
                feed->OnTimer(200);
                break;
            default:
                feed->Refresh();
                break;
        }
    }
    feed->CloseRun();
    // The run's flags as they were, for the next input.
    comm.Deliver(DM_ModifyRun, [](CVxBuffer& b) {
        ServerForms::PutRun(b, RMCommFixture::kRun, "Run", CDataFeed::kRunRunning);
    });
    return 0;
}
