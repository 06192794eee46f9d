// The passing list's rules over a real lap view of a scripted result manager: the text, picture
// and styles of each kind of row, the competitor filter with rows arriving, and the list's own
// order beside the lap view's time order.
#include "console/timing/PassingListModel.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
// 10:00:00 of a day, as a time of day.
constexpr int64_t kTen = 36'000 * kSecond;
constexpr uint32_t kManual = CRMLapViewRow::kKindManual;
constexpr uint32_t kPhotocell = CRMLapViewRow::kKindPhotocell;
constexpr uint32_t kFlag = CRMLapViewRow::kKindFlag;

using Model = PassingListModel;
using Change = PassingListModel::Change;
using Style = PassingListModel::CellStyle;

// The colour sits in bits 16 to 18 and the kind starts at bit 19, so the two can be combined in
// one word: Colour(4) is 0x40000 and FlagKind(2) is 0x100000.
uint32_t Colour(uint32_t colour) {
    return colour << 16;
}
uint32_t FlagKind(uint32_t kind) {
    return kind << 19;
}

// Hands the lap view's notifications to the model and writes down what it answered.
class Forward : public CRMLapViewObserver {
public:
    // Notices must go through this object, because the model hears of changes in the view from
    // nobody else here. One answer is stored for each notice in order of arrival, which lets a
    // test compare the whole sequence.
    explicit Forward(Model& model) : m_model(model) {}
    void OnRowsRefreshed(CRMLapView*) override { changes.push_back(m_model.OnRowsRefreshed()); }
    void OnRowsAdded(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        changes.push_back(m_model.OnRowsAdded(rows));
    }
    void OnRowsChanged(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        changes.push_back(m_model.OnRowsChanged(rows));
    }
    void OnRowsRemoved(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        changes.push_back(m_model.OnRowsRemoved(rows));
    }
    void OnViewCleared(CRMLapView*) override { changes.push_back(m_model.OnViewCleared()); }
    std::vector<Change> changes;

private:
    Model& m_model;
};

class PassingListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "", "Una", "Known", 1003}});
    }
    // The view belongs to the result manager, so the observer is detached while both still exist
    // and before the members are destroyed.
    void TearDown() override { m_forward.DetachLapView(m_view, true); }

    // The new type takes effect through a commit and the server's answer, not by the setter alone.
    // Shading and lap groups depend on it, so the race test calls this before it opens any rows.
    void MakeRace() {
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }

    // Opens the lap view over these rows, as the server holds them.
    void Open(std::vector<RMLapRow> rows) {
        // The order counts: the server gets its rows, the model gets the view, the observer is
        // attached, and Answer comes last. The rows then arrive as notices, and the model already
        // knows which view they belong to.
        m_echo.SetLapRows(kRun, std::move(rows));
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        m_model.SetRun(m_echo.Comm().FindRun(kRun), m_view);
        m_forward.AttachLapView(m_view);
        m_echo.Answer();
    }

    const CRMLapViewRow& Row(uint32_t id) {
        const CRMLapViewRow* row = m_view->FindRow(id);
        EXPECT_NE(row, nullptr) << id;
        return *row;
    }

    // The ids in list order.
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> ids;
        for (size_t index = 0; index < m_model.GetRowCount(); ++index) {
            ids.push_back(m_model.GetRowIdAt(index));
        }
        return ids;
    }
    // The view's own rows, in its order.
    std::vector<uint32_t> ViewOrder() const {
        // The view's order is read separately so that tests can show that sorting or filtering the
        // list leaves the view itself untouched.
        std::vector<uint32_t> ids;
        for (const CRMLapViewRow* row : m_view->GetSortedRows()) {
            ids.push_back(row->GetId());
        }
        return ids;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    Model m_model;
    Forward m_forward{m_model};
    CRMLapView* m_view = nullptr;
};

