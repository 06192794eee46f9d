// The Setup tab in the administration window against a server played by the test: made when the
// data is ready, gone with the server together with its modeless dialogs and timer, made once
// again; never on a console whose server is elsewhere; the backup items and the question at
// closing only with an archiver; the tasks following the current event; and the event wizard
// opening by itself on an almost empty system. With the screenshots of the tab.
#include "console/app/ConsoleApp.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMEventComboBox.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/RestoreDialog.h"
#include "console/setup/SystemSetupModel.h"
#include "console/setup/SystemSetupPage.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTasksControl.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ManualClock.h"
#include "core/kernel/Message.h"
#include "platform/archive/IArchiver.h"
#include "tests/console/app/AdminServerScript.h"
#include "tests/console/kit/ArchiverStandIn.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/TestPackage.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ComputerId kServer = 0x5E5E5E;
constexpr uint32_t kSpringCup = 0x80000001;
constexpr uint32_t kAutumnCup = 0x80000003;
using Page = CSystemSetupPage;
using Model = SystemSetupModel;

AdminServerScript::Data TwoEvents() {
    AdminServerScript::Data data;
    data.tracks = {{1, "Harbour circuit"}};
    data.events = {{0x80000000, "Competitor Database"},
                   {kSpringCup, "Spring Cup", AdminServerScript::kNoParent, 1, 0x2, 1000},
                   {0x80000002, "Juniors", kSpringCup, 1},
                   {kAutumnCup, "Autumn Cup", AdminServerScript::kNoParent, 1, 0, 2000}};
    return data;
}

// Only the competitor database: the wizard's case.
AdminServerScript::Data NoEvent() {
    AdminServerScript::Data data;
    data.events = {{0x80000000, "Competitor Database"}};
    return data;
}

class SystemSetupPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication::Get();
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        CPackage::SetCurrent(&m_package);
        m_clock = std::make_unique<CManualClock>(1'000'000'000);
        CDialogFactory::RegisterPage(CMain::kSystemSetupPage, [this](const DialogArgs& args) {
            ++m_pagesMade;
            return Page::Create(args, std::make_unique<ArchiverStandIn>(m_archiverAvailable));
        });
        m_app = std::make_unique<CConsoleApp>();
        m_main = std::make_unique<CMain>(m_app->CreateMainFrame());
        m_app->GetMainFrame()->resize(1280, 820);
        m_app->GetMainFrame()->show();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // Any container marks the module as bound.
        m_main->Bind(reinterpret_cast<CModuleContainer*>(m_main.get()), CMain::kModuleId,
                     std::move(hooks));
        m_main->OnStart();
    }
    void TearDown() override {
        m_main.reset();
        m_app.reset();
        CDialogFactory::UnregisterPage(CMain::kSystemSetupPage);
        m_clock.reset();
        CPackage::SetCurrent(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
    }

    void ReportModules(bool up) {
        for (uint16_t module : {1, 3, 4, 5, 8, 19, 32, 261}) {
            m_main->OnModuleInfo(module, AdminServerScript::kProcess, kServer, up ? 1 : 0);
        }
    }
    void Connect(const AdminServerScript::Data& data) {
        ReportModules(true);
        m_server.Connect(AdminServerScript::kDataManager, data);
        m_server.Connect(AdminServerScript::kResultManager, data);
    }
    // The server goes; true once the pages are removed.
    bool Disconnect() {
        ReportModules(false);
        return ProcessEventsUntil([this] { return !m_main->IsRemovalPending(); });
    }

    Page* SetupPage() {
        CFrameLibraryDialog* dialog = m_main->GetWindow()->GetFrameDialog();
        for (size_t i = 0; dialog != nullptr && i < dialog->Host().GetPageCount(); ++i) {
            if (auto* page = dynamic_cast<Page*>(&dialog->Host().GetPage(i))) {
                return page;
            }
        }
        return nullptr;
    }
    bool HasMenuCommand(uint32_t command) {
        return m_app->GetMainFrame()->Menu().FindMenuOfCommand(command).first != nullptr;
    }
    // How many event modifications this console committed (the store sends them through the
    // result manager); the flags they carry are the model's tests' to read back.
    size_t ModifiedEvents() const {
        size_t count = 0;
        for (const auto& message : m_sent) {
            count += message->GetDestinationModule() == AdminServerScript::kResultManager &&
                     message->GetId() == DM_ModifyEvent;
        }
        return count;
    }
    static int EntryOf(CRMEventComboBox& selector, const std::string& name) {
        for (int index = 0; index < selector.count(); ++index) {
            if (selector.itemText(index).toStdString().find(name) != std::string::npos) {
                return index;
            }
        }
        return -1;
    }
    static bool Enabled(Page& page, uint32_t command) {
        const TasksModel::Task* task = page.Tasks()->Tasks().FindTask(command);
        return task != nullptr && task->enabled;
    }

    CLanguages m_languages;
    CZelStyleTable m_styles;
    CTestPackage m_package;
    TestProfile m_profile;
    FakeServices m_services;
    std::unique_ptr<CManualClock> m_clock;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    bool m_archiverAvailable = true;
    int m_pagesMade = 0;
    std::unique_ptr<CConsoleApp> m_app;
    std::unique_ptr<CMain> m_main;
    AdminServerScript m_server{kServer,
                               [this](CMessage& message) { m_main->HandleMessage(message); }};
};

