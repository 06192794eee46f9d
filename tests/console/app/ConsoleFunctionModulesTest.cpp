// The console functions with one page (announcer, diagnostics, result monitor, track simulator
// and the local app feed's window) against a server played by the test: the messages each takes
// and drops, its page made from its factory with its clients, one page after every reconnection
// (also under an open modal dialog), the forwarding to its window, and the diagnostics console's
// event modifications without the server's current-event mark.
#include "console/app/Announcer.h"
#include "console/app/AppFeedWindow.h"
#include "console/app/ConsoleApp.h"
#include "console/app/ConsoleModuleTable.h"
#include "console/app/ConsolePreset.h"
#include "console/app/Diagnostics.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/app/ResultMonitor.h"
#include "console/app/TrackSimulator.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/DMComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"
#include "feeds/host/AppFeed.h"
#include "tests/console/app/AdminServerScript.h"
#include "tests/console/app/CountedTestPage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/DebugCapture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ComputerId kServer = 0x5E5E5E;
constexpr uint32_t kCup = 0x80000001;
// The recorded modification further down starts with the bytes 02 00 00 80, which is this id in
// little-endian order, so applying it changes this event. The two values must stay equal.
constexpr uint32_t kHeat = 0x80000002;

// What a member's page was given and what happened to it.
struct PageBook : PageCounts {
    // Read each time CanClose is asked, so a test can change the answer while the page is open.
    bool refuseClose = false;
    // Outlives the pages that write to it: entries of successive pages of one member follow each
    // other here until a test clears them or looks at the tail.
    std::vector<std::string> log;
    // Overwritten each time a page is made, so it holds the arguments of the latest one.
    DialogArgs args;
};

// Writes what it hears into the book and keeps nothing itself, because the module may destroy the
// page before the test looks. The book has to outlive the page, which holds a plain reference to
// it.
class TestPage : public CountedTestPage {
public:
    TestPage(std::string name, PageBook& book) : CountedTestPage(std::move(name), book), m_book(book) {}
    void OnConnected() override { m_book.log.push_back("connected"); }
    void OnDataReady() override { m_book.log.push_back("data ready"); }
    void OnDisconnected() override { m_book.log.push_back("disconnected"); }
    // The code is written in decimal: a key given as 0x71 appears as "key 113". The time is left
    // out.
    void OnHotKey(uint32_t keyCode, int64_t) override {
        m_book.log.push_back("key " + std::to_string(keyCode));
    }
    void OnLogItem(const CLogItem& item) override { m_book.log.push_back("log " + item.GetText()); }
    bool CanClose() override { return !m_book.refuseClose; }

private:
    PageBook& m_book;
};

// One console function: how the console makes its module, its keyword and page factory.
struct Member {
    // Start finds the preset by comparing with this text.
    const char* keyword;
    uint16_t moduleId;
    const char* windowText;
    // The name the page is registered under in CDialogFactory, and also the key of the member's
    // book in m_books.
    const char* pageFactory;
};

// The tests below pick members by index (0 announcer, 1 track simulator, 2 result monitor, 3
// diagnostics, 4 app feed), and one relies on the app feed being last. A new entry belongs at the
// end, and those tests need another look.
const Member kMembers[] = {
    {"announcer", CAnnouncer::kModuleId, CAnnouncer::kWindowText, CAnnouncer::kPageFactory},
    {"simulation", CTrackSimulator::kModuleId, CTrackSimulator::kWindowText,
     CTrackSimulator::kPageFactory},
    {"resultmonitor", CResultMonitor::kModuleId, CResultMonitor::kWindowText,
     CResultMonitor::kPageFactory},
    {"diagnostics", CDiagnostics::kModuleId, CDiagnostics::kWindowText, CDiagnostics::kPageFactory},
    {"appfeed", CAppFeed::kModuleId, CAppFeedWindow::kWindowText, CAppFeedWindow::kPageFactory},
};

