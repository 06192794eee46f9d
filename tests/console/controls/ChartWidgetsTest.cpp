// The chart windows offscreen over a real lap view and results view of a comm client: the
// competitor chart's run, clicks, sort menu, profile and the one re-sort after a burst of
// changes; the lap chart's rows, clicks and drag and drop committed through the lap view, with
// foreign drag data refused; the lap progress bar; and the screenshots of each.
#include "console/controls/RMCompetitorChart.h"
#include "console/controls/RMLapProgressBar.h"
#include "console/controls/RMLapchart.h"
#include "console/controls/RMLapchartCallback.h"

#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Run.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZServices.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestPng.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times are in microseconds, so kRaceStart is 50,400 seconds, or 14 hours. The fixtures load a
// comm client and feed it the messages a server would send; the charts follow its views, and the
// tests read the charts' models, the messages sent back, the recorded drawing calls or a few
// pixels. Input goes to the viewports as Qt events, and the competitor chart's re-sort timer is
// fired by hand, so no test waits for real time. The current style table is one shared pointer,
// which has to be set before the charts draw and cleared before the table goes.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kRaceStart = 14 * 3600 * kSecond;

// A window that keeps the messages posted to it.
class ParentWindow : public QWidget, public ZWnd {
public:
    // QWidget is the first base and so already constructed when ZWnd is given the window.
    ParentWindow() : ZWnd(this) {}
    std::vector<std::pair<uint32_t, uint64_t>> messages;

protected:
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override {
        // Only the message and wParam are kept, since wParam carries the competitor id the tests
        // look for. The message still goes on to the base class.
        messages.emplace_back(message, wParam);
        return ZWnd::OnMessage(message, wParam, lParam);
    }
};

// Ids are stored instead of row pointers, so the lists can be compared after the view has changed
// its rows.
class RecordingCallback : public CRMLapchartCallback {
public:
    void OnTileClick(const CRMLapViewRow* row) override { clicks.push_back(row->GetId()); }
    void OnTileRightClick(const CRMLapViewRow* row) override { rightClicks.push_back(row->GetId()); }
    std::vector<uint32_t> clicks;
    std::vector<uint32_t> rightClicks;
};

// A competitor chart that lets the test fire its timers.
class TestCompetitorChart : public CRMCompetitorChart {
public:
    using CRMCompetitorChart::CRMCompetitorChart;
    using CRMCompetitorChart::OnTimer;
};

class ChartWidgetsTest : public ::testing::Test, public RMCommFixture {
protected:
    // Before any widget of a derived fixture is made.
    ChartWidgetsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        // The pointer refers to a member of this fixture, which is why TearDown resets it before
        // the fixture is destroyed.
        CZelStyleTable::SetCurrent(&m_styles);
        Load();
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // The result of FindRun is dereferenced unchecked, so this may be called only after Load.
    CRun& Run() { return *Comm().FindRun(kRun); }

    // The run's competitor list as the data manager answers the chart's opening of it.
    void DeliverCompetitors(int count) {
        Deliver(DM_OpenRun, [count](CVxBuffer& b) {
            b.PutUInt32(kRun);
            b.PutInt32(count);
            // Start numbers are three times the id, so competitor 4 has number "12". A chart that
            // mixed up ids and numbers would show.
            for (int i = 1; i <= count; ++i) {
                CBaseCompetitor competitor;
                competitor.SetId(static_cast<uint32_t>(i));
                competitor.SetNumber(std::to_string(i * 3));
                competitor.SetLastName("Driver " + std::to_string(i));
                competitor.SetRegistration("R" + std::to_string(i));
                competitor.Serialize(b, false);
            }
        });
    }

