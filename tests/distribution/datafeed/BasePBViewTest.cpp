// The builder base on small mirrors: the readers by key, the column map, the row sets, the
// difference split, the envelope's bytes and the competitor filler.
#include "distribution/datafeed/BasePBView.h"

#include <gtest/gtest.h>

#include "core/comm/VxViewRow.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/support/DebugCapture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace builderkit;
namespace vm = ViewMessages;

// Start of the debug line written when a key has no column. The tests append the key, " in view ",
// the view's name and "\r\n", so a change to that wording or to the line end must be made in them
// too.
const std::string kUnknown = "Error: GetValue from unknown column ";

// One cell of every type, each with highlight code 3.
class ReadersTest : public ::testing::Test {
protected:
    ReadersTest() {
        // Cells carry no key and are matched to the columns by position, so this order must stay
        // that of the column list below. The date and datetime columns both take a plain 32-bit
        // cell, as the dword column does.
        view.Full(
            {vm::Row(11, 0,
                     vm::Cat({vm::DWordCell(0xFFFFFFF0, 3), vm::IntegerCell(-7, 3),
                              vm::DoubleCell(1.5, "1.5", 3), vm::StringCell("text", 3),
                              vm::TimeCell(65'000'000, "1:05", 3), vm::DiffCell(-1, "-", 3),
                              vm::DWordCell(1'700'000'000, 3), vm::DWordCell(1'700'000'001, 3),
                              vm::TransponderCell({4711, 4712}, "4711", 3)}))});
        builder.SetView(view.get(), nullptr);
    }

    // Declared ahead of the builder, which is given the view's raw pointer in the constructor.
    // Members are destroyed in reverse order, so the builder goes first and does not outlive the
    // view it points to.
    SmallView view{{{kDWord, "dword"},
                    {kInteger, "integer"},
                    {kDouble, "double"},
                    {kString, "string"},
                    {kTime, "time"},
                    {kDiff, "diff"},
                    {kDate, "date"},
                    {kDateTime, "datetime"},
                    {kTransponder, "transponder"}}};
    BasePBView builder{nullptr, "lgView_Results"};
};

