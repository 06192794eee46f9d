/*
 * Drives the timing result pane offscreen against a scripted server and checks what the operator
 * would see and what goes out on the wire. A test shows a run, selects rows by competitor id,
 * sends a menu command to the list and then lets the echo answer, since the model and the rows
 * follow the server's reply rather than the command itself. The journal of the echo counts the
 * messages sent, while fake services and fake dialogs record message boxes, menus and editors in
 * place of real ones. Most tests use the pane on its own; one opens the complete timing window to
 * follow a selection into the passings and the dialogs.
 */
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMSequencerWnd.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormTabs.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/timing/TimingResultMenu.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedListCtrl.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TabRowCheck.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// SetUp gives both runs the same competitors and result rows and makes only kRun a race, so
// differing sort types, column sets or separator lines come from the run's type and not from its
// data.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kPractice = RMCommFixture::kOtherRun;
// A results row whose competitor the run no longer has.
constexpr int32_t kRemoved = 9;
using Ids = std::vector<int32_t>;
using Menu = TimingResultMenu;

// Holds the fakes, the echo and the windows of one test. The pane and the complete window are
// created on demand, so a test pays only for the one it uses, and both talk to the same echo.
class ResultPaneTest : public ::testing::Test {
protected:
    // The body of a constructor runs after the members are built, so the application does not
    // exist yet while they are. Widgets therefore must not be direct members; they sit behind
    // unique_ptrs that are filled later.
    ResultPaneTest() { OffscreenApplication::Get(); }

