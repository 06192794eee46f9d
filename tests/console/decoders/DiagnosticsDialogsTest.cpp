/*
 * Runs the out-of-sequence and signal analysis dialogs on made-up passings and checks their rows,
 * summaries, labels and saved settings. At and Lap build passings at offsets from a fixed race
 * start; the tests request a run's passings, then deliver them as a DM_GetPassings answer, and the
 * dialog reads them from the run it is given. The dialogs get their comm before their run. Signal
 * analysis also needs the timelines of a track and a manual clock, because its list fills only
 * after the refresh interval has passed.
 */
#include "console/decoders/AnalyzeDialog.h"
#include "console/decoders/CellSourceListCtrl.h"
#include "console/decoders/OutOfSequenceDialog.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BasePassing.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
// 14:00:00 as microseconds of the day, 50,400,000,000. That exceeds 32 bits, so the first factor
// is already an int64_t.
constexpr int64_t kRaceStart = int64_t{14} * 3600 * 1'000'000;

// The offset is in milliseconds and the stored time in microseconds. Hits and strength are derived
// from the id, so they vary between passings but repeat on each run: id 7 gets 27 hits and
// strength 139.
CBasePassing At(uint32_t id, uint32_t timeline, uint32_t transponder, int64_t offsetMs) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetTime(kRaceStart + offsetMs * 1000);
    passing.SetHits(static_cast<uint16_t>(20 + id % 30));
    passing.SetStrength(static_cast<uint16_t>(90 + (id * 7) % 80));
    return passing;
}

class DiagnosticsDialogsTest : public ::testing::Test {
protected:
    DiagnosticsDialogsTest() {
        // Qt needs an application object before the first widget, so it is set up before a test
        // can build a dialog.
        OffscreenApplication::Get();
        m_fixture.Load();
    }

    // Packs the passings as the server's answer for one run. The tests request that run's passings
    // before they call this.
    void DeliverRunPassings(const std::vector<CBasePassing>& passings, uint32_t runId = kRun) {
        m_fixture.Deliver(DM_GetPassings, [&passings, runId](CVxBuffer& b) {
            CRunPassingsForm::Write(b, runId, passings);
        });
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    RMCommFixture m_fixture;
};

TEST_F(DiagnosticsDialogsTest, OutOfSequenceListsPairsPerCompetitorOrTimelineAndSumsThemUp) {
    // The ids below give the order of arrival, the offsets the measured time. In that order the
    // time falls twice: from 77.000 s to 62.000 s between 6 and 7, and from 78.500 s to 78.460 s
    // between 8 and 9.
    m_fixture.Comm().RequestRunPassings(kRun);
    // Passing 7 reached the server 15 s late; the finish's clock is 40 ms behind the split's.
    DeliverRunPassings({At(1, 257, 1001, 0), At(2, 257, 1002, 1'200), At(3, 513, 1001, 20'000),
                        At(4, 513, 1002, 21'000), At(5, 257, 1001, 60'000),
                        At(6, 513, 1001, 77'000), At(7, 257, 1002, 62'000),
                        At(8, 513, 1002, 78'500), At(9, 257, 1002, 78'460)});
    COutOfSequenceDialog dialog;
    dialog.SetComm(&m_fixture.Comm());
    // Setting the run is enough to fill the result; the checks below read it while the dialog is
    // still hidden.
    dialog.SetRun(m_fixture.Comm().FindRun(kRun));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.CompetitorRadio().isChecked());
    EXPECT_FALSE(dialog.TimelineCombo().isEnabled());
    EXPECT_TRUE(dialog.SkipSmall().isChecked());

    // All passings: 6 > 7 by 15 s; 8 > 9 by 40 ms is not listed.
    ASSERT_EQ(dialog.Result().Pairs(), 1U);
    EXPECT_EQ(dialog.Summary().text().toStdString(),
              "Count: 1\nAvg. Diff: 15.000 sec\nMax. Diff: 15.000 sec (#1)");
    // One pair takes two rows, the earlier arrival first. The pair's number and the time
    // difference stand in the second row, so columns 0 and 5 of the first are blank.
    EXPECT_EQ(dialog.List().GetItemCount(), 2);
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 0), "");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 1), "6");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 5), "");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 0), "1");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 1), "7");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 2), "??");  // the run has no track
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 3), "1002");
    // Race start 14:00:00 plus passing 7's offset of 62 s.
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 4), "14:01:02.000");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 5), "0:00:15.000");

    // Without the threshold the 40 ms pair is listed too.
    dialog.SkipSmall().click();
    // The average becomes (15.000 + 0.040) / 2 = 7.520 s, while the maximum stays with pair 1.
    EXPECT_EQ(dialog.Result().Pairs(), 2U);
    EXPECT_EQ(dialog.Summary().text().toStdString(),
              "Count: 2\nAvg. Diff: 7.520 sec\nMax. Diff: 15.000 sec (#1)");

    // Both pairs join a passing on 513 with one on 257. Within either timeline alone the times
    // rise, so the count of 2 below depends on all timelines being compared together.
    dialog.TimelineRadio().click();
    EXPECT_TRUE(dialog.TimelineCombo().isEnabled());
    EXPECT_FALSE(dialog.CompetitorCombo().isEnabled());
    EXPECT_EQ(dialog.Result().Pairs(), 2U);  // all timelines: every passing still takes part

    dialog.show();
    const std::string shot = Screenshot::Write(dialog, "decoders", "out-of-sequence");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    dialog.SkipSmall().click();
    EXPECT_EQ(dialog.Result().Pairs(), 1U);
    // Close hides the window.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    // With no run the list empties and the summary shows its form for no pairs, with no average
    // value.
    dialog.SetRun(nullptr);
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    EXPECT_EQ(dialog.Summary().text().toStdString(), "Count: 0\nAvg\nMax: -0.000");
}

