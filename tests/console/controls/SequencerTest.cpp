/*
 * Tests the sequencer at three levels: the model that maps a track's timelines to view columns and
 * squares, the painter that draws the model into a recording device, and the window that opens its
 * own views and keeps the model up to date. The model tests follow a fixed order: fill the view,
 * read its columns, then rebuild the shown timelines, since a timeline with no entry in the column
 * table is left out. Painter tests compare recorded calls as text, so positions and colours are
 * checked to the pixel. The window tests feed data into the views the window opened and look at
 * its model afterwards.
 */
#include "console/controls/RMSequencerWnd.h"
#include "console/controls/SequencerModel.h"
#include "console/controls/SequencerPainter.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ResultViewFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

namespace {

using resultviews::LinkedRun;
using resultviews::SequencerRow;

// In flags, 0x2 marks the lap-counting timeline and 0x4 one in the pit lane. An empty shortName
// makes the label fall back to the id.
struct TimelineEntry {
    uint32_t id;
    uint8_t order;
    uint8_t flags;
    std::string shortName;
};

// A track whose timelines the test names. The track deletes what its map holds, so each
// timeline goes into the map as well as into the ordered list the sequencer reads.
class TestTrack : public CBaseTrack {
public:
    explicit TestTrack(const std::vector<TimelineEntry>& timelines) {
        for (const TimelineEntry& entry : timelines) {
            auto* timeline = new CBaseTimeline();
            timeline->SetId(entry.id);
            timeline->SetOrder(entry.order);
            timeline->SetFlags(entry.flags);
            timeline->SetShortName(entry.shortName);
            AddTimeline(timeline);
        }
    }
    // Takes over the timeline, which must come from new. Its id has to be set before the call,
    // because it is the key in the owning map.
    void AddTimeline(CBaseTimeline* timeline) {
        m_timelineMap.SetAt(timeline->GetId(), timeline);
        m_timelines.Add(timeline);
    }
};

// Start/finish (lap counting), two sectors, pit in and pit out.
std::vector<TimelineEntry> FiveTimelines() {
    return {{101, 0, 0x2, "SF"},
            {102, 1, 0, "S1"},
            {103, 2, 0, ""},
            {104, 3, 0x4, "PI"},
            {105, 4, 0x4, "PO"}};
}

std::vector<std::string> Labels(const SequencerModel& model) {
    std::vector<std::string> labels;
    for (const auto& timeline : model.GetShownTimelines()) {
        labels.push_back(timeline.label);
    }
    return labels;
}

// Holds a track, a run, a watched view and a model that belong together. Members are destroyed in
// reverse order, so the watcher goes before the view it is attached to.
struct ModelFixture {
    // A view reads rows only while somebody watches it.
    ModelFixture() : track(FiveTimelines()), run(0x40000001, "Race", 0x6) {
        watcher.AttachView(&view);
    }
    void Fill(const std::vector<SequencerRow>& rows, size_t timelineColumns = 5) {
        resultviews::FillSequencerView(view, timelineColumns, rows);
        // The column table has to be read first, because the rebuild on the next line checks each
        // timeline against it.
        model.ReadSequencerColumns(view, &track);
        model.RebuildShownTimelines(&track, run);
    }
    TestTrack track;
    LinkedRun run;
    CVxView view{"lgView_Sequencer", 1, true, CParameters(), 0};
    RecordingViewObserver watcher;
    SequencerModel model;
};

TEST(SequencerModelTest, TimelinesColumnsAndLabels) {
    ModelFixture f;
    f.Fill({{7, 1, 0, "12", "Anna", {1, 3, 0, 0, 2}}});
    // Position, marker, number and name take columns 0 to 3, so the timeline with order n sits in
    // column 4 + n.
    EXPECT_EQ(f.model.GetTimelineColumns(), (std::vector<int32_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(Labels(f.model), (std::vector<std::string>{"SF", "S1", "103", "PI", "PO"}));
    EXPECT_EQ(f.model.GetColumns().position, 0);
    EXPECT_EQ(f.model.GetColumns().marker, 1);
    EXPECT_EQ(f.model.GetColumns().number, 2);
    EXPECT_EQ(f.model.GetColumns().name, 3);
    // The gap belongs to the results view, which this test does not read, so its column is still
    // -1.
    EXPECT_EQ(f.model.GetColumns().gap, -1);
    // Index 3 is PI, the first timeline with the pit lane flag; the three before it are the other
    // timelines.
    EXPECT_EQ(f.model.GetFirstPitLaneIndex(), 3);
    EXPECT_EQ(f.model.GetOtherTimelineCount(), 3);
    // Five squares of 15 pixels plus one 15 pixel gap before the pit lane make 90.
    EXPECT_EQ(f.model.GetAreaWidth(), 15 * 5 + 15);

    const CVxViewRow& row = *f.view.GetVisibleRow(0);
    std::vector<int> states;
    for (const auto& timeline : f.model.GetShownTimelines()) {
        states.push_back(f.model.GetState(row, timeline));
    }
    // A cell value of 3 shows as 2.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 0, 2}));
}

TEST(SequencerModelTest, AnIgnoredTimelineGivesOneSquareFewer) {
    ModelFixture f;
    f.Fill({});
    const int width = f.model.GetAreaWidth();
    // Changing the run alone does not touch the model; the rebuild on the next line applies it.
    // The columns need no second reading, as the view has not changed.
    f.run.SetIgnoredTimelines({102});
    f.model.RebuildShownTimelines(&f.track, f.run);
    EXPECT_EQ(Labels(f.model), (std::vector<std::string>{"SF", "103", "PI", "PO"}));
    // 90 pixels become 75: one square goes, and the gap before the pit lane stays.
    EXPECT_EQ(f.model.GetAreaWidth(), width - 15);
}

TEST(SequencerModelTest, TheTableHasRoomForTheLargestOrderNumber) {
    // Order numbers with gaps: 2 timelines, the largest number 6.
    TestTrack track({{201, 1, 0x2, "SF"}, {202, 6, 0, "S6"}});
    LinkedRun run(0x40000002, "Race", 0x6);
    CVxView view("lgView_Sequencer", 1, true, CParameters(), 0);
    RecordingViewObserver watcher;
    watcher.AttachView(&view);
    // The largest order is 6 and orders count from 0, so seven timeline columns are needed for
    // just two timelines.
    resultviews::FillSequencerView(view, 7, {{1, 1, 0, "5", "Bo", {0, 1, 0, 0, 0, 0, 3}}});
    SequencerModel model;
    model.ReadSequencerColumns(view, &track);
    model.RebuildShownTimelines(&track, run);
    ASSERT_EQ(model.GetTimelineColumns().size(), 7u);
    // The table is indexed by order: 4 + 1 = 5 and 4 + 6 = 10. Order 0 belongs to no timeline and
    // holds -1.
    EXPECT_EQ(model.GetTimelineColumns()[1], 5);
    EXPECT_EQ(model.GetTimelineColumns()[6], 10);
    EXPECT_EQ(model.GetTimelineColumns()[0], -1);
    const CVxViewRow& row = *view.GetVisibleRow(0);
    // The shown timelines are indexed by their place in the list, not by order. Entry 1 is the
    // timeline of order 6, whose cell value 3 reads as state 2.
    EXPECT_EQ(model.GetState(row, model.GetShownTimelines()[0]), 1);
    EXPECT_EQ(model.GetState(row, model.GetShownTimelines()[1]), 2);
}

TEST(SequencerModelTest, ATimelineAddedAfterTheColumnsIsLoggedAndLeftOut) {
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so the previous one must be put back
    // before the test ends. It is installed before the fixture is filled, so the count of one line
    // below also shows that the normal path logs nothing.
    const ZLog::Sink previous =
        ZLog::SetSink([&lines](std::string_view line) { lines.emplace_back(line); });
    ModelFixture f;
    f.Fill({});
    auto* late = new CBaseTimeline();
    late->SetId(199);
    late->SetOrder(9);
    f.track.AddTimeline(late);
    // The columns are deliberately not read again, so order 9 lies outside the five-entry table.
    // The track already owns the new timeline.
    f.model.RebuildShownTimelines(&f.track, f.run);
    ZLog::SetSink(previous);
    EXPECT_EQ(f.model.GetShownTimelines().size(), 5u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("199"), std::string::npos);

    // A timeline outside the table reads as not passed.
    const SequencerModel::Timeline outside{199, 0, 9, "199"};
    // Every cell holds 1, so a state of 0 can't come from reading some other timeline's column by
    // mistake.
    resultviews::FillSequencerView(f.view, 5, {{7, 1, 0, "12", "Anna", {1, 1, 1, 1, 1}}});
    EXPECT_EQ(f.model.GetState(*f.view.GetVisibleRow(0), outside), 0);
}

TEST(SequencerPainterTest, HeaderSetsThePitLaneApart) {
    ModelFixture f;
    f.Fill({});
    ZImageList images(16, 16);
    SequencerPainter painter(f.model, images);
    ZRecordingDC dc({0, 0, 1000, 80});
    painter.Paint(dc, &f.run, &f.view, nullptr, 1000, 0);
    const int left = f.model.GetAreaLeft();
    // No name or gap width has been set, so this is the fixed part of the left edge; the row test
    // adds both widths to it.
    EXPECT_EQ(left, 130);
    auto text = [](int x, int y, const std::string& s) {
        return "TextOut(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + s + "\")";
    };
    // The pit lane begins after three squares and the gap, at 130 + 45 + 15 = 190. Its labels are
    // drawn one pixel to the left, at 189 and 204, while the Pit caption sits at 190 itself.
    EXPECT_EQ(
        dc.CallsOf("TextOut("),
        (std::vector<std::string>{text(130, 75, "SF"), text(145, 75, "S1"), text(160, 75, "103"),
                                  text(189, 75, "PI"), text(204, 75, "PO"), text(130, 5, "Track"),
                                  text(130 + 15 * 3 + 15, 5, "Pit")}));
    // The lap-counting timeline's label is red, the others black.
    const auto colours = dc.CallsOf("SetTextColor(");
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[0], "SetTextColor(" + ZRecordingDC::Color(RGB(255, 0, 0)) + ")");
    EXPECT_EQ(colours[1], "SetTextColor(" + ZRecordingDC::Color(0) + ")");
}

// Checks the position and colours of the squares, and that the gap text is found by row id and not
// by row number.
TEST(SequencerPainterTest, RowsDrawSquaresByStateWithTheGapBeforeThePitLane) {
    ModelFixture f;
    f.Fill({{7, 1, 0, "12", "Anna", {1, 3, 0, 0, 2}}, {8, 2, 0, "5", "Bo", {0, 0, 0, 1, 0}}});
    CVxView results("lgView_Results", 2, false, CParameters(), 0);
    RecordingViewObserver watcher;
    watcher.AttachView(&results);
    // The results list the rows in the opposite order to the sequencer, so matching them by index
    // would put the gap on the wrong line.
    resultviews::FillResultsView(results, {{8, "+1.234"}, {7, ""}});
    f.model.ReadResultsColumns(results);
    // The painter takes both widths from the model. Here they are set by hand, with values that
    // make the expected positions easy to work out.
    f.model.SetNameWidth(40);
    f.model.SetGapWidth(30);
    ZImageList images(16, 16);
    SequencerPainter painter(f.model, images);
    ZRecordingDC dc({0, 80, 1000, 200});
    painter.Paint(dc, &f.run, &f.view, &results, 1000, 0);
    const int left = 40 + 30 + 130;
    const auto squares = dc.CallsOf("Draw3dRect(");
    // Two rows of five timelines. A row's squares are recorded together, so index 8 is the fourth
    // square of the second row.
    ASSERT_EQ(squares.size(), 10u);
    auto square = [](int x, int y, COLORREF a, COLORREF b) {
        return "Draw3dRect(" + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(x + 14) + "," + std::to_string(y + 14) + "," +
               ZRecordingDC::Color(a) + "," + ZRecordingDC::Color(b) + ")";
    };
    // The first row starts at 66 + 15 = 81 and the second 15 pixels lower, at 96.
    const int top = 66 + 15;
    EXPECT_EQ(squares[0], square(left, top, RGB(0, 255, 0), RGB(50, 155, 50)));
    EXPECT_EQ(squares[1], square(left + 15, top, RGB(255, 255, 0), RGB(155, 155, 50)));
    EXPECT_EQ(squares[2], square(left + 30, top, RGB(100, 100, 100), RGB(150, 150, 150)));
    // The first pit lane square: 60 is three squares plus the gap. A pit timeline not passed is
    // drawn in blue, where the track square before it is grey.
    EXPECT_EQ(squares[3], square(left + 60, top, RGB(40, 50, 100), RGB(60, 70, 200)));
    EXPECT_EQ(squares[4], square(left + 75, top, RGB(255, 255, 0), RGB(155, 155, 50)));
    EXPECT_EQ(squares[8], square(left + 60, top + 15, RGB(0, 255, 0), RGB(50, 155, 50)));
    // The gap of the results row with the same id.
    const auto texts = dc.CallsOf("DrawText(\"+1.234\"");
    ASSERT_EQ(texts.size(), 1u);
    // The text belongs to id 8, the second row, so it is expected at x = 2 + 103 + 40 = 145 and y
    // = 96.
    EXPECT_NE(texts[0].find("," + std::to_string(2 + 103 + 40) + "," + std::to_string(top + 15)),
              std::string::npos)
        << texts[0];
}

// The run and both views may all be null. The painter then draws the notice alone, here expected
// as its text key, and no squares.
TEST(SequencerPainterTest, WithoutARunTheHeaderShowsTheNotice) {
    SequencerModel model;
    ZImageList images(16, 16);
    SequencerPainter painter(model, images);
    ZRecordingDC dc({0, 0, 400, 300});
    painter.Paint(dc, nullptr, nullptr, nullptr, 400, 0);
    EXPECT_EQ(dc.CallsOf("TextOut("),
              (std::vector<std::string>{"TextOut(15,0,\"lgHeader_No_Active_Run\")"}));
    EXPECT_TRUE(dc.CallsOf("Draw3dRect(").empty());
}

class SequencerWndTest : public ::testing::Test {
protected:
    SequencerWndTest() : m_comm(&m_module, 1), m_track(FiveTimelines()) {
        // Qt needs its application object before the first widget is made, and each test creates a
        // window.
        OffscreenApplication::Get();
        m_run.Link(nullptr, &m_track);
    }

    // m_comm is given the address of m_module, so the module must stay declared before it.
    FakeModule m_module;
    CRMComm m_comm;
    TestTrack m_track;
    LinkedRun m_run{0x40000001, "Race", 0x6, 2};
};

TEST_F(SequencerWndTest, OpensBothViewsAndFollowsTheRun) {
    CRMSequencerWnd window;
    window.SetData(&m_comm);
    window.SetRun(&m_run);
    // Setting the run is what opens the views; without them the lines below would go through null
    // pointers.
    ASSERT_NE(window.GetSequencerView(), nullptr);
    ASSERT_NE(window.GetResultsView(), nullptr);
    EXPECT_TRUE(window.GetSequencerView()->IsPrivate());
    EXPECT_EQ(window.GetSequencerView()->GetParameters().GetStringValue("UniqueID"), "1073741825");
    EXPECT_EQ(window.GetResultsView()->GetParameters().GetStringValue("SortType"), "0");

    // The rows arrive with position 2 first, so that the sorting checked below has something to
    // do.
    resultviews::FillSequencerView(*window.GetSequencerView(), 5,
                                   {{8, 2, 0, "5", "Bo", {}}, {7, 1, 0, "12", "Anna", {}}});
    resultviews::FillResultsView(*window.GetResultsView(), {{7, ""}, {8, "+1.2"}});
    // The test does not call the model here: filling the views is enough for the window to read
    // the columns, rebuild the timelines and measure the text widths.
    EXPECT_EQ(window.GetModel().GetShownTimelines().size(), 5u);
    // Sorted on the position.
    EXPECT_EQ(window.GetSequencerView()->GetVisibleRow(0)->GetId(), 7);
    EXPECT_GT(window.GetModel().GetNameWidth(), 0);
    EXPECT_GT(window.GetModel().GetGapWidth(), 0);

    // A change of the run's ignored timelines shows at once.
    m_run.SetIgnoredTimelines({103});
    // The handler is called by hand to tell the window about the changed run. Of the five
    // timelines, 103 goes and four remain.
    window.OnRunsChanged(2, &m_run, 0);
    EXPECT_EQ(window.GetModel().GetShownTimelines().size(), 4u);

    window.Close();
    EXPECT_EQ(window.GetSequencerView(), nullptr);
    EXPECT_EQ(window.GetRun(), nullptr);
    EXPECT_TRUE(window.GetModel().GetShownTimelines().empty());
}

// The views are deleted while the window still uses them. It has to drop its pointers to both, and
// the run with them, or it would go on using freed views.
TEST_F(SequencerWndTest, AViewThatGoesClosesTheWindowsState) {
    CRMSequencerWnd window;
    window.SetData(&m_comm);
    window.SetRun(&m_run);
    resultviews::FillSequencerView(*window.GetSequencerView(), 5, {});
    m_comm.DeleteAllViews();
    EXPECT_EQ(window.GetRun(), nullptr);
    EXPECT_EQ(window.GetSequencerView(), nullptr);
    EXPECT_EQ(window.GetResultsView(), nullptr);
}

// The rows mix cell values 0 to 3 on both sides of the pit lane gap, so the picture shows the
// different square colours. The check is that the image is not blank; its content is not compared.
TEST_F(SequencerWndTest, Screenshot) {
    CRMSequencerWnd window;
    window.resize(520, 260);
    window.SetData(&m_comm);
    window.SetRun(&m_run);
    resultviews::FillSequencerView(*window.GetSequencerView(), 5,
                                   {{7, 1, 0, "12", "Anna Berg", {1, 1, 3, 0, 0}},
                                    {8, 2, 0, "5", "Bo Lund", {1, 1, 0, 0, 0}},
                                    {9, 3, 0, "33", "Carl Dahl", {1, 0, 0, 1, 1}},
                                    {10, 4, 0, "8", "Dora Ek", {2, 0, 0, 0, 0}}});
    resultviews::FillResultsView(*window.GetResultsView(),
                                 {{7, ""}, {8, "+0.812"}, {9, "+4.310"}, {10, "1 Lap"}});
    window.show();
    const std::string path = Screenshot::Write(window, "controls", "sequencer");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
    window.Close();
}

}  // namespace
