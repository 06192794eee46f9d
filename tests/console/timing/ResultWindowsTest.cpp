/*
 * Checks the run result window and the merged result window offscreen against a scripted server:
 * their tabs, headers, search, printing, export and, for a merge, the moving and deleting of rows.
 * Each test opens a run or merge through the fixture, lets the echo answer and then reads the
 * widgets, the journal of sent messages or the rows held by the echo. Questions are answered in
 * advance through the fake message box and file dialog, while a dialog with a real modal loop is
 * operated by a timer that must be armed before the call that opens it. A merge is changed through
 * a commit as well, so its list reacts only once the echo has replied.
 */
#include "console/app/DialogLib.h"
#include "console/controls/RMCompetitorChart.h"
#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/timing/MergeResultDialog.h"
#include "console/timing/MergeResultListCtrl.h"
#include "console/timing/MergeRows.h"
#include "console/timing/ResultHeaderCtrl.h"
#include "console/timing/ResultHeaderModel.h"
#include "console/timing/ResultsOfLapDialog.h"
#include "console/timing/RunResultDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// These ids come back in two spellings: the journal writes them in hexadecimal, as in 40000001,
// and the print parameters in decimal, as in 1073741825.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kStoppedRun = RMCommFixture::kOtherRun;
constexpr uint32_t kMerge = 0x20000001;
using Kinds = std::vector<int32_t>;

// Acts on the next modal dialog as soon as its loop runs.
void WhenModal(const std::function<void(CZelDialog&)>& act) {
    // An interval of 0 makes the timer fire on each pass of whatever event loop is running,
    // including the dialog's own. The caller arms it first, since the call that opens the dialog
    // does not return until the dialog is closed.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // No dialog is open yet, so the timer keeps running and looks again on the next pass.
        if (CZelDialog::ModalStack().empty()) {
            return;
        }
        // Stopped before acting, because the action may run events of its own and would otherwise
        // be called a second time. The timer is inside its own signal here, so it is deleted later
        // and not at once.
        timer->stop();
        timer->deleteLater();
        act(*CZelDialog::ModalStack().back());
    });
    timer->start();
}

