// The competitor database window's class list offscreen over a scripted result manager: quick
// selections refilter once after they rest, competitors dragged from the window's competitor
// list take the class of the row they are dropped on, and drags from elsewhere are refused; the
// menu and the keys reach the class editor through the console's dialog helper.
#include "console/app/DialogLib.h"
#include "console/events/ClassListMenu.h"
#include "console/events/DBClassListCtrl.h"
#include "console/ui/ZelDragSource.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = CDBClassListCtrl::kDatabase;
using Names = std::vector<std::string>;

// Both lists work on one scripted result manager, so a drop on the class list can be followed from
// the selected competitor rows to the commit and back into the stored competitors.
class DBClassListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        // The table in use is a pointer shared by the whole process, set before the lists are
        // filled and shown.
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // Four competitors in three classes, "Junior" having two, which gives the three class rows
        // and four competitor rows checked at the end.
        m_echo.SetCompetitors(kDatabase, {{1, "1", "Al", "A", 1001, 0, {}, "Junior"},
                                          {2, "2", "Bo", "B", 1002, 0, {}, "Junior"},
                                          {3, "3", "Cy", "C", 1003, 0, {}, "Senior"},
                                          {4, "4", "Di", "D", 1004, 0, {}, "Veteran"}});
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_competitors.SetDataSource(nullptr, &m_echo.Comm());
        m_competitors.ShowColumn(std::string("lgHeader_No"));
        m_competitors.ShowColumn(std::string("lgHeader_Class"));
        CParameters parameters;
        parameters.SetUInt("UniqueID", kDatabase);
        m_competitors.OpenView("lgView_Competitors", true, parameters, 0);
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        m_classes.SetData(&m_echo.Comm(), &m_competitors,
                          [this](const Names& names) { m_filtered.push_back(names); });
        m_classes.SetSelectionChangedHandler([this] { ++m_changes; });
        m_classes.OpenClasses();
        for (QWidget* list :
             {static_cast<QWidget*>(&m_classes), static_cast<QWidget*>(&m_competitors)}) {
            // The drop tests take the position of a row on the screen, so the lists need a real
            // size and must be shown.
            list->resize(260, 160);
            list->show();
        }
        // The lists fill only when the requests made above are answered; the events Qt has queued
        // are then worked off before the rows are counted.
        m_echo.Answer();
        QApplication::processEvents();
        ASSERT_EQ(m_classes.GetItemCount(), 3);
        ASSERT_EQ(m_competitors.GetItemCount(), 4);
    }
    // Both are shared by the whole process. The style table is a member of the fixture, so its
    // pointer must be withdrawn before the fixture is destroyed.
    void TearDown() override {
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }
    // Finds the row by its text, so the tests do not depend on how the classes are sorted; gives
    // -1 when no row has that class.
    int RowOf(const std::string& className) {
        for (int row = 0; row < m_classes.GetItemCount(); ++row) {
            if (m_classes.GetClassAt(row) == className) {
                return row;
            }
        }
        return -1;
    }

    // Comes first because Qt widgets may only be created once the application exists.
    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    CRMListCtrl m_competitors;
    // Declared after the competitor list it holds a pointer to, so it is destroyed before that
    // list.
    CDBClassListCtrl m_classes;
    std::vector<Names> m_filtered;
    int m_changes = 0;
};

// Three changes in quick succession leave only "Senior" selected, and the filter must be called
// once with that final state.
TEST_F(DBClassListCtrlTest, QuickSelectionsRefilterOnceAfterTheyRest) {
    m_classes.SetRowSelected(RowOf("Junior"), true);
    m_classes.SetRowSelected(RowOf("Senior"), true);
    m_classes.SetRowSelected(RowOf("Junior"), false);
    EXPECT_TRUE(m_filtered.empty()) << "nothing before the selection rests";
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_filtered.empty(); }));
    // The first wait ends with the first refilter. Waiting until the model is idle as well gives a
    // second, unwanted one the chance to appear before the lists are compared.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_classes.GetModel().IsWaiting(); }));
    EXPECT_EQ(m_filtered, std::vector<Names>{Names{"Senior"}});
}

