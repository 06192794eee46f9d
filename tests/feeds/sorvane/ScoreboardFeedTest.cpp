// The scoreboard feed and the local app feed as their host drives them: messages of their
// family, the timer step and the run's hold, over the run's views mirrored from hand-made view
// messages, with the records read by scoreboards on the stream's TCP port.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/sorvane/AppFeedLocal.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/ScoreboardFeed.h"
#include "feeds/sorvane/SorvInfoBase.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/sorvane/RunViews.h"
#include "tests/feeds/sorvane/ScoreboardClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace FeedMessageIds;
using Lines = std::vector<std::string>;
using RunViews::kSecond;

constexpr uint32_t kHoldFlag = 0x4000;
constexpr int64_t kMorning = 10 * 3600 * kSecond;

size_t CountStarting(const Lines& lines, const std::string& start) {
    size_t count = 0;
    for (const std::string& line : lines) {
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

class ScoreboardFeedTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override {
        Load();
        m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"}, {"DataFeed/Sorvane/TCPIPPort", "0"}});
        m_feed.reset(static_cast<CScoreboardFeed*>(CreateScoreboardFeed(m_host, Comm()).release()));
        ASSERT_TRUE(WaitUntil([&] { return m_feed->GetSorvaneStream()->IsListening(); }));
        m_board = std::make_unique<ScoreboardClient>(*m_feed->GetSorvaneStream());
    }

    CVxView* View(const char* name) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        return Comm().GetView(name, false, parameters, 0);
    }

    // The feed follows kRun, whose views get their columns and rows.
    void OpenRun() {
        m_feed->OpenRun(Comm().FindRun(kRun));
        ApplyColumns(*View("lgView_RunInfo"), RunViews::RunInfoColumns());
        ApplyColumns(*View("lgView_Competitors"), RunViews::ResultsColumns());
        ApplyColumns(*View("lgView_Results"), RunViews::ResultsColumns());
        ApplyFull(*View("lgView_Results"), RunViews::Rows({RunViews::Anna()}));
        ApplyFull(*View("lgView_RunInfo"), RunViews::Rows(RunViews::RunInfo()));
    }

    // The run record as the data manager changes it, and the host's hold message after it.
    void RunFlags(uint32_t flags) {
        Deliver(DM_ModifyRun, [flags](CVxBuffer& b) { ServerForms::PutRun(b, kRun, "Run", flags); });
        CMessage hold(FEED_ScoreboardRunFlags, 32, 0, 0);
        m_feed->HandleMessage(FEED_ScoreboardRunFlags, hold);
    }

    std::unique_ptr<CMessage> Settings() {
        CMessage request(FEED_ScoreboardSettings, 32, 0, 0);
        return m_feed->HandleMessage(FEED_ScoreboardSettings, request);
    }

    // A settings message as a console sends it: the stream's part and the feed's, cut to the
    // length given (all of it by default). Returns the feed's answer.
    std::unique_ptr<CMessage> ApplySettings(uint8_t legacy, uint8_t autoRefresh, uint32_t interval,
                                            uint32_t cutTo = 0xFFFFFFFF,
                                            const std::string& versionText = "") {
        CMessage full(FEED_ScoreboardSetSettings, 32, 0, 0);
        FeedCommonSettings common;
        common.enabled = 1;
        common.versionInfo = versionText;
        // The port stays the system's choice: the boards stay connected.
        common.tcpPort = 0;
        common.WriteTo(full);
        SorvaneStreamSettings{}.WriteTo(full);
        ScoreboardFeedSettings feed;
        feed.legacyMode = legacy;
        feed.autoRefreshMode = autoRefresh;
        feed.autoRefreshInterval = interval;
        feed.WriteTo(full);
        CMessage message(FEED_ScoreboardSetSettings, 32, 0, 0);
        message.PutBytes(full.GetData(), std::min(full.GetLength(), cutTo));
        message.Rewind();
        return m_feed->HandleMessage(FEED_ScoreboardSetSettings, message);
    }

    CKernelTestEnvironment m_environment;
    // After the environment, whose own clock it replaces.
    CManualClock m_clock{kMorning};
    FeedHostModule m_host;
    std::unique_ptr<CScoreboardFeed> m_feed;
    std::unique_ptr<ScoreboardClient> m_board;
};

