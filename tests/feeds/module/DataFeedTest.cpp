/*
 * Checks how a data feed opens, changes and closes runs, and how it takes in, reports and stores
 * its stream's settings. A scripted result manager passes its messages to the CRMComm object,
 * which then knows two runs; the tests look the runs up there and hand them to the feed. The feed
 * under test logs its attach, detach, refresh and init calls as text in a list the fixture owns,
 * so a test can compare the calls and their order. Settings go in as a message and come back
 * through a reply or the host's stored settings.
 */
#include "feeds/module/DataFeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/stream/OutputStream.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ResultManagerScript.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/support/WaitUntil.h"

namespace {

// The logged calls show run ids in decimal: 0x40000001 appears as 1073741825 and 0x40000002 as
// 1073741826.
constexpr uint32_t kRunA = 0x40000001;
constexpr uint32_t kRunB = 0x40000002;
constexpr uint32_t kUnknownRun = 0x40000009;
constexpr uint32_t kRunning = 0x2;

// A feed over a plain stream that writes down what its base asks of it.
class TestFeed : public CDataFeed {
public:
    TestFeed(CBaseModule& host, CRMComm& rmComm, std::vector<std::string>& calls)
        : CDataFeed(host, rmComm), m_calls(calls) {
        // The settings are loaded before the stream is handed over, because the move into
        // SetStream leaves the local pointer empty. With nothing stored in the host, 50003 is the
        // port a settings reply shows.
        auto stream = std::make_unique<COutputStream>(host, "DataFeed", "Vandrel", 50003);
        stream->LoadSettings();
        SetStream(std::move(stream));
    }

    std::unique_ptr<CMessage> HandleMessage(uint16_t, CMessage&) override { return nullptr; }
    void OnTimer(int32_t) override {}
    void AttachRun(CRun*, uint32_t runId) override {
        m_calls.push_back("attach " + std::to_string(runId));
    }
    void DetachRun() override { m_calls.push_back("detach"); }
    void Refresh() override { m_calls.push_back("refresh"); }
    void SendInitRecords() override { m_calls.push_back("init"); }

private:
    std::vector<std::string>& m_calls;
};

class DataFeedTest : public testing::Test {
protected:
    DataFeedTest() {
        m_rmComm.OnServerConnection(5, ResultManagerScript::kProcess,
                                    m_environment.Package().GetMacAddress(), true);
        m_resultManager.Connect({{kRunA, 0}, {kRunB, 0}});
    }

    // Empties the list as it returns it, so a comparison covers just the calls made since the
    // previous one.
    std::vector<std::string> TakeCalls() { return std::exchange(m_calls, {}); }

    std::unique_ptr<CMessage> SettingsMessage(const FeedCommonSettings& settings) {
        auto message = std::make_unique<CMessage>(0x0222, 32, 0, 0);
        settings.WriteTo(*message);
        // Writing leaves the position behind the payload, so the message has to go back to its
        // start before anyone reads it.
        message->Rewind();
        return message;
    }

    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    CRMComm m_rmComm{&m_host, 1};
    ResultManagerScript m_resultManager{
        m_environment.Package().GetMacAddress(),
        [this](CMessage& message) { m_rmComm.HandleMessage(message); }};
    std::vector<std::string> m_calls;
    // Declared last so that it is destroyed first: the feed refers to the host, the comm object
    // and the call list.
    std::unique_ptr<TestFeed> m_feed = std::make_unique<TestFeed>(m_host, m_rmComm, m_calls);
};

TEST_F(DataFeedTest, OpeningAndClosingARun) {
    ASSERT_NE(m_rmComm.FindRun(kRunA), nullptr);
    m_feed->OpenRun(nullptr);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(m_feed->GetRun(), nullptr);

    m_feed->OpenRun(m_rmComm.FindRun(kRunA));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"attach 1073741825", "init"}));
    EXPECT_EQ(m_feed->GetRun(), m_rmComm.FindRun(kRunA));
    EXPECT_EQ(m_feed->GetRunId(), kRunA);

    m_feed->CloseRun();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"detach"}));
    EXPECT_EQ(m_feed->GetRun(), nullptr);
    m_feed->OpenRun(m_rmComm.FindRun(kRunB));
    m_feed->Stop();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"attach 1073741826", "init", "detach"}));
    EXPECT_EQ(m_feed->GetRun(), nullptr);

    // With no run open the init records are still asked for, without an attach or detach.
    m_feed->ResetOutput();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"init"}));
}

