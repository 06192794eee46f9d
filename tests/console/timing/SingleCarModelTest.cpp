// The single-car qualifying panel's rules over a scripted result manager: the car on track after
// each warm-up flag, the automatic finish and warm-up flags (inserted once an attempt, never again
// on a refresh), the deletion of other cars' passings during an attempt only, the operator's
// choice of another qualifier, and the progress along the lap on a manual clock.
#include "console/timing/SingleCarModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/ManualClock.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
// Times are in microseconds; 36,000 s is ten hours. The tests place their rows by the distance
// from this moment, which is the time of the warm-up flag.
constexpr int64_t kStart = 36'000 * kSecond;
constexpr int64_t kLap = 60 * kSecond;
constexpr uint32_t kWarmupColour = 0;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;
// These ids also fix the transponders: Passing adds 1000, so Anna's rows carry 1001, as in the
// competitor list the constructor sends.
constexpr int32_t kAnna = 1;
constexpr int32_t kBen = 2;
constexpr int32_t kCleo = 3;

uint32_t ColourBits(uint32_t colour) {
    return colour << CRMLapViewRow::kColourShift;
}

// Lap 0 without a lap time is how the tests write a first passing that completes no lap. The
// colour is the flag the lap was driven under.
RMLapRow Passing(uint32_t id, int64_t time, int32_t car, uint16_t lap, int64_t lapTime,
                 uint32_t colour) {
    RMLapRow row = LapRow(id, time, car, 0, 1000 + static_cast<uint32_t>(car));
    row.lap = lap;
    row.lapTime = lapTime;
    row.flags |= ColourBits(colour);
    return row;
}

// The competitor is -1, by which Arrive tells flags from cars. With special 0 the colour says
// which flag it is; 2 and 3 are finish and stop.
RMLapRow Flag(uint32_t id, int64_t time, uint32_t colour, uint32_t special) {
    RMLapRow row = LapRow(id, time, -1, CRMLapViewRow::kKindFlag);
    row.flags |= ColourBits(colour) | (special << CRMLapViewRow::kEventShift);
    return row;
}

bool IsDeleted(const RMLapRow& row) {
    return (row.flags & CRMLapViewRow::kFlagDeleted) != 0;
}

// A flag row the panel inserted: its special and its time.
struct Inserted {
    uint32_t special;
    int64_t time;
    bool operator==(const Inserted&) const = default;
};

// gtest prints a mismatch through this operator instead of dumping bytes.
std::ostream& operator<<(std::ostream& out, const Inserted& flag) {
    return out << "{special " << flag.special << " at " << flag.time << "}";
}