TEST_F(SystemSetupPageTest, MadeWithTheDataGoneWithTheServerWithItsDialogsAndMadeOnceAgain) {
    EXPECT_EQ(SetupPage(), nullptr);
    Connect(TwoEvents());
    Page* page = SetupPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_pagesMade, 1);
    EXPECT_TRUE(page->HasTimer(Page::kTimerId));
    EXPECT_TRUE(page->Model().HasTimers());

    // The operator has the restored passings open when the server goes.
    page->OnCommand(Model::kRestoredPassings);
    QPointer<QWidget> restore = &page->RestoreDialog();
    QPointer<QWidget> pageWindow = page;
    ASSERT_TRUE(restore->isVisible());
    ASSERT_TRUE(Disconnect());
    EXPECT_EQ(SetupPage(), nullptr);
    EXPECT_TRUE(pageWindow.isNull());
    EXPECT_TRUE(restore.isNull());

    // Back again: one page, one timer, and the removal of the next loss leaves nothing.
    Connect(TwoEvents());
    page = SetupPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_pagesMade, 2);
    // A second data-ready of the same connection adds nothing.
    m_server.SendViewList({"lgView_Results"});
    EXPECT_EQ(m_pagesMade, 2);
    EXPECT_TRUE(page->HasTimer(Page::kTimerId));
    pageWindow = page;
    page->OnDisconnected();
    EXPECT_FALSE(page->HasTimer(Page::kTimerId));
    EXPECT_FALSE(page->Model().HasTimers());
    ASSERT_TRUE(Disconnect());
    EXPECT_TRUE(pageWindow.isNull());
}

