/*
 * Checks the binary form of a table record against bytes put together by hand. RecordWriter and
 * SampleRecord produce the record for a given version, FillSample sets the same table through its
 * fields, and Read runs a record through the table's own Serialize. Comparing the two sides
 * catches a mistake that writing and reading share, which a round trip alone would not show.
 * Further tests cover records of older versions, cut or damaged records, a missing picture file, a
 * table that follows the current run, and the font record used inside. A change to the format has
 * to be made in SampleRecord and FillSample together.
 */
#include "console/printing/PrintDatablock.h"
#include "console/printing/Table.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/SampleLogFont.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A table record written value by value in the order a template holds it, independently of the
// table's own writer.
class RecordWriter {
public:
    // The version decides which of the later fields From, Column and SampleRecord write. It does
    // not appear in the bytes itself, so a reader has to be told it.
    explicit RecordWriter(int32_t version) : m_version(version) {}

    RecordWriter& I32(int32_t value) {
        // Writes the low byte first. The value is made unsigned before the shift, so that -1 gives
        // four 0xFF bytes without shifting a negative number.
        for (int shift = 0; shift < 32; shift += 8) {
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        }
        return *this;
    }
    RecordWriter& U8(uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    RecordWriter& Str(const std::string& text) {
        // Up to 254 characters the length is a single byte. From 255 on, a 0xFF byte announces a
        // length of three bytes: 300 is 0x12C and is written as FF 2C 01 00.
        if (text.size() <= 254) {
            m_bytes.push_back(static_cast<uint8_t>(text.size()));
        } else {
            I32(static_cast<int32_t>(text.size() << 8 | 0xFF));
        }
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Writes the value only if the record's version already has the field. From(16, 4) adds four
    // bytes to a version 19 record and nothing to a version 14 one.
    RecordWriter& From(int32_t version, int32_t value) {
        return m_version >= version ? I32(value) : *this;
    }
    // Arial of the height and weight, as tables make their fonts.
    RecordWriter& Font(int32_t height, int32_t weight, uint8_t italic = 0,
                       const std::string& face = "Arial") {
        return U8(0)
            .U8(2)
            .I32(0)
            .Str(face)
            .I32(height)
            .U8(italic)
            .I32(0)
            .U8(3)
            .U8(0x22)
            .U8(2)
            .U8(0)
            .U8(0)
            .I32(weight)
            .I32(0);
    }
    // A column: title, display text, key (an index before keys), width, its alignments.
    RecordWriter& Column(const std::string& title, const std::string& display,
                         const std::string& key, int32_t oldIndex, int32_t width) {
        Str(title);
        if (m_version >= 7) {
            Str(display);
        }
        I32(1).I32(4);
        // From version 14 on, a column is identified by its language key, and before that by a
        // number. The two never appear together, so a reader that picks the wrong one loses its
        // place in the record.
        if (m_version >= 14) {
            Str(key);
        } else {
            I32(oldIndex);
        }
        I32(width).I32(0).I32(0).I32(0x00AFAFAF).I32(0x00FFFFFF).I32(2).I32(4).I32(0);
        return Font(-7, 700).Font(-7, 400);
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    int32_t Version() const { return m_version; }

private:
    int32_t m_version;
    std::vector<uint8_t> m_bytes;
};

// The record of the table the tests write: at (150, 200), 300 × 180, three columns, the title
// "Final", a picture, and two child tables when the version keeps them.
std::vector<uint8_t> SampleRecord(int32_t version, const std::string& picture) {
    RecordWriter w(version);
    // The kind comes first, then x, y, width and height. Serialize writes the kind itself, but
    // when reading the caller has to take it off beforehand, as Read does.
    w.I32(CDrawObject::kTable).I32(150).I32(200).I32(300).I32(180).I32(1);
    if (version >= 3) {
        w.I32(0);
    }
    w.I32(25).I32(3).I32(2).I32(1).I32(7).I32(1).I32(0).I32(0);
    w.I32(22).I32(240).I32(1).I32(2).I32(1).I32(1).I32(40);
    w.Str(picture).I32(1).I32(0).Str("Final");
    w.I32(0x000000FF).I32(0x00808080).I32(0x00102030).I32(0).I32(0).I32(-1).I32(0);
    w.I32(17).I32(3).I32(-1);
    if (version >= 13) {
        w.Str("lgView_Results");
    }
    w.From(16, 4).From(20, 2);
    // A record with a picture name holds four more bytes here, whether or not the file can be
    // found. A reader that skips them only after a successful load would misread everything that
    // follows.
    if (!picture.empty()) {
        w.I32(0);
    }
    w.Font(-14, 700, 1).I32(3);
    // The columns are stored from right to left, so Pos, the leftmost, comes last. FillSample
    // lists them the other way round, as the table holds them.
    w.Column("Name", "Name", "lgHeader_Name", 2, 120);
    w.Column("No.", "lgHeader_No", "lgHeader_No", 1, 40);
    w.Column("Pos", "Pos^Place", "lgHeader_Pos", 0, 30);
    if (version >= 15) {
        // The number of children, then only x and y for each. Their size is the parent's, so with
        // a width of 300 the children at 460 and 770 each leave a gap of 10 units.
        w.I32(2).I32(460).I32(200).I32(770).I32(200);
    }
    w.I32(0).I32(0).I32(5).I32(1).I32(1);
    // The fields at the end were added one version at a time, so a version 12 record stops after
    // the second of these and a version 19 record after the third.
    w.From(5, 0x0000FFFF).From(8, 6).From(19, 3).From(22, 0);
    return w.Bytes();
}

// The table the sample record describes, built through its fields.
void FillSample(CTable& table, const std::string& picture) {
    table.MoveTo({150, 200});
    table.SetSize(300, 180);
    table.headerHeight = 25;
    table.selectedColumn = 2;
    table.rowsPerTable = 7;
    table.rowHeight = 22;
    table.columnsWidth = 240;
    table.headerLine = 1;
    table.border = 2;
    table.horizontalLine = 1;
    table.verticalLine = 1;
    table.titleHeight = 40;
    table.pictureName = picture;
    table.textShadow = 1;
    table.title = "Final";
    table.titleColor = 0x000000FF;
    table.shadowColor = 0x00808080;
    table.lineColor = 0x00102030;
    table.runId = -1;  // a table read back has no run unless it follows the current one
    table.competitor = 17;
    table.section = 3;
    table.viewName = "lgView_Results";
    table.sortColumn = 4;
    table.headerBottomLine = 2;
    table.startRow = 5;
    table.reversed = 1;
    table.markSpecialFields = 1;
    table.reserved = 6;
    table.sortType = 3;
    table.spreadOverPages = 0;
    table.Columns().clear();
    const struct {
        const char* title;
        const char* display;
        const char* key;
        int32_t width;
    } columns[] = {{"Pos", "Pos^Place", "lgHeader_Pos", 30},
                   {"No.", "lgHeader_No", "lgHeader_No", 40},
                   {"Name", "Name", "lgHeader_Name", 120}};
    for (const auto& c : columns) {
        CTableColumn column;
        column.title = c.title;
        column.displayText = c.display;
        column.key = c.key;
        column.width = c.width;
        column.headerAlignment = CTableColumn::kCentre;
        column.dataAlignment = CTableColumn::kRight;
        table.Columns().push_back(column);
    }
    table.AddChild({460, 200});
    table.AddChild({770, 200});
}

class TableRecordTest : public ::testing::Test {
protected:
    TableRecordTest() {
        std::filesystem::create_directories(m_data.Path() / "Pictures");
        WriteBitmapFile(m_data.Path() / "Pictures" / "logo.bmp", 1, 1);
    }

    CDrawObjectContext Context() {
        CDrawObjectContext context;
        context.owner = &m_designer;
        context.pictureFolder = m_data.Path().string();
        return context;
    }

    static CPrintDatablock Block(const std::vector<uint8_t>& bytes) {
        CPrintDatablock block;
        block.Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return block;
    }

    // Reads the record, the kind first as a template's reader does.
    static bool Read(CTable& table, const std::vector<uint8_t>& bytes, int32_t version) {
        CPrintDatablock block = Block(bytes);
        int32_t kind = 0;
        block.GetInt32(kind);
        return table.Serialize(block, version, false) && block.GetPosition() == block.GetLength();
    }

    EnglishLanguage m_english;
    TempDir m_data;
    FakeDesignerWindow m_designer;
};

TEST_F(TableRecordTest, AVersion22RecordHasItsBytesAndReadsBackToTheSameBytes) {
    CTable table(Context());
    FillSample(table, "logo.bmp");
    CPrintDatablock written;
    ASSERT_TRUE(table.Serialize(written, 22, true));
    const std::vector<uint8_t> expected = SampleRecord(22, "logo.bmp");
    // Compared as hexadecimal text, so that a failure shows where the bytes differ.
    EXPECT_EQ(Hex(written), Hex(Block(expected)));
    // The head and the first fields, spelled out.
    EXPECT_EQ(Hex(written).substr(0, 64),
              "0100000096000000C80000002C010000B4000000010000000000000019000000");

    CTable read(Context());
    ASSERT_TRUE(Read(read, expected, 22));
    EXPECT_EQ(read.Columns().size(), 3u);
    EXPECT_EQ(read.Columns()[0].key, "lgHeader_Pos") << "the columns come back left to right";
    EXPECT_EQ(read.Columns()[2].key, "lgHeader_Name");
    EXPECT_EQ(read.Columns()[1].displayText, "No.") << "a stored language key shows translated";
    EXPECT_EQ(read.Columns()[0].displayText, "Pos^Place");
    EXPECT_EQ(read.titleFont, CTableColumn::MakeFont(14, 700, true));
    ASSERT_EQ(read.GetChildren().size(), 2u);
    // The record gives only the corner 770, 200; adding the parent's 300 and 180 gives 1070 and
    // 380. Child indexes count from 1, so the second child has index 2.
    EXPECT_EQ(read.GetChildren()[1]->GetRect(), (ZRect{770, 200, 1070, 380}));
    EXPECT_EQ(read.GetChildren()[1]->GetChildIndex(), 2);
    EXPECT_TRUE(read.GetChildren()[0]->IsTransient());
    EXPECT_EQ(read.GetChildren()[0]->Columns().size(), 3u) << "children take the parent's look";
    EXPECT_EQ(read.runId, -1) << "a table that does not follow the current run has no run";
    EXPECT_EQ(read.GetView(), nullptr);
    EXPECT_FALSE(read.GetPicture().IsEmpty());
    EXPECT_EQ(read.GetPicture().GetBitmap().width, 1);

    // The display text now holds the translation, so the bytes are read back from a table whose
    // stored key was a text already.
    read.Columns()[1].displayText = "lgHeader_No";
    CPrintDatablock again;
    ASSERT_TRUE(read.Serialize(again, 22, true));
    EXPECT_EQ(Hex(again), Hex(written)) << "save, read and save give the same bytes";
}

TEST_F(TableRecordTest, OlderRecordsReadTheFieldsOfTheirVersion) {
    struct Case {
        int32_t version;
        std::string viewName;
        std::string firstKey;
        int32_t firstOldIndex;
        std::string firstDisplay;
        int32_t sortColumn;
        int32_t headerBottomLine;
        size_t children;
        int32_t reserved;
        int32_t sortType;
        int32_t spread;
    };
    // The versions lie on both sides of the points where fields were added. A field newer than the
    // record keeps its default: version 19 reads the sort column, present since 16, as 4, but
    // leaves the header's bottom line, present since 20, at 0. Version 13 has a view name but
    // still identifies its columns by number, so the key is empty and the old index is 0; from 14
    // on the key is filled and the index is -1.
    const Case cases[] = {
        {4, "", "", 0, "", -1, 0, 0, 0, -1, 1},
        {12, "", "", 0, "Pos^Place", -1, 0, 0, 6, -1, 1},
        {13, "lgView_Results", "", 0, "Pos^Place", -1, 0, 0, 6, -1, 1},
        {14, "lgView_Results", "lgHeader_Pos", -1, "Pos^Place", -1, 0, 0, 6, -1, 1},
        {19, "lgView_Results", "lgHeader_Pos", -1, "Pos^Place", 4, 0, 2, 6, 3, 1},
        {22, "lgView_Results", "lgHeader_Pos", -1, "Pos^Place", 4, 2, 2, 6, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CTable table(Context());
        ASSERT_TRUE(Read(table, SampleRecord(c.version, ""), c.version));
        EXPECT_EQ(table.GetRect(), (ZRect{150, 200, 450, 380}));
        EXPECT_EQ(table.viewName, c.viewName);
        ASSERT_EQ(table.Columns().size(), 3u);
        EXPECT_EQ(table.Columns()[0].key, c.firstKey);
        EXPECT_EQ(table.Columns()[0].oldIndex, c.firstOldIndex);
        // Name is the first column in the record but the last in the table, so its width also
        // shows that the order was turned round for every version.
        EXPECT_EQ(table.Columns()[2].width, 120);
        EXPECT_EQ(table.Columns()[0].displayText, c.firstDisplay);
        EXPECT_EQ(table.sortColumn, c.sortColumn);
        EXPECT_EQ(table.headerBottomLine, c.headerBottomLine);
        EXPECT_EQ(table.GetChildren().size(), c.children);
        EXPECT_EQ(table.reserved, c.reserved);
        EXPECT_EQ(table.sortType, c.sortType);
        EXPECT_EQ(table.spreadOverPages, c.spread);
        EXPECT_EQ(table.titleBackground, CTable::kTitleBackground) << "never read";
        EXPECT_EQ(table.startRow, 5);
        EXPECT_EQ(table.reversed, 1);
        EXPECT_EQ(table.markSpecialFields, 1);
        EXPECT_EQ(table.competitor, 17);
        EXPECT_EQ(table.title, "Final");
        EXPECT_TRUE(table.GetPicture().IsEmpty());
    }
}

TEST_F(TableRecordTest, APictureNameWithoutItsFileStillReadsTheWholeRecord) {
    CTable table(Context());
    ASSERT_TRUE(Read(table, SampleRecord(22, "missing.bmp"), 22));
    EXPECT_EQ(table.pictureName, "missing.bmp");
    EXPECT_TRUE(table.GetPicture().IsEmpty());
    EXPECT_EQ(table.Columns().size(), 3u);

    // The placeholder is there exactly when a name is: without a name the record is 4 shorter.
    EXPECT_EQ(SampleRecord(22, "").size() + 4 + std::string("missing.bmp").size(),
              SampleRecord(22, "missing.bmp").size());
}

TEST_F(TableRecordTest, ACutRecordFailsAtEveryCut) {
    const std::vector<uint8_t> whole = SampleRecord(22, "");
    // Starts at 4 because Read takes the four bytes of the kind first. Steps of 7 make the cuts
    // fall at changing offsets within the four-byte values, and not only between fields.
    for (size_t cut = 4; cut < whole.size(); cut += 7) {
        CTable table(Context());
        EXPECT_FALSE(Read(table, std::vector<uint8_t>(whole.begin(), whole.begin() + cut), 22))
            << cut;
    }
}

TEST_F(TableRecordTest, ATableOrChildTableBeyondAnyPageIsADamagedRecord) {
    const std::vector<uint8_t> whole = SampleRecord(22, "");
    const std::vector<uint8_t> far{0x00, 0x00, 0x00, 0x40};  // 2^30
    std::vector<uint8_t> table = whole;
    std::copy(far.begin(), far.end(), table.begin() + 4);  // x, after the kind
    std::vector<uint8_t> child = whole;
    const std::vector<uint8_t> first{0xCC, 0x01, 0x00, 0x00};  // the first child's x, 460
    // Finds the child by its bytes, since its offset depends on the lengths of the strings before
    // it. The search takes the first match, so the sample must not hold another 460 ahead of the
    // children.
    const auto at = std::search(child.begin(), child.end(), first.begin(), first.end());
    ASSERT_NE(at, child.end());
    std::copy(far.begin(), far.end(), at);
    for (const auto& bytes : {table, child}) {
        CTable read(Context());
        EXPECT_FALSE(Read(read, bytes, 22));
    }
}

TEST_F(TableRecordTest, ATableFollowingTheCurrentRunOpensItsViewForIt) {
    // Declared before the table, so that the connection in the context outlives the table and the
    // view it opens.
    RMCommFixture rm;
    rm.Load();
    CDrawObjectContext context = Context();
    context.comm = &rm.Comm();
    std::vector<uint8_t> record = SampleRecord(22, "");
    // The tail holds 0, follow current run, start row, reversed, marks, title background,
    // reserved, sort type and spread: the flag is the eighth value from the end.
    const size_t follow = record.size() - 4 * 8;
    // The low byte comes first, so setting this single byte turns the stored 0 into 1. The offset
    // counts back from the end and holds only while the tail of the record keeps its length.
    record[follow] = 1;
    CTable table(context);
    ASSERT_TRUE(Read(table, record, 22));
    EXPECT_EQ(table.followCurrentRun, 1);
    // The run comes from the loaded connection and replaces the -1 a table otherwise has after
    // reading. The view's UniqueID parameter has to carry the same run as text.
    EXPECT_EQ(table.runId, static_cast<int32_t>(RMCommFixture::kRun));
    ASSERT_NE(table.GetView(), nullptr);
    EXPECT_EQ(table.GetViewParameters().GetStringValue("UniqueID"),
              std::to_string(static_cast<int32_t>(RMCommFixture::kRun)));
}

TEST_F(TableRecordTest, AFontRecordCarriesEveryFieldOfTheLogicalFont) {
    LogFont font = SampleLogFont();
    // Longer than the 31 characters a logical font's face name can hold beside its terminator.
    // Writing keeps all 40, as the length byte 0x28 shows, and the cut happens on reading, which
    // is why the expected face is shortened before the comparison.
    font.faceName = std::string(40, 'f');
    CPrintDatablock block;
    SerializeFontRecord(block, font, true);
    EXPECT_EQ(Hex(block).substr(0, 14), "EE028403000028") << "character set, clip, escapement";
    CPrintDatablock loaded = Loaded(block);
    LogFont read;
    SerializeFontRecord(loaded, read, false);
    font.faceName = std::string(31, 'f');
    EXPECT_EQ(read, font) << "every field but the face, which is cut to 31 units";
    // Escapement counts tenths of a degree, so 900 is a quarter turn.
    EXPECT_EQ(LogFont::ToFontSpec(read).escapement, 900) << "drawn turned up";
}

}  // namespace
