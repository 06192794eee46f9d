// A competitor's result row driven passing by passing on a small track: start/finish, two
// intermediates, and a pit lane of pit in and pit out (the pit-in line also registers stops).
// The race clock starts at 10:00:00 at the start row of another competitor.
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/TransponderUsage.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/DriverResult.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultRowCheckpoint.h"
#include "server/results/RowMessageSink.h"
#include "server/results/SectionResult.h"
#include "server/results/TrackResult.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/results/FakeResultTable.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A sentinel rather than a duration. The tests compare against it where the row has nothing to
// report, such as the average lap time before the first lap.
constexpr int64_t kNoTime = ResultTimes::kNoTime;
// Times in these tests are whole microseconds in signed 64 bits, so one second is 1,000,000 and
// the tests can probe a limit one unit past its edge.
constexpr int64_t kSecond = 1'000'000;
// A time of day counted from midnight: 10 x 3600 x 1,000,000 = 36,000,000,000. Passings are given
// as this value plus an offset.
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
// Flag kind and finish kind share one 32-bit word, each shifted to its own place, so a kind must
// be shifted before it is combined or passed to AddPassing.
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;
constexpr uint32_t kFinishFlags = kGreenFlags | (CLapRow::kFinished << CLapRow::kFinishKindShift);
constexpr uint32_t kCompetitor = 7;
constexpr uint32_t kRunId = 0x1234;

// The fake run with a pit lane of two timelines after the four of the lap.
class PitLaneTable : public FakeResultTable {
public:
    // Orders 0 to 3 belong to the lap and 4 and 5 to the pit lane. A fresh row therefore has a
    // track sequence of 6 - 2 = 4 entries and a pit sequence of 2.
    size_t GetTimelineCount() const override { return 6; }
    size_t GetPitTimelineCount() const override { return 2; }
    // Pit indexes count from this order: pit in with order 4 has index 0, pit out with order 5 has
    // index 1. The out-of-range test relies on it, where order 7 becomes index 3.
    uint8_t GetFirstPitOrder() const override { return 4; }
    uint8_t GetFirstTrackOrderAfterPit() const override { return 0; }
    uint32_t GetRunId() const override { return kRunId; }
    size_t GetSectionCount() const override { return sections.size(); }
    // An index past the end gives null rather than a reference outside the array.
    const CBaseSection* GetSectionAt(size_t index) const override {
        return index < sections.size() ? &sections[index] : nullptr;
    }
    // Returns null for an id found in neither list. The pointers handed out belong to the fixture
    // or to the table, so callers must not free them.
    const CBaseTimeline* FindTrackTimeline(uint32_t id) const override {
        for (const CBaseTimeline* timeline : pitLane) {
            if (timeline->GetId() == id) {
                return timeline;
            }
        }
        for (const CBaseTimeline& timeline : timelines) {
            if (timeline.GetId() == id) {
                return &timeline;
            }
        }
        return nullptr;
    }

    // The fixture's pit-lane timelines, found before the plain track's.
    std::vector<const CBaseTimeline*> pitLane;
};

// Keeps what the row sends, in order of sending. ids and payloads grow together, so the same index
// in both describes one message.
class RecordingSink : public CRowMessageSink {
public:
    void SendToSubscribers(uint16_t messageId, const CVxBuffer& payload) override {
        ids.push_back(messageId);
        payloads.push_back(Content(payload));
    }
    // The level is dropped, so a test can check only the category and the text, joined as
    // "category: line".
    void Log(const std::string& category, int /*level*/, const std::string& line) override {
        lines.push_back(category + ": " + line);
    }
    std::vector<uint16_t> ids;
    std::vector<Bytes> payloads;
    std::vector<std::string> lines;
};

// Builds the track, the competitor and the race clock once per test, then a row on top of them.
// Tests change the table, rules or competitor through the members, and call MakeRow again when the
// change has to be there while the row is being constructed.
class ResultRowTest : public ::testing::Test {
protected:
    // The order matters at the end: the row is made last, because a new row already shows one
    // driver result per name and sequences sized from the table's timelines.
    ResultRowTest() {
        m_rules.SetDefaults();
        // The run counts as started from the beginning. Stint times depend on this flag, and the
        // stint test clears it to see them disappear.
        m_table.runFlags = CBaseRun::kFlagStarted;
        // Two sections round the lap and one into the pit lane.
        m_table.sections[0].SetTrackSectionIndex(0);
        m_table.sections[1].SetTrackSectionIndex(1);
        // This section gets a pit index instead of a track index, which sets it apart from the two
        // round the lap. It has no entry or exit line until TimeStopsFromPitInToPitOut gives it
        // both.
        m_table.sections[2].SetPitSectionIndex(0);
        m_competitor.SetId(kCompetitor);
        m_competitor.SetDriverNames({"Anna", "Ben"});
        m_pitIn.SetId(1281);
        m_pitIn.SetOrder(4);
        // The lap counter flag on the pit-in line is what makes a reading there count as a stop.
        // Pit out lacks it, so driving through the lane registers one stop and not two.
        m_pitIn.SetFlags(CBaseTimeline::kPitLane | CBaseTimeline::kPitIn |
                         CBaseTimeline::kPitLaneLapCounter);
        m_pitOut.SetId(1282);
        m_pitOut.SetOrder(5);
        m_pitOut.SetFlags(CBaseTimeline::kPitLane | CBaseTimeline::kPitOut);
        m_table.pitLane = {&m_pitIn, &m_pitOut};
        // The race clock's start row.
        m_passings.emplace_back(9999);
        m_passings.back().SetTimeOfDay(kRaceStart);
        m_passings.back().SetTimelineId(257);
        m_start = std::make_unique<CLapRow>(nullptr, 1, &m_table, &m_rules);
        // The start row gets the same green flags as the race laps, and its passing at kRaceStart
        // gives the clock its origin.
        m_start->InitFromPassing(m_passings.back(), nullptr, kGreenFlags, nullptr);
        // With its elapsed time cleared this row is the zero of the race clock: a crossing 65 s
        // after kRaceStart then shows 65 s elapsed, including the 5 s before the competitor first
        // reached the line.
        m_start->ClearElapsedTime();
        MakeRow();
    }

    // Replaces any earlier row, so pointers to laps, sections or stints taken from the old one are
    // dead afterwards. The reference lap has to be set again, since the new row starts without it.
    void MakeRow() {
        m_row = std::make_unique<CResultRow>(&m_table, &m_competitor, &m_rules, &m_sink);
        m_row->SetReferenceLap(m_start.get());
    }

