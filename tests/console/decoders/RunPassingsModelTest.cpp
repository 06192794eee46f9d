/*
 * Checks how a RunPassingsModel turns the passings of a run into table cells, icons, colours, menu
 * entries and marks for the server. The model is built over a lookup from id to passing; the
 * fixture answers it from a map, and Fill and Append receive pointers into that same map. A test
 * therefore stores its passings first, then fills the model, then reads cells by row and column.
 * The last test takes its passings from a CRMComm instead: marking rows collects modifications
 * there, and CommitChanges sends them in one message, which is read back and compared.
 */
#include "console/decoders/RunPassingsModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyPassing.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/core/comm/RMCommFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Model = RunPassingsModel;

// The marks share a byte with the kind of passing, so 16 | kDeleted is a deleted flag and 12 |
// kInvalid an invalid manual passing.
constexpr uint8_t kDeleted = CBasePassing::kDeleted;
constexpr uint8_t kInvalid = CBasePassing::kInvalid;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Blue has two uses in the colour test: background of the start/finish timeline cell and text of a
// transponder that belongs to no competitor.
constexpr COLORREF kBlue = RGB(23, 145, 217);
constexpr COLORREF kGreen = RGB(84, 177, 39);
constexpr COLORREF kRed = RGB(222, 50, 50);
// Deleted and invalid passings share this pair; they differ in the columns that it covers.
constexpr COLORREF kMarkedText = RGB(255, 0, 0);
constexpr COLORREF kMarkedBackground = RGB(192, 192, 192);

// Timeline 257 is the fixture's start/finish, so a passing made here resolves once WithTrack has
// run; tests that need another timeline set it afterwards. With bits 0 the result is a plain
// decoder passing.
CBasePassing Passing(uint32_t id, uint8_t bits, uint32_t transponder = 1000,
                     uint32_t calculated = 0) {
    CBasePassing passing(id);
    passing.SetBits(bits);
    passing.SetTransponderCode(transponder);
    passing.SetCalculatedBits(calculated);
    passing.SetTimelineId(257);
    return passing;
}

// Passings held by id, as a run holds them, and a model over them.
class RunPassingsModelTest : public ::testing::Test {
protected:
    // The lookup captures the fixture and searches the map at the time of the call, so passings
    // stored after construction are found too. An unknown id gives null.
    RunPassingsModelTest()
        : m_model([this](uint32_t id) -> const CBasePassing* {
              const auto it = m_passings.find(id);
              return it != m_passings.end() ? &it->second : nullptr;
          }) {
        m_startFinish.SetId(257);
        m_startFinish.SetName("Start/Finish");
        // The timeline flags choose the cell colour in the colour test: 4 here gives blue, 2 on
        // the pit entry gives green, and the split without flags stays black on white.
        m_startFinish.SetFlags(4);
        m_pitIn.SetId(1281);
        m_pitIn.SetName("Pit In");
        m_pitIn.SetFlags(2);
        m_plain.SetId(2561);
        m_plain.SetName("Split 1");
    }
    void WithTrack() {
        m_model.SetTimelines([this](uint32_t id) -> const CBaseTimeline* {
            for (const CBaseTimeline* timeline : {&m_startFinish, &m_pitIn, &m_plain}) {
                if (timeline->GetId() == id) {
                    return timeline;
                }
            }
            return nullptr;
        });
    }
    // Lists the passings, unfiltered.
    void List(const std::vector<CBasePassing>& passings) {
        std::vector<const CBasePassing*> rows;
        for (const CBasePassing& passing : passings) {
            // The row points at the copy in the map, not at the argument. Map nodes stay where
            // they are when others are inserted, so pointers gathered earlier in the loop remain
            // valid.
            rows.push_back(&m_passings.insert_or_assign(passing.GetId(), passing).first->second);
        }
        m_model.Fill(rows, false);
    }
    std::string Text(int row, int column) const { return m_model.CellText(row, column); }

