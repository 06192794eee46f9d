// Column sets of a list: definitions, shown columns, saved sets and layouts in the profile, the
// header's column menu and the column chooser's items.
#include "console/ui/ColumnChooserModel.h"
#include "console/ui/ColumnMenu.h"
#include "console/ui/ColumnSetModel.h"
#include "console/ui/IColumnHost.h"
#include "platform/ui/ZLog.h"
#include "tests/console/kit/FakeColumnHeader.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Lays each int out as four bytes, lowest byte first, which is the form the order and width values
// have in the profile: 1 becomes 01 00 00 00. The tests write stored layouts with it and compare
// what SaveColumnSet wrote against it.
std::vector<uint8_t> Values(std::initializer_list<int> values) {
    std::vector<uint8_t> data;
    for (const int value : values) {
        // The unsigned copy keeps the bit pattern of a negative number, so the shifts below bring
        // in zeros from the top: -5 is 0xFFFFFFFB and gives FB FF FF FF.
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return data;
}

// Five columns: ID (-1, the row number, by default), No, Name and Lap by default, Best not.
void Define(ColumnSetModel& columns) {
    // The ids come in the order 1, 2, 5, 3, -1, so a test that reads back 1, 2, 3, 5, -1 sees the
    // model's own ordering and not the order of the calls. The number before the last argument is
    // the width a column gets when it is shown.
    columns.AddColumn(1, "No", "lgHeader_No", "Competitor", 1, 40, true);
    columns.AddColumn(2, "Name", "lgHeader_Name", "Competitor", 0, 150, true);
    columns.AddColumn(5, "Best", "lgHeader_Best", "Times", 1, 70, false);
    columns.AddColumn(3, "Lap", "lgHeader_Lap", "Times", 1, 60, true);
    columns.AddColumn(-1, "#", "lgHeader_ID", "", 1, 30, true);
}

// Collects the log lines of one test and gives it a profile of its own. A test that runs through a
// table uses this one profile for all its cases, so each case needs its own list name.
class ColumnSetModelTest : public ::testing::Test {
protected:
    ColumnSetModelTest() {
        // SetSink hands back the sink it replaces, kept for the destructor. Each line arrives as a
        // view and is stored as a string of its own, so it can be read after the logging call has
        // returned.
        m_oldSink = ZLog::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    // The sink points into this fixture, so it has to be replaced before the fixture goes. The
    // destructor's body runs before the members are destroyed, so log still exists up to that
    // moment.
    ~ColumnSetModelTest() override { ZLog::SetSink(m_oldSink); }

    TestProfile profile;
    std::vector<std::string> log;

private:
    ZLog::Sink m_oldSink;
};

TEST_F(ColumnSetModelTest, DefinitionsInUnsignedIdOrder) {
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns);
    // Id 2 is taken, so the call gives null and changes nothing; the caption looked up below is
    // still "Name", not "Other".
    EXPECT_EQ(columns.AddColumn(2, "Other", "other", "", 0, 10, true), nullptr)
        << "an existing definition stays";
    std::vector<int> ids;
    for (const CZelHeaderColumn* column : columns.GetColumns())
        ids.push_back(column->m_id);
    // Ids are ordered as unsigned numbers. -1 then counts as 0xFFFFFFFF, the largest there is,
    // which puts the row-number column behind all the others.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5, -1}));
    EXPECT_EQ(columns.FindColumnByName("lgHeader_Name")->m_caption, "Name");
    EXPECT_EQ(columns.FindColumnByName("nothing"), nullptr);
    EXPECT_TRUE(header.captions.empty()) << "defining shows nothing";
}

TEST_F(ColumnSetModelTest, ShowAndHideKeepIndicesInShownOrder) {
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns);
    // Of these four calls two have an effect: showing 1 again adds no second copy, and 99 has no
    // definition. The header therefore holds Lap and No, in the order they were shown and not in
    // id order.
    columns.ShowColumn(3);
    columns.ShowColumn(1);
    columns.ShowColumn(1);
    columns.ShowColumn(99);
    EXPECT_EQ(header.captions, (std::vector<std::string>{"Lap", "No"}));
    EXPECT_EQ(header.widths, (std::vector<int>{60, 40}));
    // An index counts shown columns only. No stands at 1 behind Lap and moves to 0 once Lap is
    // hidden, so an index must not be kept across a show or a hide; the id, which the header item
    // carries as its data, stays valid.
    EXPECT_EQ(columns.FindColumnIndex(1), 1);
    EXPECT_EQ(columns.GetHeaderItemData(0), 3);
    columns.HideColumn(3);
    EXPECT_EQ(columns.FindColumnIndex(1), 0);
    EXPECT_FALSE(columns.IsColumnShown(3));
    EXPECT_NE(columns.FindColumn(3), nullptr) << "hiding keeps the definition";
    columns.DeleteAllColumns();
    EXPECT_TRUE(header.captions.empty());
    EXPECT_FALSE(columns.HasColumns());
    // The fake header counts how often redrawing is switched off without being switched on again;
    // zero means the calls above were balanced.
    EXPECT_EQ(header.redrawOff, 0);

    // With exists set to false the header acts as a window not yet created. Definitions can still
    // be added, but ShowColumn has nowhere to put the column and must not record it as shown.
    FakeColumnHeader noWindow;
    noWindow.exists = false;
    ColumnSetModel unshown(noWindow);
    Define(unshown);
    unshown.ShowColumn(1);
    EXPECT_FALSE(unshown.IsColumnShown(1)) << "without a header nothing is shown";
}