    // Returns a reference into m_passings, which stays valid while later passings are appended.
    // The caller may hold on to it for the length of the test.
    const CBasePassing& Passing(int64_t time, const CBaseTimeline& timeline, uint8_t bits = 0,
                                uint32_t transponder = 1001) {
        // The size is taken before the passing is added. The start row's passing already sits at
        // index 0, so the first passing made here gets id 1, the next id 2, and so on.
        m_passings.emplace_back(static_cast<uint32_t>(m_passings.size()));
        CBasePassing& passing = m_passings.back();
        passing.SetTimeOfDay(time);
        passing.SetTransponderCode(transponder);
        passing.SetTimelineId(timeline.GetId());
        passing.SetBits(bits);
        passing.SetDriver(0);
        return passing;
    }

    // Shortcut for passings with the default transponder, driver 0 and no bits. AddPassing needs a
    // variable for its merged result, so a local one is used and copied out only on request.
    const CLapRow* Pass(int64_t time, const CBaseTimeline& timeline,
                        uint32_t flags = kGreenFlags, bool* mergedOut = nullptr) {
        bool merged = false;
        const CLapRow* lap = m_row->AddPassing(Passing(time, timeline), timeline, flags, merged);
        if (mergedOut != nullptr) {
            *mergedOut = merged;
        }
        return lap;
    }

    // Crossings of the line at the given seconds after the start.
    void Line(const std::vector<double>& seconds) {
        // The first crossing only begins the first lap, so n crossings complete n - 1 laps. {5,
        // 65} gives one lap of 60 s and three lap rows: two for the crossings and one under
        // construction.
        for (double s : seconds) {
            Pass(kRaceStart + static_cast<int64_t>(s * kSecond), Finish());
        }
    }

    const CBaseTimeline& Finish() const { return m_table.timelines[0]; }

    // The pit section becomes the one that times a stop, from pit in to pit out.
    void TimeStopsFromPitInToPitOut() {
        // The row already exists when a test calls this. The section is changed in the table
        // itself, and it must be done before the first pit-in passing that is to be timed.
        CBaseSection& pit = m_table.sections[2];
        pit.SetEntryTimelineId(m_pitIn.GetId());
        pit.SetExitTimelineId(m_pitOut.GetId());
        pit.SetFlags(CBaseSection::kPitInOut);
    }

    // Members are destroyed in reverse order, so m_row goes first and then the start row, while
    // the table, rules, competitor, timelines, sink and passings they were given still exist. Keep
    // m_row last when adding members.
    PitLaneTable m_table;
    CTheMatrix m_rules;
    CBaseCompetitor m_competitor;
    CBaseTimeline m_pitIn;
    CBaseTimeline m_pitOut;
    RecordingSink m_sink;
    // A deque and not a vector, because appending at the end of a deque leaves references to its
    // elements valid. The tests keep references and pointers to earlier passings.
    std::deque<CBasePassing> m_passings;
    std::unique_ptr<CLapRow> m_start;
    std::unique_ptr<CResultRow> m_row;
};

TEST_F(ResultRowTest, AFreshRowHoldsOnlyTheLapUnderConstruction) {
    ASSERT_EQ(m_row->GetLapRows().size(), 1u);
    EXPECT_EQ(&m_row->GetLapRows().front(), m_row->GetLapUnderConstruction());
    EXPECT_EQ(m_row->GetCurrentLap(), nullptr);
    // With no finished lap row to choose from, a lookup by lead lap falls back to the lap under
    // construction instead of null.
    EXPECT_EQ(m_row->GetLapAtLeadLap(3), m_row->GetLapUnderConstruction());
    for (int kind = 0; kind < CResultRow::kKinds; ++kind) {
        EXPECT_EQ(m_row->GetPosition(kind), CResultRow::kNoPosition);
        EXPECT_EQ(m_row->GetPositionAtLap(kind), CResultRow::kNoPosition);
        EXPECT_EQ(m_row->GetDifferenceToLeader(kind), 0);
        EXPECT_EQ(m_row->GetDifferenceToAhead(kind), 0);
        // Unlike the two other differences, which start at 0, this one starts at a marker value,
        // so having no row behind can be told from a gap of zero.
        EXPECT_EQ(m_row->GetDifferenceToBehind(kind), CResultRow::kNoRowBehind);
        EXPECT_EQ(m_row->GetMarker(kind), CResultRow::kMarkerNone);
    }
    EXPECT_EQ(m_row->GetLaps(), 0u);
    EXPECT_EQ(m_row->GetAverageLapTime(), kNoTime);
    EXPECT_EQ(m_row->GetPitMarker(), CResultRow::kMarkerPlain);
    // A competitor is classified from the start, before any passing.
    EXPECT_TRUE(m_row->IsClassified());
    EXPECT_EQ(m_row->GetTrackSequence().size(), 4u);
    EXPECT_EQ(m_row->GetPitSequence().size(), 2u);
    // One driver result per driver name.
    EXPECT_NE(m_row->FindDriverResult(0), nullptr);
    EXPECT_NE(m_row->FindDriverResult(1), nullptr);
    EXPECT_EQ(m_row->FindDriverResult(2), nullptr);
    EXPECT_EQ(m_row->FindDriverResult(1)->GetCompetitor(), &m_competitor);
    EXPECT_EQ(m_row->GetCompetitorId(), static_cast<int32_t>(kCompetitor));
}

// One reading of the line with a second transponder, and whether it should join the lap already
// there or make a new one.
struct MergeCase {
    const char* name;
    int64_t afterUs;  // second passing after the lap's passing
    int64_t usage;
    bool merged;
};

class SecondTransponderTest : public ResultRowTest,
                              public ::testing::WithParamInterface<MergeCase> {};

