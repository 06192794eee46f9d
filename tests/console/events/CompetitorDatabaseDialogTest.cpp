// The competitor database window offscreen over a scripted result manager: the search and the
// class filter with the count they show, Show All, the filter set again over the views opened anew
// when the server comes back, Enter and Close, the tasks and the competitor list's menu and keys
// reaching the console's dialog helper, and the view switch. Writes events-competitor-database.png.
#include "console/app/DialogLib.h"
#include "console/events/CompetitorDatabaseDialog.h"
#include "console/events/DBClassListCtrl.h"
#include "console/events/DatabaseCompetitorListCtrl.h"
#include "console/events/DatabaseListMenu.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = CCompetitorDatabaseDialog::kDatabase;
// The id of the second event, which SetUp makes under RMCommFixture::kEvent. It starts with no
// competitors, so a count there shows just what a test has added.
constexpr uint32_t kGroup = 0x80000010;
using Window = CCompetitorDatabaseDialog;
using Menu = DatabaseListMenu;

// The members are built in the order declared and destroyed in reverse. The application comes
// first because Qt widgets need one, and the window last, so that it goes while the comm, the
// observer and the styles it was set up with still exist. Keep a new member on the right side of
// those it depends on.
class CompetitorDatabaseDialogTest : public ::testing::Test {
protected:
    // The order matters: the styles are current before the window is initialised, both events
    // exist before FindEvent looks them up for the observer, and the dialog helper has the comm
    // before a task can call it. Each test starts from a visible window with its views filled.
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(RMCommFixture::kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        // Five competitors in four classes, since "A" and "a" are different classes and B occurs
        // twice. The names are chosen for the search too: "ab" occurs in Abel and in Crabb, once
        // at the start and once inside the name. Changing a row changes the counts expected in
        // several tests.
        m_echo.SetCompetitors(kDatabase, {{1, "10", "Abel", "Stone", 2001, 0, {}, "A"},
                                          {2, "11", "Nora", "Crabb", 2002, 0, {}, "B"},
                                          {3, "12", "Olga", "Berg", 2003, 0, {}, "a"},
                                          {4, "13", "Piet", "Vos", 2004, 0, {}, "C"},
                                          {5, "14", "Zara", "Fox", 2005, 0, {}, "B"}});
        m_echo.SetCompetitors(kGroup, {});
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_lists.Attach(m_echo.Comm().FindEvent(kGroup));
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        m_window.Init(nullptr, &m_echo.Comm());
        m_window.OpenViews();
        // The views are filled from the answers to what opening them asked for, so this has to
        // follow OpenViews and come before the counts below.
        m_echo.Answer();
        m_window.resize(1080, 480);
        m_window.show();
        QApplication::processEvents();
        // These two are preconditions of the tests. A fatal failure in SetUp makes GoogleTest skip
        // the test body, so a bad start is not reported as a filter error.
        ASSERT_EQ(Shown(), 5u);
        ASSERT_EQ(m_window.Classes().GetItemCount(), 4);
    }
    void TearDown() override {
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }
    // Counts the rows the filter lets through, not the competitors held. Zero can mean an empty
    // view or no view at all.
    size_t Shown() const {
        const CVxView* view = m_window.Competitors().GetView();
        return view != nullptr ? view->GetVisibleRowCount() : 0;
    }
    std::string CountText() const {
        return dynamic_cast<CUTF8Static*>(m_window.GetDlgItem(Window::kCountId))
            ->GetWindowTextUtf8();
    }
    // Adds to the selection rather than replacing it, so two calls select two classes. The
    // comparison is exact: "A" leaves "a" alone, and a name that is not listed selects nothing. It
    // does not wait for the filter, so callers follow it with Rested or a wait of their own.
    void SelectClass(const std::string& name) {
        for (int row = 0; row < m_window.Classes().GetItemCount(); ++row) {
            if (m_window.Classes().GetClassAt(row) == name) {
                m_window.Classes().SetRowSelected(row, true);
            }
        }
    }
    // The class list applies its selection after a delay. This runs the event loop until no delay
    // is pending, and a false result means that it never came to rest. Counts read earlier may
    // still belong to the previous filter.
    bool Rested() {
        return ProcessEventsUntil([this] { return !m_window.Classes().GetModel().IsWaiting(); });
    }

    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    Window m_window;
};

