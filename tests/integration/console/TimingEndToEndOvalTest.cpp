// An oval race: a yellow and then a red flag bring up "Create the Lineup"; the operator makes the
// line-up back to the last completed lap (the passings of the lap under the red are deleted
// until the server's results of that lap are the line-up), undoes it once, and after the
// restart makes the next line-up racing up to a yellow.
#include "console/app/Main.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/LineupDialog.h"
#include "console/timing/LineupJob.h"
#include "console/timing/LineupListCtrl.h"
#include "console/timing/TimingDialog.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/TimingEndToEnd.h"
#include "tests/integration/console/TimingRace.h"

#include <QAbstractButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TimingEndToEndOvalTest : public TimingEndToEnd {
protected:
    CLineupDialog* Lineup() {
        for (QWidget* child : Timing().findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<CLineupDialog*>(child)) {
                return dialog;
            }
        }
        return nullptr;
    }

    std::string LapText(CLineupDialog& dialog) {
        auto* lap = dynamic_cast<QSpinBox*>(dialog.GetDlgItem(CLineupDialog::kLapId));
        return lap != nullptr ? std::to_string(lap->value()) : "(no lap box)";
    }

    void Click(CLineupDialog& dialog, int id) {
        auto* button = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << "the line-up dialog has no button " << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << "the button " << id << " is not offered";
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The lead laps of the flag row of the job.
    int LeadLapsOfTheFlag(CLineupDialog& dialog) {
        const CRMLapViewRow* flag = PassingRow(dialog.GetJob()->GetFlagId());
        return flag != nullptr ? flag->GetFields().leadLaps : -1;
    }

    // Waits for the line-up of the job's lap built from the results of that lap: every
    // competitor of the run in it.
    void AwaitTheLineup(CLineupDialog& dialog, const char* what) {
        EXPECT_TRUE(RunUntil([&] {
            return dialog.GetLayout() == CLineupDialog::kResult &&
                   (dialog.GetJob()->GetJob() & LineupJob::kJobBuilt) != 0 &&
                   dialog.GetList().GetItemCount() == static_cast<int>(TimingRace::kKnownCars);
        })) << what
            << ": the dialog's layout is " << dialog.GetLayout() << ", its job "
            << dialog.GetJob()->GetJob() << ", its list " << dialog.GetList().GetItemCount()
            << " rows" << Told();
    }

    // The ids, in id order, of the passings (not flags) listed before the flag row in the flag's
    // lead lap.
    std::vector<uint32_t> PassingsOfTheLapUpTo(uint32_t flagId) {
        std::vector<uint32_t> ids;
        const CRMLapViewRow* flag = PassingRow(flagId);
        if (flag == nullptr) {
            return ids;
        }
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row != nullptr && !row->IsFlag() &&
                row->GetPassingTime() < flag->GetPassingTime() &&
                row->GetFields().leadLaps == flag->GetFields().leadLaps) {
                ids.push_back(row->GetId());
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    uint32_t Flags(uint32_t rowId) {
        const CRMLapViewRow* row = PassingRow(rowId);
        return row != nullptr ? row->GetFlags() : 0xFFFFFFFF;
    }
};

TEST_F(TimingEndToEndOvalTest, CautionFlagsAndLineups) {
    TimingRace::Options options;
    options.laps = 11;
    options.unknownCars = 0;
    options.run = R"({"type": "race", "flags": ["startOnFlag"]})";
    options.settings =
        R"({"transponderusage": 0, "Enable Oval": 1, "Lineup Method": 1, "Lineup Scheme": 2})";
    const TimingRace race(options);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    CLineupDialog* lineup = Lineup();
    ASSERT_NE(lineup, nullptr) << "the timing window of an oval has no line-up dialog";
    ASSERT_FALSE(lineup->isVisible());

    // Yellow once the whole field has ended its third lap, red a quarter of a second later, before
    // the leader ends the next (on the case's clock, however long the yellow took to come back):
    // the dialog proposes going back to the lap before.
    const double yellowAt = race.Crossing(TimingRace::kKnownCars - 1, 3) + 0.3;
    ASSERT_TRUE(RunUntilCaseTime(yellowAt));
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F6));
    EXPECT_TRUE(RunUntil([&] { return lineup->isVisible() && FlagRow(kYellow) != kNoRow; }))
        << "no line-up dialog after the yellow flag:" << DescribePassings();
    ASSERT_TRUE(RunUntilCaseTime(yellowAt + 0.25));
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F7));
    uint32_t red = 0;
    ASSERT_TRUE(RunUntil([&] {
        red = FlagRow(kRed);
        return red != kNoRow && lineup->GetJob()->GetFlagId() == red;
    })) << "the line-up dialog did not take the red flag:"
        << DescribePassings();
    const int redLap = LeadLapsOfTheFlag(*lineup);
    ASSERT_GE(redLap, 2);
    EXPECT_EQ(LapText(*lineup), std::to_string(redLap - 1));

    // Back to the last completed lap: the passings of the red flag's lap up to the flag are
    // deleted, and the line-up is the server's results of the lap before. On time, the red comes
    // before the leader's next crossing and they are the whole field's; on a machine so slow that
    // the key came later, they are those of the next lap that came before it.
    const std::vector<uint32_t> redLapPassings = PassingsOfTheLapUpTo(red);
    ASSERT_NO_FATAL_FAILURE(Click(*lineup, CLineupDialog::kMakeLineupId));
    AwaitTheLineup(*lineup, "back to the last completed lap");
    std::vector<uint32_t> deleted = lineup->GetJob()->GetUndoIds();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, redLapPassings)
        << "the line-up deleted " << deleted.size() << " passings:" << DescribePassings();
    for (const uint32_t id : deleted) {
        EXPECT_NE(Flags(id) & CRMLapViewRow::kFlagDeleted, 0u)
            << "the passing " << id << " is not deleted" << RaceConsoleRow(id);
    }
    EXPECT_EQ(lineup->GetJob()->GetLap(), redLap - 1);
    WriteScreenshot(*lineup, "lineup");

    // Undo once: the passings are back, at the server too.
    m_console->Services().messageBox.answers = {IDYES};
    ASSERT_NO_FATAL_FAILURE(Click(*lineup, CLineupDialog::kUndoId));
    for (const uint32_t id : deleted) {
        EXPECT_TRUE(RunUntil([&] { return (Flags(id) & CRMLapViewRow::kFlagDeleted) == 0; }))
            << "the passing " << id << " is still deleted after the undo" << RaceConsoleRow(id);
    }
    std::string why;
    const auto rows = m_session.Dump(why);
    ASSERT_TRUE(rows) << why;
    for (const RaceRow& row : *rows) {
        if (std::find(deleted.begin(), deleted.end(), row.id) != deleted.end()) {
            EXPECT_EQ(row.flags & CRMLapViewRow::kFlagDeleted, 0u)
                << "at the server: " << row.Describe();
        }
    }
    EXPECT_FALSE(lineup->GetJob()->CanUndo()) << "a second undo would send again";

    // Green again; the track's method becomes racing up to the yellow. A yellow in a later lap
    // proposes the lap after it, and the line-up is built once the leader has ended it.
    CRMComm& comm = *m_console->Main()->GetRMComm();
    ASSERT_TRUE(comm.SetSettingInt("Lineup Method", 2));
    ASSERT_TRUE(RunUntil([&] { return comm.GetSettingInt64("Lineup Method") == 2; }))
        << "the server did not take the line-up method";
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F5));
    ASSERT_TRUE(RunUntilCaseTime(race.Crossing(TimingRace::kKnownCars - 1, 6) + 0.3));
    const uint32_t firstYellow = FlagRow(kYellow);
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F6));
    uint32_t yellow = 0;
    ASSERT_TRUE(RunUntil([&] {
        yellow = FlagRow(kYellow);
        return yellow != kNoRow && yellow != firstYellow &&
               lineup->GetJob()->GetFlagId() == yellow && lineup->isVisible();
    })) << "the line-up dialog did not take the second yellow flag:"
        << DescribePassings();
    const int yellowLap = LeadLapsOfTheFlag(*lineup);
    EXPECT_EQ(LapText(*lineup), std::to_string(yellowLap + 1));
    ASSERT_NO_FATAL_FAILURE(Click(*lineup, CLineupDialog::kMakeLineupId));
    EXPECT_EQ(lineup->GetJob()->GetLap(), yellowLap);
    AwaitTheLineup(*lineup, "racing up to the yellow");
    EXPECT_TRUE(lineup->GetJob()->GetUndoIds().empty()) << "racing up deleted passings";
    ExpectAQuietLog();
}

}  // namespace