// A competitor's decoder passing at ten o'clock plus the seconds.
RMLapRow Passing(uint32_t id, int64_t seconds, int32_t competitor, uint32_t kind = 0) {
    // The transponder follows the competitor, 1001 for competitor 1, and is 9991 for a passing
    // without one. The backup is set to the no-transponder value so that its column stays empty. A
    // leader lap of 3 is odd, which keeps a row unshaded unless a test changes it.
    RMLapRow row = LapRow(id, kTen + seconds * kSecond, competitor, kind,
                          competitor > 0 ? 1000 + static_cast<uint32_t>(competitor) : 9991);
    row.secondTransponder = CRMLapViewRow::kNoTransponder;
    row.lap = 3;
    row.leadLaps = 3;
    row.lapTime = 63'500'000;
    row.elapsedTime = 125'250'000;
    row.hits = 40;
    row.strength = 120;
    row.noise = 3;
    return row;
}

RMLapRow FlagRow(uint32_t id, int64_t seconds, uint32_t bits) {
    RMLapRow row = LapRow(id, kTen + seconds * kSecond, -1, kFlag, 0);
    row.flags |= bits;
    // A flag has an elapsed time but no lap time, so its lap time column must be blank instead of
    // showing a huge or zero time.
    row.elapsedTime = 30 * kSecond;
    row.lapTime = RMLapRow::kNoTime;
    return row;
}