// Holds one run window and one merge window, created on demand and kept for the length of a test.
// Reusing them matters: the tests of the remembered tab and of the returning columns open records
// repeatedly in the same window.
class ResultWindowsTest : public ::testing::Test {
protected:
    ResultWindowsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        // The merge needs the calculated flag, as its list stays without a view and without rows
        // when the flag is missing.
        CModifyMerge* merge = m_echo.Comm().ModifyMerge(kMerge);
        merge->SetType(MergeRows::kTypePoints);
        merge->SetFlags(MergeRows::kCalculated);
        merge->SetEventId(RMCommFixture::kEvent);
        // One commit carries the run's type and the whole merge; both are in the model after the
        // Answer that follows.
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        for (const uint32_t run : {kRun, kStoppedRun}) {
            m_echo.SetCompetitors(run, {{1, "7", "Anna", "Berg", 1001},
                                        {2, "12", "Ben", "Cole", 1002},
                                        {3, "23", "Clara", "Dahl", 1003},
                                        {4, "31", "David", "Eck", 1004}});
            resultviews::RunInfoRow info;
            // Times are in microseconds: 190 seconds elapsed, and a best lap of 63 seconds that
            // matches the text 1:03.000 beside it.
            info.elapsedUs = 190 * 1'000'000LL;
            info.bestLapUs = 63 * 1'000'000LL;
            info.bestLapText = "1:03.000";
            info.bestLapBy = "Anna Berg";
            info.notQualified = "Minimum 3 laps";
            m_echo.SetRunInfo(run, {info});
            m_echo.SetResults(run, {{1, 1, "7", "Anna Berg", 3, "1:03.000", "", ""},
                                    {2, 2, "12", "Ben Cole", 3, "1:04.000", "3.000", "3.000"},
                                    {3, 3, "23", "Clara Dahl", 3, "1:05.000", "6.000", "3.000"},
                                    {4, 4, "31", "David Eck", 3, "1:06.000", "9.000", "3.000"}});
        }
        // Ben and Clara tie on 40 points and Eva and Finn on 0, which gives the colour test a tie
        // to mark and one to leave alone. The row ids 11 to 16 differ from the places 1 to 6, so a
        // mix-up of the two would show.
        m_echo.SetMergeRows(kMerge, {{11, 1, "7", "Anna", "Berg", 50.0, "25"},
                                     {12, 2, "12", "Ben", "Cole", 40.0, "20"},
                                     {13, 3, "23", "Clara", "Dahl", 40.0, "18"},
                                     {14, 4, "31", "David", "Eck", 30.0, "15"},
                                     {15, 5, "44", "Eva", "Fink", 0.0, "0"},
                                     {16, 6, "52", "Finn", "Gray", 0.0, "0"}});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    // The windows are destroyed while the dialog library and the current style table still exist,
    // and only then are those taken away.
    void TearDown() override {
        m_runWindow.reset();
        m_mergeWindow.reset();
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // The data source is set before the window is shown; the run itself follows later through
    // CreateTabs, so a window without a run is a normal state.
    CRunResultDialog& RunWindow() {
        if (!m_runWindow) {
            m_runWindow = std::make_unique<CRunResultDialog>();
            m_runWindow->SetDataSource(nullptr, &m_echo.Comm());
            m_runWindow->resize(900, 560);
            m_runWindow->show();
        }
        return *m_runWindow;
    }
    // Opens a run in the one shared window. Calling it again with another run replaces the tabs,
    // and an empty class filter stands for the whole run.
    void ShowRun(uint32_t runId, const std::string& classFilter = {}) {
        RunWindow().CreateTabs(m_echo.Comm().FindRun(runId), classFilter);
        Settle();
    }

    CMergeResultDialog& MergeWindow() {
        if (!m_mergeWindow) {
            m_mergeWindow = std::make_unique<CMergeResultDialog>();
            m_mergeWindow->SetDataSource(nullptr, &m_echo.Comm());
            m_mergeWindow->resize(900, 520);
            m_mergeWindow->show();
        }
        return *m_mergeWindow;
    }
    // Looks the merge up anew on each call, then waits until its rows have arrived.
    void ShowMerge() {
        MergeWindow().SetMerge(m_echo.Comm().FindMerge(kMerge), "");
        Settle();
    }
    CMergeResultListCtrl& MergeList() { return MergeWindow().GetList(); }

    // Answers come first and Qt events second, so that whatever the answers post to the widgets is
    // also carried out.
    void Settle() {
        m_echo.Answer();
        QApplication::processEvents();
    }
    // Changes the merge as an edit from the server would reach the window: modify, commit, answer.
    // The window is not told directly and has to notice the change by itself.
    void ChangeMerge(const std::function<void(CModifyMerge&)>& change) {
        change(*m_echo.Comm().ModifyMerge(kMerge));
        m_echo.Comm().CommitChanges(0, 0);
        Settle();
    }
    // Compares complete journal lines, message id and record id together, so a message for another
    // run or merge is not counted.
    size_t Sent(const std::string& line) const {
        const std::vector<std::string>& journal = m_echo.Journal();
        return static_cast<size_t>(std::count(journal.begin(), journal.end(), line));
    }
    // Reads the places from the echo and not from the list, because the list goes on showing the
    // order it was opened with. Keyed by row id, the result compares independently of the order of
    // the rows.
    std::map<uint32_t, uint16_t> MergePlaces() {
        std::map<uint32_t, uint16_t> places;
        for (const resultviews::MergeResultRow& row : m_echo.MergeRows(kMerge)) {
            places[row.id] = row.position;
        }
        return places;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::unique_ptr<CRunResultDialog> m_runWindow;
    std::unique_ptr<CMergeResultDialog> m_mergeWindow;
};

TEST_F(ResultWindowsTest, ARunShowsItsHeaderTabsResultsAndTrackChart) {
    ShowRun(kRun);
    CRunResultDialog& window = RunWindow();
    // The store's run has no track: no pit, section, leader or lap tabs.
    EXPECT_EQ(window.GetTabKinds(), (Kinds{1, 2, 5, 10}));
    EXPECT_EQ(window.GetSelectedTabKind(), 1);
    EXPECT_EQ(window.GetActiveList(), &window.GetRunResultList());
    EXPECT_EQ(window.GetRunResultList().GetItemCount(), 4);
    EXPECT_TRUE(window.GetRunResultList().isVisible());
    EXPECT_FALSE(window.GetReportList().isVisible());
    // Tabs are addressed in two ways: by position in the row and by kind. Position 3 here is kind
    // 10, as the kinds are 1, 2, 5 and 10.
    EXPECT_EQ(window.GetTabControl().tabText(3).toStdString(), "Run information");
    ASSERT_NE(window.GetHeader().GetRunInfoView(), nullptr);
    EXPECT_EQ(window.GetHeader().GetRunInfoView()->GetRowCount(), 1u);
    // Exactly one open message is expected; a second would make the vectors differ.
    EXPECT_EQ(m_echo.JournalOf(DM_OpenRun), std::vector<std::string>{"0x0049 40000001"})
        << "the run's competitor list is kept mirrored";
    EXPECT_EQ(Sent("0x8021 lgView_RunInfo 40000001"), 1u);
    EXPECT_EQ(Sent("0x8021 lgView_Competitors 40000001"), 0u)
        << "the header paints nothing from a view of the run's competitors";

    // The run is running: the chart takes 100 pixels from the tabs.
    ASSERT_NE(window.GetTrackChart(), nullptr);
    // At a window width of 900 the tabs get 800 pixels and the chart starts at 805, which leaves a
    // gap of 5 between them.
    EXPECT_EQ(window.GetTabControl().width(), window.width() - CRunResultDialog::kChartRoom);
    EXPECT_EQ(window.GetTrackChart()->geometry().left(), window.width() - 95);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(window, "timing", "run-result")));
    // Switching the chart off destroys it and gives its room back to the tabs, so their width
    // equals that of the window again.
    window.ShowTrackChart(false);
    EXPECT_EQ(window.GetTrackChart(), nullptr);
    EXPECT_EQ(window.GetTabControl().width(), window.width());
    // Switched on again before the run changes, so that the missing chart afterwards is due to the
    // run and not to the switch.
    window.ShowTrackChart(true);
    ShowRun(kStoppedRun);
    EXPECT_EQ(window.GetTrackChart(), nullptr) << "a run that is not running has no chart";
}