    // The order matters: styles are current before a window can paint, the run types are committed
    // and answered before a view asks for rows, and the dialog library exists before the manager.
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().ModifyRun(kPractice)->SetType(0);
        // Both type changes go out in one commit and reach the model when the echo answers on the
        // next line.
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        for (const uint32_t run : {kRun, kPractice}) {
            // Competitor n has transponder 1000 + n, a pattern that the command test restores and
            // the dialog tests look for. Anna and Ben lead Junior and Senior, which the class
            // markings rely on.
            m_echo.SetCompetitors(run, {{1, "7", "Anna", "Berg", 1001, 0, "", "Junior"},
                                        {2, "12", "Ben", "Cole", 1002, 0, "", "Senior"},
                                        {3, "23", "Clara", "Dahl", 1003, 0, "", "Junior"},
                                        {4, "31", "David", "Eck", 1004, 0, "", "Senior"},
                                        {5, "44", "Eva", "Fink", 1005, 0, "", "Junior"}});
            // Six rows stand against five competitors: the kRemoved row has nobody behind it, and
            // Eva's row has 0 laps. The refusal test depends on both.
            m_echo.SetTimingResults(
                run,
                {{1, 1, "7", "Anna Berg", "Junior", 1, 12, "12:01.000", "", "7", 6, 3},
                 {2, 2, "12", "Ben Cole", "Senior", 1, 12, "12:04.000", "3.000", "12"},
                 {3, 3, "23", "Clara Dahl", "Junior", 2, 12, "12:09.000", "8.000", "23"},
                 {4, 4, "31", "David Eck", "Senior", 2, 11, "12:02.000", "1 lap", "31"},
                 {5, 5, "44", "Eva Fink", "Junior", 3, 0, "", "", "", 0, 0, {1005}},
                 {kRemoved, 6, "99", "Gone Away", "Senior", 3, 4, "4:40.000", "8 laps", "99"}});
        }
        m_echo.SetUnrelated(kRun, {{1, 4711, 3}, {2, 815, 1}});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        m_manager = std::make_unique<CTimingManager>(nullptr, &m_echo.Comm(), nullptr);
    }
    // Windows go before what they point to: the view was given a raw pointer to the manager, and
    // the manager in turn goes before the dialog library. The style table is withdrawn last, while
    // m_styles still exists.
    void TearDown() override {
        m_view.reset();
        m_window.reset();
        m_manager.reset();
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Creates the pane at the first call and returns the same one afterwards, so tab, column and
    // selection state carries over between the steps of a test. Init comes before show, so the
    // pane has its data source and manager when it first becomes visible.
    CResultFormView& View() {
        if (!m_view) {
            m_view = std::make_unique<CResultFormView>();
            m_view->Init(nullptr, &m_echo.Comm(), m_manager.get());
            m_view->resize(760, 360);
            m_view->show();
        }
        return *m_view;
    }
    // Gives the run to the manager before the view, then lets the server's rows arrive. Without
    // the Settle the list would be read before its view was answered.
    void Show(uint32_t runId) {
        CRun* run = m_echo.Comm().FindRun(runId);
        m_manager->SetRun(run);
        View().SetRun(run);
        Settle();
    }
    void ShowPage(int32_t page) {
        View().ShowPage(page);
        Settle();
    }
    // Delivers the echo's answers first and then runs the Qt events that they may have posted. The
    // reverse order could leave the list one step behind the model.
    void Settle() {
        m_echo.Answer();
        QApplication::processEvents();
    }
    CTimingResultListCtrl& List() { return View().GetResultList(); }

    // Looks a row up by competitor id, because sorting, filtering and hiding move the rows. The
    // result is -1 when the id is not listed, which the hide test uses as its check.
    int RowOf(int32_t id) {
        for (int row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetRowID(row) == id) {
                return row;
            }
        }
        return -1;
    }
    // Replaces the selection instead of adding to it. The ids must be listed at that moment, as
    // RowOf would otherwise hand -1 to SetRowSelected.
    void Select(const Ids& ids) {
        List().SelectAll(false);
        for (int32_t id : ids) {
            List().SetRowSelected(RowOf(id), true);
        }
    }
    // The list column of the view column's key, -1 when not shown.
    int ListColumn(const std::string& key) {
        // Goes from key to view column and from there to list column, as the list numbers its
        // columns differently from the view once some are hidden or moved.
        return List().FindColumnIndex(List().GetView()->FindColumnIndex(key));
    }
    std::string CellText(int32_t id, const std::string& key) {
        return List().GetItemText(RowOf(id), ListColumn(key));
    }
    // Reads the client's model of kRun, whichever run is on display. The pointer is dereferenced
    // unchecked, so the id must be one of 1 to 5; kRemoved has no competitor to return.
    const CBaseCompetitor& Held(int32_t id) {
        return *m_echo.Comm().FindCompetitor(kRun, static_cast<uint32_t>(id));
    }
    // Counts from the start of the journal, setup included, so tests take the count before a
    // command and compare against it.
    size_t Sent(uint16_t id) const { return m_echo.JournalOf(id).size(); }

    // Members are destroyed in reverse order, so the echo, the styles and the fakes outlive the
    // windows even without TearDown's explicit resets.
    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::unique_ptr<CTimingManager> m_manager;
    std::unique_ptr<CResultFormView> m_view;
    std::unique_ptr<CTimingContainer> m_window;
};