    // A race of `cars` cars over `laps` laps: a passing a car a lap, a manual passing and a
    // flag now and then.
    std::vector<RMLapRow> Race(int cars, int laps) {
        // Ids count up from 1 in the order the rows are made, and tests address rows by them. With
        // 4 cars, lap 1 has rows 1 to 4, lap 2 rows 5 to 8 and the flag row 9, and lap 3 rows 10
        // to 13.
        std::vector<RMLapRow> rows;
        uint32_t id = 1;
        for (int lap = 1; lap <= laps; ++lap) {
            for (int car = 1; car <= cars; ++car) {
                // Laps are 62 seconds apart and cars 2 seconds: car 2 in lap 2 passes 2 * 62 + 2 *
                // 2 = 128 seconds after the start. Car 3's passings are the manual ones, the only
                // kind the drag tests move.
                RMLapRow row = LapRow(id++, kRaceStart + (lap * 62 + car * 2) * kSecond, car,
                                      car == 3 ? CRMLapViewRow::kKindManual : 0);
                row.leadLaps = static_cast<uint16_t>(lap);
                // The last car is always a lap down, so its own lap differs from the leader's lap.
                // In lap 1 it has lap 0 but leadLaps 1.
                row.lap = static_cast<uint16_t>(car == cars ? lap - 1 : lap);
                row.flags |= 1u << 16;
                rows.push_back(row);
            }
            if (lap == 2) {
                // The flag is appended after the passings of lap 2 although its time, 125 seconds,
                // is before car 1's 126, so the rows do not arrive in order of time.
                RMLapRow flag = LapRow(id++, kRaceStart + (lap * 62 + 1) * kSecond, -1,
                                       CRMLapViewRow::kKindFlag);
                flag.leadLaps = static_cast<uint16_t>(lap);
                flag.flags |= 2u << 16;
                rows.push_back(flag);
            }
        }
        return rows;
    }

    CZelStyleTable m_styles;
};

// ---- Lap chart -------------------------------------------------------------------------------

class LapchartWidgetTest : public ChartWidgetsTest {
protected:
    void Show(uint8_t type, uint32_t runFlags, int width, int height) {
        // Type and flags are set before SetRun, so that the chart finds them when it opens the
        // run. The flags are added to those the run already has.
        Run().SetType(type);
        Run().SetFlags(Run().GetFlags() | runFlags);
        m_chart = std::make_unique<CRMLapchart>(nullptr);
        m_chart->resize(width, height);
        // Comm, style and callback are in place before SetRun.
        m_chart->SetComm(&Comm());
        m_chart->SetStyle(14527, 14520, &m_callback);
        m_chart->SetRun(kRun);
        // The run's competitors, which the lap view's rows name.
        DeliverCompetitors(10);
        m_chart->show();
    }

    // The centre of a tile's upper (dy < 0) or lower half in the viewport.
    QPoint PointIn(uint32_t rowId, int dy) const {
        // The row must have a tile, as the pointer is used unchecked. The visible rectangle takes
        // the scroll position into account, so the point is right only until the chart scrolls or
        // lays out again.
        const CRMLapchartEntry* tile = m_chart->GetModel().FindTile(rowId);
        const ZRect r = m_chart->GetModel().GetVisibleRect(*tile);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 + dy};
    }

    // Drags the data over the point and drops it; whether the chart took it.
    bool DropAt(QMimeData& data, QPoint point) {
        // The events go straight to the viewport, without a system drag. They keep the order of a
        // real one, since Qt hands moves and the drop to the widget that accepted the enter.
        QWidget* viewport = m_chart->viewport();
        QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }

    // The rows of the lap-view changes sent to the server since the last ClearSent.
    std::vector<RMLapRow> Committed() {
        std::vector<RMLapRow> rows;
        // Sent() keeps everything since the last ClearSent, so a test has to clear it before the
        // action it wants to measure. Messages with other ids are skipped.
        for (CMessage* message : Sent()) {
            if (message->GetId() != RM_LapRowsChanged) {
                continue;
            }
            // The message was just written, so it is rewound to be read from its beginning.
            message->Rewind();
            RMLapRowList list;
            EXPECT_TRUE(list.ReadFrom(*message, LapRowForm::kToServer));
            rows.insert(rows.end(), list.rows.begin(), list.rows.end());
        }
        return rows;
    }

    // Declared before m_chart, so the chart, which holds its address, is destroyed first.
    RecordingCallback m_callback;
    std::unique_ptr<CRMLapchart> m_chart;
};

