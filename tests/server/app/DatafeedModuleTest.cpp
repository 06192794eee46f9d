/*
 * Runs the datafeed module inside the test process with two recording feeds, and checks how it
 * serves consoles and follows runs. Console messages are handed straight to HandleMessage, while a
 * scripted result manager supplies the connection and the run data. Messages the module sends
 * through its kernel hook collect in m_sent, and calls that reach the feeds collect in m_calls as
 * text. Tests that need feeds call OnStart first, and the longer ones empty these two records
 * between steps so that a check sees only what the last step caused.
 */
#include "server/app/DatafeedModule.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/module/DataFeed.h"
#include "server/app/PracticeFeed.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ResultManagerScript.h"
#include "tests/feeds/RecordingFeed.h"
#include "tests/feeds/SentMessages.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kConsoleModule = 0x38;
// The two consoles share module id and computer and differ only in their process number, so the
// module has to tell its clients apart by process.
constexpr uint32_t kConsoleA = 4001;
constexpr uint32_t kConsoleB = 4002;
constexpr ComputerId kConsoleComputer = 0x1234;
constexpr uint32_t kServerProcess = ResultManagerScript::kProcess;
// Run ids appear in decimal in the feeds' recorded calls: 0x40000001 is 1073741825 and 0x40000002
// is 1073741826.
constexpr uint32_t kRunA = 0x40000001;
constexpr uint32_t kRunB = 0x40000002;

// Fixture that plays everything around the module: the kernel, the consoles and the result
// manager. The feeds and hooks refer back to its members, so it has to stay in place while the
// module lives.
class DatafeedModuleTest : public ::testing::Test {
protected:
    DatafeedModuleTest()
        : m_module(
              [this](CBaseModule& host, CRMComm& rmComm) {
                  // Both feeds write into the same m_calls list, so the recorded lines also show
                  // the order in which the module reached them.
                  std::vector<std::unique_ptr<CDataFeed>> feeds;
                  feeds.push_back(std::make_unique<RecordingFeed>(host, rmComm, "scoreboard",
                                                                  0x0210, 0x0215, m_calls));
                  feeds.push_back(std::make_unique<RecordingFeed>(host, rmComm, "results", 0x0240,
                                                                  0x0242, m_calls));
                  return feeds;
              },
              0) {
        CBaseModule::KernelHooks hooks;
        // The hook takes ownership of each message and keeps it, so tests can read it after the
        // sending call has returned.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        // The container pointer is just the module's own address under another type. There is no
        // container behind it, so code run by these tests must not read through it.
        m_module.Bind(reinterpret_cast<CModuleContainer*>(&m_module), CDatafeedModule::kModuleId,
                      std::move(hooks));
    }
    ~DatafeedModuleTest() override {
        // The practice feed is stopped here, before the members it may use are destroyed. The
        // pointer can be null, as in a test that never calls OnStart.
        if (CPracticeFeed* practice = m_module.GetPracticeFeed()) {
            practice->Stop();
        }
    }

    // Sends a message without payload as if it came from a console over the network link. The
    // result is the module's direct reply, or null when it has none; answers sent through the
    // kernel hook land in m_sent instead.
    std::unique_ptr<CMessage> FromConsole(uint16_t id, uint32_t process) {
        CMessage message(id, CDatafeedModule::kModuleId, 0, 0);
        message.SetSource(kConsoleModule, process, kConsoleComputer);
        message.SetFromLink(true);
        return m_module.HandleMessage(message);
    }

    // The write callback fills in the payload. The source is the server process on this machine,
    // so by default the message looks like a local one; fromLink makes only the transport differ.
    template <typename Write>
    void FromResultManager(uint16_t id, Write write, bool fromLink = false) {
        CMessage message(id, CDatafeedModule::kModuleId, 0, 0);
        message.SetSource(5, kServerProcess, m_environment.Package().GetMacAddress());
        message.SetFromLink(fromLink);
        write(message);
        // Writing leaves the position at the end, so the message has to be rewound before the
        // module reads it.
        message.Rewind();
        m_module.HandleMessage(message);
    }

    // Module 5 comes up, answers the greeting and sends its data set with the runs given.
    void ConnectResultManager(const ResultManagerScript::Runs& runs) {
        // The last argument tells whether the module came up (1) or went away (0). This notice has
        // to precede the scripted greeting and data set.
        m_module.OnModuleInfo(5, ResultManagerScript::kProcess,
                              m_environment.Package().GetMacAddress(), 1);
        m_resultManager.Connect(runs);
    }