// The heat lies under the cup, and the one run belongs to the heat. Connect uses this data unless
// a test passes its own.
AdminServerScript::Data RaceDay() {
    AdminServerScript::Data data;
    data.tracks = {{1, "Circuit"}};
    data.events = {{0x80000000, "Competitor Database"},
                   {kCup, "Spring Cup", AdminServerScript::kNoParent, 1, 0, 1000},
                   {kHeat, "Juniors", kCup, 1}};
    data.runs = {{0x40000001, kHeat}};
    return data;
}

class ConsoleFunctionModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made, so this comes before
        // the main frame.
        OffscreenApplication::Get();
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
        CPackage::SetCurrent(&m_package);
        for (const Member& member : kMembers) {
            // The registration outlives the fixture unless it is taken back, and the lambda uses
            // this. TearDown therefore unregisters each name. The member is captured by value, so
            // it does not depend on the loop variable.
            CDialogFactory::RegisterPage(
                member.pageFactory, [this, member](const DialogArgs& args) {
                    // The first page of a member creates its book here; later pages get the same
                    // one, so counts and log carry on over reconnections.
                    PageBook& book = m_books[member.pageFactory];
                    book.args = args;
                    return std::make_unique<TestPage>(member.pageFactory, book);
                });
        }
        m_app = std::make_unique<CConsoleApp>();
        m_app->CreateMainFrame();
        // A fatal failure in SetUp keeps the test body from running, so no test starts without
        // presets.
        ASSERT_TRUE(m_app->CreatePresets(""));
    }
    void TearDown() override {
        // The module goes first, while the main frame that holds its window still exists. The app
        // follows, and the factories and the two current pointers, which refer to members of this
        // fixture, are withdrawn last.
        m_module.reset();
        m_app.reset();
        for (const Member& member : kMembers) {
            CDialogFactory::UnregisterPage(member.pageFactory);
        }
        CPackage::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
    }

    // The module of the preset with the keyword, made and started as the kernel does it.
    void Start(const Member& member) {
        // The previous module goes before the next one is made, so at most one is alive and its
        // window cannot be mistaken for the new one's. Clearing the sent messages afterwards also
        // drops anything it sends on its way out.
        m_module.reset();
        m_sent.clear();
        m_member = &member;
        for (const auto& preset : m_app->GetPresets()) {
            if (preset->keyword == member.keyword) {
                ASSERT_EQ(preset->modules.size(), 1u);
                ASSERT_EQ(preset->modules[0].moduleId, member.moduleId);
                m_module = preset->modules[0].factory();
            }
        }
        ASSERT_NE(m_module, nullptr) << member.keyword;
        CBaseModule::KernelHooks hooks;
        // Keeps each message for the test instead of delivering it, and reports 1 to the sender.
        // Answers come from the test alone, through m_server.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // Behaves as if no setting were stored: the default is handed back and the result is
        // false.
        hooks.kernelGetSetting = [](const std::string&, std::string& value,
                                    const std::string& defaultValue) {
            value = defaultValue;
            return false;
        };
        m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()), member.moduleId,
                       std::move(hooks));
        // Started after Bind, so the hooks are in place for whatever the module sends or asks for
        // at its start.
        m_module->OnStart();
    }

    // Tells the module directly, without a message, that modules 3, 4 and 5 on the server's
    // computer are up (1) or down (0). Of these, 3 is the decoder manager and 5 the result
    // manager. The three change together, so a test sees the whole server come or go.
    void ReportModules(bool up) {
        for (uint16_t module : {3, 4, 5}) {
            m_module->OnModuleInfo(module, AdminServerScript::kProcess, kServer, up ? 1 : 0);
        }
    }
    // The modules are reported before the server's side is played. When it returns, a page that
    // could be built has heard "connected" and "data ready"; tests that need a state in between
    // call the single steps.
    void Connect(const AdminServerScript::Data& data = RaceDay()) {
        ReportModules(true);
        m_server.Connect(AdminServerScript::kResultManager, data);
    }

    // The member's window in the main frame: the one frame library window of its module.
    CFrameLibraryChildWnd* Window() {
        // The search does not stop at the first hit, so a second window of the same module fails
        // the test. Null means the module has none.
        CFrameLibraryChildWnd* found = nullptr;
        for (QMdiSubWindow* child : m_app->GetMainFrame()->MdiArea().subWindowList()) {
            auto* window = dynamic_cast<CFrameLibraryChildWnd*>(child);
            // The frame can hold windows of other kinds, for which the cast gives null. The
            // comparison with the module then picks the window of the one under test.
            if (window != nullptr && window->GetModule() == m_module.get()) {
                EXPECT_EQ(found, nullptr) << "two windows of " << m_member->keyword;
                found = window;
            }
        }
        return found;
    }
    // Needs a Start before it, which sets m_member. If no page was made yet, the lookup creates an
    // empty book with nothing logged.
    PageBook& Book() { return m_books[m_member->pageFactory]; }
    // A module that is no CConsoleFunctionModule is taken for the app feed, which offers its
    // client under another method. The cast to a reference throws std::bad_cast for anything else
    // instead of giving null.
    CRMComm* ResultManagerClient() {
        if (auto* function = dynamic_cast<CConsoleFunctionModule*>(m_module.get())) {
            return function->GetRMComm();
        }
        return &dynamic_cast<CAppFeed&>(*m_module).GetResultManagerClient();
    }

    CLanguages m_languages;
    CTestPackage m_package;
    TestProfile m_profile;
    // A std::map leaves its elements in place when others are added, so the references the pages
    // hold stay valid while further members get their books.
    std::map<std::string, PageBook> m_books;
    std::unique_ptr<CConsoleApp> m_app;
    const Member* m_member = nullptr;
    std::unique_ptr<CBaseModule> m_module;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    // Each message the played server sends goes straight into HandleMessage, so its effects can be
    // checked as soon as the call returns. The lambda reads m_module at that moment and so follows
    // every Start.
    AdminServerScript m_server{kServer,
                               [this](CMessage& message) { m_module->HandleMessage(message); }};
};