TEST_F(SystemSetupPageTest, ARemoteServerGivesNoTabNoBackupItemsAndNoQuestion) {
    m_package.SetRemote(true);
    Connect(TwoEvents());
    EXPECT_EQ(SetupPage(), nullptr);
    EXPECT_EQ(m_pagesMade, 0);
    EXPECT_FALSE(HasMenuCommand(Page::kCreateBackup));
    EXPECT_FALSE(HasMenuCommand(Page::kRestoreBackup));
    EXPECT_TRUE(m_main->CanStop());
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(SystemSetupPageTest, TheBackupItemsAndTheQuestionAtClosingComeOnlyWithAnArchiver) {
    struct Case {
        bool archiver;
        std::vector<int> answers;
        bool closes;
        size_t questions;
    };
    const Case cases[] = {
        {false, {}, true, 0},
        {true, {IDNO}, true, 1},
        {true, {IDCANCEL}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("archiver ") + (c.archiver ? "yes" : "no") + ", answer " +
                     (c.answers.empty() ? "none" : std::to_string(c.answers.front())));
        m_archiverAvailable = c.archiver;
        Connect(TwoEvents());
        ASSERT_NE(SetupPage(), nullptr);
        EXPECT_EQ(HasMenuCommand(Page::kRestoreBackup), c.archiver);
        EXPECT_EQ(HasMenuCommand(Page::kCreateBackup), c.archiver);
        EXPECT_EQ(SetupPage()->HasBackupItems(), c.archiver);
        m_services.messageBox.shown.clear();
        m_services.messageBox.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(m_main->CanStop(), c.closes);
        ASSERT_EQ(m_services.messageBox.shown.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(m_services.messageBox.shown.front().caption, "Create Backup");
            EXPECT_EQ(m_services.messageBox.shown.front().text,
                      "Do you want to create a backup of your data before closing the program?");
        }
        ASSERT_TRUE(Disconnect());
        // The items went with the page.
        EXPECT_FALSE(HasMenuCommand(Page::kCreateBackup));
        EXPECT_FALSE(HasMenuCommand(Page::kRestoreBackup));
    }
}

TEST_F(SystemSetupPageTest, TheTasksFollowTheCurrentEventAndItsTrack) {
    Connect(TwoEvents());
    Page* page = SetupPage();
    ASSERT_NE(page, nullptr);
    // The active event is the frame's, hence the page's.
    EXPECT_EQ(page->GetCurrentEventId(), kSpringCup);
    for (uint32_t command :
         {Model::kNewEvent, Model::kEditEvent, Model::kDeleteEvent, Model::kManageTracks,
          Model::kEditTrackSetup, Model::kTrackRecords, Model::kConnectDecoder, Model::kCheckSystem,
          Model::kRestoredPassings}) {
        EXPECT_TRUE(Enabled(*page, command)) << command;
    }
    // No decoder is selected in the timeline list: the decoder tasks follow within one poll.
    m_clock->Advance(Model::kDecoderPollUs);
    const int64_t polled = m_clock->GetCounterTimeUs();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->Model().NextDueUs() > polled; }));
    for (uint32_t command :
         {Model::kDecoderSettings, Model::kShowPassings, Model::kDisconnectDecoder}) {
        EXPECT_FALSE(Enabled(*page, command)) << command;
    }
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_main->GetWindow(), "setup", "tab")));

    page->OnEventSelected(nullptr);
    for (uint32_t command : {Model::kEditEvent, Model::kDeleteEvent, Model::kEditTrackSetup,
                             Model::kTrackRecords, Model::kCheckSystem}) {
        EXPECT_FALSE(Enabled(*page, command)) << command;
    }
    EXPECT_TRUE(Enabled(*page, Model::kNewEvent));
    EXPECT_TRUE(Enabled(*page, Model::kManageTracks));

    // Edit without an event says so and opens nothing.
    m_services.messageBox.shown.clear();
    page->OnCommand(Model::kEditEvent);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown.front().text,
              "No Event Selected.\r\n\r\nPlease select an Event.");
}

TEST_F(SystemSetupPageTest, ChoosingAnotherEventInTheSelectorAsksAndSwitchesUnlessCancelled) {
    Connect(TwoEvents());
    Page* page = SetupPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetCurrentEventId(), kSpringCup);
    CRMEventComboBox& selector = *page->Selector();
    const int autumn = EntryOf(selector, "Autumn Cup");
    ASSERT_GE(autumn, 0);

    // Cancel: nothing is sent and the selector shows the current event again.
    m_sent.clear();
    m_services.messageBox.shown.clear();
    m_services.messageBox.answers = {IDCANCEL};
    selector.setCurrentIndex(autumn);
    emit selector.activated(autumn);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown.front().caption, "Switch to Event");
    EXPECT_EQ(m_services.messageBox.shown.front().text,
              "Do the remote clients also need to switch to this event?");
    EXPECT_EQ(ModifiedEvents(), 0u);
    EXPECT_EQ(page->GetCurrentEventId(), kSpringCup);
    EXPECT_NE(selector.currentText().toStdString().find("Spring Cup"), std::string::npos);

    // The current event again: nothing is asked.
    const int spring = EntryOf(selector, "Spring Cup");
    emit selector.activated(spring);
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);

    // Yes: the chosen event is made active on the server and becomes the page's.
    m_services.messageBox.answers = {IDYES};
    selector.setCurrentIndex(autumn);
    emit selector.activated(autumn);
    EXPECT_EQ(ModifiedEvents(), 1u);
    EXPECT_EQ(page->GetCurrentEventId(), kAutumnCup);
}