TEST_F(PassingListModelTest, EachKindOfRowHasItsTextsAndPicture) {
    struct Case {
        const char* what;
        RMLapRow row;
        std::vector<std::pair<int, std::string>> texts;
        int image;  // of the "#" column
    };
    RMLapRow pit = Passing(2, 2, 1);
    pit.flags |= Model::kInPitBit;
    RMLapRow manual = Passing(3, 3, -1, kManual);
    manual.flags |= Model::kInvalidBit;
    RMLapRow deleted = Passing(5, 5, 2);
    // Two states are set together to fix which picture wins. The order shown by these rows is
    // correction, deleted, invalid, low battery: a correction hides the deleted bit, and the
    // invalid bit hides the battery.
    deleted.flags |= Model::kDeletedBit | Model::kInvalidBit;
    RMLapRow invalid = Passing(6, 6, 2);
    invalid.flags |= Model::kInvalidBit | Model::kLowBatteryBit;
    RMLapRow battery = Passing(7, 7, 2);
    battery.flags |= Model::kLowBatteryBit;
    // The warning level is stored from bit 26 up. It picks the picture in the transponder column,
    // while the battery bit picks the one in the row number column, so both can show on one row.
    battery.flags |= 2u << 26;  // signal warning level 2
    RMLapRow corrected = Passing(8, 8, 2);
    corrected.flags |= Model::kDeletedBit;
    // The negative value in value2 is what marks this row as corrected; without it the deleted bit
    // alone would give the deleted picture.
    corrected.value2 = -120;
    RMLapRow green = FlagRow(9, 9, Colour(1));
    green.time4 = kTen;
    green.time5 = kTen + 7 * kSecond;
    RMLapRow deletedFlag = FlagRow(10, 10, Colour(2) | Model::kDeletedBit);
    deletedFlag.time4 = deletedFlag.time5 = kTen;
    RMLapRow redFlagged = Passing(11, 11, 1);
    redFlagged.flags |= Colour(4);
    RMLapRow backup = Passing(13, 13, 1);
    backup.secondTransponder = 2002;
    // Half a millisecond is added to the backup time, and the text still reads 10:00:13.000: what
    // lies below a millisecond is dropped, not rounded up.
    backup.time3 = kTen + 13 * kSecond + 500;
    const std::vector<Case> cases = {
        {"competitor passing",
         Passing(1, 1, 1),
         {{Model::kNumber, "7"},
          {Model::kName, "Anna Berg"},
          {Model::kLaps, "3"},
          {Model::kLead, "3"},
          {Model::kLapTime, "1:03.500"},
          {Model::kElapsed, "2:05.250"},
          {Model::kPassingTime, "10:00:01.000"},
          {Model::kHits, "40"},
          {Model::kStrength, "120"},
          {Model::kNoise, "3"},
          {Model::kTransponder, "1001"},
          {Model::kBackupTransponder, ""},
          {Model::kPhotocellTime, ""},
          {Model::kDeleted, "No"}},
         Model::kImageNone},
        {"in the pit", pit, {{Model::kLaps, "P 3"}}, Model::kImageNone},
        {"manual passing without competitor",
         manual,
         {{Model::kNumber, "??"}, {Model::kHits, ""}, {Model::kTransponder, ""}},
         Model::kImageManual},
        {"photocell passing",
         Passing(4, 4, -1, kPhotocell),
         {{Model::kNumber, "??"}},
         Model::kImagePhotocell},
        {"deleted over invalid", deleted, {{Model::kDeleted, "Yes"}}, Model::kImageDeleted},
        {"invalid over low battery", invalid, {}, Model::kImageInvalid},
        {"low battery", battery, {}, Model::kImageLowBattery},
        {"a correction over deleted", corrected, {}, Model::kImageCorrected},
        {"green flag of the decoder's clock",
         green,
         {{Model::kName, "Green Flag"},
          {Model::kNumber, ""},
          {Model::kElapsed, "30.000"},
          {Model::kPassingTime, "10:00:09.000"},
          {Model::kLapTime, ""},
          {Model::kDeleted, ""}},
         Model::kImageGreenFlag},
        {"deleted flag", deletedFlag, {{Model::kName, "Yellow Flag"}}, Model::kImageDeleted},
        {"under the red flag",
         redFlagged,
         {{Model::kElapsed, ""}, {Model::kLapTime, "1:03.500"}},
         Model::kImageNone},
        {"unregistered competitor",
         Passing(12, 12, 3),
         {{Model::kNumber, "??"}},
         Model::kImageUnregistered},
        {"backup transponder and time",
         backup,
         {{Model::kBackupTransponder, "2002"}, {Model::kBackupPassingTime, "10:00:13.000"}},
         Model::kImageNone},
    };
    std::vector<RMLapRow> rows;
    for (const Case& c : cases) {
        rows.push_back(c.row);
    }
    Open(rows);
    for (const Case& c : cases) {
        const CRMLapViewRow& row = Row(c.row.rowId);
        // The row number comes from the list index passed in and not from the row: index 4 reads 5
        // for every kind of row, flags included.
        EXPECT_EQ(m_model.CellText(row, 4, Model::kRowNumber), "5") << c.what;
        for (const auto& [column, text] : c.texts) {
            EXPECT_EQ(m_model.CellText(row, 0, column), text) << c.what << " column " << column;
        }
        EXPECT_EQ(m_model.CellImage(row, Model::kRowNumber), c.image) << c.what;
    }
    // The signal level picks the transponder's picture.
    EXPECT_EQ(m_model.CellImage(Row(7), Model::kTransponder), Model::kImageSignal2);
    EXPECT_EQ(m_model.CellImage(Row(1), Model::kTransponder), Model::kImageSignal0);
    EXPECT_EQ(m_model.CellImage(Row(3), Model::kTransponder), -1) << "not a decoder passing";
}

TEST_F(PassingListModelTest, SpeedNeedsATrackLengthAndALapTime) {
    // These two rows separate a missing lap time from a zero one. The missing time acts as an
    // endless lap and gives a speed of 0.0, while zero has no speed that could be worked out and
    // leaves the cell empty.
    RMLapRow endless = Passing(2, 2, 1);
    endless.lapTime = RMLapRow::kNoTime;
    RMLapRow zero = Passing(3, 3, 1);
    zero.lapTime = 0;
    RMLapRow minute = Passing(1, 1, 1);
    minute.lapTime = 60 * kSecond;
    Open({minute, endless, zero});
    m_model.SetTrackLength(1.5);
    // A length of 1.5 covered in 60 seconds makes 60 laps an hour, and 60 times 1.5 is 90.0. The
    // row itself is unchanged when the length goes back to 0 below, so the speed is worked out
    // when the cell is asked for.
    EXPECT_EQ(m_model.CellText(Row(1), 0, Model::kSpeed), "90.0");
    EXPECT_EQ(m_model.CellText(Row(2), 0, Model::kSpeed), "0.0") << "no lap time: an endless lap";
    EXPECT_EQ(m_model.CellText(Row(3), 0, Model::kSpeed), "") << "a lap time of 0";
    m_model.SetTrackLength(0.0);
    EXPECT_EQ(m_model.CellText(Row(1), 0, Model::kSpeed), "") << "no track length";
}

