// The line-up builder over a scripted result manager, on a manual clock: the track order with
// lapped, skipped and hidden cars and passings under caution flags, the live track positions, the
// race-result line-up built once per view, and the operator's reordering.
#include "console/timing/LineupBuilder.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/timing/LineupRows.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lineuprows;

constexpr uint32_t kRun = RMCommFixture::kRun;

// Car `car`'s passing `id` seconds after the start.
RMLapRow Passing(uint32_t id, int32_t car, uint16_t lap, uint16_t leadLaps,
                 uint32_t colour = kGreen) {
    return lineuprows::Passing(id, car, lap, leadLaps, id, colour);
}

// Lead laps 4 to 6. Car 4 is a lap down; car 5 is hidden from the result; car 6 has not started
// (it takes no place); car 2's lap 5 was run under the red and car 3's under a yellow that does
// not count, so neither counts for the line-up.
std::vector<RMLapRow> Race() {
    return {
        Passing(1, 1, 4, 4),       Passing(2, 2, 4, 4),
        Passing(3, 3, 4, 4),       Passing(4, 6, 4, 4),
        Passing(5, 4, 3, 4),       Passing(6, 5, 4, 4),
        Passing(7, 1, 5, 5),       Passing(8, 6, 5, 5),
        Passing(9, 2, 5, 5, kRed), Passing(10, 3, 5, 5, kYellowNC),
        Passing(11, 4, 4, 5),      Passing(12, 5, 5, 5),
        Passing(13, 1, 6, 6),
    };
}

class LineupBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "11", "Ada", "Ames", 1001},
                                     {2, "22", "Bo", "Birk", 1002},
                                     {3, "33", "Cy", "Cole", 1003},
                                     {4, "44", "Di", "Dahl", 1004},
                                     {5, "55", "Ed", "Eng", 1005},
                                     {6, "66", "Fay", "Finn", 1006}});
        m_echo.SetLapRows(kRun, Race());
        // The run's lists and its lap view, as the line-up dialog keeps them open.
        m_observer.AttachLapView(m_echo.Comm().GetLapView(kRun, 0));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().FindLapView(kRun)->GetRowCount(), Race().size());
        m_echo.Comm().FindCompetitor(kRun, 5)->SetHidden(1);
        m_echo.Comm().FindCompetitor(kRun, 6)->SetStatus(CBaseCompetitor::kStatusNotStarted);
        m_builder.SetChangedListener([this] { ++m_changes; });
        m_builder.SetStatusListener([this](const std::string& key) { m_statuses.push_back(key); });
        m_builder.SetWakeListener([this](int64_t us) { m_wakes.push_back(us); });
    }
    void TearDown() override {
        m_builder.Clear();
        m_observer.DetachLapView(m_echo.Comm().FindLapView(kRun), true);
    }

    struct Line {
        uint32_t competitor;
        int32_t order;
        uint16_t laps;
        uint16_t leadLaps;
        int32_t trackPosition;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> Lines() const {
        std::vector<Line> lines;
        for (const LineupBuilder::Entry& e : m_builder.GetEntries()) {
            lines.push_back({e.competitorId, e.order, e.laps, e.leadLaps, e.trackPosition});
        }
        return lines;
    }
    std::vector<uint32_t> Competitors() const {
        std::vector<uint32_t> ids;
        for (const LineupBuilder::Entry& e : m_builder.GetEntries()) {
            ids.push_back(e.competitorId);
        }
        return ids;
    }
    void BuildTrackOrder(int32_t lap, bool positions) {
        m_builder.StartTrackOrder(kRun, lap, positions);
        ASSERT_EQ(m_wakes.back(), LineupBuilder::kStartDelayUs);
        m_clock.Advance(LineupBuilder::kStartDelayUs - 1);
        EXPECT_EQ(m_builder.Poll(), 1);
        EXPECT_TRUE(m_builder.GetEntries().empty()) << "built after the wait";
        m_clock.Advance(1);
        EXPECT_EQ(m_builder.Poll(), -1);
    }
    void ScriptResults() {
        m_echo.SetResultsOfLap(kRun, 5,
                               {{2, 2, "22", "Bo Birk", 5, "", "", ""},
                                {1, 1, "11", "Ada Ames", 5, "", "", ""},
                                {6, 3, "66", "Fay Finn", 5, "", "", ""},
                                {4, 4, "44", "Di Dahl", 4, "", "", ""},
                                {9, 5, "99", "Not in the run", 4, "", "", ""}});
    }
    CParameters LapFive() const {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        parameters.SetInt("LeadLap", 5);
        return parameters;
    }
    void OpenResults(bool positions) {
        m_builder.OpenResultsOfLap(kRun, "lgView_ResultsOfLap", LapFive(), 5, positions);
        m_echo.Answer();
    }

    EnglishLanguage m_english;
    CManualClock m_clock{kStart};
    ResultManagerEcho m_echo;
    CRMLapViewObserver m_observer;
    LineupBuilder m_builder{&m_echo.Comm()};
    int m_changes = 0;
    std::vector<std::string> m_statuses;
    std::vector<int64_t> m_wakes;
};