TEST_F(LapchartWidgetTest, ARaceShowsOneColumnPerLapAndFollowsTheNewestLap) {
    Show(CBaseRun::kTypeRace, 0, 640, 300);
    DeliverRows(RM_LapRows, Race(8, 14));
    const LapchartModel& model = m_chart->GetModel();
    // Columns are indexed by the leader's lap and start at 0, so 14 laps make 15 columns and the
    // first is empty. The lapped car stands in the leader's column as well, hence 8 tiles in
    // column 1.
    ASSERT_EQ(model.GetColumns().size(), 15u);
    EXPECT_TRUE(model.GetColumns()[0]->GetTiles().empty());
    EXPECT_EQ(model.GetColumns()[1]->GetTiles().size(), 8u);
    EXPECT_EQ(model.GetColumns()[2]->GetTiles().size(), 9u);  // with the flag
    // The chart has scrolled to its end; the scroll bar check below proves that there was
    // something to scroll.
    EXPECT_EQ(model.GetOffset(), model.GetExtent() - model.GetClientSize());
    EXPECT_TRUE(m_chart->horizontalScrollBar()->maximum() > 0);

    // The lambda is called on the spot and passes one finished row. Id 500 is free, as the race
    // above ends at 113, and lap 15 adds a sixteenth column.
    DeliverRowAdded([&] {
        RMLapRow row = LapRow(500, kRaceStart + 15 * 62 * kSecond, 1);
        row.leadLaps = 15;
        row.lap = 15;
        return row;
    }());
    EXPECT_EQ(model.GetColumns().size(), 16u);
    EXPECT_EQ(model.GetOffset(), model.GetExtent() - model.GetClientSize());

    const std::string shot = Screenshot::Write(*m_chart, "lapchart", "race");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
}

TEST_F(LapchartWidgetTest, APracticeAndASingleCarRunLookTheirWay) {
    Show(CBaseRun::kTypePractice, 0, 500, 260);
    DeliverRows(RM_LapRows, Race(6, 5));
    // All laps of a practice share one column, where the race had one per lap.
    ASSERT_EQ(m_chart->GetModel().GetColumns().size(), 1u);
    EXPECT_EQ(m_chart->GetModel().GetTitle(), " - lgLabel_Practice -");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_chart, "lapchart", "practice")));

    // The run is closed before its type and flags change and opened again afterwards, so the
    // second layout comes from a fresh SetRun.
    m_chart->CloseRun();
    EXPECT_EQ(m_chart->GetModel().GetTileCount(), 0u);
    Run().SetType(CBaseRun::kTypeQualifying);
    Run().SetFlags(Run().GetFlags() | LapchartModel::kSingleCarRun);
    m_chart->SetRun(kRun);
    // Closing let go of the rows; the view asks for them again.
    DeliverRows(RM_LapRows, Race(6, 5));
    EXPECT_TRUE(m_chart->GetModel().IsRowsLayout());
    // 6 cars over 5 laps give 30 passings, and the flag makes 31.
    EXPECT_EQ(m_chart->GetModel().GetTileCount(), 31u);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_chart, "lapchart", "single-car")));
}