    EnglishLanguage m_english;
    std::map<uint32_t, CBasePassing> m_passings;
    CBaseTimeline m_startFinish;
    CBaseTimeline m_pitIn;
    CBaseTimeline m_plain;
    // Declared after the map and the timelines that its lookups read, so it is built after them
    // and destroyed before them.
    Model m_model;
};

TEST_F(RunPassingsModelTest, TheTransponderFilterLetsFlagsThrough) {
    // Number 1000 occurs plainly in passing 1 and with a high bit set in passing 4; passing 3 is a
    // flag whose transponder matches nothing.
    std::vector<CBasePassing> passings = {
        Passing(1, 0, 1000), Passing(2, 0, 2000), Passing(3, 16, 0xFFFFFFFF, 2),
        Passing(4, 12, 1000 | 0x20000000),  // kind bits above the number are not compared
        Passing(5, 0, 3000)};
    for (const CBasePassing& passing : passings) {
        m_passings.insert_or_assign(passing.GetId(), passing);
    }
    std::vector<const CBasePassing*> all;
    for (const CBasePassing& passing : passings) {
        all.push_back(&m_passings.at(passing.GetId()));
    }
    // Reads the ids in row order, so the expectations below check the order as well as the
    // selection.
    const auto ids = [this] {
        std::vector<int64_t> rows;
        for (int row = 0; row < m_model.RowCount(); ++row) {
            rows.push_back(m_model.RowId(row));
        }
        return rows;
    };
    // With no filter set yet, asking for filtering drops nothing.
    m_model.Fill(all, true);
    EXPECT_EQ(ids(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    m_model.SetTransponderFilter({1000});
    // Passings 2 and 5 fall out. Passing 4 stays because its high bit is left out of the
    // comparison, and passing 3 because a flag skips the filter.
    m_model.Fill(all, true);
    EXPECT_EQ(ids(), (std::vector<int64_t>{1, 3, 4}));
    // Appending keeps the filter; the data store's own list is filled unfiltered.
    CBasePassing late = Passing(6, 0, 1000);
    CBasePassing other = Passing(7, 0, 2000);
    m_passings.insert_or_assign(6, late);
    m_passings.insert_or_assign(7, other);
    // The result counts the rows really added: of 7 and 6, only 6 carries transponder 1000.
    EXPECT_EQ(m_model.Append({&m_passings.at(7), &m_passings.at(6)}), 1);
    EXPECT_EQ(ids(), (std::vector<int64_t>{1, 3, 4, 6}));
    // Filter {1000} is still set, but false bypasses it. The fill also replaces the four rows
    // instead of adding to them, which leaves five.
    m_model.Fill(all, false);
    EXPECT_EQ(m_model.RowCount(), 5);
}

TEST_F(RunPassingsModelTest, CellTextsOfDecoderPassings) {
    CBasePassing passing = Passing(42, 0, 1234);
    // The value is in microseconds since 1970: 1558614896 s are 18039 days and 45296 s, which is
    // 12:34:56, and the added 500'000 become .500.
    passing.SetTimeOfDay(int64_t{1558614896} * 1'000'000 + 500'000);  // 23/05/2019 12:34:56.5
    passing.SetRtcTime(int64_t{1558614896} * 1'000'000);
    passing.SetUtcTime(std::numeric_limits<int64_t>::max());  // no time: empty
    // The offset is in microseconds too and is shown in seconds with three decimals.
    passing.SetOffsetTime(1'250'000);
    passing.SetHits(31);
    passing.SetStrength(142);
    passing.SetNoise(12);
    // The low three bytes, 12 34 56, form the end of the MAC text.
    passing.SetDecoderId(0x00123456);
    passing.SetDriver(3);
    // This row holds the values that have a text of their own: no transponder, an unknown timeline
    // and driver 255, shown as "-".
    CBasePassing bare = Passing(43, 0, CBasePassing::kNoTransponder);
    bare.SetTimelineId(999);
    bare.SetDecoderId(0x100);  // a MAC needs more than 256
    bare.SetDriver(255);
    // List copies the passings into the map, so their fields must be complete before this call.
    List({passing, bare});
    // Without a track the timeline stays empty.
    EXPECT_EQ(Text(0, Model::kTimelineColumn), "");
    // The rows are not filled again, yet the next check finds the timeline name in them.
    WithTrack();
    struct Case {
        int row;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {0, Model::kIdColumn, "42"},
        {0, Model::kTimelineColumn, "Start/Finish"},
        {0, Model::kTransponderColumn, "1234"},
        {0, Model::kTimeOfDayColumn, "12:34:56.500"},
        {0, Model::kHitsColumn, "31"},
        {0, Model::kStrengthColumn, "142"},
        {0, Model::kNoiseColumn, "12"},
        {0, Model::kRtcTimeColumn, "12:34:56.000"},
        {0, Model::kUtcTimeColumn, ""},
        {0, Model::kRtcOffsetColumn, "1.250"},
        {0, Model::kDateColumn, "23/05/2019"},
        {0, Model::kMacColumn, "0A-5C-E1-12-34-56"},
        {0, Model::kDriverColumn, "3"},
        {1, Model::kTimelineColumn, "??"},
        {1, Model::kTransponderColumn, "Unassigned"},
        {1, Model::kMacColumn, ""},
        {1, Model::kDriverColumn, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.row, c.column), c.text) << "row " << c.row << " column " << c.column;
    }
}

TEST_F(RunPassingsModelTest, FlagNamesComeFromTheCalculatedBitsAndUnknownOnesShowAQuestionMark) {
    struct Case {
        uint32_t calculated;
        const char* name;
    };
    // Values up to 7 are race flags, of which 0 to 4 have a name. Above that, bits 3 to 5 pick the
    // further flag: 8 gives 1, 16 gives 2, 24 gives 3, and 32 to 56 give 4 to 7, which have no
    // name. 0x301 is cut to its low byte, 1.
    const Case cases[] = {
        {0, "Warmup Flag"},
        {1, "Green Flag"},
        {2, "Yellow Flag"},
        {3, "Yellow Flag (not counting)"},
        {4, "Red Flag"},
        {5, "?"},
        {6, "?"},
        {7, "?"},  // race flags 5-7
        {8, "White Flag"},
        {16, "Finish Flag"},
        {24, "Extra Flag"},
        {32, "?"},
        {40, "?"},
        {48, "?"},
        {56, "?"},                  // further 4-7
        {0x40, ""},                 // above 7, further flag 0: the list's empty entry
        {0x300 | 1, "Green Flag"},  // only the low byte holds the flag
    };
    std::vector<CBasePassing> flags;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // Bits 16 make the passing a flag, whose name then takes the place of the transponder
        // number.
        flags.push_back(Passing(100 + i, 16, 0, cases[i].calculated));
    }
    List(flags);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Text(static_cast<int>(i), Model::kTransponderColumn), cases[i].name)
            << cases[i].calculated;
        // A flag shows its id, name and date only.
        EXPECT_EQ(Text(static_cast<int>(i), Model::kHitsColumn), "");
        EXPECT_EQ(Text(static_cast<int>(i), Model::kIdColumn), std::to_string(100 + i));
    }
}

