/*
 * Tests the app-feed module on hooks that keep its sent messages in m_sent and its settings in a
 * map. FromPage plays a page's request, and ResultManagerScript plays the server's result manager.
 * By default the module runs a RecordingFeed whose calls land in m_calls; tests that need the real
 * feed rebuild the module with MakeModule. Both lists keep growing, so a test empties them before
 * the step it wants to check.
 */
#include "feeds/host/AppFeed.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ResultManagerScript.h"
#include "tests/feeds/RecordingFeed.h"
#include "tests/feeds/SentMessages.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kPageModule = 0x38;
// The two consoles share module and computer and differ only in the process, so the process number
// alone tells their answers apart.
constexpr uint32_t kConsoleA = 4001;
constexpr uint32_t kConsoleB = 4002;
constexpr ComputerId kConsoleComputer = 0x1234;
constexpr uint32_t kRunA = 0x40000001;

// The app-feed module on hooks of its own: what it sends is kept, its settings are a map.
class AppFeedTest : public ::testing::Test {
protected:
    // With a feed that writes down what it is asked; MakeModule(CAppFeed::MakeAppFeed) gives
    // the real local app feed.
    AppFeedTest() {
        MakeModule([this](CBaseModule& host, CRMComm& rmComm) {
            std::vector<std::unique_ptr<CDataFeed>> feeds;
            // The feed answers ids 0x0230 to 0x0235, which are 560 to 565 in the decimal form that
            // RecordingFeed writes down. That is why the expected calls below read "appfeed
            // message 560" and the like.
            feeds.push_back(
                std::make_unique<RecordingFeed>(host, rmComm, "appfeed", 0x0230, 0x0235, m_calls));
            return feeds;
        });
    }

    void MakeModule(CAppFeed::FeedFactory factory) {
        // The old module is destroyed before the new one is built, so two modules never write to
        // the shared lists at the same time.
        m_module.reset();
        m_module = std::make_unique<CAppFeed>(std::move(factory));
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string& defaultValue) {
            const auto found = m_settings.find(key);
            // A missing key still fills value with the caller's default, while the false result
            // tells that nothing was stored.
            value = found != m_settings.end() ? found->second : defaultValue;
            return found != m_settings.end();
        };
        hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
            m_settings[key] = value;
            return true;
        };
        hooks.kernelSaveSettings = [] { return true; };
        // The container pointer is a non-null mark made from the module's own address, not a real
        // container.
        m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()), CAppFeed::kModuleId,
                       std::move(hooks));
    }

    std::unique_ptr<CMessage> FromPage(uint16_t id, uint32_t process,
                                       const std::function<void(CMessage&)>& write = {}) {
        CMessage message(id, CAppFeed::kModuleId, 0, 0);
        // The source is the address the module subscribes and answers, so it decides which page a
        // request counts for.
        message.SetSource(kPageModule, process, kConsoleComputer);
        if (write) {
            write(message);
        }
        // Writing the payload leaves the position behind it; the handler has to read from the
        // start.
        message.Rewind();
        // Only a direct reply is returned here. Whatever the module sends by itself goes through
        // the hook into m_sent.
        return m_module->HandleMessage(message);
    }

    // Module 5 of the server comes up and sends its data set with the runs given.
    void ConnectResultManager(const ResultManagerScript::Runs& runs) {
        // State 1 reports the module as present; the tests pass 0 with the same address to report
        // it gone. Process and computer are the ones m_resultManager uses.
        m_module->OnModuleInfo(5, ResultManagerScript::kProcess,
                               m_environment.Package().GetMacAddress(), 1);
        m_resultManager.Connect(runs);
        // A failed ASSERT leaves only this helper, so the calling test carries on after it.
        ASSERT_TRUE(m_module->GetResultManagerClient().IsConnected());
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            m_module->OnTimer();
        }
    }

    // The messages with the id sent to the page's module, taken out of the list.
    std::vector<std::unique_ptr<CMessage>> Take(uint16_t id) {
        return TakeSent(m_sent, id, kPageModule);
    }

    // The exchange empties the list, so each check sees only the calls made since the previous
    // one.
    std::vector<std::string> TakeCalls() { return std::exchange(m_calls, {}); }

    CKernelTestEnvironment m_environment;
    // The recording feed holds a reference to m_calls, and the hooks write to m_sent and
    // m_settings. All three are declared before m_module, so they are destroyed after it and stay
    // valid while it shuts down.
    std::vector<std::string> m_calls;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::map<std::string, std::string> m_settings;
    std::unique_ptr<CAppFeed> m_module;
    // The function looks m_module up on each call, so the script also reaches a module that
    // MakeModule has put in later.
    ResultManagerScript m_resultManager{
        m_environment.Package().GetMacAddress(),
        [this](CMessage& message) { m_module->HandleMessage(message); }};
};