TEST_F(LapchartWidgetTest, AClickReachesTheCallbackAndANonDraggableGreenFlagIsClickedToo) {
    Show(CBaseRun::kTypeRace, 0, 640, 300);
    std::vector<RMLapRow> rows = Race(4, 3);
    // Id 90 is free, as the race has rows 1 to 13. At 63 seconds the flag comes just before car
    // 1's first passing at 64, in column 1.
    RMLapRow green = LapRow(90, kRaceStart + 63 * kSecond, -1, CRMLapViewRow::kKindFlag);
    green.flags |= 1u << 16;
    green.leadLaps = 1;
    green.time4 = 5;
    green.time5 = 6;
    rows.push_back(green);
    DeliverRows(RM_LapRows, rows);
    QWidget* viewport = m_chart->viewport();
    // Row 90 is the green flag, row 2 a decoder passing and row 3 a manual one. The two lists
    // check that left and right clicks are told apart and that each click arrives once, in order.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointIn(90, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointIn(2, 0));
    QTest::mouseClick(viewport, Qt::RightButton, {}, PointIn(3, 0));
    EXPECT_EQ(m_callback.clicks, (std::vector<uint32_t>{90, 2}));
    EXPECT_EQ(m_callback.rightClicks, (std::vector<uint32_t>{3}));
}

TEST_F(LapchartWidgetTest, ADropCommitsTheDraggedRowJustBeforeOrAfterTheTarget) {
    Show(CBaseRun::kTypeRace, 0, 640, 300);
    DeliverRows(RM_LapRows, Race(4, 3));
    CRMLapView* view = m_chart->GetLapView();
    // Row 3 is the manual passing of car 3 in lap 1; row 6 car 2 in lap 2.
    const int64_t target = view->FindRow(6)->GetPassingTime();
    struct Half {
        int dy;
        int64_t time;
    };
    // A drop on the lower half puts the row 1000 microseconds after the target, one on the upper
    // half the same amount before it. The view is not changed by either drop, so both rounds start
    // from the same times.
    for (const Half half : {Half{5, target + 1000}, Half{-5, target - 1000}}) {
        ClearSent();
        std::unique_ptr<QMimeData> data(CRMLapchart::MakeDragData(3));
        EXPECT_TRUE(DropAt(*data, PointIn(6, half.dy)));
        const std::vector<RMLapRow> committed = Committed();
        ASSERT_EQ(committed.size(), 1u);
        EXPECT_EQ(committed[0].rowId, 3u);
        EXPECT_EQ(committed[0].passingTime, half.time);
        // The tile stays until the changed row comes back.
        EXPECT_EQ(m_chart->GetModel().FindTile(3)->GetTime(), view->FindRow(3)->GetPassingTime());
        EXPECT_EQ(m_chart->GetModel().FindTile(6)->GetDropMark(), CRMLapchartEntry::kNoDrop);
    }

    // This plays the server's answer to the first drop: the same row with its new time and the
    // leader's lap it now belongs to.
    RMLapRow moved = view->FindRow(3)->GetFields();
    moved.passingTime = target + 1000;
    moved.leadLaps = 2;
    DeliverRows(RM_LapRowsChanged, {moved});
    const CRMLapchartEntry* tile = m_chart->GetModel().FindTile(3);
    // The tile moves from column 1 to column 2 and must stand directly after row 6.
    EXPECT_EQ(tile->GetColumn()->GetNumber(), 2);
    const std::vector<CRMLapchartEntry*>& column = tile->GetColumn()->GetTiles();
    const auto at = std::find(column.begin(), column.end(), tile) - column.begin();
    EXPECT_EQ(column[static_cast<size_t>(at) - 1]->GetRowId(), 6u);
}

