/*
 * Checks how stored passings become rows in the restore dialog and how chosen rows are sent back.
 * Refresh and OnStoredPassings take the current time and the stored list, drop what lies outside
 * the period or is already known, and keep copies as rows; the cell, picture and colour functions
 * then describe those rows. The first tests use the model alone with hand-made lists. The last
 * group joins it to a scripted decoder manager, where Restore must look the rows up again in the
 * comm's current list before sending, because that list can change while the rows are shown.
 */
#include "console/setup/RestorePassingsModel.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BasePassing.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;

using Row = RestorePassingsModel::Row;
using Rgb = RestorePassingsModel::Rgb;
using Colours = RestorePassingsModel::CellColours;

// 3600 seconds of a million microseconds, the unit of passing times.
constexpr int64_t kHourUs = 3'600'000'000LL;
// Noon of a day in 2026, in microseconds since 1970.
constexpr int64_t kNow = 1'781'697'600'000'000LL;

// The decoder's passing id is 9000 above the plain id, so passing 1 has 9001. Keeping them apart
// lets the tests tell which one is shown, sent or logged.
CBasePassing Passing(uint32_t id, uint32_t transponder, int64_t time, uint8_t bits = 0) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTime(time);
    passing.SetDecoderPassingId(9000 + id);
    passing.SetBits(bits);
    return passing;
}

// Copies the passings into owning pointers, the form in which the model receives a stored list.
std::vector<std::unique_ptr<CBasePassing>> Held(const std::vector<CBasePassing>& passings) {
    std::vector<std::unique_ptr<CBasePassing>> held;
    for (const CBasePassing& passing : passings) {
        held.push_back(std::make_unique<CBasePassing>(passing));
    }
    return held;
}

// The list is captured by value because callers pass temporaries, while the model keeps the walk
// and calls it later.
RestorePassingsModel::KnownWalk Walk(const std::vector<CBasePassing>& known) {
    return [known](const RestorePassingsModel::KnownVisitor& visit) {
        for (const CBasePassing& passing : known) {
            visit(passing);
        }
    };
}

// The ids in row order, so a comparison checks order as well as selection.
std::vector<uint32_t> ListedIds(const RestorePassingsModel& model) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < model.GetRowCount(); ++i) {
        ids.push_back(model.GetRow(i).id);
    }
    return ids;
}

// A stored passing counts as known only when transponder and time both match. The decoder ids and
// plain ids of the pairs differ, so they play no part in the match.
TEST(RestorePassingsModelTest, APassingAlreadyKnownByTransponderAndTimeOfDayIsNeverOffered) {
    // Ten seconds ago, well within the default period, so a row can only be missing because it is
    // known.
    const int64_t t = kNow - 10'000'000;
    const std::vector<CBasePassing> known = {Passing(100, 1234, t), Passing(101, 0, t + 5000),
                                             Passing(102, CBasePassing::kNoTransponder, t + 9000)};
    struct Case {
        const char* what;
        CBasePassing stored;
        bool offered;
    };
    // Times are microseconds, so 1000 more is one millisecond and already a different passing. The
    // bits 0x20000000 are left out of the comparison: 0x20000000 | 1234 matches 1234. Transponder
    // 0 and kNoTransponder are two different values, which the last case shows: the same time as
    // the known photocell passing, yet still offered.
    const Case cases[] = {
        {"the same transponder at the same time", Passing(1, 1234, t), false},
        {"the same transponder with its kind bits", Passing(2, 0x20000000 | 1234, t), false},
        {"the same transponder at another time", Passing(3, 1234, t + 1000), true},
        {"another transponder at the same time", Passing(4, 1235, t), true},
        {"a photocell passing (transponder 0) known", Passing(5, 0, t + 5000), false},
        {"a photocell passing at another time", Passing(6, 0, t + 6000), true},
        {"no transponder, known", Passing(7, CBasePassing::kNoTransponder, t + 9000), false},
        {"no transponder at another time", Passing(8, CBasePassing::kNoTransponder, t + 8000),
         true},
        {"no transponder where a photocell is known",
         Passing(9, CBasePassing::kNoTransponder, t + 5000), true},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps rows of the case before out of the count.
        RestorePassingsModel model(Walk(known), {});
        model.Refresh(kNow, Held({c.stored}));
        EXPECT_EQ(model.GetRowCount(), c.offered ? 1u : 0u) << c.what;
    }
}