// The window is open at its end: 1,999,999 us after the lap's passing still merges and 2,000,000
// us does not. Under manual usage even 1 s, well inside the window, starts a new lap.
TEST_P(SecondTransponderTest, MergesOnlyWithinTwoSecondsUnderAutomaticUsage) {
    const MergeCase& c = GetParam();
    m_table.transponderUsage = c.usage;
    Line({5, 65});
    const CLapRow* last = m_row->GetCurrentLap();
    ASSERT_NE(last, nullptr);
    const uint32_t laps = m_row->GetLaps();
    bool merged = false;
    // The offset may be negative. For the "earlier" case the second reading lies at 64.5 s, before
    // the 65 s that closed the lap, and it must still merge.
    const int64_t time = last->GetPassingTime() + c.afterUs;
    // The code 2002 differs from the 1001 of the earlier crossings, so this is the other
    // transponder of the same competitor.
    const CLapRow* lap = m_row->AddPassing(Passing(time, Finish(), 0, 2002), Finish(),
                                           kGreenFlags, merged);
    EXPECT_EQ(merged, c.merged) << c.name;
    if (c.merged) {
        // A merged reading returns the existing lap, which records the second code and time. Lap
        // count and row count stay as they were: two crossings plus the lap under construction
        // make 3 rows, and an unmerged reading would make 4.
        EXPECT_EQ(lap, last);
        EXPECT_EQ(last->GetSecondTransponder(), 2002u);
        EXPECT_EQ(last->GetSecondPassingTime(), time);
        EXPECT_EQ(m_row->GetLaps(), laps);
        EXPECT_EQ(m_row->GetLapRows().size(), 3u);
    } else {
        EXPECT_NE(lap, last);
        EXPECT_EQ(m_row->GetLapRows().size(), 4u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondTransponderTest,
    ::testing::Values(MergeCase{"1.999 s", 1'999'999, TransponderUsage::kAutomatic, true},
                      MergeCase{"2.000 s", 2'000'000, TransponderUsage::kAutomatic, false},
                      MergeCase{"earlier", -500'000, TransponderUsage::kAutomatic, true},
                      MergeCase{"manual usage", 1'000'000, TransponderUsage::kManual, false}));

TEST_F(ResultRowTest, LapFiguresBestSecondBestAndAverage) {
    // Laps of 60, 58, 59 and 58 s: the equal 58 is neither the best nor the second best.
    Line({5, 65, 123, 182, 240});
    EXPECT_EQ(m_row->GetLaps(), 4u);
    // Five crossings give five rows, and the lap under construction is the sixth.
    EXPECT_EQ(m_row->GetLapRows().size(), 6u);
    EXPECT_EQ(m_row->GetBestLap(), 58 * kSecond);
    EXPECT_EQ(m_row->GetBestLapRaw(), 58 * kSecond);
    // The 58 s is set first by lap 2, from 65 to 123 s, and again by lap 4. An equal time does not
    // replace the earlier one, so number and time of day stay those of lap 2.
    EXPECT_EQ(m_row->GetBestLapNumber(), 2u);
    EXPECT_EQ(m_row->GetBestLapTimeOfDay(), kRaceStart + 123 * kSecond);
    // The second best is the next slower time and not the repeat of the best, so lap 3 with 59 s
    // holds it although lap 4 was quicker.
    EXPECT_EQ(m_row->GetSecondBestLap(), 59 * kSecond);
    EXPECT_EQ(m_row->GetSecondBestLapNumber(), 3u);
    EXPECT_EQ(m_row->GetLastLap(), 58 * kSecond);
    EXPECT_EQ(m_row->GetPreviousLap(), 59 * kSecond);
    EXPECT_EQ(m_row->GetLapBeforePrevious(), 58 * kSecond);
    // The average covers timed laps only: 235 s / 4 = 58.75 s. The 5 s before the first crossing
    // are left out here but are part of the elapsed time of 240 s.
    EXPECT_EQ(m_row->GetAverageLapTime(), (60 + 58 + 59 + 58) * kSecond / 4);
    EXPECT_EQ(m_row->GetElapsedTime(), 240 * kSecond);
    EXPECT_EQ(m_row->GetLastTimedPassing(), kRaceStart + 240 * kSecond);
    EXPECT_DOUBLE_EQ(m_row->GetDistance(), 4 * FakeResultTable::kLength);
    // Pace is time per unit of length and is cut to whole microseconds, which the cast to an
    // integer reproduces.
    EXPECT_EQ(m_row->GetPace(), static_cast<int64_t>(58 * kSecond / FakeResultTable::kLength));
    EXPECT_EQ(m_row->GetLastTransponder(), 1001);
    // The newest lap is the personal best again but not faster than the best: plain newest.
    EXPECT_EQ(m_row->GetRawLapMarker(), CResultRow::kMarkerNewest);
    EXPECT_EQ(m_row->GetLapMarker(), CResultRow::kLapMarkerPersonalBest);
    // Taking position 1 in the overall best-lap ranking is enough to lift the marker from personal
    // best to best; no new passing is needed.
    m_row->SetPosition(CResultRow::kOverallBestLap, 1, false, false);
    EXPECT_EQ(m_row->GetLapMarker(), CResultRow::kLapMarkerBest);
    EXPECT_EQ(m_row->FindDriverResult(0)->GetLaps(), 4u);
}

// Corrections are figures added on top of the measured ones. They have to show before the first
// passing, stay in place as laps are added and survive a reset.
TEST_F(ResultRowTest, ResetAppliesTheCompetitorsCorrectionsAtOnce) {
    m_competitor.SetCorrectionLaps(2);
    m_competitor.SetCorrectionTotalTime(5 * kSecond);
    m_competitor.SetCorrectionBestLapTime(-kSecond);
    // The corrections were set after the fixture built its row, so a new row is made to start with
    // them.
    MakeRow();
    EXPECT_TRUE(m_row->HasCorrections());
    EXPECT_EQ(m_row->GetLaps(), 2u);
    EXPECT_EQ(m_row->GetElapsedTime(), 5 * kSecond);
    // With no lap driven, the best lap shows the bare correction, a negative time.
    EXPECT_EQ(m_row->GetBestLap(), -kSecond);

    Line({5, 65});
    EXPECT_EQ(m_row->GetLaps(), 3u);
    // 65 s on the clock plus the 5 s correction. The best lap is corrected likewise, 60 - 1 = 59
    // s, while the raw best keeps the 60 s as measured.
    EXPECT_EQ(m_row->GetElapsedTime(), 70 * kSecond);
    EXPECT_EQ(m_row->GetBestLap(), 59 * kSecond);
    EXPECT_EQ(m_row->GetBestLapRaw(), 60 * kSecond);
    // Speed follows the corrected 59 s and not the measured 60 s. Distance likewise counts the
    // corrected laps, 1 driven + 2 added = 3.
    EXPECT_DOUBLE_EQ(m_row->GetBestSpeed(), FakeResultTable::kLength * 3600.0 / 59.0);
    EXPECT_DOUBLE_EQ(m_row->GetDistance(), 3 * FakeResultTable::kLength);

    // A reset forgets the laps but keeps the corrections.
    m_row->Reset();
    EXPECT_EQ(m_row->GetLapRows().size(), 1u);
    EXPECT_EQ(m_row->GetLaps(), 2u);
    EXPECT_EQ(m_row->GetElapsedTime(), 5 * kSecond);
}

TEST_F(ResultRowTest, PitInShowsElevenForThirtySecondsAndPitOutEighteen) {
    Line({5, 65});
    const int64_t in = kRaceStart + 100 * kSecond;
    Pass(in, m_pitIn);
    EXPECT_EQ(m_row->GetPitMarker(), CResultRow::kPitMarkerIn);
    EXPECT_EQ(m_row->GetMarker(0), CResultRow::kMarkerPitIn);
    EXPECT_TRUE(m_row->IsInPit(false));
    // The stop is registered on the lap the competitor was on.
    ASSERT_EQ(m_row->GetPitStopList().size(), 1u);
    EXPECT_EQ(m_row->GetPitStops(), 1u);
    // One lap was complete when the car reached pit in, so the stop belongs to lap 1.
    EXPECT_EQ(m_row->GetLastPitLap(), 1u);
    EXPECT_EQ(m_row->GetPitStopList().front()->GetLapNumber(), 1u);

    // UpdateTimedState returns true only when something visible changed. At exactly 30 s the
    // pit-in marker still stands; one microsecond later it goes, and the next call finds nothing
    // left to change.
    EXPECT_FALSE(m_row->UpdateTimedState(in + 30 * kSecond));
    EXPECT_EQ(m_row->GetPitMarker(), CResultRow::kPitMarkerIn);
    EXPECT_TRUE(m_row->UpdateTimedState(in + 30 * kSecond + 1));
    EXPECT_EQ(m_row->GetPitMarker(), CResultRow::kMarkerPlain);
    EXPECT_FALSE(m_row->UpdateTimedState(in + 31 * kSecond));

    const int64_t out = in + 40 * kSecond;
    // The pit-in marker has already expired by now, 40 s after entry. Pit out sets its own marker
    // regardless.
    Pass(out, m_pitOut);
    EXPECT_EQ(m_row->GetPitMarker(), CResultRow::kPitMarkerOut);
    EXPECT_TRUE(m_row->IsAtPitOut());
    EXPECT_EQ(m_row->GetPitOutTime(), out);
    EXPECT_EQ(m_row->GetRawLapMarker(), CResultRow::kMarkerPlain);

    // Back on the track the pit markers go.
    Pass(out + 10 * kSecond, m_table.timelines[1]);
    EXPECT_EQ(m_row->GetMarker(0), CResultRow::kMarkerNone);
    EXPECT_FALSE(m_row->IsInPit(true));
}

TEST_F(ResultRowTest, AStopWhosePitExitWasMissedLendsItsEntryToNoLaterStop) {
    TimeStopsFromPitInToPitOut();
    Line({5, 65});
    // Stop 1: pit in, the pit-out loop misses the car, which is next seen on the track.
    Pass(kRaceStart + 100 * kSecond, m_pitIn);
    // Seeing the car on the track proves it has left the pit lane, so the entry at 100 s must be
    // dropped here. Otherwise the pit out at 190 s could be paired with it and give a stop of 90
    // s.
    Pass(kRaceStart + 125 * kSecond, m_table.timelines[1]);
    Pass(kRaceStart + 128 * kSecond, m_table.timelines[2]);
    Line({130});
    // Stop 2 is read whole and timed from its own entry.
    Pass(kRaceStart + 170 * kSecond, m_pitIn);
    // The exit pairs with the entry at 170 s, giving 190 - 170 = 20 s. The first stop stays in the
    // list without a time, because its exit is unknown.
    Pass(kRaceStart + 190 * kSecond, m_pitOut);
    const auto& stops = m_row->GetPitStopList();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0]->GetPitTime(), kNoTime);
    EXPECT_EQ(stops[1]->GetPitTime(), 20 * kSecond);
    ASSERT_NE(stops[1]->GetSection(0), nullptr);
    EXPECT_EQ(stops[1]->GetSection(0)->GetSectionTime(), 20 * kSecond);
    // A section of the lap that opened where the car came back is kept.
    const CSectionResult* split = m_row->GetSectionResult(1);
    // Dropping the open pit section must not touch the track section that began with the same
    // reading: 125 to 128 s gives 3 s.
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetSectionTime(), 3 * kSecond);
}