// A narrow window (the result page's, with the track chart beside the tabs) has no room for all
// the captions: the tab row scrolls, but its chosen tab stays in sight and the list starts below
// the row, at every width the window passes through.
TEST_F(ResultWindowsTest, TheTabsStayInSightInANarrowWindow) {
    // A window of its own is used, since the fixture's would already have been shown at a width of
    // 900 before it became narrow.
    CRunResultDialog window;
    window.SetDataSource(nullptr, &m_echo.Comm());
    // As the run and merge view places it: sized while hidden, shown, then given the run.
    window.hide();
    window.resize(431, 521);
    window.show();
    window.CreateTabs(m_echo.Comm().FindRun(kRun), "");
    Settle();
    // The chart must be present, as it is what makes the tabs this narrow: of 431 pixels only 331
    // remain for them.
    ASSERT_NE(window.GetTrackChart(), nullptr);
    const CUTF8TabCtrl& tabs = window.GetTabControl();
    ASSERT_EQ(tabs.count(), 4);
    // Narrower, much wider and back again: the last step shows that the row recovers after a width
    // at which it had more room.
    for (const int width : {431, 380, 900, 431}) {
        window.resize(width, 521);
        Settle();
        SCOPED_TRACE(width);
        const QRect first = tabs.tabRect(0);
        // In a tab bar that has scrolled to the right, the first tab's rectangle starts at a
        // negative position, so this catches a row that hides its beginning.
        EXPECT_GE(first.left(), 0);
        EXPECT_LT(first.left(), tabs.width()) << "the first tab lies inside the bar";
        EXPECT_TRUE(tabs.rect().contains(first.center()));
        const QWidget& list = window.GetRunResultList();
        ASSERT_TRUE(list.isVisible());
        // List and tab bar have different parents or offsets, so both positions are converted to
        // the window's coordinates before they are compared.
        const QPoint listTop = list.mapTo(&window, QPoint(0, 0));
        EXPECT_GE(listTop.y(), tabs.mapTo(&window, first.bottomLeft()).y())
            << "the list starts below the tab row";
        // The list must also end inside the window, not merely start in the right place.
        EXPECT_LE(listTop.y() + list.height(), window.height());
    }
    EXPECT_EQ(window.GetReportList().GetHostClassName(), "CRunResultDialog")
        << "the report's column choices stay keyed by the window";
    const std::string path = Screenshot::Write(window, "timing", "run-result-narrow");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(ResultWindowsTest, ARunForOneClassHasNoResultsByClassAndIsSortedByClass) {
    ShowRun(kRun, "GT");
    CRunResultDialog& window = RunWindow();
    // Kind 2, the results by class, is the tab that drops out when the run is opened for a single
    // class; the others keep their order.
    EXPECT_EQ(window.GetTabKinds(), (Kinds{1, 5, 10}));
    const CVxView* view = window.GetRunResultList().GetView();
    ASSERT_NE(view, nullptr);
    // None of the scripted competitors is in a class "GT". The test looks at the parameters sent
    // with the views, of the list and of the header, and not at the rows.
    EXPECT_EQ(view->GetParameters().GetStringValue("ClassFilter"), "GT");
    EXPECT_EQ(view->GetParameters().GetStringValue("SortType"), "2") << "a race by class";
    ASSERT_NE(window.GetHeader().GetRunInfoView(), nullptr);
    EXPECT_EQ(window.GetHeader().GetRunInfoView()->GetParameters().GetStringValue("ClassFilter"),
              "GT");
}

TEST_F(ResultWindowsTest, TheSameRunReturnsToItsTabAnotherRunOpensResults) {
    // Steps through run, other run and run again in one window. The tab chosen for kRun, kind 5,
    // has to survive both a visit to another run and a time with no run at all.
    ShowRun(kRun);
    CRunResultDialog& window = RunWindow();
    window.GetTabControl().setCurrentIndex(2);  // as the operator clicks "Flags report"
    Settle();
    EXPECT_EQ(window.GetCurrentKind(), 5);
    EXPECT_EQ(window.GetActiveList(), &window.GetReportList());
    EXPECT_EQ(window.GetReportList().GetKind(), 5);
    EXPECT_FALSE(window.GetRunResultList().isVisible());

    ShowRun(kStoppedRun);
    EXPECT_EQ(window.GetSelectedTabKind(), 1) << "another run";
    ShowRun(kRun);
    EXPECT_EQ(window.GetSelectedTabKind(), 5) << "the same run again";
    EXPECT_EQ(window.GetReportList().GetKind(), 5);

    // Releasing the run empties the tabs, the active list and the header, but not the memory of
    // the last tab, as the final check shows.
    window.ReleaseRun();
    EXPECT_EQ(window.GetTabKinds(), Kinds{});
    EXPECT_EQ(window.GetActiveList(), nullptr);
    EXPECT_EQ(window.GetHeader().GetRecordId(), ResultHeaderModel::kNoRecord);
    ShowRun(kRun);
    EXPECT_EQ(window.GetSelectedTabKind(), 5) << "after the window showed nothing";
}

TEST_F(ResultWindowsTest, CancellingTheLapQuestionLeavesNoListAndAsksAgain) {
    ShowRun(kRun);
    CRunResultDialog& window = RunWindow();
    int asked = 0;
    // Cancels the question. Counting the calls shows that the dialog really came up, which the
    // checks on the empty window alone would not prove.
    WhenModal([&](CZelDialog& dialog) {
        ++asked;
        dialog.reject();
    });
    // Kind 6 is not among this run's tabs, so it is selected by kind and not by position. The call
    // returns once the dialog has been closed.
    window.SelectTab(6);
    EXPECT_EQ(asked, 1);
    // The kind is kept although the question was cancelled; there is merely no list to go with it.
    EXPECT_EQ(window.GetCurrentKind(), 6);
    EXPECT_EQ(window.GetActiveList(), nullptr);
    EXPECT_FALSE(window.GetRunResultList().isVisible());
    EXPECT_FALSE(window.GetReportList().isVisible());

    // Leaves kind 6 first, so that selecting it below is a new choice and asks for the lap again.
    window.SelectTab(5);
    // A lap of 0 is refused with a message and the question stays; 3 is taken.
    WhenModal([&](CZelDialog& dialog) {
        ++asked;
        auto& lap = dynamic_cast<CResultsOfLapDialog&>(dialog);
        // A Qt spin box forces a value into its range, so the refusal is reached only as long as
        // that range includes 0.
        lap.GetLapBox().setValue(0);
        lap.accept();
        EXPECT_TRUE(lap.isVisible()) << "still asking";
        lap.GetLapBox().setValue(3);
        lap.accept();
    });
    window.SelectTab(6);
    Settle();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Please enter a valid lap number");
    EXPECT_EQ(window.GetActiveList(), &window.GetReportList());
    EXPECT_EQ(window.GetReportList().GetKind(), 6);
    // The accepted lap travels to the report as the text of a view parameter, not as a number.
    EXPECT_EQ(window.GetReportList().GetParameters().GetStringValue("LeadLap"), "3");
}

TEST_F(ResultWindowsTest, TheSearchLooksInTheShownColumnsOnly) {
    ShowRun(kRun);
    CRunResultDialog& window = RunWindow();
    CRMRunResultListCtrl& list = window.GetRunResultList();
    // No Settle follows, because the list is already filtered when setText returns.
    window.GetSearchBox().setText("cole");
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_TRUE(window.GetShowAllButton().isEnabled());
    window.GetSearchBox().setText("");
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_FALSE(window.GetShowAllButton().isEnabled());

    window.GetSearchBox().setText("12");
    EXPECT_EQ(list.GetItemCount(), 1) << "Ben's number";
    list.HideColumn(std::string("lgHeader_No"));
    // The box still holds "12", and setting the same text again would be no change. Going through
    // "1" makes the list search anew, now without the number column.
    window.GetSearchBox().setText("1");
    window.GetSearchBox().setText("12");
    EXPECT_EQ(list.GetItemCount(), 0) << "the number column is hidden";
    window.GetShowAllButton().click();
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_TRUE(window.GetSearchBox().text().isEmpty());
}

TEST_F(ResultWindowsTest, PrintingAndExportingTheRunResults) {
    ShowRun(kRun);
    CRunResultDialog& window = RunWindow();
    // The tab decides what is printed and exported: with kind 5 selected, the template is the one
    // for flags.
    window.SelectTab(5);
    Settle();
    window.PrintResults();
    ASSERT_EQ(m_dialogs.MadeOf("CPrintTemplateDialog").size(), 1u);
    const DialogArgs& print = m_dialogs.MadeOf("CPrintTemplateDialog")[0]->args;
    EXPECT_EQ(print.text, "Flags.pmt");
    ASSERT_NE(print.parameters, nullptr);
    // 1073741825 is 0x40000001, the id of kRun in decimal.
    EXPECT_EQ(print.parameters->GetStringValue("UniqueID"), "1073741825");

    const TempDir& folder = m_profile.Folder();
    // The chosen name has no extension; the window adds .csv itself, as the file checked below
    // shows.
    m_services.fileDialog.answers.push_back({true, (folder.Path() / "flags").string(), 0});
    window.ExportResults();
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "flags.csv"));
    // A successful export stays silent, so the single message counted further down belongs to the
    // failed one.
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    // A folder nobody may write into, root included.
    m_services.fileDialog.answers.push_back({true, "/proc/flags", 0});
    window.ExportResults();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Export error");
}