    // In these tests flags 2 means running, 0 stopped and 1 deleted.
    void ModifyRun(uint32_t id, uint32_t flags) { m_resultManager.ModifyRun(id, flags); }

    // The log lines of a category that the module sent, text only.
    std::vector<std::string> LogLines(const std::string& category) {
        std::vector<std::string> lines;
        for (const auto& message : m_sent) {
            if (message->GetId() != 0x3A) {
                continue;
            }
            // Reading moves a message's position, so it is rewound first; the messages stay in
            // m_sent and can be read again by a later call.
            message->Rewind();
            CLogItem item;
            item.Serialize(*message, true);
            if (item.GetCategory() == category) {
                lines.push_back(item.GetText());
            }
        }
        return lines;
    }

    std::vector<std::unique_ptr<CMessage>> Take(uint16_t id) {
        return TakeSent(m_sent, id, kConsoleModule);
    }

    // Returns the calls so far and leaves the list empty, so the next check starts from nothing.
    // Calling it without using the result simply drops what a setup step recorded.
    std::vector<std::string> TakeCalls() { return std::exchange(m_calls, {}); }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // module comes after the lists its feeds and hooks write to, so it is gone before they are,
    // and the result manager script comes after the module it calls into.
    CKernelTestEnvironment m_environment;
    std::vector<std::string> m_calls;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    CDatafeedModule m_module;
    ResultManagerScript m_resultManager{
        m_environment.Package().GetMacAddress(),
        [this](CMessage& message) { m_module.HandleMessage(message); }};
};

TEST_F(DatafeedModuleTest, StartMakesTheFeedsTheTimerAndTheComPortMask) {
    PseudoTerminal terminal;
    // The port variables have to be set before OnStart, where the mask is built, and are removed
    // right after it, ahead of any ASSERT that could leave the test early and hand them on to
    // later tests.
    setenv("TRAMOX_COM3", terminal.SlavePath().c_str(), 1);
    setenv("TRAMOX_COM4", (m_environment.Data().Path() / "no-such-port").c_str(), 1);
    m_module.OnStart();
    unsetenv("TRAMOX_COM3");
    unsetenv("TRAMOX_COM4");
    EXPECT_EQ(m_module.GetFeedCount(), 2u);
    ASSERT_NE(m_module.GetPracticeFeed(), nullptr);
    EXPECT_FALSE(m_module.GetPracticeFeed()->IsListening());
    // Bit n stands for COMn: COM3 leads to a real pseudo terminal, so bit 3 (value 8) is set,
    // while the path given for COM4 does not exist and bit 4 stays clear. Bit 0 stays clear as
    // well.
    EXPECT_NE(m_module.GetComPortMask() & (1u << 3), 0u);
    EXPECT_EQ(m_module.GetComPortMask() & (1u << 4), 0u);
    EXPECT_EQ(m_module.GetComPortMask() & 1u, 0u);

    // The greeting's answer: host name, COM mask, the addresses.
    std::unique_ptr<CMessage> reply = FromConsole(FEED_Connect, kConsoleA);
    ASSERT_TRUE(reply);
    reply->Rewind();
    std::string host;
    uint32_t mask = 0;
    uint32_t count = 0;
    // The fields must be read in the order they were written; the count says how many addresses
    // follow.
    reply->GetString(host).GetUInt32(mask).GetUInt32(count);
    EXPECT_EQ(host, m_environment.Package().GetHostName());
    EXPECT_EQ(mask, m_module.GetComPortMask());
    const std::vector<uint32_t>& addresses = m_environment.Package().GetAddresses();
    ASSERT_EQ(count, addresses.size());
    for (const uint32_t address : addresses) {
        uint32_t read = 0;
        reply->GetUInt32(read);
        EXPECT_EQ(read, address);
    }
    EXPECT_FALSE(reply->Failed());
    // The position has to end exactly at the length: extra bytes after the addresses would fail
    // here even though each field was read correctly.
    EXPECT_EQ(reply->GetPosition(), reply->GetLength());
}