TEST_F(SystemSetupPageTest, TheEventWizardOpensByItselfOnlyOnAnAlmostEmptySystem) {
    struct Case {
        const char* name;
        AdminServerScript::Data data;
        bool wizard;
    };
    const Case cases[] = {{"no event", NoEvent(), true}, {"two events", TwoEvents(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.data);
        Page* page = SetupPage();
        ASSERT_NE(page, nullptr);
        int wizards = 0;
        // The operator cancels the wizard when it comes.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&wizards] {
            const std::vector<CZelDialog*>& stack = CZelDialog::ModalStack();
            if (!stack.empty() && dynamic_cast<CEventWizardDialog*>(stack.back()) != nullptr) {
                ++wizards;
                CZelDialog::CancelAllModalDialogs();
            }
        });
        watch.start(10);
        if (c.wizard) {
            // A fresh system before the wizard comes.
            EXPECT_FALSE(Enabled(*page, Model::kEditEvent));
            EXPECT_TRUE(Screenshot::IsNotBlank(
                Screenshot::Write(*m_main->GetWindow(), "setup", "tab-no-event")));
        }
        // Not yet when the poll runs just before its time: the main window is shown first.
        m_clock->Advance(Model::kWizardDelayUs - 1);
        const int64_t early = m_clock->GetCounterTimeUs();
        EXPECT_TRUE(ProcessEventsUntil([&] { return page->Model().NextDueUs() > early; }));
        EXPECT_EQ(wizards, 0);
        m_clock->Advance(1);
        if (c.wizard) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return wizards > 0; }));
        } else {
            // The poll after the wizard's time has run: the check was made and found two events.
            const int64_t checked = m_clock->GetCounterTimeUs();
            EXPECT_TRUE(ProcessEventsUntil([&] { return page->Model().NextDueUs() > checked; }));
        }
        // Once per connection.
        m_clock->Advance(10 * Model::kWizardDelayUs);
        const int64_t later = m_clock->GetCounterTimeUs();
        EXPECT_TRUE(ProcessEventsUntil([&] { return page->Model().NextDueUs() > later; }));
        EXPECT_EQ(wizards, c.wizard ? 1 : 0);
        ASSERT_TRUE(Disconnect());
    }
}

// The close agreed before the wizard was due: the modules stop next, and a wizard opened between
// would run its loop while its page is destroyed under it. No wizard comes, and the module stops.
TEST_F(SystemSetupPageTest, NoEventWizardOpensOnceTheCloseIsAgreed) {
    m_archiverAvailable = false;
    Connect(NoEvent());
    Page* page = SetupPage();
    ASSERT_NE(page, nullptr);
    int wizards = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&wizards] {
        const std::vector<CZelDialog*>& stack = CZelDialog::ModalStack();
        if (!stack.empty() && dynamic_cast<CEventWizardDialog*>(stack.back()) != nullptr) {
            ++wizards;
            CZelDialog::CancelAllModalDialogs();
        }
    });
    watch.start(10);
    ASSERT_TRUE(m_main->CanStop());
    m_clock->Advance(10 * Model::kWizardDelayUs);
    const int64_t later = m_clock->GetCounterTimeUs();
    EXPECT_TRUE(ProcessEventsUntil([&] { return page->Model().NextDueUs() > later; }));
    // A wizard queued by the last tick would open before an event posted now is handled.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(ProcessEventsUntil([&turned] { return turned; }));
    EXPECT_EQ(wizards, 0);
    EXPECT_TRUE(CZelDialog::ModalStack().empty());
    m_main.reset();
}

}  // namespace