TEST_F(ResultWindowsTest, AMergeShowsItsRowsWithTiedPointsInRed) {
    ShowMerge();
    CMergeResultListCtrl& list = MergeList();
    ASSERT_NE(list.GetView(), nullptr);
    ASSERT_EQ(list.GetItemCount(), 6);
    EXPECT_EQ(m_echo.JournalOf(DM_OpenMerge), std::vector<std::string>{"0x0056 20000001"});
    EXPECT_EQ(MergeWindow().GetHeader().GetRecordId(), kMerge);
    EXPECT_EQ(MergeWindow().GetHeader().GetRunInfoView(), nullptr) << "a merge: icon and title";
    EXPECT_EQ(Sent("0x8021 lgView_Competitors 20000001"), 0u);

    // Finds the points column on screen: each list column carries the index of its view column as
    // item data, and this is compared with the index found for the key. A hidden column would give
    // -1 and stop the test at the next check.
    const int points = [&] {
        for (int i = 0; i < list.GetColumnCount(); ++i) {
            if (list.GetHeaderItemData(i) ==
                list.GetView()->FindColumnIndex("lgHeader_TotalPoints")) {
                return i;
            }
        }
        return -1;
    }();
    ASSERT_NE(points, -1);
    // Asks for the colour of a single cell as the painting code would, without painting it.
    const auto background = [&](int item, int subItem) {
        ZListCustomDraw draw;
        draw.item = item;
        draw.subItem = subItem;
        list.GetItemColors(draw);
        return draw.clrTextBk;
    };
    // Rows alternate between white and the odd background, and a tie overrides both. With 50, 40,
    // 40, 30, 0 and 0 points, items 1 and 2 are marked and item 3 is back to the odd colour, while
    // the tie on 0 at items 4 and 5 keeps the plain alternation.
    EXPECT_EQ(background(0, points), 0xFFFFFFu);
    EXPECT_EQ(background(1, points), MergeRows::kTieBackground) << "40 beside 40";
    EXPECT_EQ(background(2, points), MergeRows::kTieBackground);
    EXPECT_EQ(background(3, points), MergeRows::kOddBackground);
    EXPECT_EQ(background(4, points), 0xFFFFFFu) << "0 points are never marked";
    EXPECT_EQ(background(5, points), MergeRows::kOddBackground);
    EXPECT_EQ(background(1, 0), MergeRows::kOddBackground) << "only the points cell";
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(MergeWindow(), "timing", "merge-result")));
}