TEST_F(CompetitorDatabaseDialogTest, SearchAndClassesFilterTheCompetitors) {
    EXPECT_EQ(CountText(), "You currently have 5 competitors in your database (5 of 5 shown)");
    // A class selected, then a search: the search stands, and the classes are deselected.
    SelectClass("C");
    // Vos is the only competitor in class C. The wait is needed because the selection does not
    // filter at once.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Shown() == 1; }));
    ASSERT_TRUE(Rested());
    // Unlike the classes, the search is checked without running events first, so it must filter
    // and clear the selection within this call.
    m_window.SearchBox().SetWindowTextUtf8("ab");
    EXPECT_EQ(Shown(), 2u) << "Abel and Crabb, in any letter case";
    EXPECT_TRUE(m_window.Classes().GetSelectedRows().empty());
    // Clearing the selection starts the class delay again. When that ends with no class selected
    // it must not reset the list to all five, which only a check after the wait can show.
    ASSERT_TRUE(Rested());
    EXPECT_EQ(Shown(), 2u) << "the deselection's timer leaves the search standing";
    EXPECT_EQ(CountText(), "You currently have 5 competitors in your database (2 of 5 shown)");

    // Classes A and B chosen after it: their competitors, not those of class a.
    SelectClass("A");
    SelectClass("B");
    ASSERT_TRUE(Rested());
    // Abel in A, and Crabb and Fox in B, make three. Counting class "a" as well would add Berg and
    // give four, while keeping the search "ab" on top would leave two, so the number proves both
    // that case counts and that the classes replace the search.
    EXPECT_EQ(Shown(), 3u);
    EXPECT_EQ(CountText(), "You currently have 5 competitors in your database (3 of 5 shown)");
    EXPECT_EQ(m_window.Competitors().GetCurrentClass(), "A");
    // The picture is taken in the details view, and the events are run first so that the switch is
    // laid out before the window is drawn.
    m_window.Competitors().SetIconView(false);
    QApplication::processEvents();
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(m_window, "events", "competitor-database")));

    // Show All: everyone, the box and the classes as they were.
    dynamic_cast<QPushButton*>(m_window.GetDlgItem(Window::kShowAllId))->click();
    // From here the box and the selected classes no longer tell what the list shows: "ab" and two
    // classes stand beside all five competitors.
    EXPECT_EQ(Shown(), 5u);
    EXPECT_EQ(m_window.SearchBox().GetWindowTextUtf8(), "ab");
    EXPECT_EQ(m_window.Classes().GetSelectedRows().size(), 2u);
}