// The counterpart to the missed exit: a reading on the track drops an open pit entry only if the
// reading counts.
TEST_F(ResultRowTest, AnIgnoredReadingOnTheTrackLeavesThePitSectionOpen) {
    TimeStopsFromPitInToPitOut();
    Line({5, 65});
    Pass(kRaceStart + 100 * kSecond, m_pitIn);
    // A reading on the track that the operator ignored is no return to the track.
    const CBaseTimeline& split = m_table.timelines[1];
    bool merged = false;
    // The deleted bit travels on the passing itself, so AddPassing is called directly instead of
    // through Pass, which sends no bits.
    m_row->AddPassing(Passing(kRaceStart + 105 * kSecond, split, CBasePassing::kDeleted), split,
                      kGreenFlags, merged);
    Pass(kRaceStart + 110 * kSecond, m_pitOut);
    const auto& stops = m_row->GetPitStopList();
    ASSERT_EQ(stops.size(), 1u);
    // The entry at 100 s survived the deleted reading at 105 s, so the stop is timed 110 - 100 =
    // 10 s.
    EXPECT_EQ(stops[0]->GetPitTime(), 10 * kSecond);
}

// The limit is three times the last lap, 3 x 60 = 180 s after the last timed passing. It is
// inclusive: at 180 s the competitor is still running, one microsecond later overdue.
TEST_F(ResultRowTest, OverdueAfterThreeLastLapTimes) {
    m_table.runFlags = CBaseRun::kFlagStarted;
    // Without a timed passing a competitor is overdue.
    EXPECT_TRUE(m_row->IsOverdue(kRaceStart));
    Line({5, 65});
    const int64_t last = kRaceStart + 65 * kSecond;
    EXPECT_FALSE(m_row->IsOverdue(last + 180 * kSecond));
    EXPECT_NE(m_row->GetCurrentStintTime(last + 180 * kSecond), kNoTime);
    EXPECT_NE(m_row->GetTotalStintTime(last + 180 * kSecond), kNoTime);
    EXPECT_TRUE(m_row->IsOverdue(last + 180 * kSecond + 1));
    // Going overdue also blanks both stint times, though the stint itself is still in the list.
    // The views then show no clock running on for a car that no longer comes round.
    EXPECT_EQ(m_row->GetCurrentStintTime(last + 180 * kSecond + 1), kNoTime);
    EXPECT_EQ(m_row->GetTotalStintTime(last + 180 * kSecond + 1), kNoTime);
}

// With a single stint the current and the total time are equal. Both are measured up to the time
// passed in, so they grow between passings without any new reading.
TEST_F(ResultRowTest, StintTimesFollowTheOpenStintAndTheRunningRun) {
    Line({5, 65, 125});
    ASSERT_EQ(m_row->GetStints().size(), 1u);
    const int64_t now = kRaceStart + 130 * kSecond;
    // The start is read from the stint rather than written as a number, so the test does not fix
    // which crossing opens it.
    const int64_t start = m_row->GetStints().front()->GetStartTime();
    ASSERT_NE(start, kNoTime);
    EXPECT_EQ(m_row->GetCurrentStintTime(now), now - start);
    EXPECT_EQ(m_row->GetTotalStintTime(now), now - start);
    // A run that is not running has no stint times.
    m_table.runFlags = 0;
    EXPECT_EQ(m_row->GetCurrentStintTime(now), kNoTime);
    EXPECT_EQ(m_row->GetTotalStintTime(now), kNoTime);
}