TEST_F(PassingListModelTest, StylesFollowTheRowsStateInARace) {
    MakeRace();
    struct Case {
        const char* what;
        RMLapRow row;
        int column;
        Style style;
    };
    // The leader's lap is always overwritten, with 3 unless a case names another. Odd values stay
    // unshaded, so the cases for shading pass 2 or 4.
    const auto with = [](RMLapRow row, uint32_t bits, uint16_t leadLaps = 3) {
        row.flags |= bits;
        row.leadLaps = leadLaps;
        return row;
    };
    const auto lap = [](RMLapRow row, int64_t lapTime) {
        row.lapTime = lapTime;
        return row;
    };
    const uint32_t green = Colour(1);
    // Each case gives one column's pair of style numbers. The second is usually the first plus
    // 0x10000000; the finish flag and the two hits warnings are the exceptions, where the low
    // digits differ as well. An even leader lap turns 0x201 into 0x205 and 0x202 into 0x206. Ids
    // equal the seconds after ten, so the list order is that of the ids, wherever a case stands in
    // this table.
    const std::vector<Case> cases = {
        {"deleted is grey whatever else",
         with(Passing(1, 1, 1), Model::kDeletedBit | Model::kInvalidBit | green),
         Model::kLapTime,
         {0x202, 0x10000202}},
        {"deleted on an even leader lap",
         with(Passing(2, 2, 1), Model::kDeletedBit, 4),
         Model::kRowNumber,
         {0x206, 0x10000206}},
        {"plain", with(Passing(3, 3, 1), green), Model::kLaps, {0x201, 0x10000201}},
        {"even leader lap shaded",
         with(Passing(4, 4, 1), green, 2),
         Model::kLaps,
         {0x205, 0x10000205}},
        {"under red", with(Passing(5, 5, 1), Colour(4)), Model::kLaps, {0x203, 0x10000203}},
        {"under yellow in a run whose record sets 0x10",
         with(Passing(25, 25, 1), Colour(2)),
         Model::kLead,
         {0x201, 0x10000201}},
        {"under a yellow that does not count",
         with(Passing(6, 6, 1), Colour(3)),
         Model::kLead,
         {0x203, 0x10000203}},
        {"the flag in the number column",
         with(Passing(7, 7, 1), green),
         Model::kRowNumber,
         {2, 0x10000002}},
        {"a finish flag row", FlagRow(8, 8, FlagKind(2)), Model::kLapTime, {6, 0x10000007}},
        {"low battery number",
         with(Passing(9, 9, 1), Model::kLowBatteryBit),
         Model::kNumber,
         {0x305, 0x10000305}},
        {"manual name", with(Passing(10, 10, -1, kManual), 0), Model::kName, {0x303, 0x10000303}},
        {"manual name shaded",
         with(Passing(11, 11, -1, kManual), 0, 2),
         Model::kName,
         {0x30B, 0x1000030B}},
        {"unregistered name", Passing(12, 12, 3), Model::kName, {0x302, 0x10000302}},
        {"highlighted name",
         with(Passing(13, 13, 1), Model::kNameHighlightBit),
         Model::kName,
         {0x20B, 0x1000020B}},
        {"in the pit",
         with(Passing(14, 14, 1), Model::kInPitBit),
         Model::kLead,
         {0x107, 0x10000107}},
        {"invalid lap",
         with(Passing(15, 15, 1), Model::kInvalidBit),
         Model::kLapTime,
         {0x204, 0x10000204}},
        {"under the minimum lap",
         lap(Passing(16, 16, 2), 65 * kSecond),
         Model::kLapTime,
         {0x204, 0x10000204}},
        {"the leader's best lap",
         lap(Passing(17, 17, 1), 63 * kSecond),
         Model::kLapTime,
         {0x20A, 0x1000020A}},
        {"another competitor's best lap",
         lap(Passing(18, 18, 3), 66 * kSecond),
         Model::kLapTime,
         {0x209, 0x10000209}},
        {"not a best lap",
         lap(Passing(19, 19, 1), 64 * kSecond),
         Model::kLapTime,
         {0x201, 0x10000201}},
        {"hits warning high",
         with(Passing(20, 20, 1), Model::kHitsWarningHigh),
         Model::kHits,
         {0x306, 0x10000307}},
        {"hits warning low",
         with(Passing(21, 21, 1), Model::kHitsWarningLow),
         Model::kHits,
         {0x307, 0x10000306}},
        {"strength high",
         with(Passing(22, 22, 1), Model::kStrengthWarningHigh),
         Model::kStrength,
         {0x309, 0x10000309}},
        {"strength low",
         with(Passing(23, 23, 1), Model::kStrengthWarningLow),
         Model::kStrength,
         {0x308, 0x10000308}},
        {"a translated transponder", Passing(24, 24, 2), Model::kTransponder, {0x304, 0x10000304}},
    };
    // Gives each competitor a best lap and a position. Competitor 1 is first with 63 seconds, so a
    // lap of 63 gets 0x20A and one of 64 stays plain; competitor 3 is third with 66 and gets
    // 0x209. Returning false means that no standing is known, which is the case for competitor 2.
    m_model.SetStandingLookup([](uint32_t competitor, Model::Standing& standing) {
        if (competitor == 1) {
            standing = {63 * kSecond, 1};
        } else if (competitor == 3) {
            standing = {66 * kSecond, 3};
        } else {
            return false;
        }
        return true;
    });
    // An empty text stands for no translation, and the transponder then shows as its number.
    // Number 1002 is the one that Passing gives to competitor 2, so row 24 is the translated case.
    m_model.SetTranslationLookup(
        [](uint32_t number) { return number == 1002 ? std::string("Ben's") : std::string(); });
    std::vector<RMLapRow> rows;
    for (const Case& c : cases) {
        rows.push_back(c.row);
    }
    Open(rows);
    // Ben may not lap under 70 seconds.
    CModifyCompetitor* ben = m_echo.Comm().ModifyCompetitor(kRun, 2);
    // The minimum is set after the rows were opened, and row 16 with its 65 seconds must then take
    // the style of an invalid lap, although its own invalid bit is not set. The limit reaches the
    // model through the commit and the answer, so both come before the styles are read.
    ASSERT_NE(ben, nullptr);
    ben->SetMinimumLapTime(70 * kSecond);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    for (const Case& c : cases) {
        EXPECT_EQ(m_model.CellStyleOf(Row(c.row.rowId), c.column), c.style) << c.what;
    }
    EXPECT_EQ(m_model.CellText(Row(24), 0, Model::kTransponder), "Ben's");
    // Lap groups start where the leader's lap changes.
    EXPECT_FALSE(m_model.StartsLapGroup(0));
    // Index 1 is row 2 with leader lap 4 after row 1 with 3, and index 2 goes back to 3. Any
    // difference from the row before starts a group, not just an increase. Index 0 has no row
    // before it and starts none.
    EXPECT_TRUE(m_model.StartsLapGroup(1)) << "leader lap 3, then 4";
    EXPECT_TRUE(m_model.StartsLapGroup(2)) << "leader lap 4, then 3";
    EXPECT_FALSE(m_model.StartsLapGroup(5)) << "leader lap 3, then 3";
}

