// The standings and lap builders of the scoreboard against the run's result views and lap view,
// mirrored from hand-made view messages, with the records read by a scoreboard on the stream's
// TCP port.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/RMLapView.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvPassings.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/sorvane/ScoreboardClient.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace vm = ViewMessages;
using Lines = std::vector<std::string>;

// Times in the rows are in microseconds.
constexpr int64_t kSecond = 1'000'000;
// The largest 64-bit value marks a time that does not exist; the records show it as 00:00:00.000.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// The place given to competitors without a position. Several rows can carry it at once, so it does
// not identify a row.
constexpr uint16_t kUnplaced = 0xFFFF;
// The value 2 in the bits from bit 19 upwards, that is 0x100000, ready to be ORed into a lap row's
// flags.
constexpr uint32_t kFinishFlag = 2u << 19;
constexpr uint32_t kManualKind = 3;

// A race-order row: the competitor (row id), its place (tag), position, number, laps, total and
// last lap time, last lap speed.
struct RaceRow {
    int32_t id;
    // Counts from 0, while pos counts from 1 and is the number printed in the record.
    uint16_t tag;
    uint32_t pos;
    std::string no;
    int32_t laps;
    int64_t total;
    int64_t last;
    double speed;
};

// A best-lap-order row: the competitor, its place, position, number, lap of the best lap, best
// time and speed.
struct BestRow {
    int32_t id;
    uint16_t tag;
    uint32_t pos;
    std::string no;
    // 0xFFFF means that there is no best lap; the records then show lap 0.
    int32_t inLap;
    int64_t best;
    double speed;
};

// The first value of a column is its type and has to fit the cell that Row() puts in the same
// place: 0 number, 1 integer, 2 double, 3 string, 4 time. The last speed stands at the end, so
// leaving it out moves no other column.
Bytes RaceColumns(bool withLastSpeed = true) {
    std::vector<vm::Column> columns = {
        {0, "lgHeader_Pos", ""},  {3, "lgHeader_No", ""},      {3, "lgHeader_Car_RegNumber", ""},
        {1, "lgHeader_Laps", ""}, {4, "lgHeader_TotalTm", ""}, {4, "lgHeader_LastTm", ""}};
    if (withLastSpeed) {
        columns.push_back({2, "lgHeader_LastSpd", ""});
    }
    return vm::ColumnBlock({}, columns);
}

Bytes BestColumns() {
    return vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                {3, "lgHeader_No", ""},
                                {3, "lgHeader_Car_RegNumber", ""},
                                {1, "lgHeader_In_Lap", ""},
                                {4, "lgHeader_BestTm", ""},
                                {2, "lgHeader_BestSpd", ""}});
}

Bytes Row(const RaceRow& r, bool withLastSpeed = true) {
    // The cells follow the order of RaceColumns(). "REG" differs from every number used in the
    // tests, so a record built from the registration by mistake would show.
    std::vector<Bytes> cells = {
        vm::DWordCell(r.pos), vm::StringCell(r.no), vm::StringCell("REG"),
        // The server leaves the laps of a competitor without laps empty.
        r.laps == 0 ? WireBytes().I32(0).U8(0).Text("").Get() : vm::IntegerCell(r.laps),
        vm::TimeCell(r.total, "total"), vm::TimeCell(r.last, "last")};
    // Has to match the choice made for RaceColumns(), or the row would have one cell more or less
    // than the view has columns.
    if (withLastSpeed) {
        cells.push_back(vm::DoubleCell(r.speed, "speed"));
    }
    return vm::Row(r.id, 0, vm::Cat(cells), r.tag);
}

// Unlike the laps of a race row, the lap of the best lap is sent as a number in any case, also
// when it is 0xFFFF.
Bytes Row(const BestRow& r) {
    return vm::Row(r.id, 0,
                   vm::Cat({vm::DWordCell(r.pos), vm::StringCell(r.no), vm::StringCell("REG"),
                            vm::IntegerCell(r.inLap), vm::TimeCell(r.best, "best"),
                            vm::DoubleCell(r.speed, "speed")}),
                   r.tag);
}