TEST_F(ResultRowTest, AFinishingLapSetsAllMarkersSixAndClosesTheStint) {
    Line({5, 65});
    ASSERT_EQ(m_row->GetStints().size(), 1u);
    ASSERT_TRUE(m_row->GetStints().back()->IsOpen());
    // The same kind of crossing as before, but with the finish kind set in the flags. That alone
    // makes this lap the last one.
    const CLapRow* lap = Pass(kRaceStart + 125 * kSecond, Finish(), kFinishFlags);
    ASSERT_NE(lap, nullptr);
    EXPECT_EQ(lap->GetFinishKind(), CLapRow::kFinished);
    for (int kind = 0; kind < CResultRow::kKinds; ++kind) {
        EXPECT_EQ(m_row->GetMarker(kind), CResultRow::kMarkerFinished);
    }
    EXPECT_TRUE(m_row->IsFinished());
    // The argument decides whether a finished competitor counts as being in the pit: true includes
    // it, false asks about the pit lane only.
    EXPECT_TRUE(m_row->IsInPit(true));
    EXPECT_FALSE(m_row->IsInPit(false));
    ASSERT_EQ(m_row->GetStints().size(), 1u);
    EXPECT_FALSE(m_row->GetStints().back()->IsOpen());
    // The stint ends on the finishing lap itself, and no new stint is opened after it.
    EXPECT_EQ(m_row->GetStints().back()->GetEndLapRow(), lap);
    EXPECT_FALSE(m_row->IsFinishCorrectionSet());
}

// Finds the lap a competitor was on when the leader had completed a given number of laps, using
// the leader's count stamped on each row.
TEST_F(ResultRowTest, LapAtLeadLap) {
    Line({5, 65, 125, 185});
    // The table stamps the leader's laps on each lap row: 3, 4, 5 and 6.
    const auto& laps = m_row->GetLapRows();
    // Stopping one short leaves out the lap under construction, which gets no stamp. The four
    // crossings are stamped 3, 4, 5 and 6.
    for (size_t i = 0; i + 1 < laps.size(); ++i) {
        laps[i].SetLeaderLaps(static_cast<uint32_t>(i + 3));
    }
    EXPECT_EQ(m_row->GetLapAtLeadLap(2), &laps.front());  // below the first lap
    // The match is made on the stamp and not on the position in the list: lead lap 4 is stamped on
    // the second row, index 1.
    EXPECT_EQ(m_row->GetLapAtLeadLap(4), &laps[1]);
    EXPECT_EQ(m_row->GetLapAtLeadLap(6), &laps[3]);
    EXPECT_EQ(m_row->GetLapAtLeadLap(7), m_row->GetCurrentLap());  // the leader is ahead
    // Only the low 16 bits count.
    EXPECT_EQ(m_row->GetLapAtLeadLap(0x10004), &laps[1]);
}