// The run keeps the type it was loaded with. An even leader lap, which is shaded as 0x205 in a
// race, gives the plain 0x201 here, and the step from leader lap 2 to 3 starts no group.
TEST_F(PassingListModelTest, OutsideARaceNothingIsShadedOrSeparated) {
    RMLapRow even = Passing(1, 1, 1);
    even.leadLaps = 2;
    Open({even, Passing(2, 2, 1)});
    EXPECT_EQ(m_model.CellStyleOf(Row(1), Model::kLaps), (Style{0x201, 0x10000201}));
    EXPECT_FALSE(m_model.StartsLapGroup(1));
}

TEST_F(PassingListModelTest, AFilterShowsNewFlagsAndTheChosenCompetitorsPassingsOnly) {
    Open({FlagRow(1, 0, Colour(1)), Passing(2, 10, 1), Passing(3, 11, 2), Passing(4, 20, 1)});
    EXPECT_EQ(m_model.GetHeldBytes(), 0u) << "without a filter the list is the view's";
    // Flags belong to no competitor but stay in the filtered list, so row 1 remains beside rows 2
    // and 4, and the passing of competitor 2 drops out. Setting the filter takes rows away from
    // the middle, so the answer is a move and not an append.
    EXPECT_EQ(m_model.SetCompetitorFilter({1}), Change::kMoved);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 4}));

    m_forward.changes.clear();
    // Row 5 belongs to the competitor left out: the view takes it, but the list does not change
    // and the model answers that there is nothing to do. The flag and the passing of competitor 1
    // after it go to the end.
    m_echo.DeliverRowAdded(Passing(5, 30, 2));
    m_echo.DeliverRowAdded(FlagRow(6, 31, Colour(2)));
    m_echo.DeliverRowAdded(Passing(7, 32, 1));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 4, 6, 7}));
    EXPECT_EQ(m_forward.changes,
              (std::vector<Change>{Change::kNothing, Change::kAppended, Change::kAppended}));

    // A late passing of the chosen competitor takes its place in time.
    m_echo.DeliverRowAdded(Passing(8, 15, 1));
    // Row 8 came last but lies at 15 seconds, so it goes between row 2 at 10 and row 4 at 20. The
    // filtered list is kept in time order and not in order of arrival.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 8, 4, 6, 7}));

    EXPECT_EQ(m_model.ClearCompetitorFilter(), Change::kMoved);
    // The view held the rows the filter hid, so clearing it needs no reload: the four opened rows
    // and the four delivered later make eight, and the model gives up its own list of ids.
    EXPECT_EQ(Listed(), ViewOrder());
    EXPECT_EQ(Listed().size(), 8u);
    EXPECT_EQ(m_model.GetHeldBytes(), 0u);
}