TEST_F(RunPassingsModelTest, TheLastIconRuleThatAppliesWins) {
    struct Case {
        uint8_t bits;
        uint32_t calculated;
        int icon;
    };
    // The cases stack the rules. Calculated beats photocell in {4, 1}, invalid beats calculated in
    // {kInvalid, 1}, and deleted beats them all. A flag skips the rules in between, so neither
    // calculated nor invalid gives it an icon.
    const Case cases[] = {
        {0, 0, Model::kNoIcon},
        {12, 0, Model::kManualIcon},
        {4, 0, Model::kPhotocellIcon},
        {8, 0, Model::kPhotocellIcon},
        {24, 0, Model::kPhotocellIcon},
        {4, 1, Model::kCalculatedIcon},
        {kInvalid, 1, Model::kInvalidIcon},
        {12 | kInvalid, 0, Model::kManualIcon},  // a manual passing shows no invalid icon
        {12 | kInvalid | kDeleted, 1, Model::kDeletedIcon},
        {kInvalid | kDeleted, 0, Model::kDeletedIcon},
        {16, 1, Model::kNoIcon},  // a flag: deleted or nothing
        {16 | kDeleted, 0, Model::kDeletedIcon},
        {16 | kInvalid, 0, Model::kNoIcon},
    };
    std::vector<CBasePassing> passings;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        passings.push_back(Passing(i + 1, cases[i].bits, 1000, cases[i].calculated));
    }
    List(passings);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // The icon sits in the id column. The bits are widened to int for the message, since a
        // uint8_t would print as a character.
        EXPECT_EQ(m_model.CellImage(static_cast<int>(i), Model::kIdColumn), cases[i].icon)
            << "bits " << int{cases[i].bits} << " calculated " << cases[i].calculated;
        EXPECT_EQ(m_model.CellImage(static_cast<int>(i), Model::kTimelineColumn), -1);
    }
}

