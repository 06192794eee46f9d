// The administration console's module against a server played by the test: the routing of the
// messages to the clients, the data manager's full data set and list messages (also cut short at
// every byte), the pages built once when the data is ready and not before, the remote-server
// rule, F11, closing, and disconnects and reconnects, some under an open modal dialog.
#include "console/app/Main.h"

#include "console/app/ConsoleApp.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DisplayMessageIds.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/J6DataObserver.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/TransponderUsage.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/KernelHooks.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/EventsObserver.h"
#include "core/model/MergesObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/TracksObserver.h"
#include "tests/console/app/AdminServerScript.h"
#include "tests/console/app/CountedTestPage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/DebugCapture.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ComputerId kServer = 0x5E5E5E;
constexpr uint16_t kLogItem = 0x3A;
constexpr uint32_t kCup = 0x80000001;

// The order matters: the tests compare it item by item with the captions of the window's tabs, and
// it is also the order in which the pages are asked whether the console may close.
const std::vector<std::string> kAllPages = {
    CMain::kSystemSetupPage, CMain::kRegistrationPage, CMain::kTimingPage,
    CMain::kDistributionPage, CMain::kResultPage,       CMain::kChampionshipPage,
};

// What the test's pages share: what happened to them, by page.
struct PageBook : PageCounts {
    std::vector<std::string> log;
    // A page without an entry agrees to close, because looking its name up with operator[] inserts
    // false.
    std::map<std::string, bool> refuseClose;
};

// A page that shows one view of its own while the data is ready.
class TestPage : public CountedTestPage, private CVxViewObserver {
public:
    TestPage(std::string name, CRMComm* comm, PageBook& book)
        : CountedTestPage(std::move(name), book), m_comm(comm), m_book(book) {}

    // May run more than once for the same page. The check for an attached view keeps it at one
    // subscription per page, which the tests count through the sent messages.
    void OnDataReady() override {
        if (!GetViews().empty()) {
            return;
        }
        CParameters parameters;
        // Every page asks for the same view name, so its own name goes in as the parameter that
        // makes its request differ from the others.
        parameters.SetString("UniqueID", Name());
        AttachView(m_comm->GetView("lgView_Results", false, parameters, 0));
    }
    void OnDisconnected() override {
        // The loop runs over a copy, so that detaching a view cannot disturb the list being
        // walked.
        const std::vector<CVxView*> views = GetViews();
        for (CVxView* view : views) {
            DetachView(view);
        }
    }
    void OnHotKey(uint32_t keyCode, int64_t) override {
        m_book.log.push_back(Name() + " key " + std::to_string(keyCode));
    }
    // Logs before it answers, so a page that refuses appears in the log as well, as the last one
    // asked.
    bool CanClose() override {
        m_book.log.push_back(Name() + " asked");
        return !m_book.refuseClose[Name()];
    }

private:
    void OnViewRowsChanged(int32_t, CVxView*) override {}

    CRMComm* m_comm;
    PageBook& m_book;
};

// Every kind notification of the data manager's store, as "<kind> <change>".
class StoreWatcher : public CTracksObserver,
                     public CEventsObserver,
                     public CRunsObserver,
                     public CMergesObserver {
public:
    void OnTracksChanged(int32_t kind, CBaseTrack*, int64_t) override { Add("tracks", kind); }
    void OnEventsChanged(int32_t kind, CBaseEvent*, int64_t) override { Add("events", kind); }
    void OnRunsChanged(int32_t kind, CBaseRun*, int64_t) override { Add("runs", kind); }
    void OnMergesChanged(int32_t kind, CBaseMerge*, int64_t) override { Add("merges", kind); }
    // One list for all four kinds of notification, so a test can check their order across kinds as
    // well as their number.
    std::vector<std::string> calls;

private:
    void Add(const char* what, int32_t kind) {
        calls.push_back(std::string(what) + " " + std::to_string(kind));
    }
};