// Runs each command through the same three stages: reset the competitors, send the command with
// the answers held back, then release them and compare all five competitors, chosen or not.
TEST_F(ResultPaneTest, CommandsChangeTheCompetitorsWhenTheServerAnswers) {
    // The change is the one description expected of each selected competitor; those not selected
    // must still read "status 0".
    struct Case {
        uint32_t command;
        Ids selected;
        const char* change;
    };
    const Case cases[] = {
        {Menu::kActive, {1}, "status 0"},
        {Menu::kGarage, {1}, "status 1"},
        {Menu::kDnfKeepsPosition, {1, 3}, "status 2"},
        {Menu::kDqKeepsPosition, {3}, "status 3"},
        {Menu::kDnf, {1}, "status 4"},
        {Menu::kDnfKeepsBestLap, {1, 2}, "status 5"},
        {Menu::kNotStarted, {2}, "status 6"},
        {Menu::kDq, {2, 3}, "status 7"},
        {Menu::kFirstPlace + 2, {3}, "status 10"},
        {Menu::kPastChampion, {1}, "status 18"},
        {Menu::kHideResult, {1, 2}, "hidden 1"},
        {Menu::kAddLap, {1, 3}, "laps 1"},
        {Menu::kDeleteLap, {2}, "laps -1"},
        {Menu::kMakeUnrelated, {1, 2}, "transponders 0"},
    };
    Show(kRun);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from the competitors as scripted.
        for (int32_t id = 1; id <= 5; ++id) {
            // The reset is needed because the cases share one pane: after the hide case, for
            // instance, competitors 1 and 2 would be missing from the results and could not be
            // selected by the next case.
            CModifyCompetitor* competitor = m_echo.Comm().ModifyCompetitor(kRun, id);
            competitor->SetStatus(0);
            competitor->SetHidden(0);
            competitor->SetCorrectionLaps(0);
            competitor->SetTransponders({1000u + id});
        }
        m_echo.Comm().CommitChanges(0, 0);
        Settle();
        // Taken after the reset has been answered, so the reset's own commit is not counted
        // against the command.
        const size_t before = Sent(DM_ModifyCompetitor);
        Select(c.selected);
        // Assigning replaces answers left over from an earlier case. The make-unrelated command
        // needs the Yes, as it changes nothing when declined.
        m_services.messageBox.answers = {IDYES};
        // With the answers held back, the state between command and reply can be inspected;
        // otherwise a reply might already have changed the model.
        m_echo.Hold(true);
        EXPECT_TRUE(List().OnCommand(c.command));
        // Nothing shows before the server has answered.
        for (int32_t id : c.selected) {
            EXPECT_EQ(Held(id).GetStatus(), 0);
            EXPECT_EQ(Held(id).GetHidden(), 0);
            EXPECT_EQ(Held(id).GetCorrectionLaps(), 0);
            EXPECT_EQ(Held(id).GetTransponders().size(), 1u);
        }
        m_echo.Hold(false);
        Settle();
        // A selection of two, such as {1, 3}, must still give a difference of 1: the modifications
        // are gathered and sent together.
        EXPECT_EQ(Sent(DM_ModifyCompetitor) - before, 1u)
            << "every competitor's modification in one commit";
        for (int32_t id = 1; id <= 5; ++id) {
            const CBaseCompetitor& held = Held(id);
            const bool chosen = std::count(c.selected.begin(), c.selected.end(), id) != 0;
            // Boils a competitor down to one comparable text, in which hidden, laps and
            // transponders take precedence over the status. In the delete-lap case Ben has status
            // 0 and a correction of -1 and reads "laps -1", while the other four read "status 0".
            std::string change = "status " + std::to_string(held.GetStatus());
            if (held.GetHidden() != 0) {
                change = "hidden " + std::to_string(held.GetHidden());
            } else if (held.GetCorrectionLaps() != 0) {
                change = "laps " + std::to_string(held.GetCorrectionLaps());
            } else if (held.GetTransponders().empty()) {
                change = "transponders 0";
            }
            EXPECT_EQ(change, chosen ? c.change : "status 0") << "competitor " << id;
        }
    }
}

TEST_F(ResultPaneTest, RefusedCommandsQueueNothingAndSayWhy) {
    Show(kRun);
    // Compared only at the very end, so one count covers the refused laps, the refused penalties
    // and the declined question together.
    const size_t before = Sent(DM_ModifyCompetitor);

    // Eva has no laps: no lap is added to anyone of the selection.
    Select({1, 5});
    EXPECT_TRUE(List().OnCommand(Menu::kAddLap));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "44 Eva Fink has no laps yet: no lap was added or deleted.");
    Select({5});
    EXPECT_TRUE(List().OnCommand(Menu::kDeleteLap));
    EXPECT_EQ(m_services.messageBox.shown.size(), 2u);

    // A competitor removed meanwhile gets no penalty, nor do the others chosen with it.
    Select({2, kRemoved});
    EXPECT_TRUE(List().OnCommand(Menu::kEditPenalties));
    EXPECT_TRUE(List().OnCommand(Menu::kTotalTimePenalty));
    // Two boxes came from the lap commands and each penalty command adds one, which makes 4; index
    // 3 is the box of the total time penalty.
    ASSERT_EQ(m_services.messageBox.shown.size(), 4u);
    EXPECT_EQ(m_services.messageBox.shown[3].text,
              "A selected competitor is no longer in the run: no penalty was given.");
    EXPECT_TRUE(m_dialogs.MadeOf("CPenaltyDialog").empty());
    EXPECT_TRUE(m_dialogs.MadeOf("CTotaltimePenaltyDialog").empty());

    // A declined make-unrelated changes nothing either.
    Select({1});
    m_services.messageBox.answers = {IDNO};
    EXPECT_TRUE(List().OnCommand(Menu::kMakeUnrelated));
    Settle();
    EXPECT_EQ(Sent(DM_ModifyCompetitor), before);
    // Anna was part of the refused lap command and of the declined question, so her laps and her
    // transponder show that neither got through in part.
    EXPECT_EQ(Held(1).GetCorrectionLaps(), 0);
    EXPECT_EQ(Held(1).GetTransponders().size(), 1u);
}