TEST_F(ConsoleFunctionModulesTest, EachPresetStartsItsModuleWithItsWindowInTheMainFrame) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.keyword);
        Start(member);
        ASSERT_NE(Window(), nullptr);
        EXPECT_EQ(Window()->GetWindowTextUtf8(), member.windowText);
        // Nothing is connected yet: the window comes with the module's start, the page later with
        // the connection.
        EXPECT_FALSE(Window()->HasPages());
        EXPECT_EQ(Window()->GetModule(), m_module.get());
        EXPECT_EQ(Window()->GetDataStore(), &ResultManagerClient()->GetStore());
        // Holds for the track simulator too, whose GetDMComm() reaches the page through its
        // arguments.
        EXPECT_EQ(Window()->GetDMComm(), nullptr);
        m_module.reset();
        // An empty list also shows that the module added no other window to the frame, and that
        // the next member starts with a clean one.
        EXPECT_TRUE(m_app->GetMainFrame()->MdiArea().subWindowList().empty())
            << "the window goes with its module";
    }
    // The module classes behind the keywords.
    Start(kMembers[0]);
    EXPECT_NE(dynamic_cast<CAnnouncer*>(m_module.get()), nullptr);
    Start(kMembers[1]);
    EXPECT_NE(dynamic_cast<CTrackSimulator*>(m_module.get()), nullptr);
    Start(kMembers[2]);
    EXPECT_NE(dynamic_cast<CResultMonitor*>(m_module.get()), nullptr);
    Start(kMembers[3]);
    EXPECT_NE(dynamic_cast<CDiagnostics*>(m_module.get()), nullptr);
    Start(kMembers[4]);
    EXPECT_NE(dynamic_cast<CAppFeed*>(m_module.get()), nullptr);
}