TEST_F(ResultWindowsTest, AMergeToBeCalculatedShowsNoRowsAndGreysItsCommands) {
    ShowMerge();
    // Calculated and calculating are set together: the second flag alone is enough to take the
    // rows away, although earlier results exist.
    ChangeMerge([](CModifyMerge& merge) {
        merge.SetFlags(MergeRows::kCalculated | MergeRows::kCalculating);
    });
    CMergeResultListCtrl& list = MergeList();
    EXPECT_EQ(list.GetView(), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetEmptyListText(),
              "No results calculated. Click on Calculate the merged result to display the "
              "results.");
    ChangeMerge([](CModifyMerge& merge) { merge.SetFlags(0); });
    list.ShowContextMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    // Separators are passed over, as only real commands can be greyed. The item's text is printed
    // on failure, to name the command that was left enabled.
    for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
        EXPECT_FALSE(!item.separator && item.enabled) << item.text;
    }
    // Setting the flag again must bring the view and its rows back without the merge being opened
    // a second time.
    ChangeMerge([](CModifyMerge& merge) { merge.SetFlags(MergeRows::kCalculated); });
    EXPECT_EQ(list.GetItemCount(), 6) << "recalculated";
    EXPECT_EQ(list.GetEmptyListText(), "There are no results to display.");
}