// One way of choosing the columns a list opens with. A false write leaves the key out of the
// profile, while a true write with an empty saved stores an empty value; both must lead to the
// defaults.
struct SetCase {
    const char* name;
    bool write;
    const char* saved;
    // These are captions, as in expected, whereas saved and listDefaults hold internal names.
    std::vector<std::string> shownBefore;
    // The list's own default columns; none: those shown by default.
    std::vector<std::string> listDefaults;
    std::vector<std::string> expected;
};

// The choice falls through three steps: the saved names that have a definition, in stored order;
// if there are none, the list's own defaults that have one; if there are none of those either, the
// columns defined as shown by default, in id order. "lgHeader_Gone|" with the list's own x, Lap
// and Name fails the first step and gives Lap, Name at the second. Columns shown before the call
// stay in front.
TEST_F(ColumnSetModelTest, LoadColumnSetTable) {
    const std::vector<SetCase> cases = {
        {"missing", false, "", {}, {}, {"No", "Name", "Lap", "#"}},
        {"empty", true, "", {}, {}, {"No", "Name", "Lap", "#"}},
        {"only unknown names", true, "lgHeader_Gone|other|", {}, {}, {"No", "Name", "Lap", "#"}},
        {"partial, in stored order", true, "lgHeader_Best|lgHeader_No|", {}, {}, {"Best", "No"}},
        {"unknown names skipped", true, "x|lgHeader_Lap|y|lgHeader_Name", {}, {}, {"Lap", "Name"}},
        {"all",
         true,
         "lgHeader_ID|lgHeader_Best|lgHeader_Lap|lgHeader_Name|lgHeader_No|",
         {},
         {},
         {"#", "Best", "Lap", "Name", "No"}},
        {"shown before stay", true, "lgHeader_No|", {"Best"}, {}, {"Best", "No"}},
        {"missing, the list's own in its order",
         false,
         "",
         {},
         {"lgHeader_Best", "lgHeader_No", "lgHeader_Lap"},
         {"Best", "No", "Lap"}},
        {"only unknown names, the list's own, unknown skipped",
         true,
         "lgHeader_Gone|",
         {},
         {"x", "lgHeader_Lap", "lgHeader_Name"},
         {"Lap", "Name"}},
        {"saved over the list's own", true, "lgHeader_Best|", {}, {"lgHeader_No"}, {"Best"}},
        {"none of the list's own defined", false, "", {}, {"x", "y"}, {"No", "Name", "Lap", "#"}},
        {"shown before stay beside the list's own",
         false,
         "",
         {"Best"},
         {"lgHeader_Lap"},
         {"Best", "Lap"}},
    };
    for (const SetCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The case's index makes the name unique, so one case can't read the set stored by
        // another. The subtraction works only because test is a reference into cases; a copy would
        // have an unrelated address.
        const std::string name = std::string("list_") + std::to_string(&test - cases.data());
        if (test.write)
            profile.Profile().WriteProfileString("listctrl", name + "_internal_names", test.saved);
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        Define(columns);
        for (const std::string& caption : test.shownBefore) {
            // ShowColumn takes an id, so the caption is first looked up among the definitions.
            for (const CZelHeaderColumn* column : columns.GetColumns()) {
                if (column->m_caption == caption)
                    columns.ShowColumn(column->m_id);
            }
        }
        // An empty listDefaults goes through the shorter call, so the cases cover both ways of
        // loading a set.
        if (test.listDefaults.empty())
            columns.LoadColumnSet(profile.Profile(), name);
        else
            columns.LoadColumnSet(profile.Profile(), name, test.listDefaults);
        EXPECT_EQ(header.captions, test.expected);
        EXPECT_EQ(header.redrawOff, 0) << "redrawing is on again";
    }
}