// Passing 1 lies exactly on the one-hour limit and passing 2 one microsecond inside it; the others
// are 3 hours, 5 days and 8 days old.
TEST(RestorePassingsModelTest, ThePeriodCutsOffAtItsStartExclusively) {
    const int64_t hourAgo = kNow - kHourUs;
    const std::vector<CBasePassing> stored = {
        Passing(1, 11, hourAgo), Passing(2, 12, hourAgo + 1), Passing(3, 13, kNow - 3 * kHourUs),
        Passing(4, 14, kNow - 5 * 24 * kHourUs), Passing(5, 15, kNow - 8 * 24 * kHourUs)};
    struct Case {
        size_t period;
        std::vector<uint32_t> listed;
    };
    // Period 0 is the last hour and drops passing 1, since a time equal to the start is outside.
    // Each later period reaches further back, and none of these reaches 8 days. Index 7 has no
    // period of its own and gives the same rows as 0.
    const Case cases[] = {
        {0, {2}}, {1, {1, 2}}, {2, {1, 2, 3}}, {3, {1, 2, 3, 4}}, {7, {2}},
    };
    for (const Case& c : cases) {
        RestorePassingsModel model(Walk({}), {});
        model.SetPeriod(c.period);
        model.Refresh(kNow, Held(stored));
        EXPECT_EQ(ListedIds(model), c.listed) << "period " << c.period;
    }
}

TEST(RestorePassingsModelTest, AKnownPassingBeforeTheCutOffDoesNotHideAStoredOne) {
    // Only passings of the period are noted as known; a stored passing is never older than
    // the cut-off, so the two lists agree wherever it matters.
    const int64_t t = kNow - 2 * kHourUs;
    RestorePassingsModel model(Walk({Passing(50, 7, t)}), {});
    model.SetPeriod(2);
    model.Refresh(kNow, Held({Passing(1, 7, t)}));
    EXPECT_EQ(model.GetRowCount(), 0u);
    // With the cut-off set exactly to the known passing's time the set stays empty, the same
    // exclusive limit that the rows use. With the longer period above, the same passing is noted
    // and hides the stored one.
    EXPECT_EQ(RestorePassingsModel::BuildKnownSet(t, Walk({Passing(50, 7, t)})).size(), 0u);
}