TEST_F(PassingListModelTest, AnAppendWithoutFilterOnlyGrowsTheListAndALateRowMovesIt) {
    Open({Passing(1, 1, 1), Passing(2, 2, 2)});
    // Opening the rows has already produced notices, so the record is emptied to leave the answers
    // to the two deliveries below.
    m_forward.changes.clear();
    m_echo.DeliverRowAdded(Passing(3, 3, 1));
    m_echo.DeliverRowAdded(Passing(4, 0, 2));
    EXPECT_EQ(m_forward.changes.front(), Change::kAppended);
    EXPECT_EQ(m_forward.changes.at(1), Change::kMoved) << "a late passing went before the others";
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 1, 2, 3}));
    // The result is in ascending list order and not in the order asked for: row 1 is at index 1
    // and row 3 at index 3. The unknown id 99 is passed over without an entry.
    EXPECT_EQ(m_model.IndexesOf({3, 1, 99}), (std::vector<int>{1, 3}));
}

TEST_F(PassingListModelTest, TheListsOwnOrderLeavesTheLapViewInTimeOrder) {
    const auto lap = [](RMLapRow row, int64_t seconds) {
        row.lapTime = seconds * kSecond;
        return row;
    };
    Open({lap(Passing(1, 1, 1), 65), lap(Passing(2, 2, 2), 63), lap(Passing(3, 3, 1), 64)});
    // Lap times of 65, 63 and 64 seconds for rows 1, 2 and 3 give the order 2, 3, 1. The order is
    // held as ids in the model, which is why GetHeldBytes is no longer zero below.
    EXPECT_EQ(m_model.SortBy(Model::kLapTime, true), Change::kMoved);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{2, 3, 1}));

    m_forward.changes.clear();
    // Where a new row falls decides the answer. The lap of 62 seconds becomes the first and moves
    // the others, while the one of 70 is the slowest and merely extends the list.
    m_echo.DeliverRowAdded(lap(Passing(4, 4, 2), 62));
    m_echo.DeliverRowAdded(lap(Passing(5, 5, 2), 70));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 2, 3, 1, 5}));
    EXPECT_EQ(m_forward.changes, (std::vector<Change>{Change::kMoved, Change::kAppended}));
    EXPECT_EQ(ViewOrder(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_view->GetSortColumn(), CRMLapView::kSortPassingTime);
    EXPECT_GE(m_model.GetHeldBytes(), 5 * sizeof(uint32_t)) << "four bytes a row";
    // Five rows need 20 bytes. Up to twice that is allowed, because a container that grows step by
    // step may reserve more than it uses.
    EXPECT_LE(m_model.GetHeldBytes(), 2 * 5 * sizeof(uint32_t));

    // Descending order turns equal names round too: Ben's rows come as 5, 4, 2 and Anna's as 3, 1,
    // so the latest passing stands first within each name.
    EXPECT_EQ(m_model.SortBy(Model::kName, false), Change::kMoved);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{5, 4, 2, 3, 1})) << "Ben before Anna, latest first";

    // A changed lap time puts the row in its new place.
    RMLapRow slower = lap(Passing(2, 2, 2), 90);
    // The lap time order is set again before the change arrives. The times are then 62, 64, 65, 70
    // and 90 seconds, so row 2 goes from second place, where its 63 had put it, to the last.
    m_model.SortBy(Model::kLapTime, true);
    m_echo.DeliverRows(RM_LapRowsChanged, {slower});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{4, 3, 1, 5, 2}));

    // Time order ascending is the view's again, with nothing held.
    m_model.SortBy(Model::kPassingTime, true);
    // Ascending passing time is the view's own order, so the model drops its list of ids and reads
    // the view again, as it does without a sort or filter.
    EXPECT_EQ(Listed(), ViewOrder());
    EXPECT_EQ(m_model.GetHeldBytes(), 0u);
}

