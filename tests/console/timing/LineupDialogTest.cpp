// The line-up dialog and its list over a scripted result manager, offscreen, on a manual clock: a
// yellow pops it up with the proposed lap, Make Lineup goes back to the last completed lap or
// races up to the yellow, the list shows the line-up, takes a drag and "Set to Back", is saved,
// and an export that cannot be written says so.
#include "console/timing/LineupDialog.h"
#include "console/timing/LineupListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/timing/LineupRows.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lineuprows;

constexpr uint32_t kRun = RMCommFixture::kRun;

// Five cars, lead laps 1-5 complete, cars 1-3 into lead lap 6 (ids 26-28).
std::vector<RMLapRow> Race() {
    std::vector<RMLapRow> rows;
    uint32_t id = 1;
    for (uint16_t l = 1; l <= 5; ++l) {
        // Cars are the inner loop, so ids rise with time: a lap takes 62 seconds and the cars
        // cross one second apart. Car 3 in lap 2 gets id 8 at 62 * 2 + 3 = 127 seconds.
        for (int32_t car = 1; car <= 5; ++car) {
            rows.push_back(Passing(id++, car, l, l, 62.0 * l + car));
        }
    }
    // Cars 4 and 5 are left without a lap 6 passing, which makes lap 5 the last one completed by
    // the whole field.
    for (int32_t car = 1; car <= 3; ++car) {
        rows.push_back(Passing(id++, car, 6, 6, 62.0 * 6 + car));
    }
    return rows;
}

// Binary mode keeps the "\r\n" line ends that the export test looks for. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture for the line-up dialog with five cars in a race. Time moves only when a test advances
// m_clock, and timers fire only when a test calls OnTimer() itself, so each wait is checked
// without real delay. Server traffic is likewise held until Answer(), which lets a test look at
// the state between a request and its echo.
class LineupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "5", "Cleo", "Dunn", 1003},
                                     {4, "9", "Dan", "Eck", 1004},
                                     {5, "21", "Eva", "Falk", 1005}});
        m_echo.SetLapRows(kRun, Race());
        m_echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_main.resize(780, 560);
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    void Settings(const std::string& method, const std::string& scheme) {
        // The first element names std::pair, and the list's element type is deduced from it; the
        // second can then be a plain brace pair. Each pair is delivered as a message of its own,
        // as if the server had sent the setting.
        for (const auto& [key, value] :
             {std::pair{LineupJob::kMethodSetting, method}, {LineupJob::kSchemeSetting, scheme}}) {
            m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) { DMSetting{key, value}.WriteTo(b); });
        }
    }
    void Open(CLineupDialog& dialog) {
        dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        dialog.SetRun(m_echo.Comm().FindRun(kRun));
        // Last, so that whatever the dialog requested for the run has arrived before the test goes
        // on.
        m_echo.Answer();
    }
    // Adds a flag row to the run as a change committed to the server, then lets the echo bring it
    // back, which is what the dialog reacts to.
    void GiveFlag(uint32_t colour) {
        CRMLapViewRow* row = m_echo.Comm().NewLapViewRow(kRun);
        row->MakeFlag();
        row->SetFlag(colour, 0);
        // 62 * 6 + 4 - 0.5 = 375.5 seconds after the start: half a second after car 3's lap 6
        // passing at 375 and half a second before car 4 would cross at 376.
        row->GetFields().passingTime = kStart + (62 * 6 + 4) * kSecond - kSecond / 2;
        row->GetFields().leadLaps = 6;
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // The id has to belong to a QLabel, because the result of the cast is used unchecked; Lap()
    // and Click() make the same demand for their own widget types.
    static QString Label(const CLineupDialog& dialog, int id) {
        return dynamic_cast<QLabel*>(dialog.GetDlgItem(id))->text();
    }
    static QSpinBox& Lap(const CLineupDialog& dialog) {
        return *dynamic_cast<QSpinBox*>(dialog.GetDlgItem(CLineupDialog::kLapId));
    }
    // The connected handlers run before click() returns. Answers for a message box, menu or file
    // dialog they open must therefore be queued in the fakes beforehand.
    static void Click(const CLineupDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    }
    // Start numbers from the top row down, so one comparison checks both the order and the number
    // of entries.
    static std::vector<std::string> Numbers(const CLineupListCtrl& list) {
        std::vector<std::string> numbers;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            numbers.push_back(list.GetItemTextUtf8(row, LineupBuilder::kNumber));
        }
        return numbers;
    }
    // The list's waits run out.
    void ListWaitEnds(CLineupListCtrl& list) {
        // The timer must be pending and the clock must be past the delay before OnTimer() is
        // called, since the builder measures its wait on that clock.
        ASSERT_TRUE(list.HasTimer(CLineupListCtrl::kBuildTimer));
        m_clock.Advance(LineupBuilder::kStartDelayUs);
        list.OnTimer(CLineupListCtrl::kBuildTimer);
    }
    // The point is in viewport coordinates, as needed by the mouse events sent to list.viewport()
    // and by the context menu signal.
    static QPoint RowCentre(CLineupListCtrl& list, int row) {
        return list.visualRect(list.model()->index(row, 1)).center();
    }

    // Before any widget.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    CManualClock m_clock{kStart};
    FakeServices m_services;
    ResultManagerEcho m_echo;
    // A widget held by value, so it depends on m_application being declared first: members are
    // constructed in order of declaration.
    QWidget m_main;
};