TEST_F(ResultPaneTest, PenaltiesGoToThePenaltyEditorOrActAsCancelledWhileItIsNotBuilt) {
    Show(kRun);
    Select({1, 3});
    EXPECT_TRUE(List().OnCommand(Menu::kEditPenalties));
    ASSERT_EQ(m_dialogs.MadeOf("CPenaltyDialog").size(), 1u);
    // The editor is given the competitors in row order and then the run, whose id is written in
    // hexadecimal.
    EXPECT_EQ(m_dialogs.editorCalls,
              (std::vector<std::string>{"competitor 1", "competitor 3", "run 40000001"}));
    EXPECT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{"CPenaltyDialog"});
    EXPECT_TRUE(List().OnCommand(Menu::kTotalTimePenalty));
    ASSERT_EQ(m_dialogs.MadeOf("CTotaltimePenaltyDialog").size(), 1u);
    EXPECT_EQ(m_dialogs.MadeOf("CTotaltimePenaltyDialog")[0]->args.competitorIds,
              (std::vector<uint32_t>{1, 3}));

    // Not built: no dialog, nothing committed, no message; the command acts as cancelled.
    CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    // With the class gone from the factory, a request for the penalty dialog finds nothing to
    // create. The counts below are taken afterwards, so they measure the next command alone.
    CDialogFactory::UnregisterDialog("CPenaltyDialog");
    const size_t made = m_dialogs.made.size();
    // The whole journal is counted here, not one message id, so a message of any kind would be
    // noticed.
    const size_t sent = m_echo.Journal().size();
    EXPECT_TRUE(List().OnCommand(Menu::kEditPenalties));
    Settle();
    EXPECT_EQ(m_dialogs.made.size(), made);
    EXPECT_EQ(m_echo.Journal().size(), sent);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(ResultPaneTest, StatusThroughTheMenuChangesTheRowAfterTheEcho) {
    Show(kRun);
    ASSERT_EQ(List().GetItemCount(), 6);
    // The status column has to be shown first: for a hidden column ListColumn gives -1 and
    // CellText would have no cell to read.
    List().ShowColumn(std::string("lgHeader_Status"));
    Settle();
    Select({2});
    // The choice is laid down before the menu opens, because ShowTimingMenu has already acted on
    // it when it returns.
    m_services.menuRunner.choices = {Menu::kDnf};
    m_echo.Hold(true);
    List().ShowTimingMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][3].text, "&Modify Ben Cole\t(Enter)");
    // Runs the Qt events alone, without asking the echo for answers, to show that repainting does
    // not bring the new status forward.
    QApplication::processEvents();
    EXPECT_EQ(CellText(2, "lgHeader_Status"), "");
    EXPECT_EQ(List().GetItemImage(RowOf(2), 0), 0);
    m_echo.Hold(false);
    Settle();
    EXPECT_EQ(Held(2).GetStatus(), 4);
    EXPECT_EQ(CellText(2, "lgHeader_Status"), "DNF");
    EXPECT_EQ(List().GetItemImage(RowOf(2), 0), 9) << "the marker of a competitor out of the race";
    EXPECT_TRUE(List().IsRowSelected(RowOf(2)));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(View(), "timing", "result-pane")));

    // Right-click on empty space.
    List().SelectAll(false);
    List().ShowTimingMenu({10, 10});
    // With nothing selected the menu shrinks to 3 entries; the one for Ben had at least 4, as its
    // entry at index 3 was read above.
    ASSERT_EQ(m_services.menuRunner.shown.size(), 2u);
    EXPECT_EQ(m_services.menuRunner.shown[1].size(), 3u);
}