// A single-car run over a scripted server: an earlier attempt of Cleo's, then the warm-up flag
// of the next one.
class Qualifying {
public:
    Qualifying() {
        m_echo.m_module.SetMaxLogPriority(255);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "21", "Cleo", "Dahl", 1003}});
        m_laps = {{kAnna, 0}, {kBen, 0}, {kCleo, 0}};
        SendResults();
        // An earlier attempt of Cleo's, then the warm-up flag of this one.
        m_echo.SetLapRows(kRun, {Passing(1, kStart - 100 * kSecond, kCleo, 1, kLap, kGreen),
                                 Flag(2, kStart, kWarmupColour, 0)});
        m_model.SetListener([this] {
            // The listener notes a text if it differs from the last one noted. This catches a
            // value that is shown briefly, such as "0" just before the automatic warm-up flag sets
            // the display back to "--".
            const std::string& toGo = m_model.GetDisplay().lapsToGo;
            if (m_lapsToGo.empty() || m_lapsToGo.back() != toGo) {
                m_lapsToGo.push_back(toGo);
            }
        });
    }

    // The run as a single-car run of the type, the laps per car and the first-passing rule.
    void MakeRun(uint8_t type, uint16_t lapsPerCar, bool firstCounts) {
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        // Other bits of the run's flags are kept, and the first-passing bit is set or cleared
        // explicitly. The change goes through a commit and the server's answer, so MakeRun has to
        // come before Open: OpenRun refuses a run without the single-car flag.
        uint32_t flags = run->GetFlags() | SingleCarModel::kSingleCarFlag;
        flags = firstCounts ? flags | SingleCarModel::kFirstPassingCounts
                            : flags & ~SingleCarModel::kFirstPassingCounts;
        run->SetFlags(flags);
        run->SetType(type);
        run->SetRaceDistance(lapsPerCar);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }

    // The boxes are set before the run is opened, so they already apply to the rows that Answer
    // brings. A failed ASSERT_TRUE leaves this helper only; the calling test goes on.
    void Open(bool finishBox = true, bool warmupBox = true) {
        m_model.SetInsertFinish(finishBox);
        m_model.SetInsertWarmup(warmupBox);
        ASSERT_TRUE(m_model.OpenRun(m_echo.Comm().FindRun(kRun)));
        m_echo.Answer();
    }

    void SendResults() {
        std::vector<resultviews::LapTimeResultRow> rows;
        const std::map<int32_t, std::pair<std::string, std::string>> names = {
            {kAnna, {"7", "Anna Berg"}}, {kBen, {"12", "Ben Cole"}}, {kCleo, {"21", "Cleo Dahl"}}};
        int32_t position = 1;
        // The map is walked in order of car id, so positions are 1, 2 and 3 for Anna, Ben and Cleo
        // whatever their laps. Other cars must not get into m_laps, since at() throws for them.
        for (const auto& [car, laps] : m_laps) {
            rows.push_back({car, position++, names.at(car).first, names.at(car).second, laps,
                            laps > 0 ? 58 * kSecond : resultviews::kNoTime,
                            laps > 0 ? kLap : resultviews::kNoTime});
        }
        m_echo.SetLapTimeResults(kRun, rows);
    }

    // A row reaches the server, which sends it, then its recalculated results; the panel's
    // answers are read and answered in turn.
    void Arrive(const RMLapRow& row) {
        std::vector<RMLapRow> rows = m_echo.Rows(kRun);
        rows.push_back(row);
        // The row is stored before it is announced, so that the server's copy is there when the
        // panel replies by deleting it.
        m_echo.SetLapRows(kRun, rows);
        m_echo.DeliverRowAdded(row);
        // Flags and deleted rows leave the lap counts alone. The count is taken from the row's lap
        // number and not added up, so a row for lap 2 gives 2 laps.
        if (row.competitorId != -1 && (row.flags & CRMLapViewRow::kFlagDeleted) == 0) {
            m_laps[row.competitorId] = row.lap;
        }
        // Two rounds are needed: the first handles the panel's answer to the row, the second its
        // answer to the results that follow.
        m_echo.Answer();
        SendResults();
        m_echo.Answer();
    }

    // The flags the panel added, in the order the server took them.
    std::vector<Inserted> InsertedFlags() {
        std::vector<Inserted> flags;
        for (const RMLapRow& row : m_echo.Rows(kRun)) {
            // Rows written by the tests have small ids, the largest being 21, while ids from
            // 100,000 up belong to rows the server numbered when the panel added them. The mask of
            // 7 takes the three bits of the special.
            if (row.rowId >= 100000) {
                flags.push_back({(row.flags >> CRMLapViewRow::kEventShift) & 7, row.passingTime});
            }
        }
        return flags;
    }

    const RMLapRow& ServerRow(uint32_t id) {
        const std::vector<RMLapRow>& rows = m_echo.Rows(kRun);
        // The row must exist: the iterator is followed without a check against the end.
        return *std::find_if(rows.begin(), rows.end(),
                             [id](const RMLapRow& row) { return row.rowId == id; });
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    // Declared after m_echo because it is built from its Comm, and so it is also destroyed first.
    SingleCarModel m_model{&m_echo.Comm()};
    std::map<int32_t, int32_t> m_laps;
    // The laps to go shown, each change once.
    std::vector<std::string> m_lapsToGo;
};

// Inheriting Qualifying gives each test a fresh server and panel and lets it call the helpers
// directly.
class SingleCarModelTest : public ::testing::Test, protected Qualifying {};

struct AttemptCase {
    const char* name;
    uint8_t type;
    bool firstCounts;
    bool finishBox;
    bool warmupBox;
    uint32_t lastColour;  // the flag the last lap was driven under
    std::vector<Inserted> flags;
    bool benDeleted;
};