// Order and widths are judged apart, and a refused one doesn't take the other with it. The order
// must name each shown index once; the widths must be one value per shown column, none negative.
// With the order 1, 2, 0 and the widths 11, -5, 33 the order is applied, while all three widths
// fall back to the definitions' 40, 150, 60.
TEST_F(ColumnSetModelTest, LayoutAppliedOnlyWithOneSoundValuePerColumn) {
    struct LayoutCase {
        const char* name;
        // Raw bytes and not ints, so that a case can hold a length that isn't a multiple of four,
        // such as the five bytes of "odd bytes".
        std::vector<uint8_t> order;
        std::vector<uint8_t> widths;
        std::vector<int> expectedOrder;
        std::vector<int> expectedWidths;
        // What HasSavedWidths must answer: true only where the stored widths were accepted,
        // whatever became of the order.
        bool savedWidths;
    };
    const std::vector<LayoutCase> cases = {
        {"right size", Values({2, 0, 1}), Values({11, 22, 33}), {2, 0, 1}, {11, 22, 33}, true},
        {"too few", Values({1, 0}), Values({11, 22}), {0, 1, 2}, {40, 150, 60}, false},
        {"too many", Values({3, 2, 1, 0}), Values({1, 2, 3, 4}), {0, 1, 2}, {40, 150, 60}, false},
        {"odd bytes", {2, 0, 0, 0, 1}, Values({11, 22, 33}), {0, 1, 2}, {11, 22, 33}, true},
        {"no permutation", Values({0, 0, 1}), Values({11, 22, 33}), {0, 1, 2}, {11, 22, 33}, true},
        {"index out of range", Values({0, 1, 7}), {}, {0, 1, 2}, {40, 150, 60}, false},
        {"negative width",
         Values({1, 2, 0}),
         Values({11, -5, 33}),
         {1, 2, 0},
         {40, 150, 60},
         false},
    };
    for (const LayoutCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string name = std::string("layout_") + std::to_string(&test - cases.data());
        // Three columns are shown in each case, so a sound order or width value is exactly twelve
        // bytes long.
        profile.Profile().WriteProfileString("listctrl", name + "_internal_names",
                                             "lgHeader_No|lgHeader_Name|lgHeader_Lap|");
        // An empty vector means the key is not written at all, as for the widths of "index out of
        // range".
        if (!test.order.empty())
            profile.Profile().WriteProfileBinary("listctrl", name + "_column_order", test.order);
        if (!test.widths.empty())
            profile.Profile().WriteProfileBinary("listctrl", name + "_column_width", test.widths);
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        Define(columns);
        columns.LoadColumnSet(profile.Profile(), name);
        EXPECT_EQ(header.order, test.expectedOrder);
        EXPECT_EQ(header.widths, test.expectedWidths);
        EXPECT_EQ(columns.HasSavedWidths(), test.savedWidths);
        // The flag speaks of the columns now shown. If it outlived them, columns shown later with
        // their defined widths would pass for columns with saved ones.
        columns.DeleteAllColumns();
        EXPECT_FALSE(columns.HasSavedWidths()) << "the widths went with the columns";
    }
}