TEST_F(PassingListModelTest, RemovedRowsLeaveTheListsOrderAndAReloadRebuildsIt) {
    Open({Passing(1, 1, 1), Passing(2, 2, 2), Passing(3, 3, 1), FlagRow(4, 4, Colour(2))});
    m_model.SetCompetitorFilter({1});
    m_forward.changes.clear();
    // The server's update names the rows it keeps: 1 goes.
    m_echo.DeliverRows(RM_LapRowsUpdate,
                       {Passing(2, 2, 2), Passing(3, 3, 1), FlagRow(4, 4, Colour(2))});
    // Row 2 is still in the view but belongs to competitor 2, so the filter hides it. Row 1 is
    // gone from both, and its id must not stay in the list, since the view can no longer find a
    // row for it.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(m_view->FindRow(1), nullptr);
    EXPECT_EQ(m_forward.changes.front(), Change::kMoved);

    // A full list replaces the rows under new ids, so nothing of the old order can be reused. The
    // filter outlives the reload: row 7 of competitor 1 is listed and row 8 of competitor 2 is
    // not.
    m_echo.DeliverRows(RM_LapRows, {Passing(7, 1, 1), Passing(8, 2, 2)});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{7}));
    m_view->ClearRows();
    EXPECT_EQ(m_model.GetRowCount(), 0u);
    // An index past the end gives a null pointer, so a caller that still holds an index from
    // before the clearing can test for it.
    EXPECT_EQ(m_model.GetRowAt(0), nullptr);
}

}  // namespace