// Anna's attempt of three laps: the green flag, then her passings 60 s apart, the first without
// a lap time; Ben crosses the line during her second lap. With the first passing counting as a
// lap her third passing completes the attempt, else her fourth.
TEST_F(SingleCarModelTest, AnAttemptInsertsItsFlagsOnceAndDeletesOtherCarsDuringIt) {
    // If the first passing does not count, Anna has laps 0 to 3 at 20, 80, 140 and 200 s, so the
    // fourth passing completes three laps. If it counts, she has laps 1 to 3 at 20, 80 and 140 s.
    const int64_t fourth = kStart + 200 * kSecond;
    const int64_t third = kStart + 140 * kSecond;
    // The finish flag goes 1 ms before the completing passing and the warm-up flag 1 ms after it:
    // 199.999 s and 200.001 s for the fourth. Clearing the finish box also keeps the warm-up flag
    // away, although its own box is ticked. Ben's passing is deleted whatever the boxes say, but
    // not in a practice run.
    const std::vector<AttemptCase> cases = {
        {"both boxes",
         1,
         false,
         true,
         true,
         kGreen,
         {{2, fourth - 1000}, {0, fourth + 1000}},
         true},
        {"finish box only", 1, false, true, false, kGreen, {{2, fourth - 1000}}, true},
        {"finish box cleared", 1, false, false, true, kGreen, {}, true},
        {"last lap under yellow", 1, false, true, true, kYellow, {}, true},
        {"a practice run takes no automatic action", 0, false, true, true, kGreen, {}, false},
        {"the first passing counting",
         1,
         true,
         true,
         true,
         kGreen,
         {{2, third - 1000}, {0, third + 1000}},
         true},
    };
    for (const AttemptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qualifying q;
        q.MakeRun(c.type, 3, c.firstCounts);
        q.Open(c.finishBox, c.warmupBox);
        EXPECT_EQ(q.m_model.GetCurrentCar(), SingleCarModel::kNoCar);

        const uint16_t first = c.firstCounts ? 1 : 0;
        const auto colour = [&](uint16_t lap) { return lap == 3 ? c.lastColour : kGreen; };
        q.Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
        q.Arrive(Passing(11, kStart + 20 * kSecond, kAnna, first, resultviews::kNoTime, kGreen));
        EXPECT_EQ(q.m_model.GetCurrentCar(), kAnna);
        EXPECT_EQ(q.m_model.GetDisplay().header, " On Track: 7 Anna Berg");
        q.Arrive(Passing(12, kStart + 80 * kSecond, kAnna, first + 1, kLap, colour(first + 1)));
        q.Arrive(Passing(13, kStart + 90 * kSecond, kBen, 1, kLap, kGreen));
        EXPECT_EQ(q.m_model.GetCurrentCar(), kAnna) << "Ben's passing does not take over";
        q.Arrive(Passing(14, third, kAnna, first + 2, kLap, colour(first + 2)));
        if (!c.firstCounts) {
            q.Arrive(Passing(15, fourth, kAnna, 3, kLap, colour(3)));
        }
        // The history is searched and not the current text, because the warm-up flag may already
        // have replaced the "0".
        EXPECT_NE(std::find(q.m_lapsToGo.begin(), q.m_lapsToGo.end(), "0"), q.m_lapsToGo.end());
        EXPECT_EQ(q.InsertedFlags(), c.flags);
        EXPECT_EQ(IsDeleted(q.ServerRow(13)), c.benDeleted);
        // Row 15 is left out because it is not sent when the first passing counts, and ServerRow
        // needs a row that exists.
        for (const uint32_t anna : {11u, 12u, 14u}) {
            EXPECT_FALSE(IsDeleted(q.ServerRow(anna))) << "Anna's passing " << anna;
        }
        EXPECT_FALSE(IsDeleted(q.ServerRow(1))) << "before the warm-up flag";

        // Refreshes of the results change nothing more.
        for (int refresh = 0; refresh < 10; ++refresh) {
            // Anna's count still stands at the full distance in these results, so a panel that
            // acted on the count alone would insert its flags again.
            q.SendResults();
            q.m_echo.Answer();
        }
        EXPECT_EQ(q.InsertedFlags(), c.flags);
    }
}

