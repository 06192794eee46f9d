// The main frame and the console's notification pump: notifications queued before the frame
// exist are handled once it does, module messages run on the user interface thread, also under
// a modal dialog; the frame's menus, place, version conflict texts and full screen.
#include "console/app/ConsoleApp.h"
#include "console/app/FramePlacement.h"
#include "console/app/MainFrame.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMenuStyle.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Kernel.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// These notifications are told apart by their identifier alone, so the other three values are 0.
std::unique_ptr<CMessage> Notification(KernelNotification kind) {
    return std::make_unique<CMessage>(NotificationId(kind), 0, 0, 0);
}

class MainFrameTest : public ::testing::Test {
protected:
    // The console object already exists at this point, since members are constructed before SetUp.
    // The frame is made later, in the tests, when the application and the texts are in place.
    void SetUp() override {
        OffscreenApplication::Get();
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
    }
    void TearDown() override {
        // The console goes first, while the texts it may still use are current; only then is the
        // global pointer cleared.
        m_app.reset();
        CLanguages::SetCurrent(nullptr);
    }

    CLanguages m_languages;
    std::unique_ptr<CConsoleApp> m_app = std::make_unique<CConsoleApp>();
};

TEST_F(MainFrameTest, NotificationsQueuedBeforeTheFrameAreHandledOnceItExists) {
    // Posts from a second thread, as a kernel does, and join makes certain that the notification
    // is queued before the test goes on.
    std::thread kernel([this] { m_app->PostMessage(Notification(KernelNotification::kAllModulesStopped)); });
    kernel.join();
    // Gives the notification a chance to be taken out too early. With no frame to handle it, it
    // has to survive this.
    QCoreApplication::processEvents();
    CMainFrame& frame = m_app->CreateMainFrame();
    // Creating the frame must not handle the queue on the spot; the notification is delivered by
    // the event loop that runs next.
    EXPECT_FALSE(frame.IsShutdownComplete());
    EXPECT_TRUE(ProcessEventsUntil([&frame] { return frame.IsShutdownComplete(); }));
}

// A module whose object is made and fed where the console processes module messages.
class ThreadModule : public CBaseModule {
public:
    // The module does nothing with messages, as the test is about the thread its factory runs on.
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
};

TEST_F(MainFrameTest, ModuleMessagesRunOnTheUserInterfaceThreadAlsoUnderAModalDialog) {
    // Atomic because the factory might run on another thread if the pump went wrong. madeOn is
    // written before made is set, so whoever sees true can also read the identifier.
    std::atomic<bool> made{false};
    std::thread::id madeOn;
    ModuleDefinition definition{600, "Test Module", true, [&] {
                                    madeOn = std::this_thread::get_id();
                                    made = true;
                                    return std::make_unique<ThreadModule>();
                                }};
    // A console's kernel on a data folder of its own, its services on free ports.
    TempDir data;
    ::setenv("TRAMOX_DATA", data.Path().c_str(), 1);
    ::setenv("TRAMOX_TIME_SERVICE_PORT", "0", 1);
    ::setenv("TRAMOX_DISCOVERY_PORT", "0", 1);
    CProductPackage package;
    package.SetProcessKind(CKernelThread::kConsoleKind);
    CPackage::SetCurrent(&package);
    m_app->CreateMainFrame();
    ASSERT_NE(m_app->StartKernel(), nullptr);
    // Adding the module doesn't yet make its object; that is left to the start request sent under
    // the dialog.
    ASSERT_NE(m_app->GetKernel()->AddModule(definition), nullptr);

    // The start request reaches the module while a modal dialog runs its own loop.
    QDialog dialog;
    bool madeInsideTheDialog = false;
    // Without a limit a module that is never made would leave the dialog open and the test
    // hanging. After 20 seconds the dialog closes, the flag is still false and the test fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (made || std::chrono::steady_clock::now() > deadline) {
            // Copied while the dialog's loop is still running, so a module made only after the
            // dialog has closed wouldn't count.
            madeInsideTheDialog = made;
            dialog.accept();
        }
    });
    CKernelObserver& observer = *m_app;
    // A timer of 0 fires when an event loop next runs, and the next one is that of dialog.exec().
    // The request is therefore made inside the modal loop.
    QTimer::singleShot(0, [&observer] { observer.StartStopModule(600, true); });
    poll.start(5);
    dialog.exec();
    EXPECT_TRUE(madeInsideTheDialog);
    EXPECT_EQ(madeOn, std::this_thread::get_id());
    // The kernel goes before the locals do: the factory refers to made and madeOn, and the package
    // must still be current while the kernel stops.
    m_app->DeleteKernel();
    CPackage::SetCurrent(nullptr);
}