// Row() is chosen by the element type, and race rows come with the last speed. A braced list gives
// the compiler nothing to deduce R from, which is why the tests name it, as in
// Rows<RaceRow>({...}).
template <typename R>
Bytes Rows(const std::vector<R>& rows) {
    std::vector<Bytes> bytes;
    for (const R& row : rows) {
        bytes.push_back(Row(row));
    }
    return vm::Update({}, bytes);
}

// Rows 1 to n, competitors 100 + i with number i, in place i - 1.
std::vector<RaceRow> RaceRows(int count) {
    std::vector<RaceRow> rows;
    for (int i = 1; i <= count; ++i) {
        // The totals rise by a second per row: number 1 has 601 s, printed as 00:10:01.000. The
        // lap time and speed are the same in each row.
        rows.push_back({100 + i, static_cast<uint16_t>(i - 1), static_cast<uint32_t>(i),
                        std::to_string(i), 10, 600 * kSecond + i * kSecond, 60 * kSecond, 100.0});
    }
    return rows;
}

std::vector<BestRow> BestRows(int count) {
    std::vector<BestRow> rows;
    for (int i = 1; i <= count; ++i) {
        // Best times start at 60 s for number 1. The speed is 101 against 100 in the race rows, so
        // $SP and $SR lines cannot be mistaken for each other.
        rows.push_back({100 + i, static_cast<uint16_t>(i - 1), static_cast<uint32_t>(i),
                        std::to_string(i), 4, 59 * kSecond + i * kSecond, 101.0});
    }
    return rows;
}

size_t CountStarting(const Lines& lines, const std::string& start) {
    size_t count = 0;
    for (const std::string& line : lines) {
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

class SorvaneBuildersTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override { Start({}); }

    // The stream on, its settings over the defaults given; the builders on kRun, the views with
    // their columns, a scoreboard connected.
    void Start(const std::map<std::string, std::string>& settings, bool raceLastSpeed = true) {
        Load();
        // The speed lines and the correction records are switched on here, so a test has to switch
        // off what it wants to do without.
        std::map<std::string, std::string> all = {{"DataFeed/Sorvane/Enable", "1"},
                                                  {"DataFeed/Sorvane/TCPIPPort", "0"},
                                                  {"DataFeed/Sorvane/EnableSP", "1"},
                                                  {"DataFeed/Sorvane/EnableSR", "1"},
                                                  {"DataFeed/Sorvane/CorEnable", "1"}};
        for (const auto& [key, value] : settings) {
            all[key] = value;
        }
        m_host.SetSettings(all);
        m_stream.LoadSettings();
        ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
        m_board = std::make_unique<ScoreboardClient>(m_stream);
        // The builders attach before the views are fetched, so that they are already there when
        // the columns and rows arrive.
        m_raceQual.AttachRun(kRun);
        m_passings.AttachRun(kRun);
        m_race = View(0);
        m_best = View(1);
        ASSERT_NE(m_race, nullptr);
        ASSERT_NE(m_best, nullptr);
        // Guards the fixture itself: if the sort type did not tell the views apart, race rows and
        // best rows would land in the same one.
        ASSERT_NE(m_race, m_best);
        ApplyColumns(*m_race, RaceColumns(raceLastSpeed));
        ApplyColumns(*m_best, BestColumns());
        m_lapView = Comm().GetLapView(kRun, 0);
        ASSERT_NE(m_lapView, nullptr);
        // An empty first list, so that later rows arrive as additions or changes to a list the
        // view already has.
        DeliverRows(RM_LapRows, {});
    }

    // The shared results view of the run in the order given, as the builder holds it.
    CVxView* View(int32_t sortType) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        parameters.SetInt("SortType", sortType);
        return Comm().GetView("lgView_Results", false, parameters, 0);
    }

    // Runs one tick by hand and reads what it sent; no timer is involved, so the tests decide when
    // changed lines go out.
    Lines Tick() {
        m_raceQual.OnRunningTick();
        return m_board->Lines();
    }

    // Competitor 101's lap: lap 12, 65.4321 s, elapsed 10:03.5, flags and correction as given.
    RMLapRow Lap(uint32_t rowId, int32_t competitorId, uint32_t kind = 0, uint32_t flags = 0,
                 int32_t correction = 0) {
        // The row id is added to the time in microseconds, which gives laps with different ids
        // different times. Flags are ORed in below to keep those LapRow() has set.
        RMLapRow row = LapRow(rowId, 1000 * kSecond + rowId, competitorId, kind);
        row.flags |= flags;
        row.lap = 12;
        // Finer than the record shows: 65.4321 s is printed as 00:01:05.432.
        row.lapTime = 65'432'100;
        row.elapsedTime = 603'500'000;
        row.value2 = correction;
        return row;
    }

    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    // The builders below hold on to this stream, so it is declared before them and destroyed after
    // them. It exists before SetUp() has given the host its settings, which is why Start() calls
    // LoadSettings().
    COutputStreamSorvane m_stream{m_host, "DataFeed", "Sorvane", 0};
    CSorvRaceQual m_raceQual{Comm(), m_stream};
    CSorvPassings m_passings{Comm(), m_raceQual};
    std::unique_ptr<ScoreboardClient> m_board;
    // Borrowed pointers: the views come from the communication object and are not deleted here.
    CVxView* m_race = nullptr;
    CVxView* m_best = nullptr;
    CRMLapView* m_lapView = nullptr;
};