TEST_F(LineupBuilderTest, TrackOrderTakesTheTargetLapInCrossingOrderThenTheOthers) {
    BuildTrackOrder(5, false);
    // Lead lap 5 counted: car 1, car 6 (no place: its number 2 is left out), car 4 a lap down;
    // then cars 2 and 3, whose last counted passings are in lead lap 4. Car 5 is hidden.
    EXPECT_EQ(Lines(), (std::vector<Line>{
                           {1, 1, 5, 5, 0}, {4, 3, 4, 5, 0}, {2, 4, 4, 4, 0}, {3, 5, 4, 4, 0}}));
    EXPECT_TRUE(m_builder.IsBuilt());
    EXPECT_EQ(m_statuses, std::vector<std::string>{LineupBuilder::kChangeStatus});
    struct Cell {
        size_t row;
        int column;
        const char* text;
    };
    const std::vector<Cell> cells = {
        {0, LineupBuilder::kLineup, "1"},     {1, LineupBuilder::kLineup, "2"},
        {3, LineupBuilder::kLineup, "4"},     {1, LineupBuilder::kNumber, "44"},
        {1, LineupBuilder::kName, "Di Dahl"}, {1, LineupBuilder::kTrackPosition, "--"},
        {1, LineupBuilder::kLaps, "4"},       {1, LineupBuilder::kDiff, "-1"},
        {0, LineupBuilder::kDiff, "0"},       {9, LineupBuilder::kNumber, ""},
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(m_builder.CellText(c.row, c.column), c.text) << c.row << " " << c.column;
    }
    EXPECT_EQ(m_builder.DragLabel(0), "11 Ada Ames");

    // An earlier lap: lead lap 4 in crossing order (car 5 hidden, car 6 without a place).
    BuildTrackOrder(4, false);
    EXPECT_EQ(Competitors(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(LineupBuilderTest, TrackPositionsCountFromTheLeaderAndRedCountsOnlyLive) {
    BuildTrackOrder(5, true);
    // Latest counted passings: 2 (lead lap 4), 3 (lead lap 4), 6, 4, 1 (lead lap 6); from the
    // leader round: 1, 2, 3, 4.
    EXPECT_EQ(Lines(), (std::vector<Line>{
                           {1, 1, 5, 5, 1}, {4, 3, 4, 5, 4}, {2, 4, 4, 4, 2}, {3, 5, 4, 4, 3}}));
    struct Look {
        size_t row;
        int image;
        uint32_t number;
        uint32_t laps;
    };
    const std::vector<Look> looks = {
        {0, LineupBuilder::kImageInPlace, LineupBuilder::kInPlace, LineupBuilder::kWhite},
        {1, LineupBuilder::kImageBehind, LineupBuilder::kOutOfPlace, LineupBuilder::kLapped},
        {2, LineupBuilder::kImageAhead, LineupBuilder::kOutOfPlace, LineupBuilder::kWhite},
        {3, LineupBuilder::kImageAhead, LineupBuilder::kOutOfPlace, LineupBuilder::kWhite},
    };
    for (const Look& l : looks) {
        EXPECT_EQ(m_builder.CellImage(l.row, LineupBuilder::kTrackPosition), l.image) << l.row;
        EXPECT_EQ(m_builder.CellImage(l.row, LineupBuilder::kName), LineupBuilder::kNoImage);
        EXPECT_EQ(m_builder.CellBackground(l.row, LineupBuilder::kNumber), l.number) << l.row;
        EXPECT_EQ(m_builder.CellBackground(l.row, LineupBuilder::kName), l.number) << l.row;
        EXPECT_EQ(m_builder.CellBackground(l.row, LineupBuilder::kLaps), l.laps) << l.row;
    }
    // Live: car 3 crosses under the red, which counts now; car 4 under the uncounted yellow,
    // which never counts.
    m_echo.AddLapRow(kRun, Passing(14, 3, 5, 6, kRed));
    m_echo.AddLapRow(kRun, Passing(15, 4, 5, 6, kYellowNC));
    EXPECT_EQ(Lines(), (std::vector<Line>{
                           {1, 1, 5, 5, 1}, {4, 3, 4, 5, 4}, {2, 4, 4, 4, 3}, {3, 5, 4, 4, 2}}));
    // A reload counts anew from the rows as they are now, the live red passing among them not
    // counted.
    std::vector<RMLapRow> reloaded = Race();
    reloaded.push_back(Passing(14, 3, 5, 6, kRed));
    m_echo.DeliverRows(RM_LapRows, reloaded);
    EXPECT_EQ(m_builder.GetEntries()[2].trackPosition, 2);
    EXPECT_EQ(m_builder.GetEntries()[3].trackPosition, 3);
}

TEST_F(LineupBuilderTest, ARaceResultLineupIsBuiltOncePerViewByPosition) {
    ScriptResults();
    OpenResults(true);
    // Car 6 has no place and competitor 9 is not in the run; the leader's laps lead.
    EXPECT_EQ(Lines(), (std::vector<Line>{{1, 1, 5, 5, 0}, {2, 2, 5, 5, 0}, {4, 4, 4, 5, 0}}));
    EXPECT_EQ(m_statuses, std::vector<std::string>{LineupBuilder::kChangeStatus});
    EXPECT_EQ(m_echo.JournalOf(RM_ViewSubscribe).back(), "0x8021 lgView_ResultsOfLap 40000001");
    // The live positions start after the wait.
    ASSERT_EQ(m_wakes.back(), LineupBuilder::kStartDelayUs);
    m_clock.Advance(LineupBuilder::kStartDelayUs);
    m_builder.Poll();
    EXPECT_EQ(Lines(), (std::vector<Line>{{1, 1, 5, 5, 1}, {2, 2, 5, 5, 2}, {4, 4, 4, 5, 3}}));

    // The server's result of the lap changes: the line-up stays, the list repaints.
    CVxView* view = m_echo.Comm().GetView("lgView_ResultsOfLap", false, LapFive(), 0);
    ASSERT_NE(view, nullptr);
    const int changes = m_changes;
    m_echo.Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
        b.PutInt32(view->GetId());
        b.PutRawVector(resultviews::ResultRows(
            {{4, 1, "44", "Di Dahl", 5, "", "", ""}, {1, 2, "11", "Ada Ames", 5, "", "", ""}}));
    });
    EXPECT_EQ(Competitors(), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_GT(m_changes, changes);
}

TEST_F(LineupBuilderTest, DraggingMovesAnEntryToTheRowDroppedOn) {
    struct Case {
        const char* what;
        size_t from;
        size_t to;
        std::vector<uint32_t> order;
        size_t movedTo;
        int32_t movedOrder;
    };
    const std::vector<Case> cases = {
        {"onto its own row", 0, 0, {1, 2, 4}, 0, 1},
        {"the middle onto itself", 1, 1, {1, 2, 4}, 1, 2},
        {"the first onto the third", 0, 2, {2, 4, 1}, 2, 3},
        {"the third onto the first", 2, 0, {4, 1, 2}, 0, 1},
        {"the second onto the third", 1, 2, {1, 4, 2}, 2, 3},
    };
    ScriptResults();
    for (const Case& c : cases) {
        OpenResults(false);
        ASSERT_EQ(Competitors(), (std::vector<uint32_t>{1, 2, 4})) << c.what;
        m_builder.MoveEntry(c.from, c.to);
        EXPECT_EQ(Competitors(), c.order) << c.what;
        EXPECT_EQ(m_builder.GetEntries()[c.movedTo].order, c.movedOrder) << c.what;
        EXPECT_EQ(m_builder.CellText(c.movedTo, LineupBuilder::kLineup),
                  std::to_string(c.movedTo + 1));
        EXPECT_TRUE(m_builder.IsBuilt());
    }
    OpenResults(false);
    m_builder.SetToBack(0);
    EXPECT_EQ(Competitors(), (std::vector<uint32_t>{2, 4, 1}));
    EXPECT_EQ(m_builder.GetEntries()[2].order, 1) << "Set to Back keeps the order it had";
    m_builder.MoveEntry(7, 0);
    EXPECT_EQ(Competitors(), (std::vector<uint32_t>{2, 4, 1})) << "no such entry";
    m_builder.Clear();
    EXPECT_TRUE(m_builder.GetEntries().empty());
    EXPECT_EQ(m_echo.Comm().FindLapView(kRun)->GetObserverCount(), 1u) << "let go of the view";
}

}  // namespace