TEST_F(MainFrameTest, TheHelpMenuFollowsTheRemoteFlag) {
    CProductPackage package;
    CPackage::SetCurrent(&package);
    CMainFrame& frame = m_app->CreateMainFrame();
    // Reads the menu afresh on each call, because BuildMenus may have replaced the actions. The
    // Help menu is third in the bar, and a separator is noted as a dash.
    const auto helpTexts = [&frame] {
        std::vector<std::string> texts;
        for (QAction* action : frame.menuBar()->actions().at(2)->menu()->actions()) {
            texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        return texts;
    };
    const std::string name = package.GetShortName();
    EXPECT_EQ(helpTexts(), (std::vector<std::string>{name + " Manual (F1)", "-",
                                                     "Change &Language ...", "-",
                                                     "Check for updates", "Technical support",
                                                     "-", "About " + name + "..."}));
    package.SetRemote(true);
    // The menus follow the flag when they are rebuilt. A remote console loses the update check,
    // the support entry and the separator after them.
    frame.BuildMenus();
    EXPECT_EQ(helpTexts(), (std::vector<std::string>{name + " Manual (F1)", "-",
                                                     "Change &Language ...", "-",
                                                     "About " + name + "..."}));
    EXPECT_EQ(frame.menuBar()->actions().at(0)->text(), "&File");
    EXPECT_EQ(frame.menuBar()->actions().at(1)->text(), "View");
    EXPECT_EQ(frame.minimumSize(), QSize(600, 400));
    EXPECT_EQ(frame.windowTitle().toStdString(), name + " " + package.GetVersionText());
    // The package is a local and ends with this test, while the frame lives on until TearDown. The
    // global pointer must not outlast the object.
    CPackage::SetCurrent(nullptr);
}

TEST_F(MainFrameTest, ScreenshotWithTheHelpMenuOpen) {
    // The application takes ownership of the style, so it isn't deleted here, and it stays in
    // force for later tests in the same process.
    QApplication::setStyle(new ZelMenuStyle);
    CProductPackage package;
    CPackage::SetCurrent(&package);
    CMainFrame& frame = m_app->CreateMainFrame();
    frame.resize(800, 500);
    frame.show();
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.isVisible(); }));
    QMenu* help = frame.menuBar()->actions().at(2)->menu();
    const QPoint at = frame.menuBar()->actionGeometry(frame.menuBar()->actions().at(2)).bottomLeft();
    // popup returns at once, unlike exec, so the test can go on and take the picture. It expects
    // screen coordinates, hence the mapping from the menu bar.
    help->popup(frame.menuBar()->mapToGlobal(at));
    ASSERT_TRUE(ProcessEventsUntil([help] { return help->isVisible(); }));
    // The popup is a window of its own: it is drawn onto the frame's picture where it shows.
    QPixmap picture = frame.grab();
    {
        // The inner scope ends the painter before the picture is used, as a pixmap shouldn't be
        // handed on while it is being painted on.
        QPainter painter(&picture);
        painter.drawPixmap(frame.mapFromGlobal(help->pos()), help->grab());
    }
    // The picture is put into a label because the screenshot helper is given a widget; sized to
    // the picture, the label shows it whole.
    QLabel shot;
    shot.setPixmap(picture);
    shot.resize(picture.size());
    const std::string path = Screenshot::Write(shot, "console-app", "main-frame");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    help->hide();
    CPackage::SetCurrent(nullptr);
}

TEST_F(MainFrameTest, VersionConflictTextsBothWays) {
    // The first number of the address is in the lowest byte: C0 is 192, A8 is 168, then 01 and 0A
    // give 1 and 10.
    const uint32_t address = 0x0A01A8C0;  // 192.168.1.10
    CProductPackage package;
    CPackage::SetCurrent(&package);
    const std::string name = package.GetShortName();
    // The first argument is the local version, the second the one at the address. With 1 and 2 the
    // other side is newer and the local one is to be updated; with 3 and 2 it is the reverse.
    EXPECT_EQ(CMainFrame::VersionConflictText(1, 2, address),
              "The " + name + " version installed on [192.168.1.10] is newer then the local "
              "version of " + name + ".\r\nPlease update your local version of [" + name + "].");
    EXPECT_EQ(CMainFrame::VersionConflictText(3, 2, address),
              "The " + name + " version installed on [192.168.1.10] is older then the local "
              "version of " + name + ".\r\nPlease update the " + name +
              " version on [192.168.1.10].");
    CPackage::SetCurrent(nullptr);
}

