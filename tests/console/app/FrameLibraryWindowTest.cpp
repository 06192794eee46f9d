// The frame library window in the console's main frame: two pages under the header band with
// their tabs and View menu items, main-menu commands reaching them, the window that will not be
// closed, the connecting watchdog's bar, and the server's message box.
#include "console/app/ConsoleApp.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/ui/ZelLink.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZServices.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/FakeDMComm.h"
#include "tests/fakes/TestPackage.h"

#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A page that shows its name on its own colour.
class TestPage : public CFrameLibraryPage {
public:
    // The log is kept by reference, so the vector must outlive the page. All pages of a test write
    // into the same one, which makes the order of its entries the order in which the window called
    // the pages.
    TestPage(std::string name, const char* colour, std::vector<std::string>& log)
        : CFrameLibraryPage(kTemplate), m_name(std::move(name)), m_log(log) {
        setStyleSheet(QString("background: %1;").arg(colour));
        // Passing the page as the layout's parent installs the layout on it, so the label fills
        // the page and follows its size.
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QString::fromStdString(m_name + " page"), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }

    int GetTemplateId() const override { return kTemplate; }
    COLORREF GetAccentColor() override { return 0x10000400; }
    int GetLargeImageId() override { return 10136; }
    int GetTabImageId() override { return 10137; }
    std::string GetCaption() override { return m_name; }
    // Logs the page's name and the decimal command, for example "Registration 33333". The 0 it
    // returns does not keep the window from offering the command to the next page.
    int OnFrameCommand(uint32_t command) override {
        m_log.push_back(m_name + " " + std::to_string(command));
        return 0;
    }
    void RemoveMenus() override { m_log.push_back(m_name + " RemoveMenus"); }
    bool CanClose() override { return m_canClose; }

    // Public so that a test can make a page refuse closing after the window has taken ownership of
    // it.
    bool m_canClose = true;

private:
    static constexpr int kTemplate = 10103;
    std::string m_name;
    std::vector<std::string>& m_log;
};

class FrameLibraryWindowTest : public ::testing::Test {
protected:
    // The order matters: the Qt application comes before any widget, and the package, languages,
    // styles and message box are made current before the main frame is created, so whatever the
    // frame reads while it is being built is already in place.
    void SetUp() override {
        OffscreenApplication::Get();
        CPackage::SetCurrent(&m_package);
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        ZServices::SetMessageBox(&m_messageBox);
        m_frame = &m_app->CreateMainFrame();
        m_frame->resize(1400, 800);
        m_frame->show();
        // Not deleted by the fixture: adding it to the MDI area hands the window over to Qt's
        // parent ownership.
        m_window = new CFrameLibraryChildWnd();
        m_frame->MdiArea().addSubWindow(m_window);
        m_window->Init(nullptr, nullptr, &m_dmComm);
        m_frame->MdiArea().setActiveSubWindow(m_window);
    }
    // The app goes first, while the objects its windows may still use are current. Then the global
    // pointers are cleared, because they point at members of this fixture and would dangle once it
    // is destroyed.
    void TearDown() override {
        m_app.reset();
        ZServices::SetMessageBox(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
        CPackage::SetCurrent(nullptr);
    }

    // The reference is taken before the pointer is moved into the window, which owns the page from
    // then on. A caller must not use it after the window has let go of its pages.
    TestPage& AddPage(const std::string& name, const char* colour) {
        auto page = std::make_unique<TestPage>(name, colour, m_log);
        TestPage& kept = *page;
        EXPECT_TRUE(m_window->AddPage(std::move(page)));
        return kept;
    }
    CFrameLibraryDialog& Dialog() { return *m_window->GetFrameDialog(); }
    // Reads the texts of the popup at position 1 of the main menu. The result is empty when that
    // position or its menu does not exist, and also when the menu has no items.
    std::vector<std::string> ViewItems() {
        std::vector<std::string> items;
        CZelMenu& menu = m_frame->Menu();
        const ZMenu::Item* item = menu.GetSystemMenu().GetItem(1);
        // For a popup the item's id carries the handle of the submenu, so it is turned back into a
        // menu object.
        CZelMenu* view = item ? CZelMenu::FromHandle(item->id) : nullptr;
        for (size_t position = 0; view && position < view->GetSystemMenu().GetMenuItemCount();
             ++position) {
            std::string text;
            view->GetItemText(static_cast<uint32_t>(position), MF_BYPOSITION, text);
            items.push_back(text);
        }
        return items;
    }

    CTestPackage m_package;
    CLanguages m_languages;
    CZelStyleTable m_styles;
    FakeMessageBox m_messageBox;
    FakeDMComm m_dmComm;
    std::vector<std::string> m_log;
    // Built together with the fixture, before SetUp runs, which is why the main frame is created
    // only in SetUp, after the Qt application has been requested.
    std::unique_ptr<CConsoleApp> m_app = std::make_unique<CConsoleApp>();
    CMainFrame* m_frame = nullptr;
    CFrameLibraryChildWnd* m_window = nullptr;
};

TEST_F(FrameLibraryWindowTest, TwoPagesUnderTheHeaderWithTheirTabsAndViewItems) {
    EXPECT_FALSE(m_window->HasPages());
    // The whole list is compared, so the dialog must have registered itself exactly once and
    // nobody else may have.
    EXPECT_EQ(m_dmComm.m_observers, std::vector<CDMCommObserver*>{&Dialog()});
    TestPage& registration = AddPage("Registration", "#e8f0ff");
    TestPage& results = AddPage("Results", "#fff0e0");
    // Events are run until the first page appears, so the test does not depend on it being shown
    // inside AddPage.
    ASSERT_TRUE(ProcessEventsUntil([&] { return registration.isVisible(); }));
    EXPECT_FALSE(results.isVisible());
    EXPECT_EQ(m_window->GetWindowTextUtf8(), "Registration");
    EXPECT_TRUE(Dialog().GetTabLink(0)->isVisible());
    EXPECT_EQ(Dialog().GetTabLink(1)->GetDrawnText(), "Results");
    // The dialog has a tab link beyond the two pages, and it must stay hidden while no page uses
    // it.
    EXPECT_FALSE(Dialog().GetTabLink(2)->isVisible());
    // The pages fill the dialog below the tabs, which moved down into the band.
    const QRect tab = Dialog().GetTabLink(0)->geometry();
    EXPECT_GE(tab.top(), CFrameLibraryDialog::kTabLinkDrop);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get below the tab,
    // then the gap of 3. A tab with top 40 and height 20 has bottom 59, and the page starts at 63.
    EXPECT_EQ(registration.geometry().top(), tab.bottom() + 1 + 3);
    EXPECT_EQ(registration.width(), Dialog().width());
    EXPECT_EQ(ViewItems(), (std::vector<std::string>{"Hide Header", "", "Registration",
                                                      "Results"}));

    const std::string path = Screenshot::Write(*m_window, "frame", "pages");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // A click on the second tab shows its page.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the release before it returns, so the page switch can be checked without
    // waiting. No press is sent: the release alone has to trigger the link.
    QCoreApplication::sendEvent(Dialog().GetTabLink(1), &release);
    EXPECT_TRUE(results.isVisible());
    EXPECT_FALSE(registration.isVisible());
    EXPECT_EQ(m_window->GetWindowTextUtf8(), "Results");

    // Main-menu commands reach the window: its own, and the others through every page.
    m_frame->SendMessage(WM_COMMAND, 10251);
    EXPECT_TRUE(registration.isVisible());
    // This command toggles the header: the tabs vanish with it, the page moves up to row 0 and the
    // menu item changes from "Hide Header" to "Show Header".
    m_frame->SendMessage(WM_COMMAND, 10250);
    EXPECT_FALSE(Dialog().GetTabLink(0)->isVisible());
    EXPECT_EQ(registration.geometry().top(), 0);
    EXPECT_EQ(ViewItems()[0], "Show Header");
    // Drops whatever the earlier commands logged, so that the exact comparison sees only the next
    // one.
    m_log.clear();
    m_frame->SendMessage(WM_COMMAND, 33333);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Registration 33333", "Results 33333"}));
}

TEST_F(FrameLibraryWindowTest, TheWindowStaysOpenAndAsksItsPagesBeforeTheConsoleCloses) {
    AddPage("Registration", "#e8f0ff");
    TestPage& results = AddPage("Results", "#fff0e0");
    // close() must be refused even though the pages agree to close. CanClose is the separate
    // question that says whether the console may go.
    m_window->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->CanClose());
    // One refusing page is enough, although the first still agrees.
    results.m_canClose = false;
    EXPECT_FALSE(m_window->CanClose());