TEST_F(RunPassingsModelTest, ColourRulesApplyInOrder) {
    // Needed for rule 4, which reads the flags of the timeline.
    WithTrack();
    CBasePassing pitPassing = Passing(6, 0, 1000);
    pitPassing.SetTimelineId(1281);
    CBasePassing plainTimeline = Passing(7, 0, 1000);
    plainTimeline.SetTimelineId(2561);
    CBasePassing manualAtStart = Passing(8, 12, 1000);
    // The cases below address rows by the position in these comments, not by id: row 7 holds
    // passing 9, and row 11 holds passing 8.
    List({
        Passing(1, 0, 1000),              // 0: a plain decoder passing
        Passing(2, 4, 1000),              // 1: photocell
        Passing(3, 16, 0xFFFFFFFF, 2),    // 2: yellow flag
        Passing(4, 16, 0xFFFFFFFF, 16),   // 3: finish flag (race flag 0)
        Passing(5, kDeleted, 1000),       // 4: deleted
        pitPassing,                       // 5
        plainTimeline,                    // 6
        Passing(9, kInvalid, 1000),       // 7: invalid
        Passing(10, 0, 100'663'296),      // 8: not a competitor's transponder
        Passing(11, 0, 1000, 1),          // 9: calculated
        Passing(12, 16, 0xFFFFFFFF, 7),   // 10: a flag number outside the list
        manualAtStart,                    // 11
        Passing(13, 4 | kDeleted, 1000),  // 12: deleted photocell
    });
    struct Case {
        int row;
        int column;
        COLORREF text;
        COLORREF background;
    };
    // Later rules paint over earlier ones, and text and background change separately. In the
    // transponder cell of row 2, rule 2 sets the yellow background and rule 5 then turns just the
    // text blue; for the calculated passing in row 9, rule 5 changes just the background.
    const Case cases[] = {
        // 1. The id column; photocells elsewhere.
        {0, Model::kIdColumn, kBlack, RGB(240, 240, 240)},
        {0, Model::kHitsColumn, kBlack, kWhite},
        {1, Model::kIdColumn, kBlack, RGB(240, 240, 240)},
        {1, Model::kHitsColumn, RGB(128, 128, 128), RGB(255, 255, 0)},
        // 2. Flags over every column; a race flag keeps the text colour.
        {2, Model::kHitsColumn, kBlack, RGB(255, 231, 15)},
        {2, Model::kIdColumn, kBlack, RGB(255, 231, 15)},
        {3, Model::kHitsColumn, kWhite, kBlack},
        {10, Model::kHitsColumn, kBlack, kWhite},
        // 3. Deleted everywhere; invalid in the time column only, and nothing after it.
        {4, Model::kHitsColumn, kMarkedText, kMarkedBackground},
        {12, Model::kHitsColumn, kMarkedText, kMarkedBackground},
        {7, Model::kTimeOfDayColumn, kMarkedText, kMarkedBackground},
        {7, Model::kHitsColumn, kBlack, kWhite},
        // 4. The timeline of a decoder passing by its flags; not for other kinds.
        {0, Model::kTimelineColumn, kWhite, kBlue},
        {5, Model::kTimelineColumn, kWhite, kGreen},
        {6, Model::kTimelineColumn, kBlack, kWhite},
        {11, Model::kTimelineColumn, kBlack, kWhite},
        {4, Model::kTimelineColumn, kWhite, kBlue},  // a deleted passing: rule 4 comes later
        // 5. The transponder.
        {0, Model::kTransponderColumn, kBlack, kWhite},
        {8, Model::kTransponderColumn, kBlue, kWhite},
        {2, Model::kTransponderColumn, kBlue, RGB(255, 231, 15)},  // a flag has no transponder
        {9, Model::kTransponderColumn, kBlack, kRed},
    };
    for (const Case& c : cases) {
        const Model::Colors colors = m_model.CellColors(c.row, c.column);
        EXPECT_EQ(colors.text, c.text) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(colors.background, c.background) << "row " << c.row << " column " << c.column;
    }
}