TEST_F(ConsoleFunctionModulesTest, ThePageComesWithTheConnectionAndHasTheFunctionsClients) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.keyword);
        Start(member);
        // The connection is played in steps here instead of through Connect, to see the page
        // between them: after the greeting it exists and knows of the connection, and "data ready"
        // is there once the data set and the view list have come.
        ReportModules(true);
        m_server.Greet(AdminServerScript::kResultManager);
        ASSERT_EQ(Book().alive, 1);
        EXPECT_EQ(Book().log, std::vector<std::string>{"connected"});
        m_server.SendDataSet(AdminServerScript::kResultManager, RaceDay());
        m_server.SendViewList({"lgView_Results"});
        EXPECT_EQ(Book().log, (std::vector<std::string>{"connected", "data ready"}));
        EXPECT_TRUE(Window()->HasPages());

        const DialogArgs& args = Book().args;
        EXPECT_EQ(args.module, m_module.get());
        EXPECT_EQ(args.rmComm, ResultManagerClient());
        EXPECT_EQ(args.dataStore, &ResultManagerClient()->GetStore());
        auto* simulator = dynamic_cast<CTrackSimulator*>(m_module.get());
        // The client for the decoder manager is expected for the track simulator and null for the
        // other members. The feed client below is likewise expected for the app feed alone.
        EXPECT_EQ(args.dmComm, simulator ? simulator->GetDMComm() : nullptr);
        auto* appFeed = dynamic_cast<CAppFeed*>(m_module.get());
        EXPECT_EQ(args.datafeedComm, appFeed ? &appFeed->GetFeedClient() : nullptr);
        EXPECT_EQ(args.main, nullptr);
    }
    // The loop leaves its last module running, which is the app feed, so the picture shows that
    // window with its page.
    const std::string path =
        Screenshot::Write(*m_app->GetMainFrame(), "console-functions", "appfeed-window");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(ConsoleFunctionModulesTest, APageNotBuiltLeavesTheWindowEmpty) {
    DebugCapture log;
    // Taken out before the module starts, so the connection finds no factory under the name. The
    // window itself does not depend on it and must still be there, without a page.
    CDialogFactory::UnregisterPage(CAnnouncer::kPageFactory);
    Start(kMembers[0]);
    Connect();
    EXPECT_FALSE(Window()->HasPages());
    EXPECT_TRUE(log.AnyStartsWith("page not built: CreateAnnouncerPage"));
}

TEST_F(ConsoleFunctionModulesTest, MessagesOfModulesTheFunctionDoesNotTalkToAreDropped) {
    for (const Member& member : kMembers) {
        if (member.moduleId == CAppFeed::kModuleId) {
            continue;  // the app feed answers feed clients; its own test has its messages
        }
        SCOPED_TRACE(member.keyword);
        Start(member);
        Connect();
        // Connecting may send requests of its own. They are cleared, and the debug capture begins
        // after them, so what is found below was caused by the foreign messages.
        m_sent.clear();
        DebugCapture debug;
        // The data manager's own messages do not reach the result manager's store.
        m_server.Send(AdminServerScript::kDataManager, DM_EventList, [](CVxBuffer& b) {
            AdminServerScript::WriteEvents(b, {{0x80000009, "Night Race"}});
        });
        // The same list is sent again at the end of the loop by the result manager and is then
        // found. The sender decides, not the content.
        EXPECT_EQ(ResultManagerClient()->FindEvent(0x80000009), nullptr);
        // Neither 3 nor 5 is in this list, since some or all of the functions listen to those two.
        // A null result means that no answer was produced for the message.
        for (uint16_t sender : {0, 1, 2, 4, 6, 8, 19, 32, 56, 67, 261, 0xFFFF}) {
            std::unique_ptr<CMessage> message = m_server.Message(sender, 0x0253, nullptr);
            EXPECT_EQ(m_module->HandleMessage(*message), nullptr);
        }
        EXPECT_TRUE(m_sent.empty());
        EXPECT_TRUE(debug.Lines().empty()) << debug.Text();

        // The decoder manager's messages reach the simulator's client alone, which reports an
        // id it does not read.
        m_module->HandleMessage(*m_server.Message(3, 0x0253, nullptr));
        const bool simulator = member.moduleId == CTrackSimulator::kModuleId;
        // The capture was empty up to here, so for the other functions the same message must leave
        // no such line. The line proves that the simulator's client was reached without needing an
        // id it understands.
        EXPECT_EQ(debug.AnyStartsWith("Message 0x00000253 not implemented (0x0003 -> "), simulator);

        // The result manager's go to its client.
        m_server.Send(AdminServerScript::kResultManager, DM_EventList, [](CVxBuffer& b) {
            AdminServerScript::WriteEvents(b, {{0x80000009, "Night Race"}});
        });
        EXPECT_NE(ResultManagerClient()->FindEvent(0x80000009), nullptr);
    }
}