TEST_F(AppFeedTest, IsRegisteredAsTheLocalAppFeedModule) {
    const ModuleDefinition definition = GetAppFeedModuleInfo();
    // 67 is 0x43, the destination that the "not implemented" debug lines show as 0x0043.
    EXPECT_EQ(definition.moduleId, 67);
    EXPECT_EQ(definition.name, "Local AppFeed Module");
    // An ASSERT, because the next line calls the factory.
    ASSERT_TRUE(definition.factory);
    EXPECT_NE(dynamic_cast<CAppFeed*>(definition.factory().get()), nullptr);
}

TEST_F(AppFeedTest, AnswersThePagesGreetingWithItsHostAndNoComPorts) {
    m_module->OnStart();
    EXPECT_EQ(m_module->GetFeedCount(), 1u);
    std::unique_ptr<CMessage> reply = FromPage(FEED_Connect, kConsoleA);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetDestinationModule(), kPageModule);
    EXPECT_EQ(reply->GetDestinationProcess(), kConsoleA);
    reply->Rewind();
    FeedConnectReply answer;
    ASSERT_TRUE(answer.ReadFrom(*reply));
    EXPECT_EQ(answer.hostName, m_environment.Package().GetHostName());
    EXPECT_EQ(answer.comPortMask, 0u);
    EXPECT_EQ(answer.addresses, m_environment.Package().GetAddresses());
    // A second greeting of the same page does not subscribe it twice.
    FromPage(FEED_Connect, kConsoleA);
    EXPECT_EQ(m_module->GetClientCount(), 1u);
}