TEST_F(CompetitorDatabaseDialogTest, TheFilterStandsAgainWhenTheServerComesBack) {
    // The server lost and back: the window's views closed, then opened anew once its data is
    // ready, as the registration page does.
    const auto reconnect = [this] {
        m_window.CloseViews();
        m_window.Refresh();
        m_echo.Answer();
        QApplication::processEvents();
        return Rested();
    };

    // A search: the new view shows its result, and the box keeps its text.
    m_window.SearchBox().SetWindowTextUtf8("ab");
    ASSERT_TRUE(Rested());
    ASSERT_EQ(Shown(), 2u);
    ASSERT_TRUE(reconnect());
    EXPECT_EQ(Shown(), 2u) << "Abel and Crabb again, not every competitor";
    EXPECT_EQ(m_window.SearchBox().GetWindowTextUtf8(), "ab");
    EXPECT_EQ(CountText(), "You currently have 5 competitors in your database (2 of 5 shown)");

    // Classes chosen: the new view shows their competitors, and they stay selected.
    SelectClass("B");
    SelectClass("C");
    ASSERT_TRUE(Rested());
    // Crabb and Fox from B and Vos from C. The search text is still "ab" at this point, so the
    // count after reconnecting also shows that the later of the two filters is the one set again.
    ASSERT_EQ(Shown(), 3u);
    ASSERT_TRUE(reconnect());
    EXPECT_EQ(Shown(), 3u) << "Crabb, Fox and Vos again";
    EXPECT_EQ(m_window.Classes().GetSelectedRows().size(), 2u);
    EXPECT_EQ(m_window.Competitors().GetCurrentClass(), "B");
    EXPECT_EQ(CountText(), "You currently have 5 competitors in your database (3 of 5 shown)");

    // After Show All the list shows everyone, before and after, with the classes still chosen.
    dynamic_cast<QPushButton*>(m_window.GetDlgItem(Window::kShowAllId))->click();
    ASSERT_EQ(Shown(), 5u);
    ASSERT_TRUE(reconnect());
    // Applying the selected classes again would give three here. The window therefore has to
    // remember that Show All came last, apart from the selection itself.
    EXPECT_EQ(Shown(), 5u);
    EXPECT_EQ(m_window.Classes().GetSelectedRows().size(), 2u);
}

TEST_F(CompetitorDatabaseDialogTest, EnterLeavesTheWindowOpenAndCloseHidesIt) {
    SelectClass("B");
    ASSERT_TRUE(Rested());
    ASSERT_EQ(Shown(), 2u);
    m_window.SearchBox().setFocus();
    // Qt has separate codes for the main Return key and the keypad's Enter. One is sent to the
    // search box and the other to the window itself, so both keys and both receivers are covered.
    QTest::keyClick(&m_window.SearchBox(), Qt::Key_Return);
    QTest::keyClick(&m_window, Qt::Key_Enter);
    EXPECT_TRUE(m_window.isVisible());
    dynamic_cast<QPushButton*>(m_window.GetDlgItem(Window::kCloseId))->click();
    EXPECT_FALSE(m_window.isVisible());
    // Closing only hides the window, and the same object is shown again with its class and its two
    // competitors, Crabb and Fox, still in place.
    m_window.show();
    QApplication::processEvents();
    EXPECT_EQ(Shown(), 2u);
    EXPECT_EQ(m_window.Classes().GetSelectedClasses(), std::vector<std::string>{"B"});
}