// OnStoredPassings returns whether the dialog should open by itself, and that depends on the
// report before, so one model takes all the steps in order.
TEST(RestorePassingsModelTest, TheDialogShowsItselfOnlyWhenRowsRemainAndNoneWereLost) {
    const int64_t t = kNow - 60'000'000;
    RestorePassingsModel model(Walk({}), {});
    struct Step {
        std::vector<CBasePassing> stored;
        bool shows;
    };
    // Row counts go 2, 2, 3, 1, 0, 0, 1. An equal or larger count shows the dialog, the drop from
    // 3 to 1 does not although a row remains, an empty list does not, and the first row after
    // empty shows it again.
    const Step steps[] = {
        {{Passing(1, 1, t), Passing(2, 2, t)}, true},
        {{Passing(1, 1, t), Passing(2, 2, t)}, true},
        {{Passing(1, 1, t), Passing(2, 2, t), Passing(3, 3, t)}, true},
        {{Passing(1, 1, t)}, false},
        {{}, false},
        {{}, false},
        {{Passing(4, 4, t)}, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(model.OnStoredPassings(kNow, Held(steps[i].stored)), steps[i].shows)
            << "report " << i;
        // The rows follow each report, including those that do not open the dialog.
        EXPECT_EQ(model.GetRowCount(), steps[i].stored.size()) << "report " << i;
    }
}

TEST(RestorePassingsModelTest, FlagNamesFollowTheFlagCode) {
    struct Case {
        uint32_t code;
        const char* key;
    };
    // Codes 0 to 4, 6 and 7 name a flag directly, and 8, 16 and 24 are a second set for white,
    // finish and extra. 72 is 64 + 8 and still gives white, but 64 alone gives none. 255 contains
    // both 8 and 16 as 24 does and yet gives none, so the choice is not a plain test of those two
    // bits.
    const Case cases[] = {
        {0, "lgLabel_Warmup_Flag"},
        {1, "lgLabel_Green_Flag"},
        {2, "lgLabel_Yellow_Flag"},
        {3, "lgLabel_YellowNC_Flag"},
        {4, "lgLabel_Red_Flag"},
        {5, nullptr},
        {6, "lglabel_White_Flag"},
        {7, "lgLabel_Finish_Flag"},
        {8, "lglabel_White_Flag"},
        {16, "lgLabel_Finish_Flag"},
        {24, "lgLabel_Extra_Flag"},
        {32, nullptr},
        {64, nullptr},
        {72, "lglabel_White_Flag"},
        {255, nullptr},
    };
    for (const Case& c : cases) {
        const char* key = RestorePassingsModel::FlagNameKey(c.code);
        // Null is turned into a word first: a std::string cannot be built from a null pointer, and
        // comparing the bare pointers would compare addresses instead of texts.
        EXPECT_EQ(key == nullptr ? std::string("none") : std::string(key),
                  c.key == nullptr ? std::string("none") : std::string(c.key))
            << "code " << c.code;
    }
}

TEST(RestorePassingsModelTest, CellColoursFollowKindFlagAndSignal) {
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kWhite{255, 255, 255};
    // Sets only the three fields that the colours depend on; the default transponder is an
    // ordinary one.
    auto row = [](uint8_t bits, uint32_t calculated, uint32_t transponder = 1234) {
        Row r;
        r.bits = bits;
        r.calculatedBits = calculated;
        r.transponder = transponder;
        return r;
    };
    struct Case {
        const char* what;
        Row row;
        int column;
        Colours colours;
    };
    // The kind is compared as a whole value. 0x0C is made of 0x04 and 0x08, both special, but is
    // not special itself, and 0x18 contains the flag kind 0x10 but is not a flag. On a flag the
    // calculated bits hold the flag code, so code 1 in the hits column stays green, while on a
    // plain passing calculated bit 0 turns that cell red. Bit 0 overrides flag and time colours,
    // but the last case shows the hits signal still replacing its background. The blue text starts
    // at transponder 0x6000000 and applies to column 4 only.
    const Case cases[] = {
        {"plain passing, time", row(0, 0), 0, {kBlack, {240, 240, 240}}},
        {"plain passing, date", row(0, 0), 1, {kBlack, kWhite}},
        {"special kind 0x04", row(0x04, 0), 2, {{128, 128, 128}, {255, 255, 0}}},
        {"special kind 0x18", row(0x18, 0), 5, {{128, 128, 128}, {255, 255, 0}}},
        {"special kind keeps the time column", row(0x08, 0), 0, {kBlack, {240, 240, 240}}},
        {"kind 0x0C is no special kind", row(0x0C, 0), 1, {kBlack, kWhite}},
        {"green flag", row(0x10, 1), 2, {kBlack, {84, 177, 39}}},
        {"yellow flag", row(0x10, 2), 3, {kBlack, {255, 231, 15}}},
        {"yellow flag not counting", row(0x10, 3), 1, {kBlack, {226, 199, 0}}},
        {"red flag", row(0x10, 4), 1, {kBlack, {222, 50, 50}}},
        {"warm-up flag", row(0x10, 0), 1, {kWhite, {128, 39, 197}}},
        {"white flag", row(0x10, 8), 1, {kBlack, {230, 230, 230}}},
        {"finish flag", row(0x10, 16), 1, {kWhite, kBlack}},
        {"extra flag", row(0x10, 24), 1, {kWhite, {128, 128, 128}}},
        {"flag code 6 keeps white", row(0x10, 6), 1, {kBlack, kWhite}},
        {"flag hits column is no signal", row(0x10, 1), 4, {kBlack, {84, 177, 39}}},
        {"bit 0 set", row(0x01, 0), 0, {{255, 0, 0}, {192, 192, 192}}},
        {"bit 0 on a flag", row(0x11, 1), 2, {{255, 0, 0}, {192, 192, 192}}},
        {"hits with calculated bit 0", row(0, 1), 4, {kBlack, {222, 50, 50}}},
        {"hits of a transponder without car", row(0, 0, 0x6000000), 4, {{23, 145, 217}, kWhite}},
        {"hits of no transponder",
         row(0, 0, CBasePassing::kNoTransponder),
         4,
         {{23, 145, 217}, kWhite}},
        {"hits just below", row(0, 0, 0x5FFFFFF), 4, {kBlack, kWhite}},
        {"strength of no transponder",
         row(0, 0, CBasePassing::kNoTransponder),
         5,
         {kBlack, kWhite}},
        {"hits, bit 0 and calculated bit 0", row(0x01, 1), 4, {{255, 0, 0}, {222, 50, 50}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestorePassingsModel::ColoursOf(c.row, c.column), c.colours) << c.what;
    }
}

TEST(RestorePassingsModelTest, CellsShowPassingsAndFlags) {
    const int64_t t = kNow - 90'000'000;  // 11:58:30 of 17/06/2026
    // Kind bits are added to the transponder to show that the cell leaves them out and reads 4321.
    CBasePassing passing = Passing(1, 0x20000000 | 4321, t, 0x0C | 0x02);
    passing.SetHits(17);
    passing.SetStrength(140);
    passing.SetNoise(9);
    passing.SetTimelineId(3);
    CBasePassing flag = Passing(2, 0, t, 0x10 | 0x01);
    flag.SetCalculatedBits(16);
    // The flag is given hits so that its empty cell shows they are held back, not merely absent.
    flag.SetHits(5);
    CBasePassing none = Passing(3, CBasePassing::kNoTransponder, t, 0x04);
    // Supplies the English words expected below, such as Unassigned and Finish Flag, so it has to
    // live as long as the cells are read.
    TestEnglishTexts texts;
    // Only timeline 3 has a name here; for another id the function returns an empty text, which is
    // what the last column then shows.
    RestorePassingsModel model(
        Walk({}), [](uint32_t id) { return id == 3 ? std::string("Finish") : std::string(); });
    model.Refresh(kNow, Held({passing, flag, none}));
    ASSERT_EQ(model.GetRowCount(), 3u);
    const std::vector<std::string> passingCells = {"11:58:30.000", "17/06/2026", "4321", "9001",
                                                   "17",           "140",        "9",    "Finish"};
    // A flag fills only the first four columns, with its name in place of the transponder.
    const std::vector<std::string> flagCells = {
        "11:58:30.000", "17/06/2026", "Finish Flag", "9002", "", "", "", ""};
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(model.CellText(0, column, 3), passingCells[column]) << column;
        EXPECT_EQ(model.CellText(1, column, 3), flagCells[column]) << column;
    }
    EXPECT_EQ(model.CellText(2, 2, 3), "Unassigned");
    EXPECT_EQ(model.CellText(2, 7, 3), "");
    // Pictures appear in columns 2 and 3 and follow the bits given above: 0x0C with 0x02 gives
    // stopwatch and battery, the flag with bit 0 gives a cross in column 3 only, and kind 0x04
    // gives a bulb there.
    EXPECT_EQ(model.CellPicture(0, 2), RestorePassingsModel::kStopwatch);
    EXPECT_EQ(model.CellPicture(0, 3), RestorePassingsModel::kBattery);
    EXPECT_EQ(model.CellPicture(1, 2), RestorePassingsModel::kNoPicture);
    EXPECT_EQ(model.CellPicture(1, 3), RestorePassingsModel::kCross);
    EXPECT_EQ(model.CellPicture(2, 3), RestorePassingsModel::kBulb);
    EXPECT_EQ(model.CellPicture(2, 0), RestorePassingsModel::kNoPicture);
}

// Runs the model against a real comm object fed by a script, so a test can see the bytes sent and
// what remains in the comm's list.
class RestoreThroughTheCommTest : public ::testing::Test {
protected:
    RestoreThroughTheCommTest() { m_dm.Connect({}, {}); }

    // The order matters: the script first replaces the comm's list, then the model reads that
    // list. Calling only the first half, as one test does, leaves the model with outdated rows.
    void Report(const std::vector<CBasePassing>& passings) {
        m_dm.HistoricalPassings(passings);
        m_model.OnStoredPassings(m_now, m_dm.Comm().GetHistoricalPassings());
    }

    DecoderManagerScript m_dm;
    RestorePassingsModel m_model{Walk({}), {}};
    int64_t m_now = kNow;
};

TEST_F(RestoreThroughTheCommTest, ChosenRowsGoOutWithTheirStoreWordsInRowOrder) {
    Report({Passing(1, 501, kNow - 3'000'000), Passing(2, 0, kNow - 2'000'000),
            Passing(3, 0x20000000 | 77, kNow - 1'000'000),
            Passing(4, CBasePassing::kNoTransponder, kNow - 500'000)});
    ASSERT_EQ(m_model.GetRowCount(), 4u);
    // Drops what was sent while connecting and reporting, so the list below holds only what
    // Restore sends.
    m_dm.ClearSent();
    // The rows are chosen as 3, 0, 1 but handled as 0, 1, 3, which makes 9001 the first id and
    // 9004 the last.
    const RestorePassingsModel::RestoreResult result = m_model.Restore(m_dm.Comm(), {3, 0, 1});
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.firstId, 9001);
    EXPECT_EQ(result.lastId, 9004);
    EXPECT_EQ(m_dm.SentIds(), (std::vector<uint16_t>{VDM_RestorePassings}));
    // A count, then two words for each passing: the first is 1 for transponder 501 and 0 for both
    // the photocell passing and the one without transponder, the second is the decoder's passing
    // id.
    EXPECT_EQ(m_dm.LastSent(VDM_RestorePassings),
              WireBytes().U32(3).U32(1).U32(9001).U32(0).U32(9002).U32(0).U32(9004).Get());
    EXPECT_EQ(RestorePassingsModel::RestoreLogLine(result),
              "Operator restored 3 passings. (First id 9001, Last id 9004)");
    // The restored passings leave the comm's list at once, without waiting for a new report, and
    // the row that was not chosen stays.
    ASSERT_EQ(m_dm.Comm().GetHistoricalPassings().size(), 1u);
    EXPECT_EQ(m_dm.Comm().GetHistoricalPassings()[0]->GetId(), 3u);
}

TEST_F(RestoreThroughTheCommTest, RestoringNothingSendsNothing) {
    Report({Passing(1, 501, kNow - 3'000'000)});
    m_dm.ClearSent();
    const RestorePassingsModel::RestoreResult result = m_model.Restore(m_dm.Comm(), {});
    // An empty choice returns before anything is sent, and both ids read -1 because there is no
    // first or last passing.
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(m_dm.SentIds().empty());
    EXPECT_EQ(RestorePassingsModel::RestoreLogLine(result),
              "Operator restored 0 passings. (First id -1, Last id -1)");
    EXPECT_EQ(m_dm.Comm().GetHistoricalPassings().size(), 1u);
}

TEST_F(RestoreThroughTheCommTest, AnEmptyingReportClearsTheRowsAndLeavesNothingToRestore) {
    Report({Passing(1, 501, kNow - 3'000'000), Passing(2, 502, kNow - 2'000'000)});
    ASSERT_EQ(m_model.GetRowCount(), 2u);
    // The comm's list is replaced while the rows are shown: the rows are copies, so reading
    // and restoring them touches nothing the comm freed.
    m_dm.HistoricalPassings({Passing(7, 700, kNow - 1'000'000)});
    EXPECT_EQ(m_model.CellText(1, RestorePassingsModel::kTransponderColumn, 3), "502");
    m_dm.ClearSent();
    // Neither row has a counterpart in the new list, so the count is 0 and no message goes out.
    // The unrelated passing 7 must stay in the list.
    EXPECT_EQ(m_model.Restore(m_dm.Comm(), {0, 1}).count, 0);
    EXPECT_TRUE(m_dm.SentIds().empty());
    EXPECT_EQ(m_dm.Comm().GetHistoricalPassings().size(), 1u);

    Report({});
    EXPECT_EQ(m_model.GetRowCount(), 0u);
    // Row 0 no longer exists after the empty report. An index past the end is ignored, so a
    // selection left over from before does no harm.
    EXPECT_EQ(m_model.Restore(m_dm.Comm(), {0}).count, 0);
    EXPECT_TRUE(m_dm.SentIds().empty());
}

}  // namespace