TEST_F(LapchartWidgetTest, ForeignDragDataIsRefusedAndNothingIsCommitted) {
    Show(CBaseRun::kTypeRace, 0, 640, 300);
    DeliverRows(RM_LapRows, Race(4, 3));
    // A row of the other run's lap view.
    CRMLapView* other = Comm().GetLapView(kOtherRun, 0);
    // The other run's view is attached to an observer and given row 700, so that this id exists,
    // but not in the run the chart shows.
    RecordingLapObserver watcher;
    watcher.AttachLapView(other);
    DeliverRows(RM_LapRows, {LapRow(700, kRaceStart, 1, CRMLapViewRow::kKindManual)}, kOtherRun);
    // Whatever opening the second view sent is discarded, so Committed sees only what the drops
    // cause.
    ClearSent();

    // The lower half of row 6 is a valid target, as the previous test shows, so each refusal must
    // come from the data.
    const QPoint point = PointIn(6, 5);
    struct Case {
        std::string name;
        std::string format;
        QByteArray bytes;
    };
    // The ids are four bytes, lowest first: BC 02 is 700, the other run's row, and 39 05 is 1337,
    // which no run has. The first three cases carry id 3, which may be dragged, so only the length
    // or the format can refuse them. Row 1 is not a manual passing, and row 6 is the target
    // itself. The lengths are given because the bytes contain zeros.
    const std::vector<Case> cases = {
        {"three bytes", CRMLapchart::kDragFormat, QByteArray("\x03\x00\x00", 3)},
        {"five bytes", CRMLapchart::kDragFormat, QByteArray("\x03\x00\x00\x00\x00", 5)},
        {"another type", "text/plain", QByteArray("\x03\x00\x00\x00", 4)},
        {"another run's row", CRMLapchart::kDragFormat, QByteArray("\xBC\x02\x00\x00", 4)},
        {"no such row", CRMLapchart::kDragFormat, QByteArray("\x39\x05\x00\x00", 4)},
        {"a decoder passing", CRMLapchart::kDragFormat, QByteArray("\x01\x00\x00\x00", 4)},
        {"itself", CRMLapchart::kDragFormat, QByteArray("\x06\x00\x00\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        data.setData(QString::fromStdString(c.format), c.bytes);
        EXPECT_FALSE(DropAt(data, point));
        EXPECT_TRUE(Committed().empty());
        EXPECT_EQ(m_chart->GetModel().FindTile(6)->GetDropMark(), CRMLapchartEntry::kNoDrop);
    }
    uint32_t id = 0;
    // Four different bytes show the order in which they are written. No row has this id, so
    // reading the data does not look it up; that is left to the drop.
    std::unique_ptr<QMimeData> ours(CRMLapchart::MakeDragData(0x01020304));
    ASSERT_TRUE(CRMLapchart::ReadDragData(ours.get(), id));
    EXPECT_EQ(id, 0x01020304u);
    EXPECT_EQ(ours->data(CRMLapchart::kDragFormat), QByteArray("\x04\x03\x02\x01", 4));
}

TEST_F(LapchartWidgetTest, RemovedRowsLeaveAndAClearedViewEmptiesTheChart) {
    Show(CBaseRun::kTypeRace, 0, 640, 300);
    DeliverRows(RM_LapRows, Race(2, 3));
    // Columns 0 to 3, of which column 0 is empty.
    ASSERT_EQ(m_chart->GetModel().GetColumns().size(), 4u);
    CRMLapView* view = m_chart->GetLapView();
    // The last lap's rows lose their times.
    std::vector<RMLapRow> gone;
    // With 2 cars, lap 2 has rows 3 and 4 and the flag is row 5, so lap 3 has rows 6 and 7.
    for (const uint32_t id : {6u, 7u}) {
        RMLapRow row = view->FindRow(id)->GetFields();
        // A changed row without a time counts as removed. With both its rows gone, column 3 goes
        // too.
        row.passingTime = RMLapRow::kNoTime;
        gone.push_back(row);
    }
    DeliverRows(RM_LapRowsChanged, gone);
    EXPECT_EQ(m_chart->GetModel().GetColumns().size(), 3u);
    EXPECT_EQ(m_chart->GetModel().FindTile(6), nullptr);

    view->ClearRows();
    EXPECT_EQ(m_chart->GetModel().GetTileCount(), 0u);
    // Clearing removes even the empty column 0, which stays as long as there are rows.
    EXPECT_TRUE(m_chart->GetModel().GetColumns().empty());
}

// ---- Competitor chart ------------------------------------------------------------------------

class CompetitorChartWidgetTest : public ChartWidgetsTest {
protected:
    void SetUp() override {
        ChartWidgetsTest::SetUp();
        // The fake runner records the menu and returns a queued choice at once; a real menu would
        // wait for input.
        ZServices::SetMenuRunner(&m_services.menuRunner);
    }

    // The chart in a parent window showing kRun with its competitors and results.
    void Show(int count) {
        // The chart is made as a child of the parent window, so the fixture keeps only a plain
        // pointer to it.
        m_chart = new TestCompetitorChart(&m_parent);
        m_chart->resize(260, 200);
        m_chart->SetComm(&Comm());
        m_chart->SetRun(kRun);
        DeliverCompetitors(count);
        m_parent.show();
        // The chart gives out its view as const; the cast lets the test feed it the way the
        // server's messages would.
        CVxView* view = const_cast<CVxView*>(m_chart->GetView());
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still go
        // on.
        ASSERT_NE(view, nullptr);
        // The order of these five columns is the order of the cells in SetResults; change both
        // together.
        ApplyColumns(*view, ViewMessages::ColumnBlock(
                                {}, {{0, "lgHeader_Pos", "Pos"},
                                     {0, "lgHeader_Marker", ""},
                                     {4, "lgHeader_LastTm", "Last"},
                                     {4, "lgHeader_TimeOfDay", "Time"},
                                     {0, "lgHeader_RMFlags", ""}}));
        SetResults(count, 0);
    }

    // Results of every car: car i at position i, or reversed.
    void SetResults(int count, int shift) {
        std::vector<Bytes> rows;
        for (int i = 1; i <= count; ++i) {
            // Any shift other than 0 reverses the order: of 12 cars, car 1 then has position 12
            // and car 12 position 1.
            const uint32_t position = static_cast<uint32_t>(shift == 0 ? i : count + 1 - i);
            using namespace ViewMessages;
            // Car i passed i * 4 seconds before the clock's time with a last lap of 60 seconds, so
            // car 1 is 4 seconds into its lap. Of 12 cars, only car 7 gets a marker; cars 5 and 10
            // get one flag value and cars 4, 8 and 12 another. Neither times nor flags change when
            // the positions are reversed.
            rows.push_back(Row(i, 0,
                               Cat({DWordCell(position), DWordCell(i % 7 == 0 ? 1 : 0xFFFFFFFF),
                                    TimeCell(60 * kSecond, ""),
                                    TimeCell(m_clock.GetClockTimeUs() - i * 4 * kSecond, ""),
                                    DWordCell(i % 5 == 0 ? 0x800 : (i % 4 == 0 ? 12 : 0))})));
        }
        ApplyFull(*const_cast<CVxView*>(m_chart->GetView()), ViewMessages::Update({}, rows));
    }

    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> ids;
        for (const auto& tile : m_chart->GetModel().GetTiles()) {
            ids.push_back(tile->GetCompetitor()->GetId());
        }
        return ids;
    }

    // The clock starts an hour after the race and moves only when told, so repeated results carry
    // the same times.
    CManualClock m_clock{kRaceStart + 3600 * kSecond};
    FakeServices m_services;
    TestProfile m_profile;
    ParentWindow m_parent;
    TestCompetitorChart* m_chart = nullptr;
};

TEST_F(CompetitorChartWidgetTest, ShowsTheRunsCompetitorsAndSortsOnceAfterABurstOfChanges) {
    Show(12);
    ASSERT_EQ(m_chart->GetModel().GetTiles().size(), 12u);
    EXPECT_TRUE(m_chart->HasTimer(CRMCompetitorChart::kProgressTimer));
    EXPECT_TRUE(m_chart->HasTimer(CRMCompetitorChart::kResortTimer));
    // The timer is fired by hand; it sorts the tiles and then stops itself.
    m_chart->OnTimer(CRMCompetitorChart::kResortTimer);
    EXPECT_FALSE(m_chart->HasTimer(CRMCompetitorChart::kResortTimer));
    // By track position: the leader (car 1, passed last) first.
    EXPECT_EQ(Order().front(), 1u);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_parent, "competitor", "chart")));

    // A burst of changes reverses the order once.
    m_chart->GetModel();
    // Each of the five updates asks for a sort, but the order stays as it was until the one
    // pending timer fires. Car 12, which now has position 1, then comes first.
    for (int i = 0; i < 5; ++i) {
        SetResults(12, 1);
    }
    EXPECT_TRUE(m_chart->HasTimer(CRMCompetitorChart::kResortTimer));
    EXPECT_EQ(Order().front(), 1u);
    m_chart->OnTimer(CRMCompetitorChart::kResortTimer);
    EXPECT_FALSE(m_chart->HasTimer(CRMCompetitorChart::kResortTimer));
    EXPECT_EQ(Order().front(), 12u);

    m_chart->CloseRun();
    EXPECT_TRUE(m_chart->GetModel().GetTiles().empty());
    EXPECT_FALSE(m_chart->HasTimer(CRMCompetitorChart::kProgressTimer));
}