TEST_F(ColumnSetModelTest, SavesNamesOrderAndWidthsAndNothingWithoutColumns) {
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns);
    // Stored before any column is shown, so that a save of the empty list would be seen to
    // overwrite it.
    profile.Profile().WriteProfileString("listctrl", "data_passings_internal_names", "kept|");
    columns.SaveColumnSet(profile.Profile(), "data_passings");
    EXPECT_EQ(profile.Profile().GetProfileString("listctrl", "data_passings_internal_names"),
              "kept|")
        << "nothing is written while no column is shown";

    columns.ShowColumn(2);
    columns.ShowColumn(-1);
    // Set directly on the fake header, in place of a user dragging and resizing columns. The names
    // are still saved in the order the columns were shown, Name before ID; the changed positions
    // go into the order value alone.
    header.order = {1, 0};
    // Four different bytes make the byte order visible: 0x01020304 must be stored as 4, 3, 2, 1.
    // Equal or zero bytes would hide a swap.
    header.widths = {120, 0x01020304};
    columns.SaveColumnSet(profile.Profile(), "data_passings");
    EXPECT_EQ(profile.Profile().GetProfileString("listctrl", "data_passings_internal_names"),
              "lgHeader_Name|lgHeader_ID|");
    std::vector<uint8_t> data;
    ASSERT_TRUE(profile.Profile().GetProfileBinary("listctrl", "data_passings_column_order", data));
    EXPECT_EQ(data, Values({1, 0}));
    ASSERT_TRUE(profile.Profile().GetProfileBinary("listctrl", "data_passings_column_width", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{120, 0, 0, 0, 4, 3, 2, 1}));
    // FileText reads what is on disk, so the profile has to be flushed first. There the bytes
    // stand as hex digits: 120 is 78000000, followed by 04030201.
    ASSERT_TRUE(profile.Profile().Flush());
    EXPECT_NE(profile.FileText().find("data_passings_column_width=7800000004030201"),
              std::string::npos);
}

// Internal names come from the server's column keys: whatever a name holds, the saved set gives
// back the same columns with their order and widths in the next session, and the file loads.
TEST_F(ColumnSetModelTest, AnyNameRoundTripsThroughTheFile) {
    struct NameCase {
        const char* what;
        std::vector<std::string> names;  // the first and the last are shown, the rest not
    };
    // The names left hidden are the pieces or spellings a wrong split would produce. Were "a|b"
    // stored as it is, the first case would read c, a, b and show C3, C1, C2 in place of C3, C0.
    const std::vector<NameCase> cases = {
        {"a bar restores no other column", {"a|b", "a", "b", "c"}},
        {"bars and backslashes at the ends", {"|", "\\", "\\|", "x\\"}},
        {"a line break", {"x\ny", "x", "y", "z\r"}},
        {"escapes spelled out", {"\\n", "n", "\\|", "\\\\"}},
    };
    for (const NameCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string list = std::string("names_") + std::to_string(&test - cases.data());
        // Both sessions must define the same columns, since a saved set holds names and no
        // definitions. The captions C0, C1 and so on tell by position which name was matched.
        const auto define = [&](ColumnSetModel& columns) {
            for (size_t i = 0; i < test.names.size(); ++i)
                columns.AddColumn(static_cast<int>(i), "C" + std::to_string(i), test.names[i], "",
                                  0, 10, true);
        };
        {
            // The first session lives in this block, so its header and model are gone before the
            // set is loaded again.
            FakeColumnHeader header;
            ColumnSetModel columns(header);
            define(columns);
            // The last column is shown before the first, so a load that fell back to id order
            // would be noticed.
            columns.ShowColumn(static_cast<int>(test.names.size()) - 1);
            columns.ShowColumn(0);
            header.order = {1, 0};
            header.widths = {31, 47};
            columns.SaveColumnSet(profile.Profile(), list);
            ASSERT_TRUE(profile.Profile().Flush());
        }
        // A second profile object, opened after the flush, so the set has to come through the
        // file.
        auto another = profile.OpenAnother();
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        define(columns);
        columns.LoadColumnSet(*another, list);
        EXPECT_EQ(header.captions,
                  (std::vector<std::string>{"C" + std::to_string(test.names.size() - 1), "C0"}));
        EXPECT_EQ(header.order, (std::vector<int>{1, 0}));
        EXPECT_EQ(header.widths, (std::vector<int>{31, 47}));
    }
}

// A set the profile refuses leaves the saved set as it was: its order and widths are not written
// over the old names.
TEST_F(ColumnSetModelTest, ARefusedSetLeavesTheSavedOneWhole) {
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns);
    // The byte 0xFF can't occur in valid UTF-8. Showing this column is what makes the second set
    // one the profile refuses.
    columns.AddColumn(9, "Bad", "bad\xFF", "", 0, 10, false);
    columns.ShowColumn(1);
    columns.ShowColumn(2);
    header.widths = {41, 42};
    // This save succeeds and sets the state that must survive: No and Name with the widths 41 and
    // 42.
    columns.SaveColumnSet(profile.Profile(), "kept");
    columns.ShowColumn(9);
    header.order = {2, 1, 0};
    header.widths = {51, 52, 53};
    // Here the names are refused, so order and widths must be held back too. Written on their own,
    // three values would stand beside two names, and the next load would drop them for their wrong
    // count and show the widths 40 and 150.
    columns.SaveColumnSet(profile.Profile(), "kept");
    ASSERT_TRUE(profile.Profile().Flush());

    auto another = profile.OpenAnother();
    FakeColumnHeader loaded;
    ColumnSetModel reloaded(loaded);
    Define(reloaded);
    reloaded.LoadColumnSet(*another, "kept");
    EXPECT_EQ(loaded.captions, (std::vector<std::string>{"No", "Name"}));
    EXPECT_EQ(loaded.order, (std::vector<int>{0, 1}));
    EXPECT_EQ(loaded.widths, (std::vector<int>{41, 42}));
}