TEST_F(SingleCarModelTest, AfterTheWarmupFlagTheNextCarIsOnTrack) {
    MakeRun(1, 3, false);
    Open();
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(12, kStart + 80 * kSecond, kAnna, 1, kLap, kGreen));
    Arrive(Passing(13, kStart + 140 * kSecond, kAnna, 2, kLap, kGreen));
    Arrive(Passing(14, kStart + 200 * kSecond, kAnna, 3, kLap, kGreen));
    // The two are the finish and the warm-up flag. The second is 2 ms later and opens the next
    // attempt, which is why the laps to go fall back to "--".
    ASSERT_EQ(InsertedFlags().size(), 2u);
    EXPECT_EQ(m_model.GetCurrentCar(), SingleCarModel::kNoCar) << "the warm-up flag ends it";
    EXPECT_EQ(m_model.GetDisplay().header, " On Track");
    EXPECT_EQ(m_model.GetDisplay().lapsToGo, "--");

    // Ben's first passing after the warm-up flag is kept, and makes him the car on track.
    Arrive(Passing(20, kStart + 260 * kSecond, kBen, 0, resultviews::kNoTime, kGreen));
    EXPECT_FALSE(IsDeleted(ServerRow(20)));
    EXPECT_EQ(m_model.GetCurrentCar(), kBen);
    EXPECT_EQ(m_model.GetDisplay().lapsToGo, "3");
    EXPECT_FALSE(m_model.IsFinished());
}

TEST_F(SingleCarModelTest, WithoutTheWarmupFlagTheFinishedCarKeepsOtherCarsPassings) {
    MakeRun(1, 3, false);
    Open(true, false);
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    for (uint16_t lap = 1; lap <= 3; ++lap) {
        Arrive(Passing(11 + lap, kStart + (20 + 60 * lap) * kSecond, kAnna, lap, kLap, kGreen));
    }
    EXPECT_TRUE(m_model.IsFinished());
    EXPECT_EQ(m_model.GetCurrentCar(), kAnna);
    Arrive(Passing(20, kStart + 250 * kSecond, kBen, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(21, kStart + 300 * kSecond, kAnna, 4, kLap, kGreen));
    EXPECT_FALSE(IsDeleted(ServerRow(20))) << "after the finish other cars are kept";
    EXPECT_EQ(InsertedFlags(), (std::vector<Inserted>{{2, kStart + 200 * kSecond - 1000}}));
}

TEST_F(SingleCarModelTest, AWarmupFlagByHandLeavesNoCarToDeleteFor) {
    MakeRun(1, 3, false);
    Open();
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(12, kStart + 80 * kSecond, kAnna, 1, kLap, kGreen));
    ASSERT_EQ(m_model.GetCurrentCar(), kAnna);
    // The operator ends Anna's attempt early.
    Arrive(Flag(13, kStart + 90 * kSecond, kWarmupColour, 0));
    EXPECT_EQ(m_model.GetCurrentCar(), SingleCarModel::kNoCar);
    // A passing without competitor is nobody's: nothing happens to it.
    RMLapRow manual = LapRow(14, kStart + 95 * kSecond, -1, CRMLapViewRow::kKindManual);
    manual.flags |= ColourBits(kGreen);
    Arrive(manual);
    EXPECT_FALSE(IsDeleted(ServerRow(14)));
    EXPECT_EQ(m_model.GetExpectedLap(), 0) << "a row without competitor is not the car's";
    // Anna again on the line is not deleted: nobody is on track until a car is found.
    Arrive(Passing(15, kStart + 100 * kSecond, kAnna, 2, kLap, kGreen));
    EXPECT_FALSE(IsDeleted(ServerRow(15)));
}

TEST_F(SingleCarModelTest, OneLapWithTheFirstPassingCountingInsertsNoFlags) {
    MakeRun(1, 1, true);
    Open();
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    // Here the first passing is sent with lap 0 although the rule counts it, and lap 1 then brings
    // the laps to go to 0. Both boxes are ticked, yet no flag follows; the last test runs the same
    // distance without that rule and does get its two flags.
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(12, kStart + 80 * kSecond, kAnna, 1, kLap, kGreen));
    EXPECT_EQ(m_model.GetDisplay().lapsToGo, "0");
    EXPECT_TRUE(InsertedFlags().empty());
}