// Reads every column with every reader. A 32-bit value is shared between the two 32-bit readers by
// its bits: 0xFFFFFFF0 reads as -16 through GetInt, and -7 reads as 0xFFFFFFF9 through GetValue.
// The 64-bit and floating readers do not widen it but give zero.
TEST_F(ReadersTest, EachReaderTakesTheValueOfTheTypesItReadsAndZeroOfOthers) {
    // A builder starts out incremental, where GetRows lists the rows of an update. The fixture's
    // row is read outside one, so the full set is asked for.
    builder.SetIncremental(false);
    ASSERT_EQ(builder.GetRows().size(), 1u);
    const CVxViewRow& row = *builder.GetRows().front();
    // The expected result of each reader per column. An empty text means that NewText is not
    // checked for that column, not that it must return an empty string. A transponder cell gives
    // the first of its numbers, 4711, to GetValue and zero to GetInt.
    const struct {
        const char* key;
        uint32_t value;
        int32_t integer;
        int64_t int64;
        double real;
        std::string text;
    } cases[] = {
        {"dword", 0xFFFFFFF0, -16, 0, 0.0, ""},
        {"integer", 0xFFFFFFF9, -7, 0, 0.0, ""},
        {"double", 0, 0, 0, 1.5, "1.5"},
        {"string", 0, 0, 0, 0.0, "text"},
        {"time", 0, 0, 65'000'000, 0.0, "1:05"},
        {"diff", 0, 0, -1, 0.0, "-"},
        {"date", 1'700'000'000, 0, 0, 0.0, "1700000000"},
        {"datetime", 1'700'000'001, 0, 0, 0.0, ""},
        {"transponder", 4711, 0, 0, 0.0, "4711"},
    };
    // Started after the row has been fetched, so that it collects output of the readers alone.
    // Reading a column with a reader of another type must give zero without a debug line; the line
    // is kept for keys the view does not have.
    DebugCapture debug;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(builder.GetValue(row, c.key), c.value);
        EXPECT_EQ(builder.GetInt(row, c.key), c.integer);
        EXPECT_EQ(builder.GetInt64(row, c.key), c.int64);
        EXPECT_EQ(builder.GetDouble(row, c.key), c.real);
        if (!c.text.empty()) {
            EXPECT_EQ(builder.NewText(row, c.key), c.text);
        }
        EXPECT_EQ(builder.GetHighlight(row, c.key), 3);
    }
    EXPECT_TRUE(debug.Lines().empty()) << debug.Text();
}

// Separates two kinds of absence: a key without a column is reported on every read, while a known
// column whose cell is absent from the row is not reported at all.
TEST_F(ReadersTest, AMissingColumnGivesTheDefaultAndOneLinePerReadAMissingCellNone) {
    builder.SetIncremental(false);
    const CVxViewRow& row = *builder.GetRows().front();
    {
        DebugCapture debug;
        EXPECT_EQ(builder.GetValue(row, "lgHeader_Points"), 0u);
        EXPECT_EQ(builder.GetInt(row, "lgHeader_Points"), 0);
        EXPECT_EQ(builder.GetInt64(row, "lgHeader_Points"), 0);
        EXPECT_EQ(builder.GetDouble(row, "lgHeader_Points"), 0.0);
        // GetText tells a missing text by a null pointer, while NewText turns the same case into
        // an empty string. A caller of GetText has to check the pointer before using it.
        EXPECT_EQ(builder.GetText(row, "lgHeader_Points"), nullptr);
        EXPECT_EQ(builder.NewText(row, "lgHeader_Points"), "");
        EXPECT_EQ(builder.GetHighlight(row, "lgHeader_Points"), 0);
        // Seven reads of the same key must leave seven lines, so the report is not limited to the
        // first miss.
        EXPECT_EQ(debug.Count(kUnknown + "lgHeader_Points in view lgView_Results\r\n"), 7u)
            << debug.Text();
    }
    // A row without cells (as the view's own bookkeeping rows are) reads the defaults silently.
    DebugCapture debug;
    // The keys read from this row do exist in the view, so the column lookup succeeds and the
    // missing cell is what leads to the default.
    const CVxViewRow bare(12);
    EXPECT_EQ(builder.GetValue(bare, "dword"), 0u);
    EXPECT_EQ(builder.GetInt64(bare, "time"), 0);
    EXPECT_EQ(builder.GetText(bare, "string"), nullptr);
    EXPECT_EQ(builder.GetHighlight(bare, "time"), 0);
    EXPECT_TRUE(debug.Lines().empty()) << debug.Text();
}

// Two columns may share a key. The column map must keep the first of them, so a later duplicate
// may not overwrite the entry; if it did, this would read "second".
TEST(BasePBViewTest, ARepeatedKeyReadsItsFirstColumn) {
    SmallView view{{{kString, "lgHeader_No"}, {kString, "lgHeader_No"}}};
    view.Full({vm::Row(1, 0, vm::Cat({vm::StringCell("first"), vm::StringCell("second")}))});
    BasePBView builder(nullptr, "lgView_Competitors");
    builder.SetView(view.get(), nullptr);
    builder.SetIncremental(false);
    EXPECT_EQ(builder.NewText(*builder.GetRows().front(), "lgHeader_No"), "first");
}

TEST(BasePBViewTest, TheIncrementalSetIsTheUpdatesRowsTheOtherEveryRowInViewOrder) {
    SmallView view{{{kInteger, "lgHeader_Pos"}}};
    // Sorting by position makes the view order differ from the order of arrival: rows 1, 2, 3 have
    // positions 2, 1, 3 and are therefore listed as 2, 1, 3.
    view->SetSortColumn("lgHeader_Pos", true);
    view.Full({vm::Row(1, 0, vm::IntegerCell(2)), vm::Row(2, 0, vm::IntegerCell(1)),
               vm::Row(3, 0, vm::IntegerCell(3))});
    BasePBView builder(nullptr, "lgView_Results");
    // Without a view the builder must answer with an empty row set instead of failing, both before
    // the first SetView and after the view is taken away again below.
    EXPECT_FALSE(builder.IsBound());
    EXPECT_TRUE(builder.GetRows().empty());
    builder.SetView(view.get(), nullptr);
    EXPECT_TRUE(builder.IsBound());
    EXPECT_TRUE(builder.IsIncremental());

    std::vector<int32_t> changed;
    std::vector<int32_t> all;
    // Both sets are read inside the callback, while the update is being delivered. Row 3 is sent
    // with the value it already has and still counts as part of the update. The flag can be
    // switched in the middle of an update, and the row set follows it at once.
    view.Modified({vm::Row(3, 0, vm::IntegerCell(3))}, [&] {
        changed = Ids(builder.GetRows());
        builder.SetIncremental(false);
        all = Ids(builder.GetRows());
        builder.SetIncremental(true);
    });
    EXPECT_EQ(changed, (std::vector<int32_t>{3}));
    EXPECT_EQ(all, (std::vector<int32_t>{2, 1, 3}));

    builder.SetView(nullptr, nullptr);
    EXPECT_FALSE(builder.IsBound());
    EXPECT_TRUE(builder.GetRows().empty());
}

// Runs the shared table of packed differences through both halves of the split. The table holds
// the time as a signed number, hence the cast before it is compared with the unsigned result.
TEST(BasePBViewTest, ADifferenceSplitsIntoSignedLapsAndUnsignedTime) {
    for (const DiffCase& c : kDiffCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BasePBView::DiffLaps(c.value), c.laps);
        EXPECT_EQ(BasePBView::DiffTime(c.value), static_cast<uint64_t>(c.time));
    }
}