TEST_F(ColumnSetModelTest, TwoHundredFiftySixColumnsRoundTripThroughTheFile) {
    const std::string name(300, 'n');  // list names of any length
    // Declared outside the block because the order set in the first session is compared with the
    // one loaded in the second.
    std::vector<int> order(256);
    {
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        for (int id = 0; id < 300; ++id)
            columns.AddColumn(id, "C" + std::to_string(id), "c" + std::to_string(id), "", 0, 10,
                              false);
        // Shown from the highest id down, the 256 places go to 299 down to 44, as 299 - 255 = 44.
        // Ids 43 to 0 are refused, so the columns kept are not simply the first ones defined.
        for (int id = 299; id >= 0; --id)
            columns.ShowColumn(id);
        EXPECT_EQ(columns.GetShownCount(), 256);
        EXPECT_FALSE(log.empty()) << "a column past 256 is refused with a log line";
        std::iota(order.begin(), order.end(), 0);
        std::reverse(order.begin(), order.end());
        header.order = order;
        // The widths run from 20 to 275. Those above 255 need a second byte, so a width cut to one
        // byte would come back wrong.
        for (int index = 0; index < 256; ++index)
            header.widths[static_cast<size_t>(index)] = 20 + index;
        columns.SaveColumnSet(profile.Profile(), name);
        ASSERT_TRUE(profile.Profile().Flush());
    }
    auto another = profile.OpenAnother();
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    for (int id = 0; id < 300; ++id)
        columns.AddColumn(id, "C" + std::to_string(id), "c" + std::to_string(id), "", 0, 10, false);
    columns.LoadColumnSet(*another, name);
    // Stops the test here if columns are missing, since index 255 is read below.
    ASSERT_EQ(columns.GetShownCount(), 256);
    EXPECT_EQ(columns.GetHeaderItemData(0), 299);
    EXPECT_EQ(columns.GetHeaderItemData(255), 44);
    EXPECT_EQ(header.order, order);
    EXPECT_EQ(header.widths[255], 275);
}

TEST(ColumnMenuTest, ContentsFollowRowsAndShownColumns) {
    // The menu's own entries are compared with their English wording, so these texts have to be in
    // place before a menu is built.
    const TestEnglishTexts english;
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns);
    columns.ShowColumn(2);
    columns.ShowColumn(5);
    // Shown and hidden again, the row-number column is defined but not shown, so it must be listed
    // without a check mark.
    columns.ShowColumn(-1);
    columns.HideColumn(-1);

    // False says that the list has no rows. The size-to-fit entry and its separator are then left
    // out, and its command resolves to nothing even if it arrives.
    const ColumnMenu empty(columns, false);
    std::vector<std::string> texts;
    for (const ZMenuItem& item : empty.GetItems())
        texts.push_back(item.separator ? "-" : item.text + (item.checked ? "*" : ""));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"No", "Name*", "Lap", "Best*", "#", "-", "Columns..."}));
    int columnId = 0;
    EXPECT_EQ(empty.Resolve(ColumnMenu::kSizeToFit, columnId), ColumnMenu::Action::kNone);

    // With rows two items come first, so the column at item 2 has the command kFirstColumn and "#"
    // at item 6 has kFirstColumn + 4. Five columns use the offsets 0 to 4, which is why offset 5
    // resolves to nothing.
    const ColumnMenu menu(columns, true);
    EXPECT_EQ(menu.GetItems()[0].command, ColumnMenu::kSizeToFit);
    EXPECT_EQ(menu.GetItems()[0].text, "Size columns to fit");
    EXPECT_TRUE(menu.GetItems()[1].separator);
    EXPECT_EQ(menu.GetItems()[2].command, ColumnMenu::kFirstColumn);
    EXPECT_EQ(menu.GetItems()[6].text, "#") << "the row-number column comes last";
    EXPECT_EQ(menu.GetItems()[6].command, ColumnMenu::kFirstColumn + 4);
    EXPECT_EQ(menu.Resolve(ColumnMenu::kSizeToFit, columnId), ColumnMenu::Action::kSizeToFit);
    EXPECT_EQ(menu.Resolve(ColumnMenu::kMoreColumns, columnId),
              ColumnMenu::Action::kShowColumnDialog);
    EXPECT_EQ(menu.Resolve(ColumnMenu::kFirstColumn + 5, columnId), ColumnMenu::Action::kNone);
    EXPECT_EQ(menu.Resolve(30002, columnId), ColumnMenu::Action::kNone);

    // Apply turns a column's state over: offset 1 is Name, which is shown and gets hidden, leaving
    // Best alone at index 0. Offset 4 is the row number, which is hidden and gets shown behind it
    // at index 1. The menu isn't rebuilt between the two calls.
    EXPECT_EQ(menu.Apply(ColumnMenu::kFirstColumn + 1, columns), ColumnMenu::Action::kHideColumn);
    EXPECT_FALSE(columns.IsColumnShown(2));
    EXPECT_EQ(menu.Apply(ColumnMenu::kFirstColumn + 4, columns), ColumnMenu::Action::kShowColumn);
    EXPECT_EQ(columns.FindColumnIndex(-1), 1) << "a column shown from the menu comes last";
}