TEST_F(ResultWindowsTest, ThePerRunColumnsComeBackAfterEveryColumnChange) {
    ShowMerge();
    CMergeResultListCtrl& list = MergeList();
    EXPECT_TRUE(list.IsColumnShown(std::string("lgHeader_RunName1")));
    EXPECT_FALSE(list.IsColumnShown(std::string("lgHeader_RunNameVx1")));
    // Hides a per-run column by hand; releasing and reopening the merge must show it again, as
    // such a choice is not kept.
    list.HideColumn(std::string("lgHeader_RunName1"));
    MergeWindow().ReleaseMerge();
    ShowMerge();
    EXPECT_TRUE(list.IsColumnShown(std::string("lgHeader_RunName1")));
    // The search is for the common beginning of the names, so it covers both lgHeader_RunName1 and
    // lgHeader_RunNameVx1.
    EXPECT_EQ(m_profile.Profile()
                  .GetProfileString("listctrl", "MergePoints_internal_names", "")
                  .find("lgHeader_RunName"),
              std::string::npos)
        << "the saved choice leaves the per-run columns out";
}

TEST_F(ResultWindowsTest, MovingAndDeletingRowsRenumbersThemInOneCommit) {
    ShowMerge();
    CMergeResultListCtrl& list = MergeList();
    m_services.messageBox.answers = {IDNO};
    // The arguments are the row's id and its new place, not list rows: Eva, id 15, is to move from
    // place 5 to place 2.
    list.ApplyNewPosition(15, 2);
    Settle();
    EXPECT_EQ(Sent("0x0054 20000001"), 0u) << "No moves nothing";

    m_services.messageBox.answers = {IDYES};
    list.ApplyNewPosition(15, 2);
    Settle();
    ASSERT_FALSE(m_services.messageBox.shown.empty());
    EXPECT_EQ(m_services.messageBox.shown.back().text,
              "Do you want to move Eva Fink to position 2?");
    // Moving one row changes the places of four, as 12, 13 and 14 each go down by one, yet the
    // changes leave in a single message.
    EXPECT_EQ(Sent("0x0054 20000001"), 1u);
    EXPECT_EQ(MergePlaces(),
              (std::map<uint32_t, uint16_t>{{11, 1}, {15, 2}, {12, 3}, {13, 4}, {14, 5}, {16, 6}}));

    // The list still shows the server's order from the opening: rows 2 and 4 are 12 and 14.
    list.SetRowSelected(1, true);
    list.SetRowSelected(3, true);
    m_services.messageBox.answers = {IDYES};
    list.OnRemoveCompetitors();
    Settle();
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Confirm competitor delete");
    // One message deletes both rows and one more renumbers the rest. The count is 2 because the
    // move above had already sent the first.
    EXPECT_EQ(Sent("0x0054 20000001"), 2u);
    EXPECT_EQ(Sent("0x0055 20000001"), 1u);
    // The gaps are closed in the order after the move: 13 goes from place 4 to 3 and 16 from 6 to
    // 4.
    EXPECT_EQ(MergePlaces(), (std::map<uint32_t, uint16_t>{{11, 1}, {15, 2}, {13, 3}, {16, 4}}));
}