TEST_F(RunPassingsModelTest, TheMenuFollowsThePassingUnderTheMouse) {
    // One row without marks, one with both marks, and one flag.
    List({Passing(1, 0), Passing(2, kDeleted | kInvalid), Passing(3, 16, 0xFFFFFFFF, 1)});
    const auto commands = [this](int row) {
        std::vector<uint32_t> ids;
        for (const ZMenuItem& item : m_model.ContextMenu(row)) {
            ids.push_back(item.command);
        }
        return ids;
    };
    EXPECT_EQ(commands(0),
              (std::vector<uint32_t>{Model::kDeletePassings, Model::kInvalidatePassings}));
    // A mark that is set turns its entry into the opposite command; the two marks are judged
    // separately.
    EXPECT_EQ(commands(1),
              (std::vector<uint32_t>{Model::kUndeletePassings, Model::kValidatePassings}));
    // A flag can be deleted from the menu but gets no entry for invalidating.
    EXPECT_EQ(commands(2), (std::vector<uint32_t>{Model::kDeletePassings}));
    // Row -1 means that no passing is under the mouse.
    EXPECT_TRUE(commands(-1).empty());
    // The ampersand marks the keyboard letter of the entry and belongs to the text.
    EXPECT_EQ(m_model.ContextMenu(0)[0].text, "&Delete Passings");
}

// The run's passings as the data manager sends them.
void DeliverRunPassings(RMCommFixture& fixture, const std::vector<CBasePassing>& passings) {
    // The form is addressed to kRun, the run that the test has requested just before.
    fixture.Deliver(DM_GetPassings, [&passings](CVxBuffer& b) {
        CRunPassingsForm::Write(b, RMCommFixture::kRun, passings);
    });
}

// The part of a sent passing that the marks change, with its id. The defaulted comparison lets
// whole vectors be compared, so the order of sending counts as well.
struct SentPassing {
    uint32_t id;
    uint8_t bits;
    bool operator==(const SentPassing&) const = default;
};