TEST_F(DataFeedTest, SelectingARun) {
    struct Case {
        const char* what;
        uint32_t current;       // 0: none
        uint32_t currentFlags;  // of the current run
        uint32_t requested;
        std::vector<std::string> calls;
        uint32_t after;  // 0: none
    };
    const std::vector<Case> cases = {
        {"no run: the run is taken", 0, 0, kRunA, {"attach 1073741825", "init", "refresh"}, kRunA},
        {"no run, unknown id: nothing but a refresh", 0, 0, kUnknownRun, {"refresh"}, 0},
        {"the current run's own id: only a refresh", kRunA, 0, kRunA, {"refresh"}, kRunA},
        {"another run while the current one stands: a change",
         kRunA,
         0,
         kRunB,
         {"detach", "attach 1073741826", "init", "refresh"},
         kRunB},
        {"another run while the current one runs: only a refresh",
         kRunA,
         kRunning,
         kRunB,
         {"refresh"},
         kRunA},
        {"an unknown id: the current run stays", kRunA, 0, kUnknownRun, {"refresh"}, kRunA},
    };
    for (const Case& c : cases) {
        // The case before may have left a run open. Stopping here lets every case begin without
        // one.
        m_feed->Stop();
        // The flags go to run A in every case, which also clears the running flag an earlier case
        // set. Run A is the only current run the table uses.
        m_resultManager.ModifyRun(kRunA, c.currentFlags);
        if (c.current != 0) {
            m_feed->OpenRun(m_rmComm.FindRun(c.current));
        }
        TakeCalls();
        m_feed->SelectRun(c.requested);
        EXPECT_EQ(TakeCalls(), c.calls) << c.what;
        EXPECT_EQ(m_feed->GetRun(), c.after == 0 ? nullptr : m_rmComm.FindRun(c.after)) << c.what;
    }
}

TEST_F(DataFeedTest, StatusOnlyWhileEnabled) {
    EXPECT_EQ(m_feed->MakeStatusReply(0x0220), nullptr);
    FeedCommonSettings settings;
    settings.enabled = 1;
    // Port 0 has the system pick a free port, so the test can't clash with one in use.
    settings.tcpPort = 0;
    ASSERT_TRUE(m_feed->ApplySettings(*SettingsMessage(settings)));
    ASSERT_TRUE(WaitUntil([&] { return m_feed->GetStream()->IsListening(); }));
    std::unique_ptr<CMessage> reply = m_feed->MakeStatusReply(0x0220);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetId(), 0x0220);
    reply->Rewind();
    FeedStatus status;
    ASSERT_TRUE(status.ReadFrom(*reply));
    EXPECT_EQ(status.serialPort, 0u);
    EXPECT_TRUE(status.clients.empty());
    // The status has to use up the whole reply; bytes left over would mean that writer and reader
    // disagree on the layout.
    EXPECT_EQ(reply->GetPosition(), reply->GetLength());
}

TEST_F(DataFeedTest, TheSettingsReplyCarriesTheRequestsIdAndTheStreamsSettings) {
    std::unique_ptr<CMessage> reply = m_feed->MakeSettingsReply(0x0221);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetId(), 0x0221);
    reply->Rewind();
    FeedCommonSettings settings;
    ASSERT_TRUE(settings.ReadFrom(*reply));
    EXPECT_EQ(settings.enabled, 0);
    EXPECT_EQ(settings.baudRate, 9600);
    EXPECT_EQ(settings.stopBits, 0);
    EXPECT_EQ(settings.tcpPort, 50003);
    EXPECT_EQ(settings.versionInfo, "5.9.0");
}

TEST_F(DataFeedTest, AppliedSettingsAreWrittenAtOnceAndAgainAtTheEnd) {
    FeedCommonSettings settings;
    settings.enabled = 0;
    settings.comPort = 4;
    settings.baudRate = 4800;
    settings.tcpPort = 50010;
    settings.versionInfo = "board 2";
    ASSERT_TRUE(m_feed->ApplySettings(*SettingsMessage(settings)));
    EXPECT_EQ(m_host.SettingsFileWrites(), 1);
    std::map<std::string, std::string> stored = m_host.Settings();
    EXPECT_EQ(stored["Vandrel/ComPort"], "4");
    EXPECT_EQ(stored["Vandrel/Baudrate"], "4800");
    EXPECT_EQ(stored["Vandrel/TCPIPPort"], "50010");
    EXPECT_EQ(stored["Vandrel/VersionInfo"], "board 2");

    // A payload cut short: nothing applied, nothing written.
    auto cut = std::make_unique<CMessage>(0x0222, 32, 0, 0);
    // This payload ends after one number, so reading fails part way. The stream must still be off
    // afterwards, and the write count still 1.
    cut->PutInt32(1);
    cut->Rewind();
    EXPECT_FALSE(m_feed->ApplySettings(*cut));
    EXPECT_EQ(m_host.SettingsFileWrites(), 1);
    EXPECT_FALSE(m_feed->GetStream()->IsEnabled());

    // The feed's end saves the settings into the host's settings once more.
    m_host.SetSettings({});
    // The host's settings were emptied just before, so the baud rate found below can only come
    // from the feed's destruction. A missing key would read as an empty string and fail the
    // comparison.
    m_feed.reset();
    EXPECT_EQ(m_host.Settings()["Vandrel/Baudrate"], "4800");
}

}  // namespace