TEST_F(ScoreboardFeedTest, AHoldLetsOnlyHeartbeatsThroughAndItsEndCatchesTheBoardUp) {
    OpenRun();
    m_board->Lines();
    RunFlags(CBaseRun::kFlagStarted | kHoldFlag);
    EXPECT_TRUE(m_feed->GetSorvaneStream()->IsHeld());
    RunViews::Entry renamed = RunViews::Anna();
    renamed.last = "Berg-Holm";
    renamed.name = "Anna Berg-Holm";
    ApplyModified(*View("lgView_Results"), RunViews::Rows({renamed}));
    RunViews::RunInfo later;
    later.timeOfDay += kSecond;
    ApplyModified(*View("lgView_RunInfo"), RunViews::Rows(later));
    const Lines held = m_board->Lines();
    EXPECT_EQ(held, (Lines{"$F,7,\"00:20:00\",\"14:00:01\",\"00:01:05\",\"Green \""}));

    // The hold ends: everything again, the changed competitor with it.
    RunFlags(CBaseRun::kFlagStarted);
    const Lines after = m_board->Lines();
    EXPECT_FALSE(m_feed->GetSorvaneStream()->IsHeld());
    EXPECT_EQ(CountStarting(after, "$A,\"7\",\"7\",12345,\"Anna\",\"Berg-Holm\""), 1u);
    EXPECT_EQ(CountStarting(after, "$B,"), 1u);
    EXPECT_EQ(CountStarting(after, "$C,1,\"Pro\""), 1u);
    EXPECT_EQ(CountStarting(after, "$E,"), 2u);
    // Still running and not held: nothing more to catch up.
    RunFlags(CBaseRun::kFlagStarted);
    EXPECT_TRUE(m_board->Lines().empty());
}

TEST_F(ScoreboardFeedTest, SettingsCarryTheFeedFieldsAndLegacyModeSwitchesTheBuilder) {
    OpenRun();
    m_board->Lines();
    std::unique_ptr<CMessage> reply = Settings();
    ASSERT_NE(reply, nullptr);
    reply->Rewind();
    FeedCommonSettings common;
    SorvaneStreamSettings stream;
    ScoreboardFeedSettings feed;
    ASSERT_TRUE(common.ReadFrom(*reply) && stream.ReadFrom(*reply) && feed.ReadFrom(*reply));
    EXPECT_EQ(feed.legacyMode, 0);
    EXPECT_EQ(feed.autoRefreshInterval, 5u);

    ApplySettings(1, 0, 5);
    EXPECT_TRUE(m_feed->GetLegacyMode());
    ASSERT_NE(m_feed->GetInfoBuilder(), nullptr);
    EXPECT_TRUE(m_feed->GetInfoBuilder()->IsCadrelle());
    EXPECT_EQ(m_host.Settings()["ScoreboardLegacyMode"], "1");
    // The new builder on the same run: $I, then everything again from the views it joined.
    const Lines lines = m_board->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().substr(0, 3), "$I,");
    EXPECT_GE(CountStarting(lines, "$A,\"7\""), 1u);
    EXPECT_EQ(m_feed->GetInfoBuilder()->GetRunId(), kRun);
    // The finish flag reads "Green " on a legacy board.
    RunViews::RunInfo finish;
    finish.flagKind = 2;
    finish.timeOfDay += kSecond;
    ApplyModified(*View("lgView_RunInfo"), RunViews::Rows(finish));
    EXPECT_EQ(m_board->Lines(), (Lines{"$F,7,\"00:20:00\",\"14:00:01\",\"00:01:05\",\"Green \""}));
}

TEST_F(ScoreboardFeedTest, ASettingsMessageCutShortChangesNothing) {
    OpenRun();
    const auto before = m_host.Settings();
    // Cut inside the feed's fields: the stream's part alone would read.
    ApplySettings(1, 1, 9, 0);
    for (const uint32_t cut : {1u, 20u}) {
        ApplySettings(1, 1, 9, cut);
    }
    CMessage full(FEED_ScoreboardSetSettings, 32, 0, 0);
    FeedCommonSettings{}.WriteTo(full);
    SorvaneStreamSettings{}.WriteTo(full);
    ApplySettings(1, 1, 9, full.GetLength() + 3);
    EXPECT_FALSE(m_feed->GetLegacyMode());
    EXPECT_FALSE(m_feed->GetAutoRefreshMode());
    EXPECT_FALSE(m_feed->GetInfoBuilder()->IsCadrelle());
    EXPECT_EQ(m_host.Settings(), before);
    EXPECT_EQ(m_host.LogTexts("datafeed").size(), 4u);

    // A run selection cut short is ignored and logged.
    CMessage select(FEED_ScoreboardAttachRun, 32, 0, 0);
    select.PutUInt16(1);
    select.Rewind();
    m_feed->HandleMessage(FEED_ScoreboardAttachRun, select);
    EXPECT_EQ(m_feed->GetRunId(), kRun);
    EXPECT_EQ(m_host.LogTexts("datafeed").size(), 5u);
}

std::string Bytes(const CMessage& message) {
    return {reinterpret_cast<const char*>(message.GetData()), message.GetLength()};
}

