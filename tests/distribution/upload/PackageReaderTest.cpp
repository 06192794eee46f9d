// The table-stream reader: the golden stream read back into its tree, and every malformed
// stream refused with the place and what was expected there.
#include "distribution/upload/PackageReader.h"
#include "distribution/upload/Uploadblock.h"
#include "tests/distribution/upload/GoldenStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the reader's own verdict: a tree, or nothing with the failure filled in if the caller
// passed one. For empty input make_unique still gives a non-null pointer, so the empty-stream case
// tests a size of zero and not a null address.
std::optional<PackageTable> ReadExact(const Bytes& bytes, PackageReadFailure* failure = nullptr) {
    // A copy of exactly that size, so that the address sanitizer sees any read past it.
    const auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return PackageReader::Read(copy.get(), bytes.size(), failure);
}

TEST(PackageReaderTest, ReadsTheGoldenStreamBackIntoItsTree) {
    Bytes padded = GoldenStreamBytes();
    padded.resize(4096, 0);  // as inflated: the stream and its zero padding
    PackageReadFailure failure;
    const auto table = ReadExact(padded, &failure);
    ASSERT_TRUE(table) << failure.offset << ": " << failure.expected;

    EXPECT_EQ(table->columns, (std::vector<PackageColumn>{{2, "ID"}, {5, "Name"}, {100, "Laps"}}));
    ASSERT_EQ(table->rows.size(), 2u);
    EXPECT_EQ(table->Cell(0, "ID")->integer, 1);
    EXPECT_EQ(table->Cell(0, "Name")->text, "Ann");
    EXPECT_EQ(table->Cell(1, "ID")->integer, 0x01020304);
    EXPECT_EQ(table->Cell(1, "Name")->text, "Bo");
    // A row index past the two rows and an unknown column name both give null, so a caller must
    // check the pointer before using the cell.
    EXPECT_EQ(table->Cell(2, "ID"), nullptr);
    EXPECT_EQ(table->Cell(0, "Nothing"), nullptr);

    const PackageTable* laps = table->Find("Laps");
    ASSERT_NE(laps, nullptr);
    EXPECT_EQ(laps->columns, (std::vector<PackageColumn>{{12, "Gap"}, {10, "Tx"}}));
    // The value is 4294967298, with a one in the high word and a two in the low word, so losing or
    // swapping either half would show.
    EXPECT_EQ(laps->Cell(0, "Gap")->integer, 0x100000002);
    // A slash steps from one nested table into the next. Laps has type code 100 and Tx has 10, so
    // both codes carry tables.
    const PackageTable* transponders = table->Find("Laps/Tx");
    ASSERT_NE(transponders, nullptr);
    EXPECT_EQ(transponders->Cell(0, "T")->text, "123");
    EXPECT_EQ(transponders->Cell(0, "S")->text, "7");
    EXPECT_EQ(table->Find("Laps/Nothing"), nullptr);
    // ID is a number column, so there is no table to step into and the path gives null.
    EXPECT_EQ(table->Find("ID/Tx"), nullptr);

    // Second row, third column: the nested table is there with its two columns although it has no
    // rows. An empty table is therefore not the same as a missing one.
    const PackageTable& noLaps = table->rows[1][2].table.front();
    EXPECT_EQ(noLaps.columns.size(), 2u);
    EXPECT_TRUE(noLaps.rows.empty());
}

TEST(PackageReaderTest, ReadsEveryValueTypeTheWriterWrites) {
    CUploadblock block;
    block.BeginTable(6, 1);
    // These are the writer's kinds, not the type codes in the stream: kind 1 is written as code 3,
    // kind 2 as code 4. The values below carry no tag of their own, so they must follow in this
    // same column order.
    for (const uint32_t kind : {1u, 2u, 4u, 7u, 8u, 5u}) {
        block.AddColumn(kind, "k" + std::to_string(kind));
    }
    block.WriteInt32(-5);
    block.WriteDouble(2.25);
    block.WriteInt64(-1234567890123);
    block.WriteUInt32(0xFFFFFFFF);
    block.WriteUInt32(8);
    block.WriteString("x");
    const auto table = PackageReader::Read(block.GetData(), block.GetLength());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Cell(0, "k1")->integer, -5);
    EXPECT_EQ(table->Cell(0, "k2")->number, 2.25);
    EXPECT_EQ(table->Cell(0, "k4")->integer, -1234567890123);
    // The expected value is 4294967295. Sign extension of the 32-bit value would give -1 and fail
    // here.
    EXPECT_EQ(table->Cell(0, "k7")->integer, 0xFFFFFFFF);
    EXPECT_EQ(table->Cell(0, "k8")->integer, 8);
    EXPECT_EQ(table->Cell(0, "k5")->text, "x");
}