    m_window->RemoveAllPages();
    EXPECT_FALSE(m_window->HasPages());
    EXPECT_TRUE(m_window->CanClose());
    // Exact comparison: each page is told once, in the order the pages were added.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Registration RemoveMenus", "Results RemoveMenus"}));
    EXPECT_FALSE(Dialog().GetTabLink(0)->isVisible());
    EXPECT_EQ(ViewItems(), std::vector<std::string>{});
}

TEST_F(FrameLibraryWindowTest, WhileConnectingTheHeaderShowsTheWatchdogsBar) {
    // The bar is not expected at once but after events have run, and no call of the test asks for
    // it.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Dialog().GetProgressBar()->isVisible(); }));
    EXPECT_TRUE(Dialog().Header().IsProgressBarShown());
    Dialog().repaint();
    const std::string path = Screenshot::Write(*m_window, "frame", "connecting");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    // Checked without running events, so the bar has to be hidden within the call itself.
    m_window->OnConnected();
    EXPECT_FALSE(Dialog().GetProgressBar()->isVisible());
}

TEST_F(FrameLibraryWindowTest, TheServersMessageIsShownInAMessageBox) {
    // An assertion rather than an expectation, since the next line indexes the list.
    ASSERT_EQ(m_dmComm.m_observers.size(), 1u);
    // The notice is a text key, which the English texts loaded in SetUp turn into "View" before it
    // is shown.
    m_dmComm.m_observers[0]->OnOperatorNotice("lgMenu_View");
    // The box must not open inside the callback. It appears only once the event loop runs, so the
    // sender of the notice is not held up by it.
    EXPECT_TRUE(m_messageBox.shown.empty());
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_messageBox.shown.empty(); }));
    EXPECT_EQ(m_messageBox.shown[0].text, "View");
    EXPECT_EQ(m_messageBox.shown[0].caption, "Tramox");
    EXPECT_EQ(m_messageBox.shown[0].style, static_cast<unsigned>(MB_ICONINFORMATION));
}

}  // namespace