TEST_F(ResultPaneTest, CellsTakeTheirMarksAndColours) {
    Show(kRun);
    List().ShowColumn(std::string("lgHeader_PosInClass"));
    List().ShowColumn(std::string("lgHeader_Class"));
    Settle();
    // Looked up after the two extra columns have been shown, since a column added in front would
    // shift the index.
    const int laps = ListColumn("lgHeader_Laps");
    ASSERT_GE(laps, 0);
    EXPECT_EQ(List().GetItemImage(RowOf(3), laps), -1);
    Select({3});
    List().OnCommand(Menu::kAddLap);
    EXPECT_EQ(List().GetItemImage(RowOf(3), laps), -1) << "the pencil waits for the server";
    Settle();
    EXPECT_EQ(List().GetItemImage(RowOf(3), laps), 14);
    // The mark belongs to the corrected competitor only; Anna's laps cell stays without one.
    EXPECT_EQ(List().GetItemImage(RowOf(1), laps), -1);

    // Colours through the style table: the state code of Anna's total time, the class
    // leader's class, the unregistered Eva's name.
    const auto colours = [this](int32_t id, const std::string& key) {
        // Fills in just the cell's position and lets GetItemColors supply the colours, so the
        // colour rules are tested without painting or reading pixels.
        ZListCustomDraw draw;
        draw.item = RowOf(id);
        draw.subItem = ListColumn(key);
        List().GetItemColors(draw);
        return std::make_pair(draw.clrText, draw.clrTextBk);
    };
    // The background is looked up under the style code and the text under the same code plus
    // 0x10000000, here 0x103 and 0x10000103.
    EXPECT_EQ(colours(1, "lgHeader_TotalTm"),
              std::make_pair(m_styles.GetStyle(0x10000103), m_styles.GetStyle(0x103)));
    // A COLORREF holds blue, green and red from high to low, so 0x3232DE is red 222, green 50 and
    // blue 50. Only the text is special; the background stays that of style 0x101.
    EXPECT_EQ(colours(2, "lgHeader_Class"),
              std::make_pair(COLORREF{0x3232DE}, m_styles.GetStyle(0x101)));
    EXPECT_EQ(colours(5, "lgHeader_Name"),
              std::make_pair(m_styles.GetStyle(0x10000302), m_styles.GetStyle(0x302)));
    // David neither leads a class nor lacks a registration, so his name gives the ordinary pair of
    // colours for comparison.
    EXPECT_EQ(colours(4, "lgHeader_Name"),
              std::make_pair(m_styles.GetStyle(0x10000101), m_styles.GetStyle(0x101)));

    // Results by class: the class markers, and a line above each class leader but the top row.
    ShowPage(ResultFormTabs::kResultsByClass);
    List().ShowColumn(std::string("lgHeader_Class"));
    Settle();
    EXPECT_TRUE(List().IsClassMode());
    const int classColumn = ListColumn("lgHeader_Class");
    // The class marker is found by offset: the index of the class name in the name table is added
    // to the first class image.
    EXPECT_EQ(List().GetItemImage(RowOf(2), classColumn),
              CTimingResultListCtrl::kClassImageBase + m_echo.Comm().LookupNameIndex("Senior"));
    // Competitors 1 and 2 lead the two classes. The loop starts at row 1 because the top row gets
    // no line above it, so the leader found there is left out. The check for a non-empty list
    // keeps the comparison from passing with nothing to compare.
    std::vector<int> leaders;
    for (int row = 1; row < List().GetItemCount(); ++row) {
        const int32_t id = List().GetRowID(row);
        if (id == 1 || id == 2) {
            leaders.push_back(row);
        }
    }
    EXPECT_EQ(List().GetSeparatorRows(), leaders);
    EXPECT_FALSE(leaders.empty());
    // Not in a practice run, nor in the plain results.
    Show(kPractice);
    // The page has to be chosen again, because giving the pane another run takes it back to the
    // plain results.
    ShowPage(ResultFormTabs::kResultsByClass);
    EXPECT_TRUE(List().GetSeparatorRows().empty());
    ShowPage(ResultFormTabs::kResults);
    EXPECT_TRUE(List().GetSeparatorRows().empty());
}