TEST(PackageReaderTest, EveryTruncationFailsCleanly) {
    const Bytes& golden = GoldenStreamBytes();
    // Takes the prefixes from zero bytes up to one byte short of the whole. The reported offset
    // may equal the prefix size, when the input ends where a value should begin, but may not lie
    // beyond it.
    for (size_t size = 0; size < golden.size(); ++size) {
        PackageReadFailure failure;
        EXPECT_FALSE(ReadExact(Bytes(golden.begin(), golden.begin() + size), &failure))
            << size << " bytes";
        EXPECT_LE(failure.offset, size);
        EXPECT_FALSE(failure.expected.empty());
    }
}

// A table header: column count, row count.
Bytes Header(uint32_t columns, uint32_t rows) {
    Bytes bytes;
    for (const uint32_t value : {columns, rows}) {
        // Lowest byte first: a count of 3 becomes 03 00 00 00, so a header is eight bytes.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Tables nested `depth` deep: each has one nested column and one row, the innermost none.
Bytes Nested(size_t depth) {
    Bytes bytes;
    // Starts at 1 because the innermost table is added after the loop. Each wrapper is an
    // eight-byte header and a three-byte column, so Nested(17) puts its last header at 16 * 11 =
    // 176.
    for (size_t level = 1; level < depth; ++level) {
        bytes = Join({bytes, Header(1, 1), {100, 'n', 0}});
    }
    return Join({bytes, Header(0, 0)});
}

TEST(PackageReaderTest, RefusesMalformedStreamsWithWhereAndWhat) {
    struct Case {
        const char* what;
        Bytes bytes;
        size_t offset;
        const char* expected;
    };
    // Offsets count from the stream's start. The header takes eight bytes, so wrong counts are
    // reported at 8. A name follows its type code at 9, and the first value after a one-letter
    // column stands at 8 + 3 = 11. Three columns need at least two bytes apiece, and five bytes
    // are left.
    const std::vector<Case> cases = {
        {"an empty stream", {}, 0, "a column count"},
        {"a column count of 0xFFFFFFFF", Header(0xFFFFFFFF, 0), 8, "column count the bytes"},
        {"more columns than bytes", Join({Header(3, 0), {2, 'a', 0, 2, 'b'}}), 8,
         "column count the bytes"},
        {"a row count of 0xFFFFFFFF", Join({Header(1, 0xFFFFFFFF), {2, 'a', 0}}), 8,
         "row count the bytes"},
        {"rows without columns", Header(0, 1000), 8, "row count the bytes"},
        {"an unknown type code, even with no rows", Join({Header(1, 0), {9, 'a', 0}}), 8,
         "a known column type"},
        {"a name without its zero", Join({Header(1, 0), {2, 'a', 'b'}}), 9, "a column name"},
        {"a text without its zero", Join({Header(1, 1), {5, 'a', 0, 'x', 'y'}}), 11,
         "a text ended"},
        {"a short number", Join({Header(1, 1), {2, 'a', 0, 1, 2, 3}}), 11,
         "an unsigned 32-bit value"},
        {"a byte after the table", Join({Header(0, 0), {0, 0, 7, 0}}), 10, "only zero bytes"},
        {"tables nested 17 deep", Nested(17), 16 * 11, "no deeper than 16"},
    };
    for (const Case& c : cases) {
        PackageReadFailure failure;
        EXPECT_FALSE(ReadExact(c.bytes, &failure)) << c.what;
        EXPECT_EQ(failure.offset, c.offset) << c.what;
        // Only a fragment of the message is compared, so its wording may change around that
        // fragment.
        EXPECT_NE(failure.expected.find(c.expected), std::string::npos)
            << c.what << ": " << failure.expected;
    }
    EXPECT_TRUE(ReadExact(Nested(16)));
    // Rows without columns take no bytes, yet their count is held against the bytes left: 3 passes
    // with three bytes left, while 1000 with none left is refused above.
    EXPECT_TRUE(ReadExact(Join({Header(0, 3), {0, 0, 0}})));
}

}  // namespace