TEST(BasePBViewTest, TheEnvelopeSerialisesToItsExactBytes) {
    // Starts with leftover bytes to show that SerializeView replaces the buffer's content. An
    // empty view serialises to nothing, so appending would leave 1, 2, 3 behind.
    std::vector<uint8_t> out{1, 2, 3};
    TramoxViews::View view;
    BasePBView::SerializeView(out, view);
    EXPECT_TRUE(out.empty());
    // Touching the sub-message is enough to make it present, even with no field set. It is written
    // as the tag 0A, field 1 with a length, and the length 0.
    view.mutable_result_view();
    BasePBView::SerializeView(out, view);
    EXPECT_EQ(Hex(out), "0A 00");
    // Setting the flag view drops the result view, as the missing 0A 00 shows. The tag 42 is field
    // 8 with a length, 06 is that length, and 08 is field 1 as a varint. The run id 0x40000001
    // takes five bytes, seven bits in each with the lowest first: 81 gives 1 and the final 04
    // gives 4 << 28.
    view.mutable_flag_view()->set_run_id(0x40000001);
    BasePBView::SerializeView(out, view);
    EXPECT_EQ(Hex(out), "42 06 08 81 80 80 80 04");

    // The base class has no message of its own, so both build calls return empty buffers.
    BasePBView base(nullptr, "lgView_Results");
    EXPECT_EQ(base.GetName(), "lgView_Results");
    EXPECT_TRUE(base.BuildMessage().empty());
    EXPECT_TRUE(base.BuildDeleteMessage().empty());
}

// The competitor columns as the server's result and competitor views name them, with a field
// definition's column of another key in place of the second additional field.
Columns CompetitorColumnsWithTeam() {
    Columns columns = CompetitorColumns();
    // The shared list contains this key, so the search finds an entry and the iterator can be
    // written through. Only the key changes; type and position stay, so the rows below still fit
    // the columns.
    const auto second = std::find_if(columns.begin(), columns.end(), [](const auto& column) {
        return column.second == "lgHeader_CarAdditional1";
    });
    second->second = "lgTeam";
    return columns;
}

// The 18 cells follow the order of CompetitorColumns. "Team Ost" is the thirteenth and so lands in
// the column renamed to lgTeam.
Bytes CompetitorRow(int32_t id, const std::string& number) {
    return vm::Row(
        id, 0,
        vm::Cat({vm::StringCell(number), vm::StringCell("Anna"), vm::StringCell("Berg"),
                 vm::StringCell("Anna Berg"), vm::StringCell("Pro"), vm::DoubleCell(12.5, "12.5"),
                 vm::StringCell("fast"), vm::IntegerCell(4), vm::StringCell("row 2"),
                 vm::IntegerCell(1), vm::StringCell("DNS"), vm::StringCell("red car"),
                 vm::StringCell("Team Ost"), vm::StringCell("CR-1"), vm::StringCell("DR-1"),
                 vm::StringCell("1001, 1002"), vm::StringCell("lbl"),
                 vm::TransponderCell({1001, 1002}, "1001")}));
}

