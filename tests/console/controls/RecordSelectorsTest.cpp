// The event and run selectors over a store filled as the server fills it: their lines, order,
// headers, texts, pictures and drop-down width, and how they keep the chosen record.
#include "console/controls/EventComboFiller.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/controls/RunComboFiller.h"
#include "console/ui/LineFit.h"

#include "core/model/BaseDataCommInterface.h"
#include "tests/console/controls/RecordStoreFixture.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TextFitCheck.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Midnight UTC (the tests run with TZ=UTC).
constexpr uint32_t k2023March1 = 1677628800;
constexpr uint32_t k2023June10 = 1686355200;
constexpr uint32_t k2023Sept20 = 1695168000;
constexpr uint32_t k2024May5 = 1714867200;
// 10 hours and 30 minutes are 37800 seconds after midnight, so the selectors print 10:30 for a run
// that starts here.
constexpr uint32_t kAt1030 = k2024May5 + 10 * 3600 + 30 * 60;
constexpr uint32_t kNextDayAt0900 = k2024May5 + 86400 + 9 * 3600;
// As a start time this means none, as 0 does: the run's line then begins with its name instead of
// a time.
constexpr uint32_t kNoTime = 0xFFFFFFFF;

// The events form a tree: day 1 and day 2 lie below kSpring, kJuniors lies below day 1, and kOther
// stands alone. A filter by kSpring has to accept a run of kJuniors across two levels.
constexpr uint32_t kSpring = 0x80000010;
constexpr uint32_t kDay1 = 0x80000011;
constexpr uint32_t kDay2 = 0x80000012;
constexpr uint32_t kJuniors = 0x80000013;  // a group of day 1's group
constexpr uint32_t kOther = 0x80000020;