// 20 transponders, each passing the four timelines of a lap; the signal weakens with the
// transponder number and the pit lane's loop is weak for every third one.
std::vector<CBasePassing> Lap(int64_t startMs, uint32_t firstId) {
    const uint32_t timelines[] = {257, 513, 769, 1025};
    std::vector<CBasePassing> passings;
    uint32_t id = firstId;
    for (uint32_t t = 0; t < 20; ++t) {
        for (uint32_t line = 0; line < 4; ++line) {
            // Transponders follow each other by 0.9 s and the timelines lie 20 s apart. The last
            // passing of a lap comes 17.1 + 60 = 77.1 s after its start, so a second lap starting
            // at 90 s does not overlap the first.
            CBasePassing passing = At(id++, timelines[line], 2001 + t,
                                      startMs + int64_t{t} * 900 + int64_t{line} * 20'000);
            // Strength falls by 8 per transponder: 2001 has 210, 2008 has 154, 2009 has 146 and
            // 2020 has 58. With the pit lane's extra 90 off, 2019 would reach -24; the lower bound
            // of 5 below keeps that from wrapping in the unsigned cast.
            int strength = 210 - static_cast<int>(t) * 8;
            if (line == 3 && t % 3 == 0) {
                strength -= 90;
            }
            passing.SetStrength(static_cast<uint16_t>(std::max(strength, 5)));
            // Replaces the hits At derived from the id, so a transponder has the same hits on each
            // timeline and in both laps.
            passing.SetHits(static_cast<uint16_t>(15 + (t * 3) % 35));
            passing.SetNoise(static_cast<uint8_t>(30 + t));
            passings.push_back(passing);
        }
    }
    return passings;
}

TEST_F(DiagnosticsDialogsTest, SignalAnalysisShowsTranspondersByTimelineAndRestartsFromAPassing) {
    // Time moves only through Advance, so the test decides when the refresh interval is over.
    CManualClock clock(1'000'000);
    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish", 1);
    track.AddTimeline(513, "S1", "Split 1", 2);
    track.AddTimeline(769, "S2", "Split 2", 3);
    track.AddTimeline(1025, "PL", "Pit lane", 4);
    m_fixture.Comm().RequestRunPassings(kRun);
    m_fixture.Comm().RequestRunPassings(RMCommFixture::kOtherRun);
    std::vector<CBasePassing> race = Lap(0, 1);
    const std::vector<CBasePassing> second = Lap(90'000, 1001);
    race.insert(race.end(), second.begin(), second.end());
    DeliverRunPassings(race);
    // The second run gets the same passings, so the restart further down differs from the first
    // run in its state, not in its data.
    DeliverRunPassings(race, RMCommFixture::kOtherRun);

    auto dialog = std::make_unique<CAnalyzeDialog>();
    dialog->SetComm(&m_fixture.Comm());
    dialog->SetRun(m_fixture.Comm().FindRun(kRun));
    dialog->LoadTimelines(&track);
    // Three fixed columns, with the transponder in column 2, then one for each of the four
    // timelines in columns 3 to 6.
    EXPECT_EQ(dialog->List().GetColumnCount(), 7);
    EXPECT_TRUE(dialog->BadOnly().isChecked());
    EXPECT_EQ(dialog->MinimumLabel().text().toStdString(), "Minimum Strength (50):");
    dialog->Reload();
    EXPECT_EQ(dialog->List().GetItemCount(), 0);  // not before the burst's half second
    clock.Advance(SignalAnalysisModel::kRefreshUs);
    dialog->Refresh();
    // Only transponders with a cell below 150 are listed: 2009 on, and the weak pit lane of
    // 2001, 2004 and 2007.
    EXPECT_EQ(dialog->List().GetItemCount(), 15);
    EXPECT_EQ(dialog->List().GetItemTextUtf8(0, 2), "2001");

    dialog->BadOnly().click();
    EXPECT_EQ(dialog->List().GetItemCount(), 20);
    dialog->ShowValues().click();
    // The latest lap's passings: transponder 2001 at 210, its pit lane at 120.
    EXPECT_EQ(dialog->List().GetItemTextUtf8(0, 3), "210");
    EXPECT_EQ(dialog->List().GetItemTextUtf8(0, 6), "120");
    dialog->MaximumSlider().setValue(100);
    EXPECT_EQ(dialog->MaximumLabel().text().toStdString(), "Maximum Strength (100):");

    // The run is running: a click on a passing does not move the start.
    dialog->SetStartTime(kRaceStart + 90'000'000);
    EXPECT_EQ(dialog->Model().GetStartTime(), 0);
    EXPECT_EQ(dialog->List().GetItemCount(), 20);

    dialog->show();
    const std::string shot = Screenshot::Write(*dialog, "decoders", "signal-analysis");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // A stopped run restarts from the passing's time: on the finish line only 2020's passing of
    // the second lap is at or after it; on the other lines the second lap's passings are.
    dialog->SetRun(m_fixture.Comm().FindRun(RMCommFixture::kOtherRun));
    // The timelines are loaded again after the change of run, before the start time is set.
    dialog->LoadTimelines(&track);
    // 19 * 0.9 s = 17.1 s into the second lap is when 2020 crosses the finish line. 2001 crossed
    // it at 90.0 s, before the new start at 107.1 s, but reaches Split 1 at 110.0 s; so its first
    // cell is empty and the next one shows 210.
    dialog->SetStartTime(kRaceStart + 90'000'000 + 19 * 900'000);
    EXPECT_EQ(dialog->Model().GetStartTime(), kRaceStart + 90'000'000 + 19 * 900'000);
    clock.Advance(SignalAnalysisModel::kRefreshUs);
    dialog->Refresh();
    ASSERT_EQ(dialog->List().GetItemCount(), 20);
    EXPECT_EQ(dialog->List().GetItemTextUtf8(0, 3), "");
    EXPECT_EQ(dialog->List().GetItemTextUtf8(0, 4), "210");
    EXPECT_EQ(dialog->List().GetItemTextUtf8(19, 2), "2020");
    // 210 - 19 * 8 = 58. The passing lies exactly on the start time and still counts.
    EXPECT_EQ(dialog->List().GetItemTextUtf8(19, 3), "58");

    // The dialog is destroyed before the profile is read, so its settings must be stored by then.
    // ShowAll is the inverse of the bad-only box, which was unticked above. The default of 0 makes
    // a missing entry fail.
    dialog.reset();
    EXPECT_EQ(m_profile.Profile().GetProfileInt("TimelineManager", "MaxStrength", 0), 100);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("TimelineManager", "ShowValues", 0), 1);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("TimelineManager", "ShowAll", 0), 1);
}

// The name columns show the competitor of the row's transponder among the shown run's
// competitors; a transponder no competitor of the run carries shows "-".
TEST_F(DiagnosticsDialogsTest, SignalAnalysisNamesTheRunsCompetitorOfATransponder) {
    CManualClock clock(1'000'000);
    ResultManagerEcho echo;
    echo.Load();
    echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
    // The run's competitors are asked for once something follows them.
    struct Following : CCompetitorsObserver {
    } following;
    CRun* run = echo.Comm().FindRun(kRun);
    ASSERT_NE(run, nullptr);
    run->Attach(&following);
    echo.Comm().RequestRunPassings(kRun);
    // Answers what has been requested so far, so the competitors are there before the passings are
    // delivered by hand below.
    echo.Answer();
    echo.Deliver(DM_GetPassings, [](CVxBuffer& b) {
        CRunPassingsForm::Write(
            b, kRun, std::vector<CBasePassing>{At(1, 257, 1002, 0), At(2, 257, 3003, 300)});
    });
    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish", 1);

    CAnalyzeDialog dialog;
    dialog.SetComm(&echo.Comm());
    dialog.SetRun(run);
    dialog.LoadTimelines(&track);
    dialog.Reload();
    clock.Advance(SignalAnalysisModel::kRefreshUs);
    dialog.Refresh();
    // Unticks the box only if it is set, since a blind click could just as well turn it on. With
    // it off, both rows are listed whatever their strength.
    if (dialog.BadOnly().isChecked()) {
        dialog.BadOnly().click();
    }
    ASSERT_EQ(dialog.List().GetItemCount(), 2);
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 2), "1002");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(0, 0), "12");
    // Looks only for the last name, which leaves the layout of the full name open.
    EXPECT_NE(dialog.List().GetItemTextUtf8(0, 1).find("Cole"), std::string::npos)
        << dialog.List().GetItemTextUtf8(0, 1);
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 2), "3003");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 0), "-");
    EXPECT_EQ(dialog.List().GetItemTextUtf8(1, 1), "-");
    // The observer is a local that is destroyed before echo and its run, so it has to be detached
    // first.
    run->Detach(&following);
}

}  // namespace