// The field definitions come from the store and the values from the view, and the two need not
// agree. Of the three definitions, lgHeader_CarAdditional1 has no column here: it must still give
// an entry, with an empty value and one debug line.
TEST(BasePBViewTest, TheCompetitorIsFilledFromItsColumnsAndOneEntryPerFieldDefinition) {
    SmallView view{CompetitorColumnsWithTeam(), "lgView_Competitors"};
    view.Full({CompetitorRow(0x1234, "7")});
    Comm comm;
    comm.store.AddCompetitorField("lgHeader_CarAdditional0", "Car");
    comm.store.AddCompetitorField("lgHeader_CarAdditional1", "Sponsor");
    comm.store.AddCompetitorField("lgTeam", "Team");
    BasePBView builder(&comm.comm, "lgView_Competitors");
    builder.SetView(view.get(), nullptr);
    builder.SetIncremental(false);

    DebugCapture debug;
    TramoxBaseMessages::CompetitorInformation info;
    builder.FillCompetitorInformation(*builder.GetRows().front(), info, true);
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{kUnknown +
                                        "lgHeader_CarAdditional1 in view lgView_Competitors\r\n"}));

    // The competitor's id is the row's own id and not a cell.
    EXPECT_EQ(info.competitor_id(), 0x1234u);
    EXPECT_EQ(info.number(), "7");
    EXPECT_EQ(info.first_name(), "Anna");
    EXPECT_EQ(info.last_name(), "Berg");
    EXPECT_EQ(info.name(), "Anna Berg");
    EXPECT_EQ(info.class_(), "Pro");
    EXPECT_EQ(info.car_registration_number(), "CR-1");
    EXPECT_EQ(info.driver_registration_number(), "DR-1");
    EXPECT_EQ(info.transponders(), "1001, 1002");
    EXPECT_EQ(info.label(), "lbl");
    // The main transponder is the first number of the pair in the transponder cell; the full list
    // is a separate text column.
    EXPECT_EQ(info.main_transponder(), 1001u);
    ASSERT_TRUE(info.has_extra_info());
    EXPECT_EQ(info.extra_info().points(), 12.5);
    EXPECT_EQ(info.extra_info().comment(), "fast");
    EXPECT_EQ(info.extra_info().start_position(), 4u);
    EXPECT_EQ(info.extra_info().starting_grid_comment(), "row 2");
    EXPECT_TRUE(info.extra_info().is_hidden());
    EXPECT_EQ(info.extra_info().status(), "DNS");
    ASSERT_EQ(info.additional_field_size(), 3);
    const struct {
        const char* key;
        const char* name;
        const char* value;
    } fields[] = {{"lgHeader_CarAdditional0", "Car", "red car"},
                  {"lgHeader_CarAdditional1", "Sponsor", ""},
                  {"lgTeam", "Team", "Team Ost"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.additional_field(i).internal_name(), fields[i].key);
        EXPECT_EQ(info.additional_field(i).name(), fields[i].name);
        EXPECT_EQ(info.additional_field(i).value(), fields[i].value);
    }

    // Without extras the message has none; a view without the columns leaves texts empty.
    TramoxBaseMessages::CompetitorInformation plain;
    builder.FillCompetitorInformation(*builder.GetRows().front(), plain, false);
    EXPECT_FALSE(plain.has_extra_info());
    SmallView bare{{{kInteger, "lgHeader_Pos"}}, "lgView_Competitors"};
    bare.Full({vm::Row(5, 0, vm::IntegerCell(1))});
    // Binding another view must replace the column map as well, otherwise keys would be looked up
    // by the positions of the previous view.
    builder.SetView(bare.get(), nullptr);
    TramoxBaseMessages::CompetitorInformation empty;
    builder.FillCompetitorInformation(*builder.GetRows().front(), empty, true);
    // Missing texts and numbers are left unset rather than written as empty values. The extra info
    // is present because it was asked for, but has no fields, and the three additional entries
    // remain since they depend on the store alone.
    EXPECT_EQ(WrittenFields(empty),
              (std::set<std::string>{"competitor_id", "extra_info", "additional_field"}));
    EXPECT_EQ(empty.additional_field_size(), 3);
    EXPECT_EQ(WrittenFields(empty.extra_info()), std::set<std::string>{});
}

}  // namespace
