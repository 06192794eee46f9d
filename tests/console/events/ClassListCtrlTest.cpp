// The registration view's class list offscreen over a scripted result manager: "Junior (5)",
// letter case telling classes apart, and deleting a class with its competitors after a question
// that says how many; its menu and keys reach the class editor through the console's dialog
// helper.
#include "console/app/DialogLib.h"
#include "console/events/ClassListCtrl.h"
#include "console/events/ClassListMenu.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

class ClassListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> competitors;
        for (uint32_t id = 1; id <= 5; ++id) {
            competitors.push_back(
                {id, std::to_string(id), "J", "Rider", 1000 + id, 0, {}, "Junior"});
        }
        competitors.push_back({6, "6", "L", "Case", 1006, 0, {}, "junior"});
        competitors.push_back({7, "7", "S", "Senior", 1007, 0, {}, "Senior"});
        m_echo.SetCompetitors(kRun, competitors);
        m_lists.Attach(m_echo.Comm().FindRun(kRun));
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        m_list.SetData(&m_echo.Comm());
        m_list.SetEventID(kRun);
        m_list.resize(240, 160);
        m_list.show();
        m_echo.Answer();
        QApplication::processEvents();
    }
    void TearDown() override {
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            ZListItem item;
            item.item = row;
            m_list.FillItem(item);
            texts.push_back(item.text);
        }
        return texts;
    }

    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    CClassListCtrl m_list;
};

TEST_F(ClassListCtrlTest, AClassShowsItsCountAndGoesWithItsCompetitors) {
    // Sorted on the class by the view.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Junior (5)", "junior (1)", "Senior (1)"}));
    // Nothing selected: nothing asked.
    m_list.OnCommand(CClassListCtrl::kDeleteClasses);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    m_list.SetRowSelected(0, true);
    ASSERT_EQ(m_list.GetSelectedClasses(), std::vector<std::string>{"Junior"});
    // No: nothing goes.
    m_services.messageBox.answers = {IDNO};
    m_list.OnCommand(CClassListCtrl::kDeleteClasses);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Delete the selected class(es)? Their 5 competitor(s) are deleted with them.");
    m_echo.Answer();
    EXPECT_TRUE(m_echo.JournalOf(DM_DeleteCompetitor).empty());
    // Yes: the five Juniors go in one commit; junior stays.
    m_list.SetRowSelected(0, true);
    m_services.messageBox.answers = {IDYES};
    m_list.OnCommand(CClassListCtrl::kDeleteClasses);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_DeleteCompetitor).size(), 1u);
    EXPECT_EQ(m_echo.Comm().GetCompetitorCount(kRun), 2u);
    EXPECT_NE(m_echo.Comm().FindCompetitor(kRun, 6), nullptr);
    m_list.DetachView();
    EXPECT_EQ(m_list.GetEventID(), CClassListCtrl::kNoRecord);
}

TEST_F(ClassListCtrlTest, TheMenuAndTheKeysReachTheClassEditor) {
    // A run's classes: no new class in the menu; modify names the class.
    m_list.SetRowSelected(0, true);
    m_services.menuRunner.choices = {ClassListMenu::kModifyClass};
    m_list.ShowContextMenu({-1, -1});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    ASSERT_EQ(m_services.menuRunner.shown[0].size(), 2u);
    EXPECT_EQ(m_services.menuRunner.shown[0][0].text, "&Modify Junior\t(Enter)");
    std::vector<const FakeDialogs::Made*> made = m_dialogs.MadeOf("CClassDialog");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->args.text, "Junior");
    EXPECT_EQ(made[0]->args.id, kRun);
    // Insert: a new class of the run; Ctrl+A selects every class.
    m_list.setFocus();
    QTest::keyClick(&m_list, Qt::Key_Insert);
    made = m_dialogs.MadeOf("CClassDialog");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->args.flag, 1);
    QTest::keyClick(&m_list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_list.GetSelectedClasses().size(), 3u);
}

}  // namespace