TEST_F(CompetitorDatabaseDialogTest, TasksMenuAndKeysReachTheDialogHelper) {
    CDatabaseCompetitorListCtrl& list = m_window.Competitors();
    // The tasks are sent as command messages, with the command id as the parameter, so no control
    // has to be found and clicked.
    m_window.SendMessage(WM_COMMAND, Window::kNewClass);
    ASSERT_EQ(m_dialogs.MadeOf("CClassDialog").size(), 1u);
    EXPECT_EQ(m_dialogs.MadeOf("CClassDialog")[0]->args.id, kDatabase);
    EXPECT_EQ(m_dialogs.MadeOf("CClassDialog")[0]->args.flag, 1);
    m_window.SendMessage(WM_COMMAND, Window::kImport);
    ASSERT_EQ(m_dialogs.MadeOf("CImportCompetitorDialog").size(), 1u);
    EXPECT_EQ(m_dialogs.MadeOf("CImportCompetitorDialog")[0]->args.id, kDatabase);

    // A new competitor starts in the class selected.
    SelectClass("B");
    ASSERT_TRUE(Rested());
    m_window.SendMessage(WM_COMMAND, Window::kNewCompetitor);
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].ownerId, kDatabase);
    EXPECT_EQ(m_dialogs.requests[0].name, "B");

    // Two selected: the menu names them "Competitors"; Edit queues both for one editor.
    list.SetRowSelected(0, true);
    list.SetRowSelected(1, true);
    // The scripted choice has to be in place before the menu opens, because ShowContextMenu acts
    // on it before returning.
    m_services.menuRunner.choices = {Menu::kEdit};
    list.ShowContextMenu({5, 5});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][1].text, "&Edit Competitors\t(Enter)");
    EXPECT_EQ(m_services.menuRunner.shown[0][1].pictures.size(), 1u) << "the menu's picture";
    // One request is left from the new competitor above, and Edit adds one for each of the two
    // selected.
    ASSERT_EQ(m_dialogs.requests.size(), 3u);
    EXPECT_EQ(m_dialogs.ShownClasses().back(), "CCarDriverDialog");

    // Print names the selected competitors.
    m_window.SendMessage(WM_COMMAND, Window::kPrint);
    const std::vector<const FakeDialogs::Made*> prints = m_dialogs.MadeOf("CPrintTemplateDialog");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0]->args.text, "CompetitorsInDatabase.pmt");
    // The ids are joined by a comma without a space, in row order, and are read from the list so
    // that the test does not depend on how it sorts.
    const std::string ids =
        std::to_string(list.GetRowID(0)) + "," + std::to_string(list.GetRowID(1));
    EXPECT_EQ(prints[0]->parameters.GetStringValue("FilterCompetitors"), ids);

    // Added to the group chosen in the registration page, in one commit.
    m_window.SetTarget(kGroup);
    m_services.menuRunner.choices = {Menu::kAddToTarget};
    list.ShowContextMenu({5, 5});
    EXPECT_EQ(m_services.menuRunner.shown.back()[0].text, "Add competitor(s) to selected group");
    // The comm's own lists change only when the answer arrives, so the count is read after it. The
    // group was empty, so two is exactly the selection.
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kGroup), 2u);

    // Delete asks, No first.
    m_services.messageBox.answers = {IDNO, IDYES};
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm competitor delete");
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 5u);
    QTest::keyClick(&list, Qt::Key_Delete);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 3u);
}

TEST_F(CompetitorDatabaseDialogTest, TheViewSwitchesBetweenIconsAndDetails) {
    CDatabaseCompetitorListCtrl& list = m_window.Competitors();
    ASSERT_TRUE(list.IsIconView());
    EXPECT_FALSE(list.horizontalHeader()->isVisible());
    ZListItem item;
    item.item = 0;
    ASSERT_TRUE(list.FillItem(item));
    // The first row's competitor is looked up by its row id instead of being taken to be Abel, so
    // the sort order does not matter. For Abel the icon text would be "10 Abel Stone", and in the
    // details view "10" alone.
    const CBaseCompetitor* first =
        m_echo.Comm().FindCompetitor(kDatabase, static_cast<uint32_t>(list.GetRowID(0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(item.text,
              first->GetNumber() + " " + first->GetFirstName() + " " + first->GetLastName());
    // The picture follows the class: its index is the one the comm gives for the class name.
    EXPECT_EQ(item.image, m_echo.Comm().LookupNameIndex(first->GetClass()));

    m_services.menuRunner.choices = {Window::kListView};
    m_window.SendMessage(WM_COMMAND, Window::kSwitchView);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    // The check mark was recorded as the menu opened, before the choice took effect, so it shows
    // the view being left.
    EXPECT_TRUE(m_services.menuRunner.shown[0][0].checked) << "icons checked";
    EXPECT_FALSE(list.IsIconView());
    EXPECT_TRUE(list.horizontalHeader()->isVisible());
    // The same item is filled again for row 0. Clearing it makes sure that the text compared comes
    // from the second call.
    item.text.clear();
    ASSERT_TRUE(list.FillItem(item));
    EXPECT_EQ(item.text, first->GetNumber()) << "the number column first";
}

}  // namespace