TEST_F(MainFrameTest, FullScreenTwiceRestoresMenuStyleAndPlace) {
    CMainFrame& frame = m_app->CreateMainFrame();
    frame.setGeometry(50, 60, 700, 450);
    frame.show();
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.isVisible(); }));
    const QRect before = frame.geometry();
    const Qt::WindowFlags flags = frame.windowFlags();
    // Returns the state after the switch: true when full screen is now on, false when the frame is
    // back to normal.
    EXPECT_TRUE(m_app->OnToggleFullScreen());
    EXPECT_FALSE(frame.menuBar()->isVisible());
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(m_app->OnToggleFullScreen());
    EXPECT_TRUE(frame.menuBar()->isVisible());
    EXPECT_EQ(frame.windowFlags(), flags);
    // Waited for, because a window's geometry may settle only after further events have been
    // handled.
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame.geometry() == before; }));
}

TEST(FramePlacementTest, PlacesFromTheProfile) {
    TestProfile test;
    ZProfile& profile = test.Profile();
    const ZRect work{0, 0, 1280, 1000};
    // Nothing has been saved yet, so the frame opens maximised and no rectangle is offered.
    FramePlacement::Placement none = FramePlacement::Load(profile, work);
    EXPECT_EQ(none.showState, FramePlacement::kMaximised);
    EXPECT_FALSE(none.hasRect);

    // A place outside the work area keeps its size and is moved until 32 pixels remain in view.
    // Left 3000 and top 2000 become 1280 - 32 = 1248 and 1000 - 32 = 968; with a width of 600 and
    // a height of 400 that ends at 1848 and 1368. On the left the right edge is held at 32, so a
    // width of 800 starts at -768. The top goes no higher than 0.
    const struct {
        const char* label;
        // The sides stand in the order top, left, bottom, right, while the rectangles are written
        // left, top, right, bottom. A side of -1 counts as not saved.
        int status, top, left, bottom, right;
        bool hasRect;
        ZRect rect;
        int shown;
    } cases[] = {
        {"as saved", 1, 100, 200, 500, 800, true, {200, 100, 800, 500}, 1},
        {"minimised opens normal", 2, 100, 200, 500, 800, true, {200, 100, 800, 500}, 1},
        {"beyond the right and bottom", 3, 2000, 3000, 2400, 3600, true, {1248, 968, 1848, 1368}, 3},
        {"beyond the left and top", 1, -900, -900, -100, -100, true, {-768, 0, 32, 800}, 1},
        {"a side missing", 1, 100, 200, 500, -1, false, {}, 1},
        // A damaged profile: the height is beyond the numbers' range, and is held at its end.
        {"sides at the ends of the numbers", 1, INT_MIN, 0, INT_MAX, 100, true,
         {0, 0, 100, INT_MAX}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All five values are written for each case, so nothing is left over from the one before.
        profile.WriteProfileInt("Frame", "Status", c.status);
        profile.WriteProfileInt("Frame", "Top", c.top);
        profile.WriteProfileInt("Frame", "Left", c.left);
        profile.WriteProfileInt("Frame", "Bottom", c.bottom);
        profile.WriteProfileInt("Frame", "Right", c.right);
        const FramePlacement::Placement placement = FramePlacement::Load(profile, work);
        EXPECT_EQ(placement.showState, c.shown);
        EXPECT_EQ(placement.hasRect, c.hasRect);
        if (c.hasRect) {
            EXPECT_EQ(placement.rect, c.rect);
        }
    }
    // Saved relative to the work area, read back in screen coordinates.
    const ZRect shifted{0, 30, 1280, 1000};
    // The work area starts at 30, so a top of 40 is stored as 40 - 30 = 10 and loading adds the 30
    // again. The left side stays 10, as the area starts at 0 there.
    FramePlacement::Save(profile, 1, {10, 40, 610, 440}, shifted);
    EXPECT_EQ(profile.GetProfileInt("Frame", "Top", 0), 10);
    EXPECT_EQ(FramePlacement::Load(profile, shifted).rect, (ZRect{10, 40, 610, 440}));
}

}  // namespace