TEST_F(DatafeedModuleTest, AFeedAnswerGoesToEverySubscribedConsole) {
    m_module.OnStart();
    FromConsole(FEED_Connect, kConsoleA);
    // A repeated greeting from the same console must not add a second subscription: three
    // greetings give two clients, and A gets one copy of each answer.
    FromConsole(FEED_Connect, kConsoleA);
    FromConsole(FEED_Connect, kConsoleB);
    EXPECT_EQ(m_module.GetClientCount(), 2u);
    m_sent.clear();

    // Only B asks, yet both consoles are answered. The direct reply is null because the answers
    // travel through the kernel hook.
    EXPECT_EQ(FromConsole(FEED_ScoreboardSettings, kConsoleB), nullptr);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard message 529", "results message 529"}));
    const auto answers = Take(FEED_ScoreboardSettings);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->GetDestinationProcess(), kConsoleA);
    EXPECT_EQ(answers[1]->GetDestinationProcess(), kConsoleB);

    // An app-feed id no feed answers produces nothing.
    FromConsole(FEED_AppFeedSettings, kConsoleA);
    EXPECT_TRUE(Take(FEED_AppFeedSettings).empty());

    // A console can leave in two ways, by its own message or by the kernel's notice that its
    // module is gone; both have to remove the client.
    FromConsole(FEED_Disconnect, kConsoleA);
    m_module.OnModuleInfo(kConsoleModule, kConsoleB, kConsoleComputer, 0);
    EXPECT_EQ(m_module.GetClientCount(), 0u);
}

TEST_F(DatafeedModuleTest, UnknownIdIsWrittenToTheDiagnosticOutput) {
    DebugCapture capture;
    // The module is not started here, so an id it cannot handle is reported even before there are
    // feeds. The expected line shows the id, then the source and destination modules in hex.
    EXPECT_EQ(FromConsole(0x0250, kConsoleA), nullptr);
    EXPECT_EQ(capture.Count("Message 0x00000250 not implemented (0x0038 -> 0x0020)!\r\n"), 1u)
        << capture.Text();
}

TEST_F(DatafeedModuleTest, StatusGoesToAllConsolesEveryEleventhStepOnlyWhileConnected) {
    m_module.OnStart();
    FromConsole(FEED_Connect, kConsoleA);
    FromConsole(FEED_Connect, kConsoleB);
    // Thirty ticks would cover two full rounds of eleven, so a counter that ran on without a
    // connection would show up as feed calls.
    for (int i = 0; i < 30; ++i) {
        m_module.OnTimer();
    }
    EXPECT_TRUE(TakeCalls().empty()) << "no result-manager connection: no step";

    ConnectResultManager({});
    ASSERT_TRUE(m_module.GetResultManagerClient().IsConnected());
    // The practice feed starts with the connection.
    EXPECT_TRUE(WaitUntil([this] { return m_module.GetPracticeFeed()->IsListening(); }));
    TakeCalls();
    m_sent.clear();
    // The first status round comes at step 11, not at step 1, and the count then starts over,
    // which puts the second at step 22. Both feeds get their timer call at each step; in a status
    // round they are then asked for 528, 544, 576 and 560 (0x210, 0x220, 0x240, 0x230), in that
    // order.
    for (int step = 1; step <= 22; ++step) {
        m_module.OnTimer();
        const std::vector<std::string> calls = TakeCalls();
        if (step == 11 || step == 22) {
            EXPECT_EQ(calls,
                      (std::vector<std::string>{"scoreboard timer 200", "results timer 200",
                                                "scoreboard message 528", "results message 528",
                                                "scoreboard message 544", "results message 544",
                                                "scoreboard message 576", "results message 576",
                                                "scoreboard message 560", "results message 560"}))
                << step;
        } else {
            EXPECT_EQ(calls,
                      (std::vector<std::string>{"scoreboard timer 200", "results timer 200"}))
                << step;
        }
    }
    // Each answering feed's status reached both consoles, twice.
    EXPECT_EQ(Take(FEED_ScoreboardStatus).size(), 4u);
    EXPECT_EQ(Take(FEED_KDSStatus).size(), 4u);
    EXPECT_TRUE(Take(FEED_VandrelStatus).empty());
}