std::vector<std::string> Texts(const std::vector<RecordComboLine>& lines) {
    std::vector<std::string> texts;
    for (const RecordComboLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// Reads the lines back from the widget, so a test sees what the box holds after a refill, not what
// the filler returned.
std::vector<std::string> Texts(const CUTF8ComboBoxEx& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.GetCount(); ++i) {
        std::string text;
        box.GetLBTextUtf8(i, text);
        texts.push_back(text);
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------
// Event selector

class EventSelectorTest : public ::testing::Test {
protected:
    // The events arrive in neither date nor name order, so the expected list can only come from
    // sorting. Summer B is stored before Summer A with the same date, which leaves the name to
    // decide between them.
    void SetUp() override {
        store.PutEvent(0x80000000, "Competitor Database", 0xFFFFFFFF, k2024May5);
        store.PutEvent(0x80000001, "Autumn", 0xFFFFFFFF, k2023Sept20);
        store.PutEvent(0x80000002, "Opening", 0xFFFFFFFF, k2023March1);
        store.PutEvent(0x80000003, "Summer B", 0xFFFFFFFF, k2023June10);
        store.PutEvent(0x80000004, "Summer A", 0xFFFFFFFF, k2023June10);
        store.PutEvent(0x80000005, "Spring Cup", 0xFFFFFFFF, k2024May5);
        store.PutEvent(0x80000006, "Day 1", 0x80000005, k2024May5);   // a group
        store.PutEvent(0x80000007, "Gone", 0xFFFFFFFF, k2024May5);
        // A removal arrives as a change that sets the deleted flag, so the event is announced
        // first and must still leave no line.
        store.RemoveEvent(0x80000007);
    }

    RecordStoreFixture store;
};

// Two year headers and five events make seven lines. Within 2023 the dates run from September back
// to March, and the two events of 10 June are ordered by name. The event 0x80000000 gets no line
// although it is top-level and dated 2024.
TEST_F(EventSelectorTest, YearsNewestFirstAndEventsOfAYearNewestFirstThenByName) {
    const std::vector<RecordComboLine> lines = EventComboFiller::Fill(store.Store());
    EXPECT_EQ(Texts(lines),
              (std::vector<std::string>{"2024", "Spring Cup [05/05/24]", "2023",
                                        "Autumn [09/20/23]", "Summer A [06/10/23]",
                                        "Summer B [06/10/23]", "Opening [03/01/23]"}));
    // A year header carries -1 in place of an event id, while the run selector's headers carry 0,
    // so code that reads itemData must know which of the two lists it has.
    EXPECT_EQ(lines[0].itemData, -1);
    EXPECT_EQ(lines[0].image, -1);
    EXPECT_EQ(lines[0].indent, 0);
    EXPECT_EQ(lines[1].itemData, 0x80000005);
    // An event's line has a second picture for the selected state; a run's two pictures are equal.
    EXPECT_EQ(lines[1].image, 1);
    EXPECT_EQ(lines[1].selectedImage, 0);
    EXPECT_EQ(lines[1].indent, 3);
}

// The steps build on each other: positions and counts checked later follow from the store changes
// before them. SetData is called once, and the later changes reach the box through the store's
// messages.
TEST_F(EventSelectorTest, KeepsTheChosenEventAcrossRefillsAndFollowsTheStore) {
    OffscreenApplication::Get();
    CRMEventComboBox box;
    box.SetData(&store.Store());
    EXPECT_EQ(box.GetCount(), 7);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_FALSE(box.IsItemSelectable(0));
    EXPECT_TRUE(box.IsItemSelectable(1));
    EXPECT_EQ(box.GetItemIndent(1), 3);
    EXPECT_EQ(box.GetDroppedWidth(), 400);

    box.SelectEvent(store.Store().FindEvent(0x80000003));
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0x80000003);
    // A renamed event moves; the choice follows it.
    store.RenameEvent(0x80000003, "A summer");
    EXPECT_EQ(Texts(box)[4], "A summer [06/10/23]");
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0x80000003);
    // Groups change no line.
    store.PutEvent(0x80000008, "Day 2", 0x80000005, k2024May5);
    EXPECT_EQ(box.GetCount(), 7);
    // The chosen event goes: no choice is left.
    store.RemoveEvent(0x80000003);
    // Only the event's own line goes: 2023 keeps its header for the three events left in it.
    EXPECT_EQ(box.GetCount(), 6);
    EXPECT_EQ(box.GetCurSel(), -1);

    box.SelectEvent(nullptr);
    EXPECT_EQ(box.GetCurSel(), 0);
    box.SelectEvent(store.Store().FindEvent(0x80000006));  // a group has no line
    EXPECT_EQ(box.GetCurSel(), 0);
}

// Seven pixels a character, an ellipsis one.
int SevenPixelsACharacter(const std::string& text) {
    int width = 0;
    for (const unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and add no width. The ellipsis is
        // the bytes E2 80 A6, so it counts 7 + 0 + 0 pixels, the same as one letter.
        width += (c & 0xC0) == 0x80 ? 0 : 7;
    }
    return width;
}

// Passes on the line's own cut range, the part of the text that gives way first when the width is
// too small.
std::string Fitted(const RecordComboLine& line, int width) {
    return LineFit::Fit(line.text, line.cutBegin, line.cutEnd, width, SevenPixelsACharacter);
}

RecordComboLine LineOf(const std::vector<RecordComboLine>& lines, int64_t id) {
    for (const RecordComboLine& line : lines) {
        if (line.itemData == id) {
            return line;
        }
    }
    // A fatal gtest assertion can't be used in a function that returns a value, so the failure is
    // recorded and the caller goes on with an empty line.
    ADD_FAILURE() << "no line for " << id;
    return RecordComboLine{};
}

// A line too long for the box loses the end of its event's name, never its date.
TEST_F(EventSelectorTest, TheNameIsCutBeforeTheDate) {
    store.PutEvent(0x80000008, "Club championship final", 0xFFFFFFFF, k2024May5);
    store.PutEvent(0x80000009, "\xC3\x85rets l\xC3\xB8p", 0xFFFFFFFF, k2024May5);
    const std::vector<RecordComboLine> lines = EventComboFiller::Fill(store.Store());
    const auto line = [&lines](int64_t id) { return LineOf(lines, id); };
    // 21 characters need 147 pixels, so the text stays whole in 200.
    EXPECT_EQ(Fitted(line(0x80000005), 200), "Spring Cup [05/05/24]");
    // 140 pixels hold 20 characters: 8 of the name, the ellipsis, the space and the 10 of the
    // bracketed date.
    EXPECT_EQ(Fitted(line(0x80000008), 140), "Club cha\xE2\x80\xA6 [05/05/24]");
    // 98 pixels hold 14 characters. The first letter is two bytes but takes one place, and a cut
    // has to fall between characters, not inside such a pair.
    EXPECT_EQ(Fitted(line(0x80000009), 98), "\xC3\x85r\xE2\x80\xA6 [05/05/24]");
    // Too narrow for even the date: its end goes too.
    EXPECT_EQ(Fitted(line(0x80000005), 56), "\xE2\x80\xA6 [05/0\xE2\x80\xA6");
}

// TakeChoice on a year header moves the current line down by one and returns that event, the
// newest of its year. On an event's own line it moves nothing, and outside the list it returns
// null.
TEST_F(EventSelectorTest, AChosenYearLinePassesTheChoiceToTheEventBelowIt) {
    OffscreenApplication::Get();
    CRMEventComboBox box;
    box.SetData(&store.Store());
    struct Case {
        int line;
        int chosenLine;      // where the choice ends
        uint32_t event;      // 0: none
    };
    const Case cases[] = {
        {0, 1, 0x80000005},  // 2024: Spring Cup
        {2, 3, 0x80000001},  // 2023: Autumn
        {4, 4, 0x80000004},  // Summer A itself
        {-1, -1, 0},
        {7, 7, 0},           // past the last line
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        // Makes the line current first, so that the check below can tell a moved choice from one
        // left in place.
        box.SetCurSel(test.line);
        const CBaseEvent* event = box.TakeChoice(test.line);
        EXPECT_EQ(event != nullptr ? event->GetId() : 0u, test.event);
        // The position is checked just for lines the box has; the cases -1 and 7 check the
        // returned event alone.
        if (test.chosenLine >= 0 && test.line < box.GetCount()) {
            EXPECT_EQ(box.GetCurSel(), test.chosenLine);
        }
    }
}

// The store already holds the server's default run and a merge, so it is the lack of events, not
// an empty store, that disables the box.
TEST(EventSelectorEmptyTest, WithoutEventsTheBoxIsDisabled) {
    OffscreenApplication::Get();
    RecordStoreFixture store;
    CRMEventComboBox box;
    box.SetData(&store.Store());
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.isEnabled());
    store.PutEvent(0x80000001, "First", 0xFFFFFFFF, k2024May5);
    // One event brings two lines, its year's header and its own, and enables the box without
    // another SetData.
    EXPECT_EQ(box.GetCount(), 2);
    EXPECT_TRUE(box.isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Run selector

class RunSelectorTest : public ::testing::Test {
protected:
    // Elsewhere lies outside kSpring and Deleted is removed again, so neither may appear in a list
    // filtered by kSpring. Flag 0x2 marks a running run and 0x4 one that was started; the types 0,
    // 1 and 2 are practice, qualifying and race.
    void SetUp() override {
        store.PutEvent(kSpring, "Spring Cup", 0xFFFFFFFF, k2024May5);
        store.PutEvent(kDay1, "Day 1", kSpring, k2024May5);
        store.PutEvent(kDay2, "Day 2", kSpring, k2024May5);
        store.PutEvent(kJuniors, "Juniors", kDay1, k2024May5);
        store.PutEvent(kOther, "Other", 0xFFFFFFFF, k2024May5);
        store.PutRun(0x40000001, "Race 1", kDay1, kAt1030, 0, 2);
        store.PutRun(0x40000002, "Practice", kDay1, 0, 0x2, 0);
        store.PutRun(0x40000003, "Warm-up", kDay2, kNoTime, 0x4, 1);
        store.PutRun(0x40000004, "Heat", kJuniors, kNextDayAt0900, 0x6, 1, true);
        store.PutRun(0x40000005, "Qualifying", kDay2, kNextDayAt0900, 0, 1);
        store.PutRun(0x40000006, "Elsewhere", kOther, kAt1030);
        store.PutRun(0x40000007, "Deleted", kDay1, kAt1030);
        store.RemoveRun(0x40000007);
        store.PutMerge(0x20000001, "Points", kSpring, 0x4);
        store.PutMerge(0x20000002, "Live", kDay2, 0, 3);
    }

    // Fixes the filter to kSpring, so a test names just the options it is about. With kNone no
    // line is selected and the result reports -1.
    RunComboFiller::Result Fill(bool schedule, bool merges = false, bool twelveHour = false,
                                uint32_t selection = RunComboFiller::kNone) {
        RunComboFiller::Options options;
        options.eventFilter = kSpring;
        options.includeMerges = merges;
        options.schedule = schedule;
        options.twelveHour = twelveHour;
        options.selection = selection;
        return RunComboFiller::Fill(store.Store(), options);
    }

    RecordStoreFixture store;
};

// An event belongs to a filter when its chain of parents meets it, as Juniors does through Day 1,
// or when it is the filter event itself. An id the store doesn't know belongs to nothing.
TEST_F(RunSelectorTest, WithoutAnEventFilterNothingBelongs) {
    EXPECT_TRUE(RunComboFiller::Fill(store.Store(), {}).lines.empty());
    EXPECT_TRUE(RunComboFiller::BelongsTo(store.Store(), kJuniors, kSpring));
    EXPECT_TRUE(RunComboFiller::BelongsTo(store.Store(), kDay1, kDay1));
    EXPECT_FALSE(RunComboFiller::BelongsTo(store.Store(), kOther, kSpring));
    EXPECT_FALSE(RunComboFiller::BelongsTo(store.Store(), 0x80000099, kSpring));
}

// Groups are sorted by name alone, so Juniors follows Day 2 though it lies below Day 1. Inside a
// group come the runs without a time, then the timed ones, then the merges. Spring Cup has a
// header of its own because a merge belongs directly to it.
TEST_F(RunSelectorTest, GroupedByEventNameWithTimesAndAncestorsAtAnyDepth) {
    const RunComboFiller::Result result = Fill(false, true);
    EXPECT_EQ(Texts(result.lines),
              (std::vector<std::string>{"Day 1", "Practice", "10:30    Race 1", "Day 2",
                                        "Warm-up", "09:00    Qualifying", "Live", "Juniors",
                                        "09:00    Heat", "Spring Cup", "Points"}));
    const RecordComboLine& header = result.lines[0];
    EXPECT_EQ(header.itemData, 0);
    EXPECT_EQ(header.image, 2);
    EXPECT_EQ(header.indent, 0);
    EXPECT_EQ(result.lines[1].itemData, 0x40000002);
    EXPECT_EQ(result.lines[1].indent, 3);
    // The longest line, 09:00 with Qualifying, has 19 characters and would need 190 pixels; the
    // width doesn't drop below 400.
    EXPECT_EQ(result.dropWidth, 400);
    EXPECT_EQ(result.selected, -1);
}

TEST_F(RunSelectorTest, PicturesByTypeStateDataAndMergeState) {
    const RunComboFiller::Result result = Fill(false, true);
    const auto image = [&result](int64_t id) {
        for (const RecordComboLine& line : result.lines) {
            if (line.itemData == id) {
                EXPECT_EQ(line.image, line.selectedImage);
                return line.image;
            }
        }
        // Stands for a missing line. -1 would not do, because it is the picture value of a line
        // that has none.
        return -100;
    };
    EXPECT_EQ(image(0x40000001), 10);  // race, not started
    EXPECT_EQ(image(0x40000002), 5);   // practice, running
    EXPECT_EQ(image(0x40000003), 9);   // qualifying, started before
    EXPECT_EQ(image(0x40000004), 31);  // qualifying, running (and started), with data
    EXPECT_EQ(image(0x40000005), 7);   // qualifying, not started
    EXPECT_EQ(image(0x20000001), 15);  // merge calculated before
    EXPECT_EQ(image(0x20000002), 18);  // merge with a state value
}

// Runs are ordered by start time across groups, so each line names its group. Warm-up comes before
// Practice as -1 comes before 0, not by name. At equal times the group decides: Day 2 before
// Juniors, although Heat has the lower id. Merges have no start time and follow under their
// groups' headers.
TEST_F(RunSelectorTest, ScheduleModeListsRunsWithoutTimeFirstWithoutAHeader) {
    const RunComboFiller::Result result = Fill(true, true);
    EXPECT_EQ(Texts(result.lines),
              (std::vector<std::string>{"Day 2 - Warm-up", "Day 1 - Practice", "Sunday, 05/05/24",
                                        "10:30    Day 1 - Race 1", "Monday, 05/06/24",
                                        "09:00    Day 2 - Qualifying", "09:00    Juniors - Heat",
                                        "Day 2", "Live", "Spring Cup", "Points"}));
    EXPECT_EQ(result.lines[0].indent, 4);
    EXPECT_EQ(result.lines[2].image, -1);  // date headers carry no picture
    EXPECT_EQ(result.lines[2].itemData, 0);
}

// In a narrow box a run's line loses its group's name before the run's own name, which tells the
// runs of one group apart; the start time stays.
TEST_F(RunSelectorTest, ANarrowBoxCutsTheGroupBeforeTheRunsName) {
    // The id is already known, so this renames the group of day 1, and the Practice run cut
    // further down belongs to the long name too.
    store.PutEvent(kDay1, "Heats of the day", kSpring, k2024May5);
    store.PutRun(0x40000041, "Heat 2", kDay1, kAt1030, 0, 2);
    const RunComboFiller::Result schedule = Fill(true);
    const auto line = [&schedule](int64_t id) { return LineOf(schedule.lines, id); };
    EXPECT_EQ(line(0x40000041).text, "10:30    Heats of the day - Heat 2");
    // The line has 34 characters, which is exactly 238 pixels, so a text that just fits is left
    // whole.
    EXPECT_EQ(Fitted(line(0x40000041), 238), "10:30    Heats of the day - Heat 2");
    // 168 pixels hold 24 characters: the time, its gap and Heats make 14, the ellipsis 1, and the
    // separator with the run's name 9.
    EXPECT_EQ(Fitted(line(0x40000041), 168), "10:30    Heats\xE2\x80\xA6 - Heat 2");
    // Too narrow for the run's name as well: its end goes too.
    EXPECT_EQ(Fitted(line(0x40000002), 70), "\xE2\x80\xA6 - Pract\xE2\x80\xA6");
    // Outside schedule mode a line is cut from its end.
    EXPECT_EQ(Fitted(LineOf(Fill(false).lines, 0x40000041), 91), "10:30    Hea\xE2\x80\xA6");
}

TEST_F(RunSelectorTest, TimesFromEdgeValuesAndTheTwelveHourClock) {
    store.PutEvent(0x80000030, "Edge", 0xFFFFFFFF, k2024May5);
    store.PutRun(0x40000030, "Zero", 0x80000030, 0);
    store.PutRun(0x40000031, "Minus one", 0x80000030, kNoTime);
    // The first value that counts as a time: one second after midnight on 1 January 1970, shown as
    // 12:00 AM or 00:00, while 0 shows nothing.
    store.PutRun(0x40000032, "One", 0x80000030, 1);
    // The largest signed 32-bit value, 03:14:07 UTC on 19 January 2038.
    store.PutRun(0x40000033, "Last", 0x80000030, 0x7FFFFFFF);
    store.PutRun(0x40000034, "Afternoon", 0x80000030, kAt1030 + 5 * 3600);
    store.PutMerge(0x20000030, "Sum", 0x80000030);
    RunComboFiller::Options options;
    options.eventFilter = 0x80000030;
    options.includeMerges = true;
    options.twelveHour = true;
    EXPECT_EQ(Texts(RunComboFiller::Fill(store.Store(), options).lines),
              (std::vector<std::string>{"Edge", "Minus one", "Zero", "12:00 AM    One",
                                        "03:30 PM    Afternoon", "03:14 AM    Last", "Sum"}));
    options.twelveHour = false;
    options.schedule = true;
    EXPECT_EQ(Texts(RunComboFiller::Fill(store.Store(), options).lines),
              (std::vector<std::string>{"Edge - Minus one", "Edge - Zero", "Thursday, 01/01/70",
                                        "00:00    Edge - One", "Sunday, 05/05/24",
                                        "15:30    Edge - Afternoon", "Tuesday, 01/19/38",
                                        "03:14    Edge - Last", "Edge", "Sum"}));
}

TEST_F(RunSelectorTest, ALongLineWidensTheDropDownTenPixelsACharacter) {
    const std::string name(50, 'x');
    store.PutRun(0x40000040, name, kDay1);
    // The run has no start time, so its line is the name alone: 50 characters at 10 pixels exceed
    // the minimum of 400.
    EXPECT_EQ(Fill(false).dropWidth, 500);
    // Characters, not bytes.
    store.PutRun(0x40000040, "\xC3\xA9" + std::string(59, 'e'), kDay1);
    // The name has 60 characters in 61 bytes; counting bytes would give 610.
    EXPECT_EQ(Fill(false).dropWidth, 600);
    const std::string group(45, 'g');
    store.PutEvent(kDay1, group, kSpring, k2024May5);
    // A header of 45 characters needs 450 pixels, so the run's 600 still decides; at 70 characters
    // the header itself sets the width.
    EXPECT_EQ(Fill(false).dropWidth, 600);
    store.PutEvent(kDay1, std::string(70, 'g'), kSpring, k2024May5);
    EXPECT_EQ(Fill(false).dropWidth, 700);
}

TEST_F(RunSelectorTest, TheSelectionIsFoundByIdInEveryMode) {
    EXPECT_EQ(Fill(false, true, false, 0x40000005).selected, 5);
    EXPECT_EQ(Fill(true, true, false, 0x40000005).selected, 5);
    EXPECT_EQ(Fill(false, true, false, 0x20000001).selected, 10);
    // The merge exists in the store but has no line without includeMerges, so nothing is selected.
    EXPECT_EQ(Fill(false, false, false, 0x20000001).selected, -1);
}

TEST_F(RunSelectorTest, TheBoxFollowsItsEventSelectionAndTheStore) {
    OffscreenApplication::Get();
    CRMRunComboBox box;
    // The second argument decides about merges: with 0 the box lists runs only, with 1 merges as
    // well.
    box.SetData(&store.Store(), 0);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.isEnabled());

    box.SetEvent(store.Store().FindEvent(kSpring));
    // Headers for Day 1, Day 2 and Juniors and five runs. Without merges Spring Cup has nothing of
    // its own to list, and so no header.
    EXPECT_EQ(box.GetCount(), 8);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_FALSE(box.IsItemSelectable(0));
    EXPECT_EQ(box.GetItemImage(1), 5);

    box.SelectRun(store.Store().FindRun(0x40000005));
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0x40000005);
    store.RenameRun(0x40000005, "A qualifying");
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0x40000005);
    store.RemoveRun(0x40000005);
    EXPECT_EQ(box.GetCurSel(), -1);

    // The operator's choice is kept as well.
    emit box.activated(2);
    store.RenameRun(0x40000001, "Race one");
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 0x40000001);

    box.SetShowSchedule(true);
    EXPECT_EQ(Texts(box).front(), "Day 2 - Warm-up");
    box.SetEvent(nullptr);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.isEnabled());

    CRMRunComboBox merges;
    merges.SetData(&store.Store(), 1);
    // The merge is selected while the list is still empty, since no event is set yet. The box has
    // to remember the id and find its line once SetEvent fills the list.
    merges.SelectMerge(store.Store().FindMerge(0x20000002));
    merges.SetEvent(store.Store().FindEvent(kDay2));
    // Qualifying is absent because it was removed from the store above.
    EXPECT_EQ(Texts(merges), (std::vector<std::string>{"Day 2", "Warm-up", "Live"}));
    EXPECT_EQ(merges.GetCurSel(), 2);
}