TEST_F(CompetitorChartWidgetTest, AClickOnATilePostsItsCompetitorAndOnTheBackgroundDrags) {
    Show(12);
    // The pending sort is done first, so that the second tile is in its final place when its
    // rectangle is read.
    m_chart->OnTimer(CRMCompetitorChart::kResortTimer);
    QWidget* viewport = m_chart->viewport();
    const CRMCompetitorTile& second = *m_chart->GetModel().GetTiles()[1];
    const ZRect r = second.GetDrawnRect();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
    // The chart posts its message instead of sending it, so the parent's queue has to be delivered
    // before the check.
    QApplication::sendPostedEvents(&m_parent);
    ASSERT_EQ(m_parent.messages.size(), 1u);
    EXPECT_EQ(m_parent.messages[0].first, CRMCompetitorChart::kClickMessage);
    EXPECT_EQ(m_parent.messages[0].second, second.GetCompetitor()->GetId());

    // 12 tiles in rows of two: 6 rows, 182 pixels of content in a shorter window.
    const int height = viewport->height();
    ASSERT_LT(height, m_chart->GetModel().GetContentHeight());
    // The mouse goes up 50 pixels in two steps, from 100 to 90 and then to 50. The offset must be
    // the whole distance, but no more than the content beyond the window: a viewport 160 high
    // would stop at 182 - 160 = 22.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(250, 100));
    QTest::mouseMove(viewport, QPoint(250, 90));
    QTest::mouseMove(viewport, QPoint(250, 50));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(m_chart->GetModel().GetOffset(),
              std::min(50, m_chart->GetModel().GetContentHeight() - height));
    QApplication::sendPostedEvents(&m_parent);
    // Still the one message from the tile, so a drag is not taken for a click.
    EXPECT_EQ(m_parent.messages.size(), 1u);
}