TEST_F(ResultPaneTest, TabsOpenTheirViewsAndKeepTheirOwnColumns) {
    struct Case {
        uint32_t run;
        int32_t page;
        int64_t sortType;
    };
    // The sort type combines two choices: a practice run adds 1 and the page by class adds 2. A
    // race by class is therefore 2 and a practice run by class 1 + 2 = 3.
    for (const Case& c :
         {Case{kRun, ResultFormTabs::kResults, 0}, Case{kRun, ResultFormTabs::kResultsByClass, 2},
          Case{kPractice, ResultFormTabs::kResults, 1},
          Case{kPractice, ResultFormTabs::kResultsByClass, 3}}) {
        Show(c.run);
        ShowPage(c.page);
        ASSERT_NE(List().GetView(), nullptr);
        const CParameters& parameters = List().GetView()->GetParameters();
        EXPECT_EQ(parameters.GetInt64Value("SortType"), c.sortType) << c.run << " " << c.page;
        EXPECT_EQ(parameters.GetInt64Value("DiffGapDecimals"), 3);
        EXPECT_EQ(parameters.GetInt64Value("UniqueID"), c.run);
    }

    // The race's results without the difference, the hidden competitors without the laps: each
    // tab finds its own columns again.
    Show(kRun);
    EXPECT_EQ(List().GetColumnSetName(), "result_list_race");
    ASSERT_TRUE(List().IsColumnShown(std::string("lgHeader_Diff")));
    List().HideColumn(std::string("lgHeader_Diff"));
    ShowPage(ResultFormTabs::kHidden);
    EXPECT_EQ(List().GetColumnSetName(), "hidden_list");
    EXPECT_EQ(List().GetView()->GetParameters().GetInt64Value("ShowHidden"), 1);
    EXPECT_EQ(List().GetItemCount(), 0) << "nobody is hidden yet";
    // The difference was hidden a moment ago in the race's column set, and the hidden tab still
    // shows it, so the two sets are independent from the start.
    EXPECT_TRUE(List().IsColumnShown(std::string("lgHeader_Diff")));
    List().HideColumn(std::string("lgHeader_Laps"));
    ShowPage(ResultFormTabs::kResults);
    EXPECT_FALSE(List().IsColumnShown(std::string("lgHeader_Diff")));
    EXPECT_TRUE(List().IsColumnShown(std::string("lgHeader_Laps")));
    ShowPage(ResultFormTabs::kHidden);
    EXPECT_FALSE(List().IsColumnShown(std::string("lgHeader_Laps")));
    EXPECT_TRUE(List().IsColumnShown(std::string("lgHeader_Diff")));

    // Hiding a competitor moves it to the hidden tab when the server answers.
    ShowPage(ResultFormTabs::kResults);
    Select({4});
    List().OnCommand(Menu::kHideResult);
    Settle();
    // The row leaves the plain results as soon as the server has answered, before the hidden tab
    // is opened.
    EXPECT_EQ(RowOf(4), -1);
    ShowPage(ResultFormTabs::kHidden);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetRowID(0), 4);

    // The other pages, and back to the results with another run.
    ShowPage(ResultFormTabs::kSequencer);
    // The sequencer exists only while its page is open: it is there now and gone after the change
    // to the run information. The result list, in contrast, is merely made invisible and keeps its
    // state.
    ASSERT_NE(View().GetSequencer(), nullptr);
    EXPECT_FALSE(List().isVisible());
    ShowPage(ResultFormTabs::kRunInfo);
    EXPECT_EQ(View().GetSequencer(), nullptr);
    EXPECT_TRUE(View().GetRunInfoList().isVisible());
    EXPECT_EQ(View().GetRunInfoList().GetColumnSetName(), "runinfo_columns_CResultFormView");
    // The run changes while the run information is open, so the checks below show the pane
    // returning to its first tab by itself.
    Show(kPractice);
    EXPECT_EQ(View().GetCurrentPage(), ResultFormTabs::kResults);
    EXPECT_EQ(View().GetTabControl().currentIndex(), 0);
    EXPECT_FALSE(View().GetRunInfoList().isVisible());
    EXPECT_TRUE(List().isVisible());
    EXPECT_EQ(View().GetTabControl().tabText(5).toStdString(), "Run information");
}