TEST_F(RunSelectorTest, TheBoxesAsTheOperatorSeesThem) {
    OffscreenApplication::Get();
    QWidget window;
    // The window owns the layout and both boxes and deletes them at the end of the test, before
    // the fixture's store goes.
    auto* layout = new QVBoxLayout(&window);
    auto* events = new CRMEventComboBox(&window);
    auto* runs = new CRMRunComboBox(&window);
    layout->addWidget(events);
    layout->addWidget(runs);
    // Adds a second year, so the opened list shows two headers.
    store.PutEvent(0x80000040, "Autumn Trophy", 0xFFFFFFFF, k2023Sept20);
    events->SetData(&store.Store());
    events->SelectEvent(store.Store().FindEvent(kSpring));
    runs->SetData(&store.Store(), 1);
    runs->SetEvent(store.Store().FindEvent(kSpring));
    runs->SelectRun(store.Store().FindRun(0x40000001));
    window.resize(420, 90);
    window.show();
    events->showPopup();
    // Lets Qt lay out and paint the opened list before its window is captured; the list is a
    // window apart from the box.
    QApplication::processEvents();
    const std::string path =
        Screenshot::Write(*events->view()->window(), "console_controls", "event-combo");
    events->hidePopup();
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;

    // A long name in a narrow box: the name is cut, the date stays, and the whole line is the
    // tool tip; the run's line keeps the run's name.
    store.RenameEvent(kSpring, "Spring Cup of the Northern Karting Championship");
    events->SelectEvent(store.Store().FindEvent(kSpring));
    store.PutEvent(kDay1, "Heats of the Northern Karting Championship", kSpring, k2024May5);
    runs->SetShowSchedule(true);
    window.resize(240, 90);
    QApplication::processEvents();
    for (CUTF8ComboBoxEx* box :
         {static_cast<CUTF8ComboBoxEx*>(events), static_cast<CUTF8ComboBoxEx*>(runs)}) {
        EXPECT_EQ(ComboTextFault(*box), "");
        // Shows that the text was really cut at this width; otherwise the checks below would pass
        // without testing anything.
        EXPECT_NE(box->ShownText(), box->currentText().toStdString());
    }
    EXPECT_NE(events->ShownText().find("[05/05/24]"), std::string::npos) << events->ShownText();
    EXPECT_NE(runs->ShownText().find("- Race 1"), std::string::npos) << runs->ShownText();
    // A line that fits has no tool tip.
    window.resize(700, 90);
    QApplication::processEvents();
    EXPECT_EQ(runs->ShownText(), runs->currentText().toStdString());
    EXPECT_TRUE(runs->toolTip().isEmpty());
    // Back to the narrow width, so that the picture shows the cut lines.
    window.resize(240, 90);
    QApplication::processEvents();
    const std::string narrow =
        Screenshot::Write(window, "console_controls", "event-combo-narrow");
    EXPECT_TRUE(Screenshot::IsNotBlank(narrow)) << narrow;
}

}  // namespace