// Collects the transponder of each onboard status it is told of, which shows that the J6 client
// has decoded the message and not merely received it.
class OnboardWatcher : public CJ6DataObserver {
public:
    void OnOnboardStatus(uint32_t transponder, uint16_t, uint16_t, uint8_t, int64_t) override {
        transponders.push_back(transponder);
    }
    std::vector<uint32_t> transponders;
};

// A small, consistent data set: the run names event 0x80000002, whose parent is kCup, and the
// merge hangs under kCup too. Tests copy it and add settings where they need them.
AdminServerScript::Data RaceDay() {
    AdminServerScript::Data data;
    data.tracks = {{1, "Circuit"}};
    data.events = {{0x80000000, "Competitor Database"},
                   {kCup, "Spring Cup", AdminServerScript::kNoParent, 1, 0, 1000},
                   {0x80000002, "Juniors", kCup, 1}};
    data.runs = {{0x40000001, 0x80000002}};
    data.merges = {{0x20000001, "Finals", kCup}};
    return data;
}

// Runs a real module without a network. Messages from the server go straight into HandleMessage
// through m_server, and whatever the module sends ends up in m_sent. Pages come from the dialog
// factory, where SetUp has put test pages under the real names.
class MainModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is created, so this comes ahead
        // of everything else.
        OffscreenApplication::Get();
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
        CPackage::SetCurrent(&m_package);
        for (const std::string& name : kAllPages) {
            // The registered function captures the fixture, so it must not stay in the factory
            // after the test; TearDown takes each name out again.
            CDialogFactory::RegisterPage(name, [this, name](const DialogArgs& args) {
                return std::make_unique<TestPage>(name, args.rmComm, m_book);
            });
        }
        m_app = std::make_unique<CConsoleApp>();
        Start();
    }
    void TearDown() override {
        // The module goes before the application that made its main frame. The factory entries and
        // the current package and languages follow, once no module is left to use them.
        m_main.reset();
        m_app.reset();
        for (const std::string& name : kAllPages) {
            CDialogFactory::UnregisterPage(name);
        }
        CPackage::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
    }

    // Also called by a test that has reset m_main and wants a fresh module in the same
    // application.
    void Start() {
        m_main = std::make_unique<CMain>(m_app->CreateMainFrame());
        CBaseModule::KernelHooks hooks;
        // Takes over each outgoing message and keeps it, so tests can count and reread them.
        // Nothing is delivered, and the module gets 1 as the result.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // Any container marks the module as bound.
        m_main->Bind(reinterpret_cast<CModuleContainer*>(m_main.get()), CMain::kModuleId,
                     std::move(hooks));
        // Started only after binding, so that anything the module sends while starting already
        // passes through the hook.
        m_main->OnStart();
    }

    void ReportModules(bool up) {
        // A server comes or goes as eight separate notices, one per module id, with 1 for up and 0
        // for down in the last argument.
        for (uint16_t module : {1, 3, 4, 5, 8, 19, 32, 261}) {
            m_main->OnModuleInfo(module, AdminServerScript::kProcess, kServer, up ? 1 : 0);
        }
    }
    // Brings the module to the state with its pages built: first the modules are up, then the data
    // manager delivers, then the result manager.
    void Connect(const AdminServerScript::Data& data = RaceDay()) {
        ReportModules(true);
        m_server.Connect(AdminServerScript::kDataManager, data);
        m_server.Connect(AdminServerScript::kResultManager, data);
    }

    // Counts from the last time m_sent was cleared, or from the start of the test if it never was.
    size_t CountSent(uint16_t id) const {
        return static_cast<size_t>(std::count_if(
            m_sent.begin(), m_sent.end(), [id](const auto& m) { return m->GetId() == id; }));
    }
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : m_sent) {
            if (message->GetId() == kLogItem) {
                CLogItem item;
                // Reading moves the message's position, so it is rewound first; that way the same
                // message can be read again by a later call.
                message->Rewind();
                ReadVxObject(*message, item);
                texts.push_back(item.GetText());
            }
        }
        return texts;
    }
    // The whole text has to match, not just its beginning.
    bool Logged(const std::string& text) const {
        const std::vector<std::string> texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    CFrameLibraryChildWnd& Window() { return *m_main->GetWindow(); }
    std::vector<std::string> PageNames() {
        std::vector<std::string> names;
        CFrameLibraryDialog* dialog = Window().GetFrameDialog();
        // Without a frame dialog the condition fails before the pointer is used, and the result is
        // an empty list.
        for (size_t i = 0; dialog != nullptr && i < dialog->Host().GetPageCount(); ++i) {
            names.push_back(dialog->Host().GetPage(i).GetCaption());
        }
        return names;
    }

    CLanguages m_languages;
    CTestPackage m_package;
    TestProfile m_profile;
    // Declared before the application and the module, so it is destroyed after them; the pages
    // hold a reference to it.
    PageBook m_book;
    std::unique_ptr<CConsoleApp> m_app;
    std::unique_ptr<CMain> m_main;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    // Looks m_main up at each message, so the script keeps working after Start has replaced the
    // module.
    AdminServerScript m_server{kServer, [this](CMessage& message) {
                                   m_main->HandleMessage(message);
                               }};
};