// A console whose settings were refused learns it: the feed answers with the settings in force,
// as for a request of them, which the console's dialog shows again. An applied set is not
// answered.
TEST_F(ScoreboardFeedTest, ARefusedSettingsMessageIsAnsweredWithTheSettingsInForce) {
    EXPECT_EQ(ApplySettings(1, 0, 5), nullptr);
    const std::unique_ptr<CMessage> inForce = Settings();
    ASSERT_NE(inForce, nullptr);
    CMessage streamPart(FEED_ScoreboardSetSettings, 32, 0, 0);
    FeedCommonSettings{}.WriteTo(streamPart);
    SorvaneStreamSettings{}.WriteTo(streamPart);
    struct Refused {
        const char* what;
        uint32_t cutTo;
        std::string versionText;
    };
    for (const Refused& refused :
         {Refused{"cut in the stream's part", 20, ""},
          Refused{"cut in the feed's part", streamPart.GetLength() + 3, ""},
          Refused{"a version text that is no UTF-8", 0xFFFFFFFF, "caf\xE9"}}) {
        SCOPED_TRACE(refused.what);
        const std::unique_ptr<CMessage> answer =
            ApplySettings(0, 1, 9, refused.cutTo, refused.versionText);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetId(), FEED_ScoreboardSettings);
        EXPECT_EQ(Bytes(*answer), Bytes(*inForce));
        EXPECT_TRUE(m_feed->GetLegacyMode());
    }
}

TEST_F(ScoreboardFeedTest, TheAutomaticRefreshFollowsTheClockNotNewClients) {
    OpenRun();
    ApplySettings(0, 1, 5);
    // The first board counts as new on the first step.
    m_feed->OnTimer(200);
    m_board->Lines();
    const auto refreshes = [&] {
        return CountStarting(m_board->Lines(), "$A,\"7\"");
    };
    m_clock.Advance(4 * kSecond);
    m_feed->OnTimer(200);
    EXPECT_EQ(refreshes(), 0u);
    // A second board: everything at once for it, once the stream has taken it in; the next
    // automatic refresh stays where it was (5 s, then 10 s).
    ScoreboardClient second(*m_feed->GetSorvaneStream());
    EXPECT_TRUE(WaitUntil([&] {
        m_feed->OnTimer(200);
        return refreshes() == 1;
    }));
    m_clock.Advance(1 * kSecond);
    m_feed->OnTimer(200);
    EXPECT_EQ(refreshes(), 1u);
    m_clock.Advance(4 * kSecond);
    m_feed->OnTimer(200);
    EXPECT_EQ(refreshes(), 0u);
    m_clock.Advance(1 * kSecond);
    m_feed->OnTimer(200);
    EXPECT_EQ(refreshes(), 1u);
}

class AppFeedLocalTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override { Load(); }

    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
};

TEST_F(AppFeedLocalTest, StaysClosedUntilEnabledAndCarriesOnlyEnableAndPort) {
    std::unique_ptr<CDataFeed> feed = CreateAppFeedLocalFeed(m_host, Comm());
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->GetStream()->IsListening());
    CMessage request(FEED_AppFeedSettings, 67, 0, 0);
    std::unique_ptr<CMessage> reply = feed->HandleMessage(FEED_AppFeedSettings, request);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetLength(), 8u);

    CMessage enable(FEED_AppFeedSetSettings, 67, 0, 0);
    AppFeedStreamSettings settings;
    settings.enabled = 1;
    settings.WriteTo(enable);
    enable.Rewind();
    feed->HandleMessage(FEED_AppFeedSetSettings, enable);
    EXPECT_TRUE(WaitUntil([&] { return feed->GetStream()->IsListening(); }));
    EXPECT_EQ(m_host.Settings()["localAppFeed/Sorvane/Enable"], "1");
    // The scoreboard's family is not the app feed's.
    CMessage other(FEED_ScoreboardSettings, 67, 0, 0);
    EXPECT_EQ(feed->HandleMessage(FEED_ScoreboardSettings, other), nullptr);

    // A set cut short is refused and answered with the settings in force.
    const std::unique_ptr<CMessage> inForce = feed->HandleMessage(FEED_AppFeedSettings, request);
    ASSERT_NE(inForce, nullptr);
    CMessage cut(FEED_AppFeedSetSettings, 67, 0, 0);
    cut.PutUInt16(0);
    cut.Rewind();
    const std::unique_ptr<CMessage> answer = feed->HandleMessage(FEED_AppFeedSetSettings, cut);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetId(), FEED_AppFeedSettings);
    EXPECT_EQ(Bytes(*answer), Bytes(*inForce));
    EXPECT_EQ(m_host.Settings()["localAppFeed/Sorvane/Enable"], "1");
}

}  // namespace