// A narrow result pane has no room for all the captions: the tab row scrolls, but its first tab
// stays in sight and each page's list starts below the row, at every width the pane passes through.
TEST_F(ResultPaneTest, TheTabsStayInSightInANarrowPane) {
    Show(kRun);
    const CUTF8TabCtrl& tabs = View().GetTabControl();
    ASSERT_GT(tabs.count(), 2);
    // The sequence narrows, widens and narrows again, so that a scroll position left over from one
    // width is also tested at the next.
    for (const int width : {200, 150, 760, 200}) {
        View().resize(width, 360);
        Settle();
        SCOPED_TRACE(width);
        EXPECT_EQ(TabRowFault(tabs, List(), View()), "");
    }
    ShowPage(ResultFormTabs::kUnrelated);
    // The loop ended at a width of 200, so the unrelated list is checked in a narrow pane as well.
    EXPECT_EQ(TabRowFault(tabs, View().GetUnrelatedList(), View()), "");
    EXPECT_EQ(View().GetRunInfoList().GetHostClassName(), "CResultFormView")
        << "the run information's column choices stay keyed by the pane";
    ShowPage(ResultFormTabs::kResults);
    const std::string path = Screenshot::Write(View(), "timing", "result-pane-narrow");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(ResultPaneTest, SearchNarrowsToShownColumns) {
    Show(kRun);
    CUTF8Edit& box = View().GetSearchBox();
    CUTF8Button& showAll = View().GetShowAllButton();
    EXPECT_FALSE(showAll.isEnabled());
    // The filter works within setText: the row count is checked right away, with no Settle in
    // between. Upper and lower case do not matter, as "cole" finds "Ben Cole".
    box.setText("cole");
    EXPECT_TRUE(showAll.isEnabled());
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetRowID(0), 2);
    EXPECT_TRUE(List().RowContainsText(0, "cole"));
    // Eva's transponder is not in a shown column.
    ASSERT_FALSE(List().IsColumnShown(std::string("lgHeader_Car_Transponders")));
    box.setText("1005");
    EXPECT_EQ(List().GetItemCount(), 0);
    box.setText("");
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_FALSE(showAll.isEnabled());
    // "12" is Ben's number, but it also occurs in times such as 12:01.000. The number of rows
    // therefore depends on the shown columns, and the test asks instead that each remaining row
    // contains the text.
    box.setText("12");
    EXPECT_GE(List().GetItemCount(), 1);
    for (int row = 0; row < List().GetItemCount(); ++row) {
        EXPECT_TRUE(List().RowContainsText(row, "12")) << row;
    }
    showAll.click();
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_FALSE(showAll.isEnabled());
    // Another tab starts with an empty box.
    box.setText("anna");
    ShowPage(ResultFormTabs::kHidden);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_FALSE(showAll.isEnabled());
}