// Reads a modification message from its start: run id, count, then an id and the serialized fields
// for each passing. A failed read ends the loop, so a message that is too short does not run on to
// its count.
std::vector<SentPassing> ReadSentPassings(CMessage& message) {
    message.Rewind();
    uint32_t runId = 0;
    uint32_t count = 0;
    message.GetUInt32(runId).GetUInt32(count);
    std::vector<SentPassing> passings;
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBasePassing passing(id);
        // The passing reads its full set of fields, although just the bits are kept, because the
        // next id follows directly behind them.
        passing.Serialize(message, true);
        passings.push_back({id, passing.GetBits()});
    }
    return passings;
}

TEST(RunPassingsMarksTest, MarksOverAMixedSelectionGoOutAsOneModificationEachInOneCommit) {
    RMCommFixture fixture;
    fixture.Load();
    CRMComm& comm = fixture.Comm();
    comm.RequestRunPassings(RMCommFixture::kRun);
    // Rows 0 to 3 cover no mark, each mark alone and a flag; the fifth passing is there to show
    // that an unselected row is not sent.
    DeliverRunPassings(fixture, {Passing(1, 0), Passing(2, kDeleted), Passing(3, kInvalid),
                                 Passing(4, 16, 0xFFFFFFFF, 1), Passing(5, 0)});
    CRun* run = comm.FindRun(RMCommFixture::kRun);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetPassingCount(), 5u);
    Model model([run](uint32_t id) -> const CBasePassing* { return run->FindPassing(id); });
    std::vector<const CBasePassing*> rows;
    // The run keeps the position of this walk itself, so nothing else may start one before the
    // loop ends.
    for (CBasePassing* p = run->GetFirstPassing(); p != nullptr; p = run->GetNextPassing()) {
        rows.push_back(p);
    }
    model.Fill(rows, true);
    ASSERT_EQ(model.RowCount(), 5);
    const auto modify = [&comm](uint32_t id) {
        return comm.ModifyRunPassing(RMCommFixture::kRun, id);
    };
    struct Case {
        Model::Mark mark;
        bool set;
        std::vector<SentPassing> sent;
    };
    // Rows 0 to 3 selected: a mixed selection is all set or all cleared; row 4 stays.
    const Case cases[] = {
        {Model::Mark::kDeleted,
         true,
         {{1, kDeleted}, {2, kDeleted}, {3, kInvalid | kDeleted}, {4, 16 | kDeleted}}},
        {Model::Mark::kDeleted, false, {{1, 0}, {2, 0}, {3, kInvalid}, {4, 16}}},
        {Model::Mark::kInvalid,
         true,
         {{1, kInvalid}, {2, kDeleted | kInvalid}, {3, kInvalid}, {4, 16 | kInvalid}}},
        {Model::Mark::kInvalid, false, {{1, 0}, {2, kDeleted}, {3, 0}, {4, 16}}},
    };
    for (const Case& c : cases) {
        // Empties the record so that the message at index 0 is the one of this case.
        fixture.ClearSent();
        EXPECT_EQ(model.MarkRows({0, 1, 2, 3}, c.mark, c.set, modify), 4);
        // Marking alone sends nothing; the four modifications leave together with the commit.
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        ASSERT_EQ(fixture.SentIds(), std::vector<uint16_t>{DM_ModifyPassings});
        EXPECT_EQ(ReadSentPassings(*fixture.Sent()[0]), c.sent);
    }
    // A passing the run no longer holds is skipped.
    fixture.ClearSent();
    // The lookup of this model finds nothing, yet passing 1 is marked below, since marking goes
    // through the modify function with the row's id.
    Model stale([](uint32_t) -> const CBasePassing* { return nullptr; });
    CBasePassing gone = Passing(99, 0);
    stale.Fill({&gone, rows[0]}, false);
    EXPECT_EQ(stale.MarkRows({0, 1}, Model::Mark::kDeleted, true, modify), 1);
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    ASSERT_EQ(fixture.SentIds(), std::vector<uint16_t>{DM_ModifyPassings});
    EXPECT_EQ(ReadSentPassings(*fixture.Sent()[0]), (std::vector<SentPassing>{{1, kDeleted}}));
}

}  // namespace