TEST_F(ConsoleFunctionModulesTest, TheWindowHearsConnectionsLogItemsAndHotKeysAndDecidesTheClose) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.keyword);
        Start(member);
        EXPECT_TRUE(m_module->CanStop()) << "no page: nothing refuses";
        Connect();
        // Removes the "connected" and "data ready" entries, so the comparison below sees just the
        // two calls that follow.
        Book().log.clear();
        m_module->OnHotKey(0x71, 5);
        m_module->OnLogItem(CLogItem("Kernel", "link up", 3, 0));
        // 0x71 is 7 * 16 + 1 = 113. Of the log item, the page records the text and not the source
        // "Kernel".
        EXPECT_EQ(Book().log, (std::vector<std::string>{"key 113", "log link up"}));
        Book().refuseClose = true;
        // The page's refusal travels through the window to the module's CanStop. It is asked anew
        // each time, so lifting the refusal is enough to allow the stop.
        EXPECT_FALSE(m_module->CanStop());
        Book().refuseClose = false;
        EXPECT_TRUE(m_module->CanStop());

        // The server's result manager goes: the page is removed.
        ReportModules(false);
        // No events are processed in between: without a modal loop the page is destroyed before
        // OnModuleInfo returns.
        EXPECT_EQ(Book().alive, 0);
        EXPECT_FALSE(Window()->HasPages());
    }
}

TEST_F(ConsoleFunctionModulesTest, AReconnectionLeavesExactlyOnePageEvenUnderAModalDialog) {
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.keyword);
        Start(member);
        Connect();
        ASSERT_EQ(Book().alive, 1);
        // Each cycle must add exactly one page. With 1 made before the loop, cycle 3 has to end at
        // 4 and cycle 12 at 13.
        const int madeBefore = Book().made;
        for (int cycle = 1; cycle <= 12; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            // Cycles 3, 6, 9 and 12 reconnect under a dialog, the other eight without one, so each
            // way is also tried after the other.
            if (cycle % 3 == 0) {
                // The connection goes and comes back while the operator has a dialog open.
                CZelDialog dialog(0, m_app->GetMainFrame());
                bool pageKeptUnderTheLoop = false;
                // The timer fires once an event loop turns, which is the one inside DoModal, so
                // the whole reconnection takes place under the dialog. The captured flag stays
                // valid because DoModal returns before it goes out of scope.
                QTimer::singleShot(0, &dialog, [this, &pageKeptUnderTheLoop] {
                    ReportModules(false);
                    Connect();
                    // The old page must still be there after the connection has gone and come
                    // back. Destroying it now could take it from under code that is still on the
                    // stack below the dialog's loop.
                    pageKeptUnderTheLoop = Window()->HasPages();
                });
                EXPECT_EQ(dialog.DoModal(), IDCANCEL);
                EXPECT_TRUE(pageKeptUnderTheLoop);
            } else {
                ReportModules(false);
                EXPECT_FALSE(Window()->HasPages());
                Connect();
            }
            // The old page went once the loop returned; then the new one came.
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return Book().made == madeBefore + cycle && Book().alive == 1; }));
            EXPECT_EQ(Book().made, madeBefore + cycle);
            // The new page heard of the connection and of the data, once each.
            const std::vector<std::string> tail(Book().log.end() - 2, Book().log.end());
            EXPECT_EQ(tail, (std::vector<std::string>{"connected", "data ready"}));
        }
        EXPECT_EQ(Book().destroyedUnderModalLoop, 0);
    }
}