TEST_F(SingleCarModelTest, AnotherQualifierTakesThePassingsSinceTheWarmupFlag) {
    MakeRun(1, 3, false);
    Open();
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(12, kStart + 30 * kSecond, kBen, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(13, kStart + 80 * kSecond, kAnna, 1, kLap, kGreen));
    Arrive(Passing(14, kStart + 90 * kSecond, kBen, 1, kLap, kGreen));
    // Deleted passings still count for the menu: both of Ben's are gone by now, and he is listed
    // below.
    ASSERT_TRUE(IsDeleted(ServerRow(12)));
    ASSERT_TRUE(IsDeleted(ServerRow(14)));

    const std::vector<ZMenuItem> menu = m_model.QualifierMenu();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, "Cars After Warmup Flag");
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_TRUE(menu[1].separator);
    // By the time of their latest passing, earliest first.
    EXPECT_EQ(menu[2].text, "7 - Anna Berg");
    EXPECT_EQ(menu[2].command, SingleCarModel::kMenuFirstCar);
    EXPECT_TRUE(menu[2].checked);
    EXPECT_EQ(menu[3].text, "12 - Ben Cole");
    EXPECT_FALSE(menu[3].checked);

    // The choice swaps the two cars since the warm-up flag: Ben's rows come back and Anna's are
    // deleted, while Cleo's from the earlier attempt is left alone. The two rounds of answers let
    // the changed rows and then the results return before the checks.
    m_model.OnQualifierCommand(menu[3].command);
    m_echo.Answer();
    SendResults();
    m_echo.Answer();
    for (const uint32_t anna : {11u, 13u}) {
        EXPECT_TRUE(IsDeleted(ServerRow(anna))) << anna;
    }
    for (const uint32_t ben : {12u, 14u}) {
        EXPECT_FALSE(IsDeleted(ServerRow(ben))) << ben;
    }
    EXPECT_FALSE(IsDeleted(ServerRow(1))) << "before the warm-up flag";
    EXPECT_EQ(m_model.GetCurrentCar(), kBen);

    // A stale command changes nothing.
    const size_t sent = m_echo.Journal().size();
    // This command comes from the menu built while Anna was on track, so it no longer fits the
    // present state. The journal length shows that neither it nor the heading sends a message.
    m_model.OnQualifierCommand(menu[2].command);
    m_model.OnQualifierCommand(SingleCarModel::kMenuHeading);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Journal().size(), sent);
}

TEST_F(SingleCarModelTest, TheMenuWithoutCarsSaysSo) {
    MakeRun(1, 3, false);
    Open();
    const std::vector<ZMenuItem> menu = m_model.QualifierMenu();
    // Heading, separator and one disabled line. Cleo's passing 100 s before the warm-up flag does
    // not make her a car of this attempt.
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[2].text, "No competitors on track");
    EXPECT_FALSE(menu[2].enabled);
}

TEST_F(SingleCarModelTest, TheProgressFollowsTheExpectedLap) {
    CManualClock clock(kStart);
    MakeRun(1, 5, false);
    Open();
    Arrive(Flag(10, kStart + 10 * kSecond, kYellow, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kYellow));
    EXPECT_FALSE(m_model.WantsProgressStep()) << "no lap time yet";
    EXPECT_EQ(m_model.GetDisplay().progress, 0);

    // Without green laps the expected lap is the last lap time.
    Arrive(Passing(12, kStart + 80 * kSecond, kAnna, 1, kLap, kYellow));
    EXPECT_EQ(m_model.GetExpectedLap(), kLap);
    // The passing at 80 s plus the expected 60 s gives 140 s. At 110 s half of that lap is gone,
    // so the progress is 50.
    EXPECT_EQ(m_model.GetExpectedEnd(), kStart + 140 * kSecond);
    clock.Set(kStart + 110 * kSecond);
    m_model.UpdateProgress();
    EXPECT_DOUBLE_EQ(m_model.GetDisplay().progress, 50);
    EXPECT_TRUE(m_model.WantsProgressStep());
    EXPECT_EQ(m_model.GetDisplay().progressText, "7");
    // This is 120 s into a lap of 60 s, which without a limit would give 200 percent.
    clock.Set(kStart + 200 * kSecond);
    m_model.UpdateProgress();
    EXPECT_DOUBLE_EQ(m_model.GetDisplay().progress, 100) << "the marker stops at the end";
    EXPECT_FALSE(m_model.WantsProgressStep());

    // Under green the expected lap is the average of the green laps back to the yellow one.
    Arrive(Flag(13, kStart + 130 * kSecond, kGreen, 0));
    Arrive(Passing(14, kStart + 136 * kSecond, kAnna, 2, 56 * kSecond, kGreen));
    // The yellow lap of 60 s is left out: with it the average would be 58 s. The next lap makes it
    // (56 + 64) / 2 = 60 s.
    EXPECT_EQ(m_model.AverageGreenLap(), 56 * kSecond);
    Arrive(Passing(15, kStart + 200 * kSecond, kAnna, 3, 64 * kSecond, kGreen));
    EXPECT_EQ(m_model.AverageGreenLap(), 60 * kSecond);
    EXPECT_EQ(m_model.GetExpectedEnd(), kStart + 260 * kSecond);
    clock.Set(kStart + 215 * kSecond);
    m_model.UpdateProgress();
    EXPECT_DOUBLE_EQ(m_model.GetDisplay().progress, 25);

    // The server's lap view emptied: the bar stops.
    m_echo.Comm().FindLapView(kRun)->ClearRows();
    EXPECT_EQ(m_model.GetCurrentCar(), SingleCarModel::kNoCar);
    EXPECT_FALSE(m_model.WantsProgressStep());
    EXPECT_EQ(m_model.GetDisplay().progress, 0);
}