TEST_F(CompetitorChartWidgetTest, TheSortMenuChoiceIsKeptInTheProfile) {
    Show(4);
    // The choice is queued before the click, because the menu is answered while the click is being
    // handled.
    m_services.menuRunner.choices.push_back(30000);
    QTest::mouseClick(m_chart->viewport(), Qt::RightButton, {}, QPoint(10, 100));
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[0];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].command, 30002u);
    // The menu was recorded before the choice took effect, so the check mark is on the default
    // method, not on the one chosen.
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[2].command, 30000u);
    EXPECT_EQ(m_chart->GetModel().GetSortMethod(), CompetitorChartModel::kSortNumber);

    // The first chart is destroyed, so the new one can have the method only from the profile.
    delete m_chart;
    m_chart = nullptr;
    TestCompetitorChart next(&m_parent);
    next.SetComm(&Comm());
    EXPECT_EQ(next.GetModel().GetSortMethod(), CompetitorChartModel::kSortNumber);
}

TEST_F(CompetitorChartWidgetTest, AnUnknownRunLeavesTheChartEmpty) {
    TestCompetitorChart chart(&m_parent);
    chart.SetComm(&Comm());
    // The client has no run with this id. The chart then keeps no run and starts no progress
    // timer.
    chart.SetRun(0x40000077);
    EXPECT_EQ(chart.GetRun(), nullptr);
    EXPECT_FALSE(chart.HasTimer(CRMCompetitorChart::kProgressTimer));
}