// An event modification as the result manager sent it: the event id, then the rest of the
// record (flags 0x82 with the server's current-event mark, track 1, no parent, name "Heat 1", no
// short name, description "Finals", start and end date, one detail line "3").
const uint8_t kRecordedEventModification[] = {
    0x02, 0x00, 0x00, 0x80,                                    // event id
    0x82,                                                      // flags
    0x01, 0x00, 0x00, 0x00,                                    // track
    0xFF, 0xFF, 0xFF, 0xFF,                                    // parent
    0x06, 0x00, 0x00, 0x00, 'H',  'e',  'a',  't',  ' ', '1',  // name
    0x00, 0x00, 0x00, 0x00,                                    // short name
    0x06, 0x00, 0x00, 0x00, 'F',  'i',  'n',  'a',  'l', 's',  // description
    0x00, 0x10, 0x5E, 0x5F,                                    // start date
    0x10, 0x1E, 0x5E, 0x5F,                                    // end date
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, '3',       // detail lines
};

// Builds the recorded modification with different values in source, origin, destination and
// routing, so a copy that forgets or swaps a field is noticed. The trailer is put behind the
// record, as bytes that do not belong to it.
std::unique_ptr<CMessage> RecordedMessage(const std::string& trailer) {
    auto message = std::make_unique<CMessage>(DM_ModifyEvent, CDiagnostics::kModuleId, 9, 0x77);
    message->SetSource(5, 77, kServer);
    message->SetOrigin(56, 78, 0x4242);
    message->SetRouting(3, 1, 0, 0x05090000);
    // Needs more than 32 bits: cut to 32 it would become 0x23456789 and fail the comparison.
    message->SetRequestTag(0x123456789);
    message->SetFromLink(true);
    message->PutBytes(kRecordedEventModification, sizeof kRecordedEventModification);
    message->PutBytes(trailer.data(), trailer.size());
    // Writing leaves the position at the end; a receiver reads from the start.
    message->Rewind();
    return message;
}

// Copies the content, so a picture taken before a call can be compared with the message after it.
std::vector<uint8_t> Bytes(const CMessage& message) {
    return {message.GetData(), message.GetData() + message.GetLength()};
}

TEST(DiagnosticsEventMessage, TheRecordedModificationComesAsANewMessageWithoutTheMark) {
    // Once with nothing behind the record and once with three extra bytes, which the copy has to
    // carry along unchanged.
    for (const std::string& trailer : {std::string(), std::string("\xAA\xBB\xCC", 3)}) {
        SCOPED_TRACE(trailer.size());
        std::unique_ptr<CMessage> received = RecordedMessage(trailer);
        const std::vector<uint8_t> before = Bytes(*received);
        std::unique_ptr<CMessage> cleared = CDiagnostics::WithoutCurrentMark(*received);
        ASSERT_NE(cleared, nullptr);
        ASSERT_NE(cleared.get(), received.get());
        // The received message is left as it came, at its start.
        EXPECT_EQ(Bytes(*received), before);
        // Whoever holds the received message can still read it from the beginning, as if the copy
        // had not been made.
        EXPECT_EQ(received->GetPosition(), 0u);
        EXPECT_FALSE(received->Failed());

        // The same bytes with the mark cleared, the other flag bits and the trailer kept.
        std::vector<uint8_t> expected = before;
        // The event id takes bytes 0 to 3, so the flags are at index 4. The mark is bit 0x02: 0x82
        // without it is 0x80.
        expected[4] = 0x80;
        EXPECT_EQ(Bytes(*cleared), expected);
        EXPECT_EQ(cleared->GetPosition(), 0u);
        EXPECT_EQ(cleared->GetId(), DM_ModifyEvent);
        EXPECT_EQ(cleared->GetDestinationModule(), CDiagnostics::kModuleId);
        EXPECT_EQ(cleared->GetDestinationProcess(), 9u);
        EXPECT_EQ(cleared->GetDestinationComputer(), 0x77u);
        EXPECT_EQ(cleared->GetSourceModule(), 5);
        EXPECT_EQ(cleared->GetSourceProcess(), 77u);
        EXPECT_EQ(cleared->GetSourceComputer(), kServer);
        EXPECT_EQ(cleared->GetOriginModule(), 56);
        EXPECT_EQ(cleared->GetOriginProcess(), 78u);
        EXPECT_EQ(cleared->GetOriginComputer(), 0x4242u);
        EXPECT_EQ(cleared->GetQuery(), 3u);
        EXPECT_EQ(cleared->GetEmptyAnswer(), 1u);
        EXPECT_EQ(cleared->GetVersion(), 0x05090000u);
        EXPECT_EQ(cleared->GetRequestTag(), 0x123456789);
        EXPECT_TRUE(cleared->IsFromLink());
    }
}