TEST_F(AppFeedTest, PassesOnlyThePagesRequestsToItsFeedAndEveryAnswerToEveryPage) {
    m_module->OnStart();
    FromPage(FEED_Connect, kConsoleA);
    FromPage(FEED_Connect, kConsoleB);
    // Drops whatever the two greetings caused, so that Take finds only the answers to the requests
    // below.
    m_sent.clear();
    for (const uint16_t id : {FEED_AppFeedSettings, FEED_AppFeedAttachRun, FEED_AppFeedRefresh}) {
        // The sender gets no direct reply although the feed returned one: the module sends that
        // answer to both pages instead, in the order in which they connected. Console B asks here,
        // yet console A is served first.
        EXPECT_EQ(FromPage(id, kConsoleB), nullptr);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"appfeed message " + std::to_string(id)})
            << id;
        const auto answers = Take(id);
        ASSERT_EQ(answers.size(), 2u) << id;
        EXPECT_EQ(answers[0]->GetDestinationProcess(), kConsoleA);
        EXPECT_EQ(answers[1]->GetDestinationProcess(), kConsoleB);
    }

    // New settings: the feed takes them, and every page hears the settings it now has.
    EXPECT_EQ(FromPage(FEED_AppFeedSetSettings, kConsoleB), nullptr);
    // The page sent only 562 (0x0232). The module then asks the feed for 561 (0x0231) itself, and
    // that second answer is what both pages receive.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"appfeed message 562", "appfeed message 561"}));
    // The recording feed answers 562 as well, since it lies within its range, so an empty list
    // shows that the module does not pass this answer on.
    EXPECT_TRUE(Take(FEED_AppFeedSetSettings).empty());
    EXPECT_EQ(Take(FEED_AppFeedSettings).size(), 2u);

    // The run flags come from the run alone, and the scoreboard's ids are the server's.
    for (const uint16_t id : {FEED_AppFeedRunFlags, FEED_ScoreboardSettings,
                              FEED_ScoreboardAttachRun}) {
        // The capture must exist before the request is made, and a new one for each id keeps the
        // count at the lines of that id.
        DebugCapture capture;
        EXPECT_EQ(FromPage(id, kConsoleA), nullptr);
        EXPECT_TRUE(TakeCalls().empty()) << id;
        EXPECT_TRUE(Take(id).empty()) << id;
        char line[80];
        std::snprintf(line, sizeof line, "Message 0x%08X not implemented (0x0038 -> 0x0043)!\r\n",
                      id);
        EXPECT_EQ(capture.Count(line), 1u) << capture.Text();
    }

    // A page that leaves, or whose console goes away, gets nothing more.
    FromPage(FEED_Disconnect, kConsoleA);
    // Console A leaves by its own message and console B through a notice with state 0, so both
    // ways out are covered before the count is checked.
    m_module->OnModuleInfo(kPageModule, kConsoleB, kConsoleComputer, 0);
    EXPECT_EQ(m_module->GetClientCount(), 0u);
    FromPage(FEED_AppFeedSettings, kConsoleA);
    EXPECT_TRUE(Take(FEED_AppFeedSettings).empty());
}