TEST_F(LineupDialogTest, AYellowThenGoingBackMakesTheTrackOrderOfTheLastCompletedLap) {
    CLineupDialog dialog(&m_main);
    Open(dialog);
    // Opening a run is not enough to show the dialog; only the flag given next does that.
    EXPECT_FALSE(dialog.isVisible());

    GiveFlag(kYellow);
    ASSERT_TRUE(dialog.isVisible()) << "the caution pops it up";
    EXPECT_EQ(dialog.GetLayout(), CLineupDialog::kIdle);
    EXPECT_EQ(dynamic_cast<QGroupBox*>(dialog.GetDlgItem(CLineupDialog::kInfoId))->title(),
              "Yellow Flag, Create the Lineup");
    EXPECT_EQ(Label(dialog, CLineupDialog::kMethodId), "Back to Last Completed Lap");
    EXPECT_EQ(Label(dialog, CLineupDialog::kSchemeId), "Current Track Order");
    EXPECT_EQ(Label(dialog, CLineupDialog::kFlagTextId), "Make Lineup for Lap");
    // The flag carries lead lap 6, so the last completed lap is 5, and the operator may move one
    // lap either way, from 4 to 6.
    EXPECT_EQ(Lap(dialog).value(), 5);
    EXPECT_EQ(Lap(dialog).minimum(), 4);
    EXPECT_EQ(Lap(dialog).maximum(), 6);
    EXPECT_FALSE(dialog.GetList().isVisible());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "lineup")));

    Click(dialog, CLineupDialog::kMakeLineupId);
    EXPECT_EQ(dialog.GetLayout(), CLineupDialog::kResult);
    EXPECT_TRUE(dialog.GetList().isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(CLineupDialog::kMakeLineupId)->isVisible());
    EXPECT_EQ(Label(dialog, CLineupDialog::kStatusId), "Calculating Lineup");
    // The result layout appears at once, but the job waits for its own delay first. The list then
    // starts a second wait before it builds, which ListWaitEnds() runs out.
    ASSERT_TRUE(dialog.HasTimer(CLineupDialog::kJobTimer));
    EXPECT_TRUE(dialog.HasTimer(CLineupDialog::kBlinkTimer)) << "the status blinks";
    m_clock.Advance(LineupJob::kGoBackDelayUs);
    dialog.OnTimer(CLineupDialog::kJobTimer);
    EXPECT_EQ(Label(dialog, CLineupDialog::kStatusId), "Creating the Lineup based on Track Order");
    EXPECT_EQ(Label(dialog, CLineupDialog::kListCaptionId), "Lineup Results of Lap 5:");
    CLineupListCtrl& list = dialog.GetList();
    ListWaitEnds(list);
    // Crossing order of lap 5: cars 1 to 5 cross at 311 to 315 seconds.
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"7", "12", "5", "9", "21"}));
    EXPECT_EQ(list.GetItemTextUtf8(0, LineupBuilder::kName), "Anna Berg");
    EXPECT_EQ(list.GetItemTextUtf8(0, LineupBuilder::kLaps), "5");
    EXPECT_EQ(Label(dialog, CLineupDialog::kStatusId),
              "Change the lineup by drag and drop the competitor");
    // The blinking lasts only while the line-up is being worked out; it ends with the prompt to
    // drag.
    EXPECT_FALSE(dialog.HasTimer(CLineupDialog::kBlinkTimer));
    EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 0u) << "a yellow deletes nothing";
    // Live positions: cars 1-3 are into lead lap 6, 4 and 5 behind them on the track.
    EXPECT_EQ(list.GetItemTextUtf8(0, LineupBuilder::kTrackPosition), "1");
    // Cars 1 to 3 last crossed at 373 to 375 seconds and cars 4 and 5 at 314 and 315, so counting
    // from the leader puts Eva fifth.
    EXPECT_EQ(list.GetItemTextUtf8(4, LineupBuilder::kTrackPosition), "5");

    // The operator drags Anna from the front onto the third line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = RowCentre(list, 0);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    // This move has to go far enough from the press to count as a drag, which IsDragging()
    // confirms before the drop is tried.
    QTest::mouseMove(list.viewport(), start + QPoint(30, 2));
    ASSERT_TRUE(list.IsDragging());
    QTest::mouseMove(list.viewport(), RowCentre(list, 2));
    EXPECT_EQ(list.GetDropHighlight(), 2);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 2));
    // Number 7 leaves row 0 and ends up on row 2 itself; the two rows it passes, 12 and 5, each
    // move up by one.
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"12", "5", "7", "9", "21"}));
    EXPECT_EQ(list.GetItemTextUtf8(2, LineupBuilder::kLineup), "3");
    // Anna, dragged back, now stands ahead of her line-up place.
    EXPECT_EQ(list.GetItemImage(2, LineupBuilder::kTrackPosition), LineupBuilder::kImageAhead);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "lineup-list")));

    // "Set to Back" from the right-click menu on Ben.
    list.SetRowSelected(0, true);
    // Queued before the signal is emitted, because the menu is shown and answered while the emit
    // is still running.
    m_services.menuRunner.choices.push_back(CLineupListCtrl::kSetToBack);
    emit list.customContextMenuRequested(RowCentre(list, 0));
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][0].text, "&Set to Back");
    // Ben's number 12 goes from the first row to the last and the others close up.
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"5", "7", "9", "21", "12"}));

    // Saved as text: the line-up as the list shows it.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "lineup-dialog-test";
    std::filesystem::create_directories(folder);
    // The chosen name has no extension; the export adds ".txt", as the path read back below shows.
    m_services.fileDialog.answers.push_back({true, (folder / "lineup").string(), 1});
    Click(dialog, CLineupDialog::kSaveId);
    const std::string text = ReadFile(folder / "lineup.txt");
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "Lineup\tNo.\tName\tPosition on Track\tLaps\tDiff");
    // Cleo leads the file with number 5, so the export follows the operator's changes and not the
    // order first built.
    EXPECT_NE(text.find("1\t5\tCleo Dunn\t"), std::string::npos) << text;
    // A file that cannot be written is reported, not passed over.
    m_services.fileDialog.answers.push_back({true, (folder / "missing" / "lineup").string(), 1});
    Click(dialog, CLineupDialog::kSaveId);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Export error");
    // The export must not create the folder it was pointed at in order to succeed.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::filesystem::remove_all(folder);

    // Close: back to idle, the list empty.
    Click(dialog, CLineupDialog::kCloseId);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetLayout(), CLineupDialog::kIdle);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(LineupDialogTest, AYellowThenRacingUpMakesTheRaceResultWhenTheLeaderIsRound) {
    // These two values select racing up and race results; the other tests send no settings and get
    // going back and track order.
    Settings("2", "2");
    // Scripted before the dialog asks for it. Ben is ahead of Anna and Eva ahead of Dan, so the
    // result differs from the crossing order and the list shows which of the two it used.
    m_echo.SetResultsOfLap(kRun, 6,
                           {{2, 1, "12", "Ben Cole", 6, "", "", ""},
                            {1, 2, "7", "Anna Berg", 6, "", "", ""},
                            {3, 3, "5", "Cleo Dunn", 6, "", "", ""},
                            {5, 4, "21", "Eva Falk", 5, "", "", ""},
                            {4, 5, "9", "Dan Eck", 5, "", "", ""}});
    CLineupDialog dialog(&m_main);
    Open(dialog);
    GiveFlag(kYellow);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(Label(dialog, CLineupDialog::kMethodId), "Race up to the Yellow");
    EXPECT_EQ(Label(dialog, CLineupDialog::kSchemeId), "Race Results");
    // Racing up adds a lap to the flag's lead lap: 6 + 1 = 7.
    EXPECT_EQ(Label(dialog, CLineupDialog::kFlagTextId), "Yellow Flag, Race up to lap 7.");
    EXPECT_EQ(Lap(dialog).value(), 7);
    EXPECT_TRUE(Lap(dialog).isEnabled());

    Click(dialog, CLineupDialog::kMakeLineupId);
    EXPECT_EQ(Label(dialog, CLineupDialog::kStatusId), "Race up to the Yellow, waiting for Leader");
    // Unlike going back, no delay starts here; the job first needs the leader's next passing.
    EXPECT_FALSE(dialog.HasTimer(CLineupDialog::kJobTimer));
    m_echo.AddLapRow(kRun, Passing(30, 4, 6, 6, 62.0 * 6 + 4, kYellow));
    // Car 4 crossing at 376 seconds only completes lead lap 6, so the job keeps waiting. Car 1
    // opening lead lap 7 at 435 seconds starts the delay.
    EXPECT_FALSE(dialog.HasTimer(CLineupDialog::kJobTimer));
    m_echo.AddLapRow(kRun, Passing(31, 1, 7, 7, 62.0 * 7 + 1, kYellow));
    ASSERT_TRUE(dialog.HasTimer(CLineupDialog::kJobTimer));
    m_clock.Advance(LineupJob::kRaceUpDelayUs);
    dialog.OnTimer(CLineupDialog::kJobTimer);
    // The race result comes from the server through a view subscription, so the list stays without
    // rows until this answer arrives.
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(RM_ViewSubscribe).back(), "0x8021 lgView_ResultsOfLap 40000001");
    // The leader's passing into lap 7 closes lap 6, and the line-up is made from that lap's
    // result.
    EXPECT_EQ(Label(dialog, CLineupDialog::kListCaptionId), "Lineup Results of Lap 6:");
    CLineupListCtrl& list = dialog.GetList();
    EXPECT_EQ(Numbers(list), (std::vector<std::string>{"12", "7", "5", "21", "9"}));
    // Eva has 5 laps against the leader's 6.
    EXPECT_EQ(list.GetItemTextUtf8(3, LineupBuilder::kDiff), "-1");
    // The rows are there as soon as the result is, but the live positions begin only after the
    // list's wait.
    EXPECT_EQ(list.GetItemTextUtf8(0, LineupBuilder::kTrackPosition), "--");
    ListWaitEnds(list);
    // Counted round the track from Ben, lined up first: Cleo and Dan follow him, then Anna, who
    // has begun lap 7.
    EXPECT_EQ(list.GetItemTextUtf8(0, LineupBuilder::kTrackPosition), "1");
    // Latest passings in order of time: Eva 315, Ben 374, Cleo 375, Dan 376, Anna 435 seconds.
    // Starting the count at Ben gives Cleo 2, Dan 3 and Anna 4.
    EXPECT_EQ(list.GetItemTextUtf8(1, LineupBuilder::kTrackPosition), "4");
    EXPECT_EQ(list.GetItemTextUtf8(2, LineupBuilder::kTrackPosition), "2");
    EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 0u);
}