TEST_F(ResultRowTest, SequenceFollowsTheCompetitorRoundTheTrack) {
    Pass(kRaceStart + kSecond, Finish());
    EXPECT_EQ(m_row->GetTrackSequence(), (std::vector<uint8_t>{1, 0, 0, 0}));
    // The second intermediate without a reading at the first.
    Pass(kRaceStart + 30 * kSecond, m_table.timelines[2]);
    // In the sequence 1 stands for a line that was read, 2 for one passed over without a reading
    // and 0 for one not yet reached. Reading index 2 straight after index 0 marks index 1 as
    // missed.
    EXPECT_EQ(m_row->GetTrackSequence(), (std::vector<uint8_t>{1, 2, 1, 0}));
    EXPECT_EQ(m_row->GetLastTrackIndex(), 2);
    // A new lap starts the sequence again.
    Pass(kRaceStart + 61 * kSecond, Finish());
    EXPECT_EQ(m_row->GetTrackSequence(), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(m_row->GetLastTrackIndex(), 0);
    // Into the pit lane.
    Pass(kRaceStart + 90 * kSecond, m_pitIn);
    EXPECT_EQ(m_row->GetPitSequence(), (std::vector<uint8_t>{1, 0}));
    // Entering the pit lane clears the track sequence and sets the last track index to -1, so the
    // car is followed either on the track or in the lane.
    EXPECT_EQ(m_row->GetTrackSequence(), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(m_row->GetLastTrackIndex(), -1);
    EXPECT_EQ(m_row->GetLastPitIndex(), 0);
    Pass(kRaceStart + 120 * kSecond, m_pitOut);
    EXPECT_EQ(m_row->GetPitSequence(), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(m_row->GetLastPitIndex(), 1);
    // Errors are logged only for indexes out of range, so an ordinary lap with a missed reading
    // and a pit visit must leave the log empty.
    EXPECT_TRUE(m_sink.lines.empty());
}

// A timeline's order comes from the track setup and can lie beyond the sequences the row has
// allocated. Such a reading must not write outside them.
TEST_F(ResultRowTest, SequenceIndexesOutOfRangeAreLoggedAndChangeNothing) {
    Pass(kRaceStart + kSecond, Finish());
    const auto track = m_row->GetTrackSequence();
    const auto pit = m_row->GetPitSequence();
    CBaseTimeline farTrack;
    farTrack.SetId(999);
    // Without the pit-lane flag the order is used directly as a track index, and 9 is beyond the
    // four entries.
    farTrack.SetOrder(9);
    CBaseTimeline farPit;
    farPit.SetId(998);
    // With the pit-lane flag set below, the index is the order less the first pit order, 7 - 4 =
    // 3, beyond the two pit entries. The log shows this derived index, not the order.
    farPit.SetOrder(7);
    farPit.SetFlags(CBaseTimeline::kPitLane);
    Pass(kRaceStart + 2 * kSecond, farTrack);
    Pass(kRaceStart + 3 * kSecond, farPit);
    ASSERT_EQ(m_sink.lines.size(), 2u);
    EXPECT_EQ(m_sink.lines[0], "resultmanager: Error: TrackIndex is incorrect (9)");
    EXPECT_EQ(m_sink.lines[1], "resultmanager: Error: PitIndex is incorrect (3)");
    EXPECT_EQ(m_row->GetTrackSequence(), track);
    EXPECT_EQ(m_row->GetPitSequence(), pit);
    EXPECT_EQ(m_row->GetLastTrackIndex(), 0);
}

TEST_F(ResultRowTest, TimelinePassingMessageByteForByte) {
    Line({5, 65});
    // The crossings above have sent messages too. Clearing both lists leaves only those of the one
    // passing under test, and keeps the two lists in step.
    m_sink.ids.clear();
    m_sink.payloads.clear();
    // Passing returns a const reference to an object that is not itself const, so casting the
    // const away to set further fields is allowed.
    CBasePassing& passing = const_cast<CBasePassing&>(
        Passing(kRaceStart + 90 * kSecond, m_table.timelines[1], 0x40));
    passing.SetCalculatedBits(0x12);
    passing.SetHits(33);
    passing.SetStrength(120);
    bool merged = false;
    m_row->AddPassing(passing, m_table.timelines[1], kGreenFlags, merged);
    // The first section's result, then the passing.
    ASSERT_EQ(m_sink.ids, (std::vector<uint16_t>{RM_SectionResult, RM_TimelinePassing}));
    // Field order and widths are part of the message format, so they are written out by hand
    // instead of being taken from the code under test. The bits fill the lowest byte, the
    // calculated bits the next, 0x12 and 0x40 giving 0x1240, with the flag word combined on top.
    const Bytes expected = WireBytes()
                               .U32(kRunId)
                               .I32(static_cast<int32_t>(passing.GetId()))
                               .I32(static_cast<int32_t>(kCompetitor))
                               .I32(2561)
                               .U32((0x12u << 8) | 0x40u | kGreenFlags)
                               .I64(kRaceStart + 90 * kSecond)
                               .I64(90 * kSecond)  // elapsed 65 s at the line + 25 s
                               .U16(1)
                               .U16(0)
                               .I32(1001)
                               .U16(33)
                               .U16(120)
                               .Get();
    // The widths add up to 4 x 5 + 8 x 2 + 2 + 2 + 4 + 2 + 2 = 48 bytes, which guards against a
    // field added to or dropped from the expected bytes.
    EXPECT_EQ(expected.size(), 48u);
    EXPECT_EQ(m_sink.payloads[1], expected);

    // Silent while the table recalculates.
    m_row->SetLiveMessagesOff(true);
    // These readings end a section and a lap, which would otherwise send messages. The count must
    // stay at the two sent before.
    Pass(kRaceStart + 100 * kSecond, m_table.timelines[2]);
    Pass(kRaceStart + 125 * kSecond, Finish());
    EXPECT_EQ(m_sink.ids.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Sections

TEST_F(ResultRowTest, SectionsAreTimedAndTheBestIsMarked) {
    // AddPassing appends to this list each section result that was a personal best when it was
    // set. Entries stay in it after a faster one follows.
    std::vector<CSectionResult*> best;
    // Used in place of Pass, which does not hand over the list of best results.
    const auto pass = [&](double seconds, const CBaseTimeline& timeline) {
        bool merged = false;
        m_row->AddPassing(Passing(kRaceStart + static_cast<int64_t>(seconds * kSecond), timeline),
                          timeline, kGreenFlags, merged, &best);
    };
    pass(5, Finish());
    pass(25, m_table.timelines[1]);
    ASSERT_EQ(best.size(), 1u);
    // This pointer is read again after two more laps, so results must keep their address while the
    // row adds new ones.
    const CSectionResult* first = m_row->GetSectionResult(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, best[0]);
    EXPECT_EQ(first->GetSectionTime(), 20 * kSecond);
    EXPECT_EQ(first->GetMarker(), CSectionResult::kMarkerPersonalBest);
    EXPECT_EQ(m_row->GetBestSectionResult(0), first);
    EXPECT_EQ(m_row->GetLapUnderConstruction()->GetSectionResult(0), first);
    // The live message before the passing's: the run id and the section result record.
    ASSERT_GE(m_sink.ids.size(), 2u);
    // The passing's own message is sent last, so the section result is the one before it.
    const size_t at = m_sink.ids.size() - 2;
    ASSERT_EQ(m_sink.ids[at], RM_SectionResult);
    CVxBuffer record(64);
    first->Pack(record, 0, 0);
    // The payload is the 4-byte run id followed by the packed result: 60 bytes in all, so the
    // record takes 56.
    EXPECT_EQ(m_sink.payloads[at], WireBytes().U32(kRunId).Append(Content(record)).Get());
    EXPECT_EQ(m_sink.payloads[at].size(), 60u);

    pass(50, m_table.timelines[2]);
    EXPECT_EQ(m_row->GetSectionResult(1)->GetSectionTime(), 25 * kSecond);
    // Next lap: the first section slower, then faster.
    pass(65, Finish());
    // 86 - 65 = 21 s, slower than the 20 s of the first lap. The new result becomes the current
    // one for the section but is only marked newest, and the best stays with the first lap.
    pass(86, m_table.timelines[1]);
    EXPECT_EQ(m_row->GetSectionResult(0)->GetSectionTime(), 21 * kSecond);
    EXPECT_EQ(m_row->GetSectionResult(0)->GetMarker(), CSectionResult::kMarkerNewest);
    EXPECT_EQ(m_row->GetBestSectionResult(0), first);
    pass(110, m_table.timelines[2]);
    pass(125, Finish());
    pass(144, m_table.timelines[1]);
    EXPECT_EQ(m_row->GetBestSectionResult(0)->GetSectionTime(), 19 * kSecond);
    // 144 - 125 = 19 s beats the old best of 20 s, which must lose its marker. Only one result per
    // section may carry the personal-best marker.
    EXPECT_EQ(first->GetMarker(), CSectionResult::kMarkerPlain);
    // Sections 0 and 1 of the first lap, 1 of the second (24 s), 0 of the third.
    EXPECT_EQ(best.size(), 4u);
    EXPECT_EQ(m_row->GetBestSectionResult(5), nullptr);
    // The track has no section 5, and both lookups answer null instead of reading past the end.
    EXPECT_EQ(m_row->GetSectionResult(5), nullptr);
}

TEST_F(ResultRowTest, SectionsAreTimedUnderGreenAndYellowOnly) {
    constexpr uint32_t kWarmUpFlags = CLapRow::kWarmUp << CLapRow::kFlagKindShift;
    Pass(kRaceStart + 5 * kSecond, Finish(), kWarmUpFlags);
    // Under warm-up the entry and exit are both read, yet no result is made, neither as the
    // section's current one nor in the list.
    Pass(kRaceStart + 25 * kSecond, m_table.timelines[1], kWarmUpFlags);
    EXPECT_EQ(m_row->GetSectionResult(0), nullptr);
    EXPECT_TRUE(m_row->GetSectionResults().empty());
    // Unless the run counts every section time.
    m_table.runFlags |= CBaseRun::kFlagAllSectionTimes;
    // The line has to be crossed again after the flag is set, so that the section is both entered
    // and left under the new setting: 85 - 65 = 20 s.
    Pass(kRaceStart + 65 * kSecond, Finish(), kWarmUpFlags);
    Pass(kRaceStart + 85 * kSecond, m_table.timelines[1], kWarmUpFlags);
    ASSERT_NE(m_row->GetSectionResult(0), nullptr);
    EXPECT_EQ(m_row->GetSectionResult(0)->GetSectionTime(), 20 * kSecond);
    // No personal best outside green and yellow.
    EXPECT_EQ(m_row->GetBestSectionResult(0), nullptr);
}

// A competitor who enters such a section and does not leave it within the timeout counts as
// stopped. No passing reports this, so it is found by UpdateTimedState as time goes by.
TEST_F(ResultRowTest, AStopSectionStopsTheCompetitorAfterItsTimeout) {
    m_table.sections[1].SetFlags(CBaseSection::kBestLap);
    m_table.sections[1].SetStopTimeout(10 * kSecond);
    Line({5, 65});
    const int64_t entry = kRaceStart + 85 * kSecond;
    // The first intermediate is the entry of section 1, so the timeout runs from 85 s and is over
    // just after 95 s.
    Pass(entry, m_table.timelines[1]);
    ASSERT_NE(m_row->GetOpenStopSection(), nullptr);
    EXPECT_FALSE(m_row->IsOverdue(entry + 10 * kSecond));
    EXPECT_FALSE(m_row->UpdateTimedState(entry + 10 * kSecond));
    // The limit is inclusive as for the pit marker: at exactly 10 s nothing happens, one
    // microsecond later the section is stopped and the change is reported once.
    EXPECT_TRUE(m_row->UpdateTimedState(entry + 10 * kSecond + 1));
    EXPECT_TRUE(m_row->GetOpenStopSection()->IsStopped());
    EXPECT_EQ(m_row->GetSectionResult(1), m_row->GetOpenStopSection());
    EXPECT_EQ(m_row->GetSectionResult(0), nullptr);
    // Being stopped makes the competitor overdue at 96 s, long before the ordinary limit of three
    // laps, which would be 65 + 180 = 245 s.
    EXPECT_TRUE(m_row->IsOverdue(entry + 11 * kSecond));
    EXPECT_FALSE(m_row->UpdateTimedState(entry + 12 * kSecond));
}

// One move from the position held at the last lap to a new one. A countdown of 0 means that the
// countdown is expected to stay as it was.
struct PositionCase {
    const char* name;
    uint16_t atLap;  // position stored at the last lap
    uint16_t position;
    bool mark;
    bool overtaken;
    uint8_t marker;
    uint8_t countdown;
};

class SetPositionTest : public ResultRowTest, public ::testing::WithParamInterface<PositionCase> {
};

TEST_P(SetPositionTest, MarksThePositionChange) {
    const PositionCase& c = GetParam();
    Line({5, 65});
    const uint8_t countdown = m_row->GetMarkerCountdown();
    const int kind = CResultRow::kOverallBestLap;
    // The first call stores the position that the second is compared with. Its own marker is wiped
    // on the next line, so the marker checked at the end can only come from the second call.
    m_row->SetPosition(kind, c.atLap, true, false);
    m_row->SetMarker(kind, CResultRow::kMarkerNone);
    m_row->SetPosition(kind, c.position, c.mark, c.overtaken);
    EXPECT_EQ(m_row->GetPosition(kind), c.position) << c.name;
    EXPECT_EQ(m_row->GetMarker(kind), c.marker) << c.name;
    EXPECT_EQ(m_row->GetMarkerCountdown(), c.countdown == 0 ? countdown : c.countdown) << c.name;
}

// A smaller number is a better place: 3 to 1 is gained, 3 to 4 is lost. A loss also sets the
// countdown to 5, while without the mark argument the position moves and the marker is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPositionTest,
    ::testing::Values(PositionCase{"same", 3, 3, true, false, CResultRow::kMarkerSame, 0},
                      PositionCase{"gained", 3, 1, true, false, CResultRow::kMarkerGained, 0},
                      PositionCase{"lost", 3, 4, true, false, CResultRow::kMarkerLost, 5},
                      PositionCase{"overtaken", 2, 3, true, true, CResultRow::kMarkerLost, 5},
                      PositionCase{"unmarked", 3, 1, false, false, CResultRow::kMarkerNone, 0}));

TEST_F(ResultRowTest, PositionMarkersNeedALapAndAreKeptInThePit) {
    // Without a lap nothing is marked.
    m_row->SetPosition(0, 2, true, false);
    // Going from 2 to 1 would count as a gain, but before the first lap only the position is
    // stored.
    m_row->SetPosition(0, 1, true, false);
    EXPECT_EQ(m_row->GetMarker(0), CResultRow::kMarkerNone);
    EXPECT_EQ(m_row->GetPosition(0), 1u);
    Line({5, 65});
    Pass(kRaceStart + 90 * kSecond, m_pitIn);
    // The pit marker outranks position markers: moving to third while in the pit lane must not
    // overwrite it.
    m_row->SetPosition(0, 3, true, false);
    EXPECT_EQ(m_row->GetMarker(0), CResultRow::kMarkerPitIn);
}

// Each call takes one off a countdown that a new lap sets to 5. The call returns true when a
// marker has run out, which for a lost position comes earlier, when the countdown stands at 3.
TEST_F(ResultRowTest, PracticeMarkersExpireWithTheCountdown) {
    Line({5, 65});
    ASSERT_EQ(m_row->GetMarkerCountdown(), 5);
    m_row->SetMarker(CResultRow::kOverallBestLap, CResultRow::kMarkerLost);
    EXPECT_FALSE(m_row->UpdatePracticeState());  // 5 -> 4
    EXPECT_FALSE(m_row->UpdatePracticeState());  // 4 -> 3
    EXPECT_TRUE(m_row->UpdatePracticeState());   // was 3 with a lost position
    EXPECT_TRUE(m_row->IsMarkerExpired());
    // A new marker clears the expired state but does not restart the countdown, which goes on from
    // 2.
    m_row->SetMarker(CResultRow::kOverallBestLap, CResultRow::kMarkerGained);
    EXPECT_FALSE(m_row->IsMarkerExpired());
    EXPECT_FALSE(m_row->UpdatePracticeState());  // 2 -> 1
    EXPECT_TRUE(m_row->UpdatePracticeState());   // was 1
    EXPECT_FALSE(m_row->UpdatePracticeState());  // countdown over
    EXPECT_FALSE(m_row->CloseFigures());
}

}  // namespace

// A row saved at any point of a race and put back after other passings ends, fed the same
// passings again, as a row fed straight through: its laps, sections, pit stops, stints, drivers
// and markers alike.
class ResultRowRestoreTest : public ResultRowTest {
protected:
    // One reading of the script: seconds after the race start, the line and the driver at the
    // wheel. The timeline points into the fixture and is not owned.
    struct Step {
        double seconds;
        const CBaseTimeline* timeline;
        uint8_t driver;
    };

    // Two laps, a timed pit stop with a change of driver, two more laps (the second transponder
    // on the line just after one) and a section left open.
    std::vector<Step> Script() const {
        const CBaseTimeline* line = &m_table.timelines[0];
        const CBaseTimeline* one = &m_table.timelines[1];
        const CBaseTimeline* two = &m_table.timelines[2];
        // The stop lasts from 115 to 150 s and the driver changes from 0 to 1 at pit out, so it
        // touches stops, stints and driver results at once. The last reading at 240 s enters
        // section 1 and leaves it open at the end.
        return {{5, line, 0},      {25, one, 0},     {50, two, 0},     {65, line, 0},
                {86, one, 0},      {110, two, 0},    {115, &m_pitIn, 0}, {150, &m_pitOut, 1},
                {160, line, 1},    {181, one, 1},    {205, two, 1},    {221, line, 1},
                {223, line, 1},    {240, one, 1}};
    }

    // The script's passings, made once: every row is fed the very same ones.
    std::vector<const CBasePassing*> Passings(const std::vector<Step>& script) {
        // Pointers to the passings can be collected while more are being made, because the deque
        // does not move its elements when it grows.
        std::vector<const CBasePassing*> made;
        for (const Step& step : script) {
            CBasePassing& passing = const_cast<CBasePassing&>(
                Passing(kRaceStart + static_cast<int64_t>(step.seconds * kSecond), *step.timeline));
            // Passing sets driver 0, so the script's driver is put in afterwards.
            passing.SetDriver(step.driver);
            made.push_back(&passing);
        }
        return made;
    }

    // Static and given the row, so the straight row and the restored one are fed in exactly the
    // same way.
    static void Feed(CResultRow& row, const Step& step, const CBasePassing& passing) {
        bool merged = false;
        row.AddPassing(passing, *step.timeline, kGreenFlags, merged);
    }

    // Turns up to three figures into text with separators, so that neighbouring numbers cannot run
    // together: 1 and 23 differ from 12 and 3. Unused places are filled with 0.
    static std::string Times(int64_t a, int64_t b = 0, int64_t c = 0) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ";";
    }

    // Everything the views and messages read of the row.
    static std::string Signature(const CResultRow& row) {
        std::string s = Times(row.GetLaps(), row.GetElapsedTime(), row.GetBestLap()) +
                        Times(row.GetSecondBestLap(), row.GetLastLap(), row.GetAverageLapTime()) +
                        Times(row.GetPitStops(), row.GetLastPitLap(), row.GetPitMarker()) +
                        Times(row.GetRawLapMarker(), row.GetMarkerCountdown(),
                              row.GetLastTimedPassing()) +
                        Times(row.GetLastDriver(), row.GetPitOutTime(), row.GetPace());
        for (int kind = 0; kind < CResultRow::kKinds; ++kind) {
            s += Times(row.GetMarker(kind), row.GetPosition(kind), row.GetDifferenceToBehind(kind));
        }
        for (size_t i = 0; i < row.GetLapRows().size(); ++i) {
            const CLapRow& lap = row.GetLapRows()[i];
            CVxBuffer record(CLapRow::kPackedSize);
            lap.Pack(record);
            // The packed bytes are appended by length, since the record is binary and may contain
            // zero bytes that would end a C string.
            s += std::string(reinterpret_cast<const char*>(record.GetData()), record.GetLength());
            for (size_t order = 0; order < lap.GetTimelineCount(); ++order) {
                s += Times(lap.GetTimelineTime(order));
            }
            for (size_t index = 0; index < lap.GetSectionCount(); ++index) {
                const CSectionResult* result = lap.GetSectionResult(index);
                // A missing result is written as -1, so it differs from a result whose time is
                // zero.
                s += Times(result != nullptr ? result->GetSectionTime() : -1);
            }
        }
        for (const CSectionResult& result : row.GetSectionResults()) {
            // The lap is identified by its passing time and not by its address, because two rows
            // hold equal laps at different places in memory.
            s += Times(result.GetSectionTime(), result.GetMarker(), result.IsStopped()) +
                 Times(result.GetElapsedAtExit(),
                       result.GetLap() != nullptr ? result.GetLap()->GetPassingTime() : -1);
        }
        // Three is the number of sections the fixture sets up: two round the lap and the one of
        // the pit lane.
        for (size_t order = 0; order < 3; ++order) {
            const CSectionResult* last = row.GetSectionResult(order);
            const CSectionResult* best = row.GetBestSectionResult(order);
            s += Times(last != nullptr ? last->GetSectionTime() : -1,
                       best != nullptr ? best->GetSectionTime() : -1);
        }
        for (const auto& stop : row.GetPitStopList()) {
            s += Times(stop->GetLapNumber(), stop->GetPitTime());
        }
        for (const auto& stint : row.GetStints()) {
            s += Times(stint->GetStartTime(), stint->GetEndTime(), stint->GetStintTime()) +
                 Times(stint->GetStartLap(), stint->GetEndLap());
        }
        for (const auto& [driver, result] : row.GetDriverResults()) {
            s += Times(driver, result->GetLaps(), result->GetTotalTime()) +
                 Times(result->GetBestLapTime(), static_cast<int64_t>(result->GetLapList().size()));
        }
        for (uint8_t seen : row.GetTrackSequence()) {
            s += Times(seen);
        }
        for (uint8_t seen : row.GetPitSequence()) {
            s += Times(seen);
        }
        return s;
    }
};

TEST_F(ResultRowRestoreTest, ARowPutBackAndFedAgainEndsAsOneFedStraight) {
    TimeStopsFromPitInToPitOut();
    const std::vector<Step> script = Script();
    const std::vector<const CBasePassing*> passings = Passings(script);
    // Built without a sink, as are the rows below: only their state is compared, not their
    // messages.
    CResultRow straight(&m_table, &m_competitor, &m_rules, nullptr);
    straight.SetReferenceLap(m_start.get());
    for (size_t i = 0; i < script.size(); ++i) {
        Feed(straight, script[i], *passings[i]);
    }
    const std::string expected = Signature(straight);
    // The bound is inclusive: point 0 saves a row that has seen nothing and point 14 one that has
    // seen the whole script, so the 14 steps give 15 places to save at.
    for (size_t point = 0; point <= script.size(); ++point) {
        SCOPED_TRACE("saved before step " + std::to_string(point));
        // A new row for each point, so nothing left over from one restore can hide a fault in the
        // next.
        CResultRow row(&m_table, &m_competitor, &m_rules, nullptr);
        row.SetReferenceLap(m_start.get());
        for (size_t i = 0; i < point; ++i) {
            Feed(row, script[i], *passings[i]);
        }
        CResultRowCheckpoint saved;
        row.SaveState(saved);
        // What came after the point, in a wrong order, and time passing over an open stop.
        for (size_t i = script.size(); i-- > point;) {
            // The test i-- > point compares before it counts down, so the unsigned index runs from
            // the last step to point itself and the loop ends correctly for point 0 too. With
            // point 14 it does not run at all.
            Feed(row, script[i], *passings[i]);
        }
        // 400 s is 160 s after the last scripted reading, well past the 30 s of a pit marker, so
        // changes driven by time alone must be undone by the restore as well.
        row.UpdateTimedState(kRaceStart + 400 * kSecond);
        // The signatures mean nothing if the state was not put back, so a failed restore ends the
        // test here.
        ASSERT_TRUE(row.RestoreState(saved));
        for (size_t i = point; i < script.size(); ++i) {
            Feed(row, script[i], *passings[i]);
        }
        // The lap times, sections, stops, stints and driver figures must match to the last byte. A
        // mismatch is reported with the save point from the trace above.
        EXPECT_EQ(Signature(row), expected);
    }
}