TEST_F(ResultPaneTest, CompetitorsOpenTheEditorOrTheUnrelatedDialogAndTheirPassings) {
    // The complete window is built without m_manager and brings its own, which is why the
    // unrelated dialog is fetched through the window further down.
    m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
    m_window->resize(1100, 640);
    m_window->show();
    m_window->OpenRun(m_echo.Comm().FindRun(kRun));
    Settle();
    CTimingFrameWnd& frame = m_window->GetDialog().GetFrame();
    CTimingResultListCtrl& list = frame.GetResultView().GetResultList();
    ASSERT_EQ(list.GetItemCount(), 6);
    // RowOf cannot be used here: it goes through View(), which would create a second, separate
    // pane and search that one.
    const auto rowOf = [&list](int32_t id) {
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (list.GetRowID(row) == id) {
                return row;
            }
        }
        return -1;
    };
    list.SetRowSelected(rowOf(2), true);
    list.SetRowSelected(rowOf(4), true);
    EXPECT_EQ(frame.GetSelectedCompetitors(), (std::vector<uint32_t>{2, 4}));
    list.OnCommand(Menu::kShowPassings);
    EXPECT_EQ(frame.GetPassingView().GetCompetitorFilter(), (std::vector<uint32_t>{2, 4}));

    list.OnCommand(Menu::kModify);
    // With two competitors selected two requests are recorded, while the editor appears only once
    // among the shown dialogs.
    EXPECT_EQ(m_dialogs.requests.size(), 2u);
    EXPECT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{"CCarDriverDialog"});

    // A competitor without registration goes to the unrelated-transponder dialog.
    m_echo.Comm().ModifyCompetitor(kRun, 3)->SetRegistration("");
    m_echo.Comm().CommitChanges(0, 0);
    Settle();
    // Rows 2 and 4 are still selected from the steps before and would otherwise go along with
    // competitor 3.
    list.SelectAll(false);
    list.SetRowSelected(rowOf(3), true);
    list.OnCommand(Menu::kKeyEnter);
    CUnrelatedDialog* unrelated = m_window->GetDialog().GetManager().GetUnrelatedDialog();
    ASSERT_NE(unrelated, nullptr);
    EXPECT_TRUE(unrelated->isVisible());
    ASSERT_NE(unrelated->GetQueue(), nullptr);
    // Clara's scripted transponder is 1000 + 3, and it must arrive both in the dialog's queue and
    // in its label.
    EXPECT_EQ(unrelated->GetQueue()->GetCodes(), std::vector<uint32_t>{1003});
    EXPECT_EQ(
        dynamic_cast<QLabel*>(unrelated->GetDlgItem(CUnrelatedDialog::kTransponderId))->text(),
        "1003");
}

TEST_F(ResultPaneTest, DoubleClickingAnUnrelatedTransponderOffersItToItsDialog) {
    auto dialog = std::make_unique<CUnrelatedDialog>();
    // The reference is taken before the pointer is moved into the manager, which owns the dialog
    // from then on. It stays usable until TearDown releases the manager.
    CUnrelatedDialog& unrelated = *dialog;
    m_manager->AddComponent(std::move(dialog));
    Show(kRun);
    EXPECT_FALSE(unrelated.isVisible()) << "what the run saw before is not asked about";
    ShowPage(ResultFormTabs::kUnrelated);
    CUnrelatedListCtrl& list = View().GetUnrelatedList();
    EXPECT_TRUE(list.isVisible());
    ASSERT_EQ(list.GetItemCount(), 2);
    // Transponder 815 belongs to id 2 and comes before 4711. Compared as text "4711" would be
    // first, and so it is in the scripted data, so this order proves a numeric sort.
    EXPECT_EQ(list.GetRowID(0), 2) << "sorted by transponder";
    list.SetRowSelected(1, true);
    // The position is relative to the viewport, the widget through which a Qt item view gets its
    // mouse events. The event is therefore sent there, together with the matching screen position.
    const QPoint at = list.visualRect(list.model()->index(1, 0)).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, list.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the dialog can be checked at once.
    QApplication::sendEvent(list.viewport(), &click);
    EXPECT_TRUE(unrelated.isVisible());
    ASSERT_NE(unrelated.GetQueue(), nullptr);
    EXPECT_EQ(unrelated.GetQueue()->GetCodes(), std::vector<uint32_t>{4711});
    EXPECT_EQ(dynamic_cast<QLabel*>(unrelated.GetDlgItem(CUnrelatedDialog::kTransponderId))->text(),
              "4711");
}

}  // namespace