TEST_F(DatafeedModuleTest, FeedsMoveToARunWhenItStarts) {
    m_module.OnStart();
    // Two runs running at the first load: both start as far as the feeds know, and the feeds
    // end on the later one in the store's order.
    ConnectResultManager({{kRunA, 2}, {kRunB, 2}});
    // The move goes feed by feed: each one closes the old run before it opens the new one, and the
    // next feed follows only after that.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard open 1073741825", "results open 1073741825",
                                        "scoreboard close 1073741825", "scoreboard open 1073741826",
                                        "results close 1073741825", "results open 1073741826"}));

    // Both running runs change in turn (a passing, a name): the feeds stay where they are, and
    // only the followed run's change reaches them, as its hold state.
    for (int round = 0; round < 3; ++round) {
        // Run A is running but not followed, and it was running before this change, so the change
        // is not a start and the feeds hear nothing of it. Treating each change of a running run
        // as a start would make them jump between A and B in every round.
        ModifyRun(kRunA, 2);
        ModifyRun(kRunB, 2);
        EXPECT_EQ(TakeCalls(),
                  (std::vector<std::string>{"scoreboard message 531", "results message 531"}))
            << round;
    }

    // The followed run stops: the feeds stay on it.
    ModifyRun(kRunB, 0);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard message 531", "results message 531"}));
    // The other run stops and starts again: that start takes the feeds over, and is logged.
    ModifyRun(kRunA, 0);
    // A stop of a run that is not followed causes no calls, but the module has to remember it,
    // since the next change to running counts as a start only because of it.
    EXPECT_TRUE(TakeCalls().empty());
    // Runs have started before in this test, so the sent messages are emptied to let the log check
    // below see this start alone.
    m_sent.clear();
    ModifyRun(kRunA, 2);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard close 1073741826", "scoreboard open 1073741825",
                                        "results close 1073741826", "results open 1073741825"}));
    EXPECT_EQ(LogLines("datafeed"),
              (std::vector<std::string>{"Run Run 1073741825 (0x40000001) started: the feeds "
                                        "follow it"}));

    // Deleted while followed: the feeds leave it.
    ModifyRun(kRunA, 1);
    // Each feed is told of the change (531) before it closes the run.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard message 531", "scoreboard close 1073741825",
                                        "results message 531", "results close 1073741825"}));
    // A feed without a run takes a running run at its next change.
    ModifyRun(kRunB, 2);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard open 1073741826", "results open 1073741826"}));

    // The result manager goes away: every feed stops, and so does the practice feed.
    m_module.OnModuleInfo(5, kServerProcess, m_environment.Package().GetMacAddress(), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"scoreboard close 1073741826",
                                                     "results close 1073741826"}));
    EXPECT_FALSE(m_module.GetPracticeFeed()->IsListening());

    // It comes back with the run still running: the feeds follow it again.
    ConnectResultManager({{kRunA, 0}, {kRunB, 2}});
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard open 1073741826", "results open 1073741826"}));
}

TEST_F(DatafeedModuleTest, AReloadOfTheRunsMovesTheFeedsToTheNewRecords) {
    m_module.OnStart();
    ConnectResultManager({{kRunA, 2}});
    TakeCalls();
    // The data set comes again (a reload): the run records are new objects. The feeds take the
    // new record of their run without opening it again (no opening records, no resend); the
    // scoreboard reads its hold state from the new record.
    m_resultManager.SendDataSet({{kRunA, 2}});
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"scoreboard message 531", "results message 531"}));
    // A reload without the run: the feeds leave it.
    m_resultManager.SendDataSet({{kRunB, 0}});
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"scoreboard close 1073741825",
                                                     "results close 1073741825"}));
}

TEST_F(DatafeedModuleTest, ResultManagerMessagesOverALinkAreRefusedAndLogged) {
    m_module.OnStart();
    m_module.OnModuleInfo(5, kServerProcess, m_environment.Package().GetMacAddress(), 1);
    // The notice that the result manager came up may itself send messages, so the list is emptied
    // to count only what the refused one causes.
    m_sent.clear();
    // The source process and machine address are those of the real result manager; only the link
    // flag differs. The module must refuse on that flag alone.
    FromResultManager(
        DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-server"}.WriteTo(b); }, true);
    EXPECT_FALSE(m_module.GetResultManagerClient().IsConnected());
    size_t logged = 0;
    for (const auto& message : m_sent) {
        // Id 0x3A is the message that carries a log item, as in LogLines; the refusal has to be
        // logged exactly once.
        logged += message->GetId() == 0x3A ? 1 : 0;
    }
    EXPECT_EQ(logged, 1u);
}

}  // namespace