TEST_F(SingleCarModelTest, TheFlagButtonsFollowTheNewestRow) {
    struct Case {
        const char* name;
        uint32_t colour;
        uint32_t special;
        bool green;
        bool finish;
    };
    // Green is off while the run is under green, and a white flag leaves it so; after a finish or
    // stop flag it is on again although the colour bits still say green. Finish is off just after
    // a finish flag.
    const std::vector<Case> cases = {
        {"under green", kGreen, 0, false, true}, {"under yellow", kYellow, 0, true, true},
        {"finish flag", kGreen, 2, true, false}, {"stop flag", kGreen, 3, true, true},
        {"white flag", kGreen, 1, false, true},
    };
    MakeRun(1, 3, false);
    Open();
    uint32_t id = 10;
    int64_t time = kStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time += kSecond;
        // A colour other than 0 without a special arrives as an ordinary passing, so the first two
        // cases show that the buttons read the colour of a car's row too, not of flag rows alone.
        RMLapRow row = c.special == 0 && c.colour != 0
                           ? Passing(id++, time, kAnna, 0, kLap, c.colour)
                           : Flag(id++, time, c.colour, c.special);
        Arrive(row);
        const SingleCarModel::Buttons buttons = m_model.GetButtons();
        EXPECT_TRUE(buttons.warmup);
        EXPECT_EQ(buttons.green, c.green);
        EXPECT_EQ(buttons.finish, c.finish);
        EXPECT_TRUE(buttons.stop);
        EXPECT_TRUE(buttons.qualifier);
    }
    // The run stopped: warm-up and green only while the server times no run.
    CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
    run->SetFlags((run->GetFlags() & ~SingleCarModel::kRunRunning) | CBaseRun::kFlagStopped);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    const SingleCarModel::Buttons stopped = m_model.GetButtons();
    // Asked from the Comm and not assumed, so the expectation follows whether a run is current at
    // that moment.
    const bool timed = m_echo.Comm().GetCurrentRun() != nullptr;
    EXPECT_EQ(stopped.warmup, !timed);
    EXPECT_EQ(stopped.green, !timed);
    EXPECT_FALSE(stopped.finish);
    EXPECT_FALSE(stopped.stop);
    EXPECT_FALSE(stopped.qualifier);
}

TEST_F(SingleCarModelTest, OnlySingleCarRunsAreFollowedAndFlagsAreLogged) {
    // The run as loaded has no single-car flag, so this check has to come before MakeRun, which
    // sets it.
    EXPECT_FALSE(m_model.OpenRun(m_echo.Comm().FindRun(kRun))) << "no single-car flag";
    EXPECT_FALSE(m_model.HasRun());
    MakeRun(1, 1, false);
    Open();
    EXPECT_TRUE(m_model.HasRun());
    Arrive(Flag(10, kStart + 10 * kSecond, kGreen, 0));
    Arrive(Passing(11, kStart + 20 * kSecond, kAnna, 0, resultviews::kNoTime, kGreen));
    Arrive(Passing(12, kStart + 80 * kSecond, kAnna, 1, kLap, kGreen));
    const std::vector<std::string> logs = m_echo.LogTexts();
    // The two numbers are the colour and the special: 0x02 is the finish flag, 0x00 the warm-up
    // flag. A count of one for each shows that the attempt logs an insertion once.
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "Adding a flag (0x00, 0x02) to the current run (single car qualifying)"),
              1);
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "Adding a flag (0x00, 0x00) to the current run (single car qualifying)"),
              1);
    m_model.ClearRun();
    EXPECT_FALSE(m_model.HasRun());
    EXPECT_EQ(m_model.GetCurrentCar(), SingleCarModel::kNoCar);
}

}  // namespace