TEST(DiagnosticsEventMessage, AMessageCutShortAnywhereGivesNoCopyAndStaysAsItCame) {
    // The record is 54 bytes long, so lengths 0 to 53 are tried. From 5 on the flags byte is
    // already present, and the result must still be null: a copy is given for a complete record,
    // not as soon as the mark can be found.
    for (size_t length = 0; length < sizeof kRecordedEventModification; ++length) {
        SCOPED_TRACE(length);
        CMessage received(DM_ModifyEvent, CDiagnostics::kModuleId, 0, 0);
        received.PutBytes(kRecordedEventModification, length);
        received.Rewind();
        const std::vector<uint8_t> before = Bytes(received);
        EXPECT_EQ(CDiagnostics::WithoutCurrentMark(received), nullptr);
        EXPECT_EQ(Bytes(received), before);
        EXPECT_EQ(received.GetPosition(), 0u);
        // Trying to read past the end must not leave its failure on the received message, which is
        // still passed on to the client.
        EXPECT_FALSE(received.Failed());
    }
}

TEST_F(ConsoleFunctionModulesTest, OnlyTheDiagnosticsConsoleLosesTheServersCurrentEventMark) {
    struct Case {
        const Member& member;
        // 0x82 is the recorded value with the mark, 0x80 the same without it.
        uint8_t flagsInStore;
    };
    const Case cases[] = {
        {kMembers[0], 0x82},  // announcer
        {kMembers[2], 0x82},  // result monitor
        {kMembers[3], 0x80},  // diagnostics
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.keyword);
        Start(c.member);
        Connect();
        DebugCapture debug;
        std::unique_ptr<CMessage> modification = RecordedMessage("");
        m_module->HandleMessage(*modification);
        const Cevent* heat = ResultManagerClient()->FindEvent(kHeat);
        ASSERT_NE(heat, nullptr);
        // The heat was "Juniors" in the data of the connection, so the new name shows that the
        // modification was applied and the flags below come from it.
        EXPECT_EQ(heat->GetEventName(), "Heat 1");
        EXPECT_EQ(heat->GetDescription(), "Finals");
        EXPECT_EQ(heat->GetFlags(), c.flagsInStore);
        EXPECT_TRUE(debug.Lines().empty()) << debug.Text();

        // A modification cut short goes to the client as it came, which refuses it.
        std::unique_ptr<CMessage> cut = m_server.Message(
            5, DM_ModifyEvent, [](CVxBuffer& b) { b.PutBytes(kRecordedEventModification, 12); });
        m_module->HandleMessage(*cut);
        EXPECT_EQ(ResultManagerClient()->FindEvent(kHeat)->GetFlags(), c.flagsInStore);
    }
}

}  // namespace