TEST_F(DBClassListCtrlTest, CompetitorsDroppedOnAClassTakeIt) {
    // From anywhere but the competitor list: refused, with the no-entry cursor.
    QWidget elsewhere;
    {
        ZelDragSource drag(elsewhere);
        drag.Begin(QImage(), QPoint(0, 0));
        EXPECT_FALSE(m_classes.OnDragOver(&elsewhere, 0, 0));
        // Checked first because overrideCursor returns null when no cursor is set, and the next
        // line uses the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
        // Ends this drag, so the accepted one below starts afresh.
        drag.Cancel();
    }
    m_competitors.SetRowSelected(0, true);
    m_competitors.SetRowSelected(1, true);
    const int veteran = RowOf("Veteran");
    // OnDragOver takes screen coordinates, so the centre of the row is converted from the
    // viewport's own.
    const QPoint at = m_classes.viewport()->mapToGlobal(
        m_classes.visualRect(m_classes.model()->index(veteran, 0)).center());
    m_classes.OnDragOver(&m_competitors, at.x(), at.y());
    ASSERT_EQ(m_classes.GetDropHighlight(), veteran);
    // Moving over the list must leave the selection alone, as it decides which competitors are
    // changed at the drop.
    ASSERT_EQ(m_competitors.GetSelectedRows().size(), 2u);
    m_classes.OnDragEnd(&m_competitors);
    EXPECT_TRUE(m_competitors.GetSelectedRows().empty());
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size(), 1u) << "one commit";
    size_t veterans = 0;
    for (uint32_t id = 1; id <= 4; ++id) {
        veterans += m_echo.Comm().FindCompetitor(kDatabase, id)->GetClass() == "Veteran" ? 1 : 0;
    }
    // One veteran to begin with plus the two dropped. This holds because "Di", the veteran, is not
    // in the first two rows.
    EXPECT_EQ(veterans, 3u);
}

// The drag source clears the class list's highlight before it hands over the drop, as it does at
// every release over a list: the class the mouse was over is still the one given.
TEST_F(DBClassListCtrlTest, TheDropGivesTheClassTheMouseWasOverAfterTheHighlightIsCleared) {
    m_competitors.SetRowSelected(0, true);
    const int veteran = RowOf("Veteran");
    const QPoint at = m_classes.viewport()->mapToGlobal(
        m_classes.visualRect(m_classes.model()->index(veteran, 0)).center());
    m_classes.OnDragOver(&m_competitors, at.x(), at.y());
    ASSERT_EQ(m_classes.GetDropHighlight(), veteran);
    // The class must have been remembered separately, since the highlighted row is gone by the
    // time OnDragEnd is called.
    m_classes.ClearDropHighlight();
    m_classes.OnDragEnd(&m_competitors);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size(), 1u) << "the drop gave no class";
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kDatabase, 1)->GetClass(), "Veteran");
}

TEST_F(DBClassListCtrlTest, TheMenuAndTheKeysReachTheClassEditor) {
    // Insert: a new class of the database.
    m_classes.setFocus();
    QTest::keyClick(&m_classes, Qt::Key_Insert);
    std::vector<const FakeDialogs::Made*> made = m_dialogs.MadeOf("CClassDialog");
    ASSERT_EQ(made.size(), 1u);
    // The flag is 1 for a new class and 0 when an existing one is opened, as the menu case below
    // shows.
    EXPECT_EQ(made[0]->args.flag, 1);
    EXPECT_EQ(made[0]->args.id, kDatabase);

    // The menu of one class names it; it counts as a change of the selection.
    m_classes.SetRowSelected(RowOf("Senior"), true);
    // Taken after the selection was made, so the rise checked below can only come from opening the
    // menu.
    const int changes = m_changes;
    // The fake menu runner answers with this command in place of an operator's choice.
    m_services.menuRunner.choices = {ClassListMenu::kModifyClass};
    m_classes.ShowContextMenu({-1, -1});
    EXPECT_GT(m_changes, changes);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    ASSERT_EQ(m_services.menuRunner.shown[0].size(), 3u);
    EXPECT_EQ(m_services.menuRunner.shown[0][1].text, "&Modify Senior\t(Enter)");
    EXPECT_EQ(m_services.menuRunner.shown[0][1].pictures.size(), 1u) << "the menu's picture";
    made = m_dialogs.MadeOf("CClassDialog");
    // The list of dialogs keeps growing, so the one opened by the Insert key is still the first
    // entry.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->args.text, "Senior");
    EXPECT_EQ(made[1]->args.flag, 0);

    // Delete: the question says how many go; No keeps them.
    m_services.messageBox.answers = {IDNO};
    QTest::keyClick(&m_classes, Qt::Key_Delete);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // Only the digit is looked for, so the wording of the question may change; "Senior" is the one
    // class selected and has one competitor.
    EXPECT_NE(m_services.messageBox.shown[0].text.find('1'), std::string::npos);
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 4u);
}

}  // namespace