TEST_F(AppFeedTest, StepsWhileConnectedWithTheStatusOnEveryEleventhAndStopsTheFeedOnLoss) {
    m_module->OnStart();
    FromPage(FEED_Connect, kConsoleA);
    FromPage(FEED_Connect, kConsoleB);
    // Thirty steps are well past the eleventh, so the silence does not come from stopping too
    // early.
    Steps(30);
    EXPECT_TRUE(TakeCalls().empty()) << "no result-manager connection: no step";

    ConnectResultManager({{kRunA, 2}});
    // The page chooses the run: the module does not follow the running one itself.
    EXPECT_TRUE(TakeCalls().empty());
    m_sent.clear();
    // Steps made before the connection do not count. If the 30 earlier ones did, the first status
    // would come at step 3, where the total reaches 33, and not at step 11.
    for (int step = 1; step <= 22; ++step) {
        m_module->OnTimer();
        std::vector<std::string> expected{"appfeed timer 200"};
        if (step == 11 || step == 22) {
            // 560 is 0x0230, the status request, and it follows the timer call within the same
            // step.
            expected.push_back("appfeed message 560");
        }
        EXPECT_EQ(TakeCalls(), expected) << step;
    }
    // Two status rounds, at steps 11 and 22, for two pages each make four messages.
    EXPECT_EQ(Take(FEED_AppFeedStatus).size(), 4u);

    // The server's result manager goes away: the feed stops and the steps with it.
    m_module->OnModuleInfo(5, ResultManagerScript::kProcess,
                           m_environment.Package().GetMacAddress(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"appfeed detach"});
    // Eleven steps would be enough for one more status if the module were still stepping.
    Steps(11);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(AppFeedTest, TheLocalAppFeedTellsItsStatusOnlyOnceThePageEnablesIt) {
    MakeModule(CAppFeed::MakeAppFeed);
    m_module->OnStart();
    FromPage(FEED_Connect, kConsoleA);
    ConnectResultManager({{kRunA, 2}});
    m_sent.clear();
    // A status falls due on the eleventh step, so an empty result here comes from the disabled
    // feed and not from the timing.
    Steps(11);
    EXPECT_TRUE(Take(FEED_AppFeedStatus).empty()) << "disabled: no status";

    FromPage(FEED_AppFeedSettings, kConsoleA);
    auto answers = Take(FEED_AppFeedSettings);
    ASSERT_EQ(answers.size(), 1u);
    AppFeedStreamSettings settings;
    answers[0]->Rewind();
    ASSERT_TRUE(settings.ReadFrom(*answers[0]));
    EXPECT_EQ(settings.enabled, 0);
    // Nothing stored: the port is the system's choice until the page sets one.
    EXPECT_EQ(settings.tcpPort, 0);

    // The same request that a page sends: the settings are written as the payload, and the module
    // is expected to store them under the key checked below.
    FromPage(FEED_AppFeedSetSettings, kConsoleA, [](CMessage& message) {
        AppFeedStreamSettings enable;
        enable.enabled = 1;
        enable.tcpPort = 0;  // the system's choice
        enable.WriteTo(message);
    });
    EXPECT_EQ(m_settings["localAppFeed/Sorvane/Enable"], "1");
    Steps(11);
    answers = Take(FEED_AppFeedStatus);
    // One page is connected and one status round has passed, so there is exactly one message.
    ASSERT_EQ(answers.size(), 1u);
    FeedStatus status;
    answers[0]->Rewind();
    ASSERT_TRUE(status.ReadFrom(*answers[0]));
    EXPECT_EQ(status.serialPort, 0u);
    EXPECT_TRUE(status.clients.empty());

    // A run the result manager does not know leaves the feed without one; the run the page
    // selects has the feed subscribe to its views at the result manager.
    m_sent.clear();
    // ConnectResultManager announced only kRunA, so kRunA + 8 is a run id that the data set does
    // not contain. Nothing at all may be sent for it, neither a subscription nor an answer.
    FromPage(FEED_AppFeedAttachRun, kConsoleA,
             [](CMessage& message) { message.PutUInt32(kRunA + 8); });
    EXPECT_TRUE(m_sent.empty());
    FromPage(FEED_AppFeedAttachRun, kConsoleA, [](CMessage& message) { message.PutUInt32(kRunA); });
    std::vector<std::string> views;
    for (const auto& message : m_sent) {
        // Subscriptions are picked out by id and destination, as m_sent also holds other messages.
        // The view's name is the first field of the payload.
        if (message->GetId() == RM_ViewSubscribe && message->GetDestinationModule() == 5) {
            std::string name;
            message->Rewind();
            message->GetString(name);
            views.push_back(name);
        }
    }
    // Each name only has to be present, so the order of the subscriptions and further views do not
    // matter.
    for (const char* name : {"lgView_RunInfo", "lgView_Competitors", "lgView_Results"}) {
        EXPECT_NE(std::find(views.begin(), views.end(), name), views.end()) << name;
    }
}

// The module's answers that come back to it go to the page's feed client, never to the feed.
TEST_F(AppFeedTest, OwnAnswersReachThePagesFeedClient) {
    m_module->OnStart();
    FromPage(FEED_Connect, kConsoleA);
    // Clears the calls made so far, so that the checks below cover only the returned answers.
    TakeCalls();
    std::unique_ptr<CMessage> status = FromPage(FEED_AppFeedStatus, kConsoleA, [](CMessage& m) {
        FeedStatus idle;
        idle.WriteTo(m);
    });
    EXPECT_EQ(status, nullptr);
    EXPECT_TRUE(TakeCalls().empty()) << "the status is no request of the feed";

    // A greeting and its answer share the id FEED_Connect. This one carries a FeedConnectReply, so
    // it has to fill the module's feed client instead of being handled as a greeting.
    FromPage(FEED_Connect, kConsoleA, [](CMessage& message) {
        FeedConnectReply reply;
        reply.hostName = "trackside";
        reply.addresses = {0x0200000A};
        reply.WriteTo(message);
    });
    EXPECT_EQ(m_module->GetClientCount(), 1u) << "an answer subscribes nobody";
    EXPECT_EQ(m_module->GetFeedClient().GetHostName(), "trackside");
    EXPECT_EQ(m_module->GetFeedClient().GetAddressText(), "10.0.0.2");
    EXPECT_TRUE(TakeCalls().empty());
}

// The computer's own addresses, as the network discovery found them, without the loopback.
TEST_F(AppFeedTest, ASubscriptionIsAnsweredWithTheAddressesOfTheComputerButTheLoopback) {
    // Discovery comes before the greeting, because the reply is compared with the address list it
    // fills.
    ASSERT_TRUE(m_environment.Package().DiscoverNetwork());
    m_module->OnStart();
    std::unique_ptr<CMessage> reply = FromPage(FEED_Connect, kConsoleA);
    ASSERT_TRUE(reply);
    reply->Rewind();
    FeedConnectReply answer;
    ASSERT_TRUE(answer.ReadFrom(*reply));
    EXPECT_EQ(answer.hostName, m_environment.Package().GetHostName());
    EXPECT_EQ(answer.addresses, m_environment.Package().GetAddresses());
    constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 as the socket layer stores it
    EXPECT_EQ(std::count(answer.addresses.begin(), answer.addresses.end(), kLoopback), 0);
}

// Requests the local app feed cannot read change nothing and leave a log line; ids of no
// request are reported as not handled.
TEST_F(AppFeedTest, ShortRequestsAndUnknownIdsAreRefusedAndLogged) {
    // The real feed is needed here: RecordingFeed ignores the payload and would answer a short
    // request like a complete one.
    MakeModule(CAppFeed::MakeAppFeed);
    m_module->OnStart();
    FromPage(FEED_Connect, kConsoleA);
    ConnectResultManager({{kRunA, 2}});
    struct Case {
        uint16_t id;
        std::string payload;
        const char* logged;  // a log item's text, or null for the debug line
    };
    const char* const kRefusedRun =
        "Refused a short or corrupt scoreboard run selection message 0x0234; nothing changed";
    const char* const kRefusedSettings =
        "Refused a short or corrupt scoreboard settings message 0x0232; nothing changed";
    // Payloads with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero. A run id takes four bytes, so the three-byte payload is one short of it.
    const Case cases[] = {
        {FEED_AppFeedAttachRun, "", kRefusedRun},
        {FEED_AppFeedAttachRun, std::string("\x01\x00\x00", 3), kRefusedRun},
        {FEED_AppFeedSetSettings, "", kRefusedSettings},
        {FEED_AppFeedSetSettings, std::string("\x01\x00", 2), kRefusedSettings},
        {0x0236, "", nullptr},
        {0x0202, std::string(4, '\0'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_sent.clear();
        DebugCapture debug;
        EXPECT_EQ(FromPage(c.id, kConsoleA,
                           [&c](CMessage& m) { m.PutBytes(c.payload.data(), c.payload.size()); }),
                  nullptr);
        std::vector<std::string> logged;
        for (const auto& message : m_sent) {
            // Log lines leave the module as messages with this id, so they are found among the
            // sent ones and unpacked here.
            if (message->GetId() == 0x003A) {
                CLogItem item;
                message->Rewind();
                ReadVxObject(*message, item);
                logged.push_back(item.GetText());
            }
        }
        if (c.logged != nullptr) {
            // Comparing the whole list also fails when a request is logged twice or another line
            // joins it.
            EXPECT_EQ(logged, std::vector<std::string>{c.logged});
        } else {
            char line[80];
            std::snprintf(line, sizeof line,
                          "Message 0x%08X not implemented (0x0038 -> 0x0043)!\r\n", c.id);
            EXPECT_EQ(debug.Count(line), 1u) << debug.Text();
            EXPECT_TRUE(Take(c.id).empty());
        }
    }
    // Unlike operator[], count does not create the key it looks for.
    EXPECT_EQ(m_settings.count("localAppFeed/Sorvane/Enable"), 0u) << "no setting changed";
}

TEST_F(AppFeedTest, RepeatedSubscriptionIsAnsweredTwiceAndListedOnce) {
    m_module->OnStart();
    EXPECT_TRUE(FromPage(FEED_Connect, kConsoleA));
    EXPECT_TRUE(FromPage(FEED_Connect, kConsoleA));
    EXPECT_EQ(m_module->GetClientCount(), 1u);
    // One disconnect has to bring the count to zero, which a page listed twice would not do.
    FromPage(FEED_Disconnect, kConsoleA);
    EXPECT_EQ(m_module->GetClientCount(), 0u);
}

// The module's window hears the connection, log items and hot keys, and decides the close.
class RecordingWindow : public IAppFeedWindow {
public:
    explicit RecordingWindow(std::vector<std::string>& calls) : m_calls(calls) {}
    void Create(CBaseModule&, CRMComm&) override { m_calls.push_back("create"); }
    void OnConnected(CRMComm&, CDatafeedComm&) override { m_calls.push_back("connected"); }
    void OnDisconnected() override { m_calls.push_back("disconnected"); }
    void OnDataReady() override { m_calls.push_back("data ready"); }
    void OnActiveRunChanged(CRun*) override { m_calls.push_back("run"); }
    void OnConnectionNotice(uint16_t moduleId, uint32_t, ComputerId, uint32_t state) override {
        m_calls.push_back("notice " + std::to_string(moduleId) + " " + std::to_string(state));
    }
    void OnLogItem(const CLogItem&) override { m_calls.push_back("log item"); }
    void OnHotKey(uint32_t keyCode, int64_t) override {
        m_calls.push_back("hot key " + std::to_string(keyCode));
    }
    // Not written to the list, so asking CanStop leaves the recorded calls unchanged.
    bool CanClose() override { return allowClose; }

    bool allowClose = true;

private:
    std::vector<std::string>& m_calls;
};

TEST_F(AppFeedTest, WindowFollowsTheResultManagerAndAnswersTheClose) {
    std::vector<std::string> windowCalls;
    auto window = std::make_unique<RecordingWindow>(windowCalls);
    // The module takes ownership of the window, so this plain pointer is the test's way to change
    // allowClose later. It is valid only while the module keeps the window.
    RecordingWindow* shown = window.get();
    m_module->SetWindow(std::move(window));
    EXPECT_TRUE(m_module->CanStop());
    m_module->OnStart();
    EXPECT_EQ(windowCalls, std::vector<std::string>{"create"});
    ConnectResultManager({{kRunA, 2}});
    // Looks for a call anywhere in the list, so the checks on connecting and disconnecting do not
    // depend on the order or on further calls.
    auto has = [&](const std::string& call) {
        return std::find(windowCalls.begin(), windowCalls.end(), call) != windowCalls.end();
    };
    EXPECT_TRUE(has("notice 5 1"));
    EXPECT_TRUE(has("connected"));
    windowCalls.clear();

    m_module->OnHotKey(0x70, 5);
    // Key code 0x70 is 112 in decimal; the second argument of OnHotKey is not recorded.
    EXPECT_EQ(windowCalls, std::vector<std::string>{"hot key 112"});
    shown->allowClose = false;
    EXPECT_FALSE(m_module->CanStop());

    windowCalls.clear();
    // Discards calls made while connecting, so the comparison below sees only those caused by the
    // loss of the result manager.
    TakeCalls();
    m_module->OnModuleInfo(5, ResultManagerScript::kProcess,
                           m_environment.Package().GetMacAddress(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"appfeed detach"}) << "the feed stops first";
    EXPECT_TRUE(has("disconnected"));
    EXPECT_TRUE(has("notice 5 0"));
}

}  // namespace