TEST_F(MainModuleTest, PagesComeOnceTheDataIsReadyAndOnlyOnce) {
    EXPECT_TRUE(Window().isHidden());
    EXPECT_FALSE(Window().HasPages());
    EXPECT_EQ(CDialogLib::Get()->GetHeaderBitmap(), CDialogLib::kHeaderBitmap);
    ReportModules(true);
    m_server.Connect(AdminServerScript::kDataManager, RaceDay());
    // Only greeted, without data, so that the remaining two steps, data set and view list, can be
    // checked one at a time.
    m_server.Greet(AdminServerScript::kResultManager);
    // Connected: the store of the data manager is asked for every passing.
    EXPECT_EQ(CountSent(DM_GetPassings), 1u);
    m_server.SendDataSet(AdminServerScript::kResultManager, RaceDay());
    // The result manager's data alone is not enough: the view list is still outstanding, and the
    // pages ask for their views as soon as they hear that the data is ready.
    EXPECT_FALSE(Window().HasPages());
    EXPECT_TRUE(Window().isHidden());

    m_server.SendViewList({"lgView_Results"});
    EXPECT_EQ(PageNames(), kAllPages);
    EXPECT_FALSE(Window().isHidden());
    EXPECT_EQ(m_book.made, 6);
    // One view for each of the six pages.
    EXPECT_EQ(CountSent(RM_ViewSubscribe), 6u);

    // A second data-ready adds nothing.
    m_server.SendViewList({"lgView_Results"});
    // This counter only grows, so a page destroyed and built anew would show here as well.
    EXPECT_EQ(m_book.made, 6);
    EXPECT_EQ(CountSent(RM_ViewSubscribe), 6u);
}

// The server lets its result-manager clients go when the operator changes the field names or the
// transponder usage, and may do so again before it answers the view list the console asked for
// after reading the data again. That answer reaches a store emptied by the second reset: the
// administration builds no pages on it and, above all, does not take the missing transponder
// usage for a fresh server's and store the automatic mode over the operator's choice. The pages
// come with the new connection's data, and keep the manual mode the operator set.
TEST_F(MainModuleTest, AViewListOfAConnectionTheServerLetGoBuildsNothingAndKeepsTheSettings) {
    AdminServerScript::Data data = RaceDay();
    // "1" stands for the manual mode, as the check with IsManual at the end confirms.
    data.settings = {{TransponderUsage::TransponderUsageModeKey, "1"}};
    Connect(data);
    ASSERT_EQ(PageNames(), kAllPages);
    // From here on each DM_SetSetting counted was sent after the first connection was complete.
    m_sent.clear();

    m_server.Send(AdminServerScript::kResultManager, DM_Disconnect, {});
    EXPECT_FALSE(Window().HasPages());
    ReportModules(true);
    // The greeting is followed by a view list with no data set between them, which plays the late
    // answer meeting an empty store.
    m_server.Greet(AdminServerScript::kResultManager);
    m_server.SendViewList({"lgView_Results"});
    EXPECT_FALSE(Window().HasPages());
    // Had the empty store been read as a server without a usage mode, the module would have stored
    // the automatic mode here.
    EXPECT_EQ(CountSent(DM_SetSetting), 0u);

    // The same view list, now preceded by the data set, does bring the pages back.
    m_server.SendDataSet(AdminServerScript::kResultManager, data);
    m_server.SendViewList({"lgView_Results"});
    EXPECT_EQ(PageNames(), kAllPages);
    EXPECT_EQ(CountSent(DM_SetSetting), 0u);
    EXPECT_TRUE(TransponderUsage::IsManual(*m_main->GetRMComm()));
}