// Going back under a red marks the later passings as deleted on the server, so the line-up has to
// wait for the echo, and undoing it is a second change that restores them.
TEST_F(LineupDialogTest, ARedThenGoingBackDeletesAndTheOperatorUndoesIt) {
    CLineupDialog dialog(&m_main);
    Open(dialog);
    GiveFlag(kRed);
    EXPECT_EQ(Label(dialog, CLineupDialog::kFlagTextId), "Red Flag in lap 6, go back to lap");
    Click(dialog, CLineupDialog::kMakeLineupId);
    m_clock.Advance(LineupJob::kGoBackDelayUs);
    dialog.OnTimer(CLineupDialog::kJobTimer);
    EXPECT_EQ(Label(dialog, CLineupDialog::kListCaptionId), "") << "not before the server's echo";
    m_echo.Answer();
    EXPECT_EQ(Label(dialog, CLineupDialog::kListCaptionId), "Lineup Results of Lap 5:");
    // The three passings of lead lap 6, after the lap gone back to. The rows stay in the lap view
    // and only carry the deleted flag, which is what makes the undo possible.
    for (const uint32_t id : {26u, 27u, 28u}) {
        EXPECT_NE(
            m_echo.Comm().FindLapView(kRun)->FindRow(id)->GetFlags() & CRMLapViewRow::kFlagDeleted,
            0u);
    }
    // No: nothing happens.
    m_services.messageBox.answers = {IDNO, IDYES};
    // The queued answers are used one per question: No for this click, Yes for the next.
    Click(dialog, CLineupDialog::kUndoId);
    // Still the one change that deleted the passings.
    EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 1u);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Undo the Lineup?");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Undo Lineup");
    // Yes: restored in one commit, back to the lap mode.
    Click(dialog, CLineupDialog::kUndoId);
    m_echo.Answer();
    // One more entry for the whole undo, not one per restored passing.
    EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 2u);
    EXPECT_EQ(
        m_echo.Comm().FindLapView(kRun)->FindRow(27)->GetFlags() & CRMLapViewRow::kFlagDeleted, 0u);
    // Undo returns to the choice of a lap with an empty list, whereas Close in the first test goes
    // back to idle.
    EXPECT_EQ(dialog.GetLayout(), CLineupDialog::kLapMode);
    EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
    dialog.ClearRun();
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