// ---- Lap progress bar ------------------------------------------------------------------------

// A lap picture 200 x 24, dark with a lighter line.
CZelPng LapPicture() {
    TestPng png;
    png.width = 200;
    png.height = 24;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The grey rises by one every four columns, from 40 at the left to 89 at column 199,
            // so a pixel's shade tells which part of the picture is drawn there. Row 12 is the
            // lighter line.
            const uint32_t grey = y == 12 ? 200 : 40 + x / 4;
            png.samples.insert(png.samples.end(), {grey, grey, grey});
        }
    }
    const std::string file = png.Encode();
    CZelPng picture;
    // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE(picture.ReadFromMemory(file.data(), file.size()));
    return picture;
}

TEST(LapProgressBarTest, TheMarkerMovesAlongThePictureAndShowsOnlyWithText) {
    // This test has no fixture, so it makes the application itself and sets and clears the style
    // table.
    OffscreenApplication::Get();
    CZelStyleTable styles;
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    CRMLapProgressBar bar(nullptr);
    bar.resize(300, 24);
    bar.SetPicture(LapPicture());

    // Without text only the picture.
    bar.SetProgress(40);
    ZRecordingDC plain({0, 0, 300, 24});
    bar.Draw(plain);
    EXPECT_TRUE(plain.CallsOf("Ellipse(").empty());

    bar.SetText("P3");
    struct Case {
        double progress;
        int width;
        int right;
    };
    // The narrower of picture (200) and window sets the run of the marker.
    for (const Case c : {Case{0, 300, 32}, Case{100, 300, 200}, Case{50, 300, 116},
                         Case{100, 120, 120}}) {
        SCOPED_TRACE(c.progress);
        bar.resize(c.width, 24);
        bar.SetProgress(c.progress);
        EXPECT_EQ(bar.GetMarkerRight(), c.right);
        ZRecordingDC dc({0, 0, c.width, 24});
        bar.Draw(dc);
        const std::vector<std::string> ellipses = dc.CallsOf("Ellipse(");
        ASSERT_EQ(ellipses.size(), 1u);
        // The marker fills the full height of 24.
        EXPECT_EQ(ellipses[0], "Ellipse(" + std::to_string(c.right - 32) + ",0," +
                                   std::to_string(c.right) + ",24)");
        const std::vector<std::string> texts = dc.CallsOf("DrawText(");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("DrawText(\"P3\"", 0), 0u);
    }
    // A picture wider than the window shows its right end.
    bar.resize(150, 24);
    QImage image(150, 24, QImage::Format_RGB32);
    {
        // The inner block ends the drawing context before the image's pixels are read.
        ZQtDC dc(&image);
        bar.Draw(dc);
    }
    EXPECT_EQ(qGreen(image.pixel(0, 0)), 40 + 50 / 4);
    EXPECT_EQ(qGreen(image.pixel(149, 0)), 40 + 199 / 4);

    bar.resize(260, 24);
    bar.SetProgress(65);
    bar.show();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(bar, "lap", "progress")));
    // The table is a local variable, so the shared pointer must be reset before it goes out of
    // scope.
    CZelStyleTable::SetCurrent(nullptr);
}

}  // namespace