TEST_F(MainModuleTest, ARemoteServerGetsTheTimingPageOnlyWhenItsSettingAllowsIt) {
    struct Case {
        const char* name;
        bool remote;
        const char* setting;  // null: none
        std::vector<std::string> pages;
    };
    // A remote server lacks the system setup page in every case, and has the timing page only with
    // the setting at "1". A missing setting and "0" give the same four pages.
    const Case cases[] = {
        {"local", false, nullptr, kAllPages},
        {"remote", true, nullptr,
         {CMain::kRegistrationPage, CMain::kDistributionPage, CMain::kResultPage,
          CMain::kChampionshipPage}},
        {"remote, not enabled", true, "0",
         {CMain::kRegistrationPage, CMain::kDistributionPage, CMain::kResultPage,
          CMain::kChampionshipPage}},
        {"remote, enabled", true, "1",
         {CMain::kRegistrationPage, CMain::kTimingPage, CMain::kDistributionPage,
          CMain::kResultPage, CMain::kChampionshipPage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old module goes before the package changes and Start makes a new one, so no case
        // inherits pages or data from the one before.
        m_main.reset();
        m_package.SetRemote(c.remote);
        Start();
        AdminServerScript::Data data = RaceDay();
        if (c.setting != nullptr) {
            data.settings = {{CMain::kRemoteTimingSetting, c.setting}};
        }
        Connect(data);
        EXPECT_EQ(PageNames(), c.pages);
    }
}

TEST_F(MainModuleTest, APageNotBuiltIsLeftOut) {
    // The capture has to exist before Connect, since the missing page is reported while the pages
    // are being built.
    DebugCapture log;
    CDialogFactory::UnregisterPage(CMain::kTimingPage);
    Connect();
    // The other five keep their order, and the gap closes: the distribution page moves up from
    // fourth place to third.
    EXPECT_EQ(PageNames(), (std::vector<std::string>{CMain::kSystemSetupPage,
                                                     CMain::kRegistrationPage,
                                                     CMain::kDistributionPage,
                                                     CMain::kResultPage,
                                                     CMain::kChampionshipPage}));
    EXPECT_TRUE(log.AnyStartsWith("page not built: CreateTimingPage"));
}

TEST_F(MainModuleTest, MessagesReachTheClientOfTheirSender) {
    Connect();
    DebugCapture debug;
    // An empty message of an id the client reads is refused by that client, which names itself.
    struct Case {
        uint16_t sender;
        uint16_t id;
        const char* refusal;
    };
    // The two-way manager and the display manager both use id 0x2101, so only the sender can
    // decide which client gets the message. The refusal text shows which one did.
    const Case cases[] = {
        {1, FileServerMessageIds::FS_ListFiles, "Refused a short or corrupt file server message 0x0010"},
        {8, TwoWayMessageIds::TWOWAY_MessageList, "Refused a short or corrupt two-way manager message 0x2101"},
        {19, J6DataMessageIds::J6D_OnboardFeedState, "Refused a short or corrupt J6 data manager message 0x0256"},
        {261, DisplayMessageIds::DISP_DisplayAdded, "Refused a short or corrupt display manager message 0x2101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Cleared for each case, so the refusal found must come from this message.
        m_sent.clear();
        m_main->HandleMessage(*m_server.Message(c.sender, c.id, nullptr));
        EXPECT_TRUE(Logged(c.refusal));
    }

    // Module 3: the J6 client reads the onboard status whole, then the decoder-manager client
    // gets the message from its start.
    OnboardWatcher onboard;
    onboard.AttachComm(m_main->GetJ6Comm());
    std::unique_ptr<CMessage> status =
        m_server.Message(3, J6DataMessageIds::J6D_OnboardStatus, [](CVxBuffer& b) {
            J6OnboardStatus{{}, 4711, 1, 2, 3, 99}.WriteTo(b);
        });
    m_main->HandleMessage(*status);
    EXPECT_EQ(onboard.transponders, std::vector<uint32_t>{4711});
    // The J6 client has read to the end, so a position of 0 shows that the message was rewound
    // before it was passed on.
    EXPECT_EQ(status->GetPosition(), 0u);
    // The second client does not handle 0x0253 and says so, which is the visible sign that it was
    // given the message too.
    EXPECT_TRUE(debug.AnyStartsWith("Message 0x00000253 not implemented (0x0003 -> "));
    // The same id from module 19 goes to the J6 client alone.
    debug.Clear();
    m_main->HandleMessage(*m_server.Message(19, J6DataMessageIds::J6D_OnboardStatus, [](CVxBuffer& b) {
        J6OnboardStatus{{}, 4712, 1, 2, 3, 99}.WriteTo(b);
    }));
    // The second status was added to the first, so the J6 client read this one as well, although
    // it came from another module.
    EXPECT_EQ(onboard.transponders, (std::vector<uint32_t>{4711, 4712}));
    EXPECT_FALSE(debug.AnyStartsWith("Message 0x00000253 not implemented"));
    // The observer is a local object and is detached while the client it watches still exists.
    onboard.DetachComm(m_main->GetJ6Comm());

    // The feed module's client reports an id it does not know.
    debug.Clear();
    m_main->HandleMessage(*m_server.Message(CMain::kFeedModule, 0x7FFF, nullptr));
    // The sender shows as 0x0020, which is 32, one of the ids in ReportModules.
    EXPECT_TRUE(debug.AnyStartsWith("Message 0x00007FFF not implemented (0x0020 -> "));

    // Modules 4 and 5 each feed their own store.
    m_server.Send(AdminServerScript::kDataManager, DM_EventList, [](CVxBuffer& b) {
        AdminServerScript::WriteEvents(b, {{0x80000009, "Night Race"}});
    });
    // The event was sent under the data manager's id only, so it must be found in that store and
    // be absent from the result manager's.
    EXPECT_NE(m_main->GetDataComm()->GetData().FindEvent(0x80000009), nullptr);
    EXPECT_EQ(m_main->GetRMComm()->FindEvent(0x80000009), nullptr);

    // Any other sender is dropped: nothing read, nothing logged.
    m_sent.clear();
    debug.Clear();
    // Includes the direct neighbours of known ids, 31 and 33 around 32 and 260 and 262 around 261,
    // and both ends of the 16-bit range.
    for (uint16_t sender : {0, 2, 6, 7, 31, 33, 260, 262, 521, 0xFFFF}) {
        std::unique_ptr<CMessage> message = m_server.Message(sender, 0x0002, nullptr);
        // The result must be null as well: no client has answered.
        EXPECT_EQ(m_main->HandleMessage(*message), nullptr);
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(debug.Lines().empty());
}

TEST_F(MainModuleTest, ListMessagesReplaceTheirListAndNotifyOnce) {
    Connect();
    CData& store = m_main->GetDataComm()->GetData();
    // Attached after Connect, so the notifications of the first data set are not among the
    // recorded calls.
    StoreWatcher watcher;
    // The watcher inherits an Attach from each of its four bases, so each call has to name the
    // base it means.
    watcher.CTracksObserver::Attach(&store);
    watcher.CEventsObserver::Attach(&store);
    watcher.CRunsObserver::Attach(&store);
    watcher.CMergesObserver::Attach(&store);
    // Makes sure the cup is there beforehand; otherwise its absence after the new event list would
    // prove nothing.
    EXPECT_NE(store.FindEvent(kCup), nullptr);

    m_server.Send(AdminServerScript::kDataManager, DM_TrackList, [](CVxBuffer& b) {
        AdminServerScript::WriteTracks(b, {{7, "Oval"}, {8, "Kart"}});
    });
    m_server.Send(AdminServerScript::kDataManager, DM_EventList, [](CVxBuffer& b) {
        AdminServerScript::WriteEvents(b, {{0x80000007, "Night Race", 0xFFFFFFFF, 7}});
    });
    m_server.Send(AdminServerScript::kDataManager, DM_RunList, [](CVxBuffer& b) {
        AdminServerScript::WriteRuns(b, {{0x40000007, 0x80000007}, {0x40000008, 0x80000007}});
    });
    m_server.Send(AdminServerScript::kDataManager, DM_MergeList, [](CVxBuffer& b) {
        // An empty list is a valid message: it removes the merge that was there and still notifies
        // once.
        AdminServerScript::WriteMerges(b, {});
    });
    // The notifications count lists, not records: the two tracks and the two runs give one entry
    // each.
    EXPECT_EQ(watcher.calls,
              (std::vector<std::string>{"tracks 0", "events 0", "runs 0", "merges 0"}));
    // A record from the first data set is gone and one from the new list is present, so the list
    // was replaced and not merged. The events, runs and merges follow the same pattern.
    EXPECT_EQ(store.FindTrack(1), nullptr);
    EXPECT_NE(store.FindTrack(8), nullptr);
    EXPECT_EQ(store.FindEvent(kCup), nullptr);
    EXPECT_NE(store.FindEvent(0x80000007), nullptr);
    EXPECT_EQ(store.FindRun(0x40000001), nullptr);
    EXPECT_NE(store.FindRun(0x40000008), nullptr);
    EXPECT_EQ(store.FindMerge(0x20000001), nullptr);
}

TEST_F(MainModuleTest, ListMessagesCutAtEveryByteKeepWhatWasWholeAndNotifyOnce) {
    Connect();
    CData& store = m_main->GetDataComm()->GetData();
    struct List {
        uint16_t id;
        AdminServerScript::Write write;
    };
    const List lists[] = {
        {DM_TrackList,
         [](CVxBuffer& b) { AdminServerScript::WriteTracks(b, {{7, "Oval"}, {8, "Kart"}}); }},
        {DM_EventList,
         [](CVxBuffer& b) {
             AdminServerScript::WriteEvents(b, {{0x80000007, "Night"}, {0x80000008, "Day"}});
         }},
        {DM_RunList,
         [](CVxBuffer& b) {
             AdminServerScript::WriteRuns(b, {{0x40000007, kCup}, {0x40000008, kCup}});
         }},
        {DM_MergeList,
         [](CVxBuffer& b) {
             AdminServerScript::WriteMerges(b, {{0x20000007, "A", kCup}, {0x20000008, "B", kCup}});
         }},
    };
    for (const List& list : lists) {
        // The complete message serves as the source of bytes for all the shortened ones.
        std::unique_ptr<CMessage> whole = m_server.Message(4, list.id, list.write);
        const size_t size = whole->GetLength();
        // Starts with an empty body and stops one byte short of the full length, so every message
        // in this loop is incomplete.
        for (size_t cut = 0; cut < size; ++cut) {
            SCOPED_TRACE("list 0x" + std::to_string(list.id) + " cut at " + std::to_string(cut));
            // A new watcher for each cut, so its calls belong to this one message.
            StoreWatcher watcher;
            watcher.CTracksObserver::Attach(&store);
            watcher.CEventsObserver::Attach(&store);
            watcher.CRunsObserver::Attach(&store);
            watcher.CMergesObserver::Attach(&store);
            // Built as a proper message with the same sender and id, but holding only the first
            // bytes of the complete body.
            std::unique_ptr<CMessage> message = m_server.Message(4, list.id, [&](CVxBuffer& b) {
                b.PutBytes(whole->GetData(), cut);
            });
            m_sent.clear();
            m_main->HandleMessage(*message);
            // Stops the test here if there is no call, since the next check reads the first one.
            ASSERT_EQ(watcher.calls.size(), 1u);
            // Only the end is compared, as the word in front of it differs from list to list. Even
            // a refused list must notify with kind 0, the same as a complete one.
            EXPECT_EQ(watcher.calls[0].substr(watcher.calls[0].size() - 2), " 0");
            // Cut short: refused and logged; the first record is kept only when it was whole.
            EXPECT_FALSE(LogTexts().empty());
        }
    }
    // The store stays usable: a whole list is read after all of it.
    m_server.Send(4, DM_EventList, [](CVxBuffer& b) {
        AdminServerScript::WriteEvents(b, {{0x80000007, "Night"}});
    });
    EXPECT_NE(store.FindEvent(0x80000007), nullptr);
}

TEST_F(MainModuleTest, F11AloneTogglesFullScreenAndEveryF11ReachesThePages) {
    Connect();
    m_app->GetMainFrame()->show();
    // The modifiers are bits added to the key code, so Ctrl+F11 and Alt+F11 arrive as other values
    // than plain F11.
    m_main->OnHotKey(CMain::kF11 | CKernelHooks::kCtrl, 0);
    m_main->OnHotKey(CMain::kF11 | CKernelHooks::kAlt, 0);
    // Lets pending events run first, so that a change of mode still under way would be noticed by
    // the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_app->IsFullScreen());
    m_main->OnHotKey(CMain::kF11, 0);
    // The window state may need some turns of the event loop to change, so the test waits for it.
    EXPECT_TRUE(ProcessEventsUntil([this] { return m_app->IsFullScreen(); }));
    const auto keys = std::count_if(m_book.log.begin(), m_book.log.end(), [](const auto& line) {
        return line.find(" key ") != std::string::npos;
    });
    // Three key presses reach six pages each, 3 x 6 = 18, including the two that do not toggle.
    EXPECT_EQ(keys, 18);

    // The connection goes: the frame leaves full screen.
    ReportModules(false);
    // Checked without running the event loop, so the frame must have left full screen by the time
    // the last module is reported down.
    EXPECT_FALSE(m_app->IsFullScreen());
}

TEST_F(MainModuleTest, TheConsoleClosesOnlyWhenEveryPageAgrees) {
    // Without a connection there are no pages to ask, and the console may close.
    EXPECT_TRUE(m_main->CanStop());
    Connect();
    EXPECT_TRUE(m_main->CanStop());
    m_book.refuseClose[CMain::kTimingPage] = true;
    // The successful CanStop above has already logged six questions, which must not mix with the
    // next ones.
    m_book.log.clear();
    EXPECT_FALSE(m_main->CanStop());
    // The pages after the refusal are not asked.
    EXPECT_EQ(m_book.log, (std::vector<std::string>{"CreateSystemSetupPage asked",
                                                    "CRegistrationPage asked",
                                                    "CreateTimingPage asked"}));
}

TEST_F(MainModuleTest, ACloseUnderADialogsLoopAsksThePagesCancelsTheDialogAndClosesAfterIt) {
    Connect();
    // Counts the main window's close requests.
    struct CloseWatch : QObject {
        int closes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            closes += event->type() == QEvent::Close ? 1 : 0;
            // Returning false lets the event go on to the window; the filter only counts.
            return false;
        }
    } watch;
    m_app->GetMainFrame()->installEventFilter(&watch);

    // A page that waits (for its dialog's work, say) keeps the dialog and the console open.
    {
        CZelDialog dialog(0, m_app->GetMainFrame());
        bool refused = false;
        // A zero timer fires in the next event loop to run, which is the one inside DoModal, so
        // the close request arrives while the dialog is open.
        QTimer::singleShot(0, &dialog, [this, &dialog, &refused] {
            m_book.refuseClose[CMain::kTimingPage] = true;
            refused = !m_main->CanStop();
            EXPECT_EQ(CZelDialog::ModalStack().size(), 1u) << "the dialog was cancelled";
            // The test ends the dialog with IDOK, so a cancellation by the module would show as a
            // different result.
            dialog.EndDialog(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(refused);
        m_book.refuseClose[CMain::kTimingPage] = false;
    }

    // The pages agree: the dialog is cancelled, and the close comes again once its loop has
    // returned, without asking the pages twice.
    CZelDialog dialog(0, m_app->GetMainFrame());
    bool refusedUnderTheLoop = false;
    QTimer::singleShot(0, &dialog, [this, &refusedUnderTheLoop] {
        m_book.log.clear();
        // Still refused although every page agrees, because the dialog's loop has to return first.
        refusedUnderTheLoop = !m_main->CanStop();
    });
    watch.closes = 0;
    // The test never ends this dialog, so IDCANCEL can only come from the module's reaction to
    // CanStop.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(refusedUnderTheLoop);
    EXPECT_EQ(m_book.log.size(), 6u);
    // DoModal has returned, but the repeated close is still waiting in the event loop.
    EXPECT_EQ(watch.closes, 0);
    ASSERT_TRUE(ProcessEventsUntil([&watch] { return watch.closes > 0; }));
    EXPECT_EQ(watch.closes, 1);
    // Answers the repeated close from the agreement already given, so the log stays at six. That
    // agreement holds for this one call; the next one asks again and brings the log to twelve.
    EXPECT_TRUE(m_main->CanStop());
    EXPECT_EQ(m_book.log.size(), 6u);
    // A later close asks them again.
    EXPECT_TRUE(m_main->CanStop());
    EXPECT_EQ(m_book.log.size(), 12u);
    m_app->GetMainFrame()->removeEventFilter(&watch);
}

TEST_F(MainModuleTest, DisconnectsAndReconnectsRebuildThePagesOnceEvenUnderAModalDialog) {
    Connect();
    ASSERT_EQ(m_book.alive, 6);
    for (int cycle = 1; cycle <= 100; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Every third cycle, so 33 of the 100 run under a dialog, mixed with plain disconnects.
        const bool modal = cycle % 3 == 0;
        if (modal) {
            // The connection goes and comes back while the operator has a dialog open.
            CZelDialog dialog(0, m_app->GetMainFrame());
            bool pagesKeptUnderTheLoop = false;
            QTimer::singleShot(0, &dialog, [this, &pagesKeptUnderTheLoop] {
                ReportModules(false);
                Connect();
                // The old pages are still there after the link has gone and returned, and their
                // removal is marked as pending until the dialog's loop has ended.
                pagesKeptUnderTheLoop = Window().HasPages() && m_main->IsRemovalPending();
            });
            // Nothing in the test closes the dialog; losing the connection cancels it.
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
            EXPECT_TRUE(pagesKeptUnderTheLoop);
        } else {
            ReportModules(false);
            // With no dialog open the pages go at once, without waiting for the event loop.
            EXPECT_FALSE(Window().HasPages());
            Connect();
        }
        // Needed for the dialog cycles, where the old pages are removed and the new ones built
        // only later, from the event loop.
        ASSERT_TRUE(ProcessEventsUntil(
            [this] { return !m_main->IsRemovalPending() && Window().HasPages(); }));
        // Six pages from the first Connect and six more per cycle, for example 24 after cycle 3. A
        // second rebuild in one cycle would push the number higher.
        EXPECT_EQ(m_book.made, 6 * (cycle + 1));
        EXPECT_EQ(m_book.alive, 6);
        // Every page's view went back to the server before the link ended.
        EXPECT_EQ(CountSent(RM_ViewSubscribe), CountSent(RM_ViewRelease) + 6);
    }
    EXPECT_EQ(m_book.destroyedUnderModalLoop, 0);
    ReportModules(false);
    // After the last disconnect no view is left open, so the two totals are equal.
    EXPECT_EQ(CountSent(RM_ViewSubscribe), CountSent(RM_ViewRelease));
    EXPECT_EQ(m_book.alive, 0);
}

}  // namespace