// The operator drags the fifth row onto the second: the drop asks and moves it there. The drag
// source has cleared the list's highlight by the time the list takes the drop.
TEST_F(ResultWindowsTest, AFifthRowDroppedOnTheSecondMovesThere) {
    ShowMerge();
    CMergeResultListCtrl& list = MergeList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&MergeWindow()));
    // Gives the middle of a row's cell in column 1, in the coordinates of the viewport to which
    // the mouse events are sent.
    const auto centre = [&](int row) {
        return list.visualRect(list.model()->index(row, 1)).center();
    };
    // The answer has to be ready before the mouse button is released, because the drop asks its
    // question from within that event.
    m_services.messageBox.answers = {IDYES};
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(4));
    // The first move goes 30 pixels sideways, far enough from the press to count as a drag and not
    // as an unsteady click, while hardly leaving the row.
    QTest::mouseMove(list.viewport(), centre(4) + QPoint(30, 2));
    ASSERT_TRUE(list.IsDragging());
    QTest::mouseMove(list.viewport(), centre(1));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(1));
    Settle();
    ASSERT_FALSE(m_services.messageBox.shown.empty()) << "the drop asked nothing";
    EXPECT_EQ(m_services.messageBox.shown.back().text,
              "Do you want to move Eva Fink to position 2?");
    EXPECT_EQ(MergePlaces(),
              (std::map<uint32_t, uint16_t>{{11, 1}, {15, 2}, {12, 3}, {13, 4}, {14, 5}, {16, 6}}));
    // The mark that shows where a row would land must be gone after the drop; -1 means that no row
    // has it.
    EXPECT_EQ(list.GetDropHighlight(), -1);
}