TEST(ColumnChooserModelTest, GroupsTechnicalColumnsAndClicks) {
    const TestEnglishTexts english;
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    columns.AddColumn(1, "No", "lgHeader_No", "Competitor", 1, 40, true);
    // Run and Marker are the technical columns here. Run gets shown below and Marker doesn't, so
    // one Fill covers both cases.
    columns.AddColumn(2, "Run", "lgHeader_RunID", "Competitor", 1, 40, false);
    columns.AddColumn(3, "Marker", "lgHeader_Marker", "Times", 1, 40, false);
    columns.AddColumn(4, "Lap", "lgHeader_Lap", "Times", 1, 55, false);
    columns.AddColumn(5, "Name", "lgHeader_Name", "Competitor", 0, 40, true);
    columns.ShowColumn(1);
    columns.ShowColumn(2);

    ColumnChooserModel chooser;
    chooser.Fill(columns);
    // Columns are taken in id order, and a new group starts when the caption differs from the one
    // before. Competitor, Times, Competitor gives three groups; sorting or merging them would
    // change the numbers the items carry.
    EXPECT_EQ(chooser.GetGroups(), (std::vector<std::string>{"Competitor", "Times", "Competitor"}))
        << "a caption met again after another makes a group of its own";
    std::vector<std::string> items;
    for (const auto& item : chooser.GetItems())
        items.push_back(item.caption + (item.checked ? "*" : "") + std::to_string(item.group));
    EXPECT_EQ(items, (std::vector<std::string>{"No*0", "Run*0", "Lap1", "Name2"}))
        << "a technical column is offered while it is shown";

    // A click names an item by its position in the filled list, not by column id. Position 1 is
    // Run now and Lap after the next Fill, so the chooser has to be filled again once a click has
    // changed what is offered.
    ASSERT_TRUE(chooser.Click(1, columns));
    EXPECT_FALSE(columns.IsColumnShown(2));
    chooser.Fill(columns);
    ASSERT_EQ(chooser.GetItems().size(), 3u) << "once hidden it is no longer offered";

    ASSERT_TRUE(chooser.Click(1, columns));
    EXPECT_EQ(columns.FindColumnIndex(4), 1) << "a column shown there becomes the last";
    EXPECT_EQ(header.widths.back(), 55) << "with its definition's width";
    // Positions outside the items, past the end or negative, are answered with false.
    EXPECT_FALSE(chooser.Click(7, columns));
    EXPECT_FALSE(chooser.Click(-1, columns));

    // Columns defined without any group caption share one group named "General". Filling the same
    // chooser again replaces the items of the earlier list.
    FakeColumnHeader plainHeader;
    ColumnSetModel plain(plainHeader);
    plain.AddColumn(1, "A", "a", "", 0, 10, true);
    plain.AddColumn(2, "B", "b", "", 0, 10, false);
    chooser.Fill(plain);
    EXPECT_EQ(chooser.GetGroups(), (std::vector<std::string>{"General"}));
    EXPECT_EQ(chooser.GetItems().size(), 2u);
}

}  // namespace