TEST_F(SorvaneBuildersTest, StandingsLinesByteForByte) {
    // The total of 3723.456789 s becomes 01:02:03.456, cut and not rounded. Double quotes inside a
    // number turn into single ones, because they would end the field.
    ApplyFull(*m_race, Rows<RaceRow>({{101, 0, 1, "7", 12, 3'723'456'789, 65'432'100, 123.4567},
                                      {102, 1, 2, "Smith \"Jr\"", 0, kNoTime, kNoTime, -0.5},
                                      {103, 2, 3, "9", 11, 3'600'000'000, 66'000'000, 1234.5}}));
    ApplyFull(*m_best, Rows<BestRow>({{101, 0, 1, "7", 7, 64'000'000, 123.4567},
                                      {103, 1, 2, "9", 3, 65'000'000, 1234.5},
                                      {102, 2, 3, "Smith \"Jr\"", 0xFFFF, kNoTime, -0.5}}));
    // Speeds are sent in thousandths: 123.4567 gives 123456, again cut, and 1234.5 would give
    // 1234500 but is limited to 999999. Negative values keep their sign, so -0.5 gives -500.
    EXPECT_EQ(Tick(), (Lines{
                          "$G,1,\"7\",12,\"01:02:03.456\"",
                          "$G,2,\"Smith 'Jr'\",,\"00:00:00.000\"",
                          "$G,3,\"9\",11,\"01:00:00.000\"",
                          "$H,1,\"7\",7,\"00:01:04.000\"",
                          "$H,2,\"9\",3,\"00:01:05.000\"",
                          "$H,3,\"Smith 'Jr'\",0,\"00:00:00.000\"",
                          "$SP,1,\"7\",7,\"00:01:04.000\",123456",
                          "$SP,2,\"9\",3,\"00:01:05.000\",999999",
                          "$SP,3,\"Smith 'Jr'\",0,\"00:00:00.000\",-500",
                          "$SR,1,\"7\",12,\"00:01:05.432\",123456",
                          "$SR,2,\"Smith 'Jr'\",,\"00:00:00.000\",-500",
                          "$SR,3,\"9\",11,\"00:01:06.000\",999999",
                      }));
    // Nothing changed: nothing goes out. One change: its lines only.
    EXPECT_TRUE(Tick().empty());
    ApplyModified(*m_race,
                  Rows<RaceRow>({{103, 2, 3, "9", 12, 3'660'000'000, 60'000'000, 1234.5}}));
    // The race view feeds $G and $SR, the best-lap view $H and $SP. A change in the race view
    // therefore leaves the other two alone.
    EXPECT_EQ(Tick(),
              (Lines{"$G,3,\"9\",12,\"01:01:00.000\"", "$SR,3,\"9\",12,\"00:01:00.000\",999999"}));

    // A refresh: every kept line, $H first.
    m_raceQual.Refresh();
    const Lines all = m_board->Lines();
    // Three competitors with four kinds of line. The kinds come in blocks of three, so indices 0,
    // 3, 6 and 9 are the first lines of $H, $G, $SP and $SR; a tick starts with $G instead.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0], "$H,1,\"7\",7,\"00:01:04.000\"");
    EXPECT_EQ(all[3], "$G,1,\"7\",12,\"01:02:03.456\"");
    EXPECT_EQ(all[6].substr(0, 3), "$SP");
    EXPECT_EQ(all[9].substr(0, 3), "$SR");
}

TEST_F(SorvaneBuildersTest, SpeedLinesReachTheNumberOfLinesAndNoFurther) {
    // One row more than the 75 speed lines the stream is expected to send, which tests both sides
    // of the limit. $G and $H are not limited by it.
    ApplyFull(*m_race, Rows(RaceRows(76)));
    ApplyFull(*m_best, Rows(BestRows(76)));
    const Lines lines = Tick();
    EXPECT_EQ(CountStarting(lines, "$G,"), 76u);
    EXPECT_EQ(CountStarting(lines, "$H,"), 76u);
    EXPECT_EQ(CountStarting(lines, "$SR,"), 75u);
    EXPECT_EQ(CountStarting(lines, "$SP,"), 75u);
    EXPECT_EQ(CountStarting(lines, "$SR,75,"), 1u);
    EXPECT_EQ(CountStarting(lines, "$SR,76,"), 0u);
    EXPECT_EQ(CountStarting(lines, "$SP,76,"), 0u);
}

TEST_F(SorvaneBuildersTest, TheCachesShrinkWithTheViews) {
    ApplyFull(*m_race, Rows(RaceRows(10)));
    ApplyFull(*m_best, Rows(BestRows(10)));
    Tick();
    ApplyFull(*m_race, Rows(RaceRows(8)));
    ApplyFull(*m_best, Rows(BestRows(8)));
    EXPECT_TRUE(Tick().empty()) << "the remaining lines did not change";
    m_raceQual.Refresh();
    const Lines lines = m_board->Lines();
    for (const char* kind : {"$G,", "$H,", "$SP,", "$SR,"}) {
        EXPECT_EQ(CountStarting(lines, kind), 8u) << kind;
        EXPECT_EQ(CountStarting(lines, std::string(kind) + "9,"), 0u) << kind;
        EXPECT_EQ(CountStarting(lines, std::string(kind) + "10,"), 0u) << kind;
    }
}

// A new lap is held until the race view and the best-lap view have both brought the competitor's
// row; the lap record then goes out together with those lines, without waiting for a tick.
TEST_F(SorvaneBuildersTest, ALapGoesOutInOneBurstWithTheCompetitorsLines) {
    ApplyFull(*m_race, Rows(RaceRows(3)));
    ApplyFull(*m_best, Rows(BestRows(3)));
    Tick();

    // The lap of competitor 101 (number 1) waits for its lines of both views.
    DeliverRowAdded(Lap(500, 101));
    EXPECT_TRUE(m_board->Lines().empty());
    // The first row is competitor 101. Its total stays at 601 s, so $G shows 00:10:01.000 while $J
    // takes its elapsed time, 00:10:03.500, from the lap row.
    RaceRow race = RaceRows(3)[0];
    race.laps = 11;
    race.last = 65'432'100;
    ApplyModified(*m_race, Rows<RaceRow>({race}));
    EXPECT_TRUE(m_board->Lines().empty()) << "the best-lap line is still to come";
    BestRow best = BestRows(3)[0];
    best.inLap = 11;
    best.best = 65'432'100;
    ApplyModified(*m_best, Rows<BestRow>({best}));
    // In a burst each speed line follows the standings line of its own view: $G with $SR, then $H
    // with $SP. A tick sends the kinds one after the other instead.
    EXPECT_EQ(m_board->Lines(), (Lines{
                                    "$J,\"1\",\"00:01:05.432\",\"00:10:03.500\"",
                                    "$G,1,\"1\",11,\"00:10:01.000\"",
                                    "$SR,1,\"1\",11,\"00:01:05.432\",100000",
                                    "$H,1,\"1\",11,\"00:01:05.432\"",
                                    "$SP,1,\"1\",11,\"00:01:05.432\",101000",
                                }));
    // The burst has to mark its lines as sent; otherwise the next tick would still see them as
    // changed.
    EXPECT_TRUE(Tick().empty()) << "the burst's lines are not sent again";
}

TEST_F(SorvaneBuildersTest, WithoutSpeedLinesTheBurstHasNone) {
    // The port already in use is written into the settings, so the reload asks for the port the
    // scoreboard is connected to.
    m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"},
                        {"DataFeed/Sorvane/TCPIPPort", std::to_string(m_stream.GetTCPIPPort())},
                        {"DataFeed/Sorvane/EnableSR", "0"},
                        {"DataFeed/Sorvane/EnableSP", "1"}});
    m_stream.LoadSettings();
    ApplyFull(*m_race, Rows(RaceRows(2)));
    ApplyFull(*m_best, Rows(BestRows(2)));
    const Lines first = Tick();
    EXPECT_EQ(CountStarting(first, "$SR"), 0u);
    EXPECT_EQ(CountStarting(first, "$SP"), 2u);
    DeliverRowAdded(Lap(501, 102));
    // These rows equal the ones applied before. The burst still goes out: it waits for the
    // competitor's rows to arrive, not for their values to change.
    ApplyModified(*m_race, Rows<RaceRow>({RaceRows(2)[1]}));
    ApplyModified(*m_best, Rows<BestRow>({BestRows(2)[1]}));
    const Lines burst = m_board->Lines();
    // One record less than a full burst, as $SR is switched off.
    ASSERT_EQ(burst.size(), 4u);
    EXPECT_EQ(burst[0].substr(0, 3), "$J,");
    EXPECT_EQ(burst[1].substr(0, 3), "$G,");
    EXPECT_EQ(burst[2].substr(0, 3), "$H,");
    EXPECT_EQ(burst[3].substr(0, 4), "$SP,");
}

TEST_F(SorvaneBuildersTest, CorrectionsUnderTheFinishFlagAreReportedOnce) {
    ApplyFull(*m_race, Rows(RaceRows(1)));
    ApplyFull(*m_best, Rows(BestRows(1)));
    Tick();
    // The lap is added without a correction. What it sends is read off, so the checks below see
    // the effect of the row changes alone.
    DeliverRowAdded(Lap(600, 101, 0, kFinishFlag, 0));
    m_board->Lines();
    DeliverRows(RM_LapRowsChanged, {Lap(600, 101, 0, kFinishFlag, 0)});
    EXPECT_TRUE(m_board->Lines().empty()) << "no correction";
    // The correction of 1,500,000 microseconds becomes +0:00:01.500. The sign is always written,
    // and the hours have one digit, unlike in the elapsed time before it.
    DeliverRows(RM_LapRowsChanged, {Lap(600, 101, 0, kFinishFlag, 1'500'000)});
    EXPECT_EQ(m_board->Lines(), (Lines{"$COR,\"1\",\"1\",12,\"00:10:03.500\",\"+0:00:01.500\""}));
    DeliverRows(RM_LapRowsChanged, {Lap(600, 101, 0, kFinishFlag, 1'500'000)});
    EXPECT_TRUE(m_board->Lines().empty()) << "the same correction";
    // The comparison is with the correction last reported, so a new value gives a new record, here
    // -250,000 microseconds as -0:00:00.250.
    DeliverRows(RM_LapRowsChanged, {Lap(600, 101, 0, kFinishFlag, -250'000)});
    EXPECT_EQ(m_board->Lines(), (Lines{"$COR,\"1\",\"1\",12,\"00:10:03.500\",\"-0:00:00.250\""}));

    // Not under the finish flag, or a marked lap: no correction record.
    DeliverRowAdded(Lap(601, 101));
    // A correction of two seconds would be reported if the lap had the finish flag; lap 602 has
    // the flag but is of the marked kind. One condition is missing in each case.
    DeliverRows(RM_LapRowsChanged, {Lap(601, 101, 0, 0, 2'000'000)});
    DeliverRowAdded(Lap(602, 101, kManualKind, kFinishFlag));
    DeliverRows(RM_LapRowsChanged, {Lap(602, 101, kManualKind, kFinishFlag, 2'000'000)});
    EXPECT_EQ(CountStarting(m_board->Lines(), "$COR"), 0u);
}

TEST_F(SorvaneBuildersTest, CorrectionsSwitchedOffGiveNone) {
    m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"},
                        {"DataFeed/Sorvane/TCPIPPort", std::to_string(m_stream.GetTCPIPPort())},
                        {"DataFeed/Sorvane/CorEnable", "0"}});
    m_stream.LoadSettings();
    // Makes sure that the reload took effect, so that the missing record below is due to the
    // switch.
    ASSERT_FALSE(m_stream.GetCorEnable());
    DeliverRowAdded(Lap(600, 101, 0, kFinishFlag));
    DeliverRows(RM_LapRowsChanged, {Lap(600, 101, 0, kFinishFlag, 1'500'000)});
    EXPECT_EQ(CountStarting(m_board->Lines(), "$COR"), 0u);
}

// A marked lap may arrive without a competitor. It then waits in the passings builder and is
// handled like a new lap once a change of its row names one.
TEST_F(SorvaneBuildersTest, AMarkedLapCountsOnceItHasItsCompetitor) {
    ApplyFull(*m_race, Rows(RaceRows(2)));
    ApplyFull(*m_best, Rows(BestRows(2)));
    Tick();
    // Competitor -1 means that nobody is assigned yet, so no lap record can be built.
    DeliverRowAdded(Lap(700, -1, kManualKind));
    EXPECT_EQ(m_passings.GetWaitingCount(), 1u);
    // Assigned to competitor 102: its lap record is held for the next lines.
    DeliverRows(RM_LapRowsChanged, {Lap(700, 102, kManualKind)});
    EXPECT_EQ(m_passings.GetWaitingCount(), 0u);
    // The rows of competitor 102 are unchanged but release the held lap record, just as they do
    // for an ordinary lap.
    ApplyModified(*m_race, Rows<RaceRow>({RaceRows(2)[1]}));
    ApplyModified(*m_best, Rows<BestRow>({BestRows(2)[1]}));
    Lines lines = m_board->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "$J,\"2\",\"00:01:05.432\",\"00:10:03.500\"");
    // Changed again: no second lap record.
    DeliverRows(RM_LapRowsChanged, {Lap(700, 102, kManualKind, 0, 5)});
    ApplyModified(*m_race, Rows<RaceRow>({RaceRows(2)[1]}));
    ApplyModified(*m_best, Rows<BestRow>({BestRows(2)[1]}));
    // The changed row is no longer among the waiting ones, so it is not taken for a new lap
    // although it is of the marked kind and has a competitor.
    EXPECT_EQ(CountStarting(m_board->Lines(), "$J"), 0u);
}

// The waiting list must not outlive the rows it refers to. Rows go in two ways, both tried here: a
// recalculated list without the row, and the clearing of the whole view.
TEST_F(SorvaneBuildersTest, ARemovedLapRowLeavesNothingWaiting) {
    DeliverRowAdded(Lap(800, -1, kManualKind));
    DeliverRowAdded(Lap(801, 101));
    // Lap 801 has a competitor and is not counted; just the unassigned lap 800 waits.
    ASSERT_EQ(m_passings.GetWaitingCount(), 1u);
    // The recalculated list no longer has the row: it is freed, and forgotten here.
    DeliverRows(RM_LapRowsUpdate, {Lap(801, 101)});
    EXPECT_EQ(m_lapView->FindRow(800), nullptr);
    EXPECT_EQ(m_passings.GetWaitingCount(), 0u);
    // A row of that id later is a new row; nothing refers to the old one.
    DeliverRows(RM_LapRowsChanged, {Lap(800, 101, kManualKind)});
    EXPECT_EQ(m_passings.GetWaitingCount(), 0u);

    DeliverRowAdded(Lap(802, -1, kManualKind));
    ASSERT_EQ(m_passings.GetWaitingCount(), 1u);
    // Clearing frees the rows without any message from the server, and the builder has to hear of
    // that too.
    m_lapView->ClearRows();
    EXPECT_EQ(m_passings.GetWaitingCount(), 0u);
}

// A standings change can be dropped during a hold because a later line replaces it. A correction
// is reported once, so it has to be kept until the hold ends.
TEST_F(SorvaneBuildersTest, AHoldDropsChangesAndKeepsCorrectionsForItsEnd) {
    ApplyFull(*m_race, Rows(RaceRows(1)));
    ApplyFull(*m_best, Rows(BestRows(1)));
    Tick();
    DeliverRowAdded(Lap(900, 101, 0, kFinishFlag));
    m_board->Lines();

    m_stream.SetHold(true);
    // An empty read from the scoreboard could also mean that a record is still under way; the
    // unchanged sequence number shows that the stream let none through.
    const uint32_t sequence = m_stream.GetSequence();
    RaceRow race = RaceRows(1)[0];
    race.laps = 11;
    ApplyModified(*m_race, Rows<RaceRow>({race}));
    DeliverRows(RM_LapRowsChanged, {Lap(900, 101, 0, kFinishFlag, 1'500'000)});
    m_raceQual.OnRunningTick();
    EXPECT_EQ(m_stream.GetSequence(), sequence) << "nothing passed the hold";
    EXPECT_TRUE(m_board->Lines().empty());
    // Sending during the hold must neither pass the record nor lose it, as the same correction is
    // expected further down.
    m_passings.SendHeldCorrections();
    EXPECT_TRUE(m_board->Lines().empty()) << "still on hold";

    m_stream.SetHold(false);
    m_passings.SendHeldCorrections();
    // The correction comes alone: the lap change made during the hold brings no $G line with it.
    EXPECT_EQ(m_board->Lines(), (Lines{"$COR,\"1\",\"1\",12,\"00:10:03.500\",\"+0:00:01.500\""}));
    m_passings.SendHeldCorrections();
    EXPECT_TRUE(m_board->Lines().empty()) << "once";
    // A correction sent after a hold counts as reported like any other, so the same value again
    // gives nothing.
    DeliverRows(RM_LapRowsChanged, {Lap(900, 101, 0, kFinishFlag, 1'500'000)});
    EXPECT_TRUE(m_board->Lines().empty()) << "reported already";
}

// Competitors 201 and 202 share place 0xFFFF and position 65535. Lines kept by place alone would
// overwrite each other, and a refresh would then show one of the two.
TEST_F(SorvaneBuildersTest, UnplacedCompetitorsKeepLinesOfTheirOwn) {
    ApplyFull(*m_race, Rows<RaceRow>({{101, 0, 1, "1", 3, 200 * kSecond, 60 * kSecond, 1.0},
                                      {201, kUnplaced, 65535, "21", 0, kNoTime, kNoTime, 0.0},
                                      {202, kUnplaced, 65535, "22", 0, kNoTime, kNoTime, 0.0}}));
    ApplyFull(*m_best, Rows<BestRow>({{101, 0, 1, "1", 2, 60 * kSecond, 1.0},
                                      {201, kUnplaced, 65535, "21", 0xFFFF, kNoTime, 0.0},
                                      {202, kUnplaced, 65535, "22", 0xFFFF, kNoTime, 0.0}}));
    EXPECT_EQ(CountStarting(Tick(), "$G,"), 3u);
    m_raceQual.Refresh();
    const Lines lines = m_board->Lines();
    EXPECT_EQ(CountStarting(lines, "$G,"), 3u);
    EXPECT_EQ(CountStarting(lines, "$G,65535,\"21\","), 1u);
    EXPECT_EQ(CountStarting(lines, "$G,65535,\"22\","), 1u);
    EXPECT_EQ(CountStarting(lines, "$H,65535,\"21\",0,"), 1u);
    EXPECT_EQ(CountStarting(lines, "$H,65535,\"22\",0,"), 1u);

    // A competitor's change sends its own lines, found through both views.
    m_raceQual.CompetitorChanged(202);
    // No speed lines for 202: position 65535 lies far beyond the 75 speed lines. Its lines go out
    // although nothing in them has changed.
    EXPECT_EQ(m_board->Lines(),
              (Lines{"$G,65535,\"22\",,\"00:00:00.000\"", "$H,65535,\"22\",0,\"00:00:00.000\""}));
    m_raceQual.CompetitorChanged(101);
    // Competitor 101 is in first place and gets all four kinds. The total of 200 s is printed as
    // 00:03:20.000 and the speed of 1.0 as 1000.
    EXPECT_EQ(
        m_board->Lines(),
        (Lines{"$G,1,\"1\",3,\"00:03:20.000\"", "$H,1,\"1\",2,\"00:01:00.000\"",
               "$SP,1,\"1\",2,\"00:01:00.000\",1000", "$SR,1,\"1\",3,\"00:01:00.000\",1000"}));
    EXPECT_EQ(m_raceQual.LookupNumber(202), "22");
    // An unknown competitor gives an empty number, not a failure.
    EXPECT_EQ(m_raceQual.LookupNumber(999), "");
}

// Runs the same start with the last speed column left out of the race view.
class SorvaneMissingColumnTest : public SorvaneBuildersTest {
protected:
    void SetUp() override { Start({}, false); }
};

TEST_F(SorvaneMissingColumnTest, AMissingColumnGivesZeroAndOneLogLine) {
    // The update is put together by hand, because Rows() would add a speed cell for which this
    // view has no column.
    ApplyFull(*m_race, [] {
        RaceRow row = RaceRows(1)[0];
        return vm::Update({}, {Row(row, false)});
    }());
    ApplyFull(*m_best, Rows(BestRows(1)));
    const Lines lines = Tick();
    // Just the speed falls back to 0; position, number, laps and time are still found under their
    // own columns.
    EXPECT_EQ(CountStarting(lines, "$SR,1,\"1\",10,\"00:01:00.000\",0"), 1u);
    // The same columns are applied a second time to show that the message is not repeated: the log
    // must hold exactly one line.
    ApplyColumns(*m_race, RaceColumns(false));
    EXPECT_EQ(m_host.LogTexts("datafeed"),
              (std::vector<std::string>{"[Sorvane] The race results view has no column "
                                        "lgHeader_LastSpd; those fields stay empty"}));
}

}  // namespace