TEST_F(ResultWindowsTest, ALiveMergeRefusesEditsWithoutAWord) {
    ShowMerge();
    // The value of 1 is what makes the merge live here; its flags stay as they were, so the rows
    // remain visible.
    ChangeMerge([](CModifyMerge& merge) { merge.SetValue(1); });
    CMergeResultListCtrl& list = MergeList();
    ASSERT_EQ(list.GetItemCount(), 6);
    list.SetRowSelected(1, true);
    list.OnRemoveCompetitors();
    list.OnModifyCompetitors();
    Settle();
    // Neither deleting nor modifying asks or explains anything: no message box, no delete message
    // and no dialog.
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    EXPECT_EQ(Sent("0x0055 20000001"), 0u);
    EXPECT_TRUE(m_dialogs.ShownClasses().empty());
    EXPECT_TRUE(list.CanStartDrag(0)) << "the drag starts to say it is not allowed";
    // A drag may begin, but no row accepts it, so a drop cannot lead to a move.
    EXPECT_FALSE(list.OnDragOver(&list, 0, 0));
}

TEST_F(ResultWindowsTest, PrintingAndExportingTheMergedResult) {
    ShowMerge();
    MergeWindow().PrintResults();
    ASSERT_EQ(m_dialogs.MadeOf("CPrintTemplateDialog").size(), 1u);
    const DialogArgs& print = m_dialogs.MadeOf("CPrintTemplateDialog")[0]->args;
    EXPECT_EQ(print.text, "MergePoints.PMT");
    ASSERT_NE(print.parameters, nullptr);
    // 536870913 is 0x20000001, the id of kMerge in decimal.
    EXPECT_EQ(print.parameters->GetStringValue("UniqueID"), "536870913");

    // Nothing can be created in this folder, so the export fails when it writes its file and has
    // to report the error.
    m_services.fileDialog.answers.push_back({true, "/proc/merge", 2});
    MergeWindow().ExportResults();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Export error");

    MergeWindow().GetSearchBox().setText("dahl");
    EXPECT_EQ(MergeList().GetItemCount(), 1);
    // Replacing the text searches all rows again and not only those left by "dahl". Among the
    // scripted rows only Clara's contains 18.
    MergeWindow().GetSearchBox().setText("18");
    EXPECT_EQ(MergeList().GetItemCount(), 1) << "the first run's column is searched too";
}

}  // namespace
