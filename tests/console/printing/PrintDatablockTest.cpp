/*
 * Pins the byte format of the datablock, in which templates are stored, and its behaviour on bad
 * input. Values are put in sequence without tags or padding, so a reader must get them in the same
 * order and with the same types. The tests write a block, compare its bytes or copy them into a
 * second block through Loaded, and read from there. A failure stays with the block, so a chain of
 * calls can run to its end and Failed be asked once.
 */
#include "console/printing/PrintDatablock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const CPrintDatablock& block) {
    return {block.GetData(), block.GetData() + block.GetLength()};
}

// A datablock holding the bytes as a loaded template holds them: fixed, cursor at the start.
CPrintDatablock Loaded(const std::vector<uint8_t>& bytes) {
    // An empty vector may give a null data pointer, and Load must still succeed with length 0; the
    // cut at 0 further down depends on it.
    CPrintDatablock block;
    EXPECT_TRUE(block.Load(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return block;
}

}  // namespace

TEST(PrintDatablockTest, EachValueKindHasItsBytesAndReadsBack) {
    CPrintDatablock block;
    block.PutUInt8(0xAB).PutInt16(-2).PutUInt16(0xBEEF).PutInt32(1).PutUInt32(0x00FF8000);
    block.PutFloat(1.0f).PutString("").PutString("Pos");
    // Numbers are stored low byte first: -2 is FE FF, and 0x00FF8000 is 00 80 FF 00. The float 1.0
    // is 0x3F800000, hence 00 00 80 3F. An empty string is a lone zero length, and "Pos" has its
    // length 3 in front and no terminator.
    const std::vector<uint8_t> expected = {0xAB, 0xFE, 0xFF, 0xEF, 0xBE, 0x01, 0x00, 0x00,
                                           0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x80,
                                           0x3F, 0x00, 0x03, 'P',  'o',  's'};
    EXPECT_EQ(Bytes(block), expected);

    CPrintDatablock read = Loaded(expected);
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    // Starts non-empty, so that the check below proves the reader cleared it.
    std::string empty = "x";
    std::string text;
    read.GetUInt8(u8).GetInt16(i16).GetUInt16(u16).GetInt32(i32).GetUInt32(u32).GetFloat(f);
    read.GetString(empty).GetString(text);
    EXPECT_FALSE(read.Failed());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, 1);
    EXPECT_EQ(u32, 0x00FF8000u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(text, "Pos");
    EXPECT_EQ(read.GetPosition(), read.GetLength());
}

TEST(PrintDatablockTest, LengthPrefixTakesOneOrFourBytes) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // Lengths up to 254 fit in one byte. From 255 on, FF marks the long form and three bytes
    // follow, low byte first: 1000 is 0x3E8 and becomes FF E8 03 00. So 255 itself already needs
    // the long form.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00, 0x00}},
        {1000, {0xFF, 0xE8, 0x03, 0x00}},
        {65536, {0xFF, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a');
        CPrintDatablock block;
        // The numbers on both sides of the text show that its length is read exactly: a prefix
        // misread by one byte would shift the 8 behind it.
        block.PutInt32(7).PutString(text).PutInt32(8);
        ASSERT_EQ(block.GetLength(), 4 + c.prefix.size() + c.length + 4);
        const std::vector<uint8_t> bytes = Bytes(block);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + c.prefix.size()),
                  c.prefix);

        CPrintDatablock read = Loaded(bytes);
        int32_t before = 0;
        int32_t after = 0;
        std::string back;
        read.GetInt32(before).GetString(back).GetInt32(after);
        EXPECT_FALSE(read.Failed());
        EXPECT_EQ(before, 7);
        EXPECT_EQ(back, text);
        EXPECT_EQ(after, 8);
    }
}

TEST(PrintDatablockTest, GrowsFromItsFirstBlockAndStoresOnlyWhatWasWritten) {
    CPrintDatablock block;
    EXPECT_EQ(block.GetCapacity(), 1024u);
    // One byte more than the first block of 1024 holds, which forces a single growth to 32768
    // while the length stays 1025.
    const std::vector<uint8_t> run(1025, 0x5A);
    block.PutBytes(run.data(), run.size());
    EXPECT_EQ(block.GetCapacity(), 32768u);
    EXPECT_EQ(block.GetLength(), 1025u);
}

// A template cut anywhere must fail the reader cleanly: the values past the cut read as 0 or
// empty, and nothing is read beyond the data (the address sanitizer build checks that).
TEST(PrintDatablockTest, EveryCutOfABlockFailsCleanly) {
    CPrintDatablock whole;
    whole.PutUInt8(1).PutInt16(2).PutInt32(3).PutString("short").PutUInt32(4);
    whole.PutString(std::string(300, 'L')).PutFloat(2.5f);
    const std::vector<uint8_t> bytes = Bytes(whole);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        CPrintDatablock read = Loaded({bytes.begin(), bytes.begin() + cut});
        // Every variable starts with something other than 0 or empty, so a pass means the reader
        // wrote the result and did not just leave the variable alone.
        uint8_t u8 = 9;
        int16_t i16 = 9;
        int32_t i32 = 9;
        uint32_t u32 = 9;
        float f = 9;
        std::string first = "x";
        std::string second = "x";
        read.GetUInt8(u8).GetInt16(i16).GetInt32(i32).GetString(first).GetUInt32(u32);
        read.GetString(second).GetFloat(f);
        // The float comes last, at bytes 321 to 324, so even the longest cut, 324 of 325 bytes,
        // takes part of it and the read must fail.
        EXPECT_TRUE(read.Failed());
        EXPECT_EQ(f, 0.0f);
        EXPECT_LE(read.GetPosition(), cut);
        // A value that was cut reads as nothing, never as part of a value.
        if (cut < 1) {
            // The limits in these checks are the end offsets of the values: 1, then 3, 7, 13 (a
            // length byte and five letters), 17, and 321 (four prefix bytes and 300 letters).
            EXPECT_EQ(u8, 0);
        }
        if (cut < 3) {
            EXPECT_EQ(i16, 0);
        }
        if (cut < 7) {
            EXPECT_EQ(i32, 0);
        }
        if (cut < 13) {
            EXPECT_EQ(first, "");
        }
        if (cut < 17) {
            EXPECT_EQ(u32, 0u);
        }
        if (cut < 321) {
            EXPECT_EQ(second, "");
        }
    }
}

TEST(PrintDatablockTest, LengthsAndCountsBeyondTheDataFailBeforeAnythingIsTaken) {
    // A long form announcing 16 MiB - 1 bytes with five behind it.
    CPrintDatablock longText = Loaded({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e'});
    std::string text = "kept?";
    longText.GetString(text);
    EXPECT_TRUE(longText.Failed());
    EXPECT_EQ(text, "");

    struct Case {
        int32_t count;
        bool fails;
    };
    // The limit of 100 is itself allowed. A count that is refused is set to 0, so a loop that runs
    // on it does nothing.
    for (const Case c : {Case{0, false}, Case{100, false}, Case{101, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.count);
        CPrintDatablock block;
        block.PutInt32(c.count);
        CPrintDatablock read = Loaded(Bytes(block));
        int32_t count = 5;
        read.GetCount(count, 100);
        EXPECT_EQ(read.Failed(), c.fails);
        EXPECT_EQ(count, c.fails ? 0 : c.count);
    }
}

TEST(PrintDatablockTest, ATextTooLongForItsLengthFailsTheWrite) {
    CPrintDatablock block;
    block.PutInt32(1);
    block.PutString(std::string(CPrintDatablock::kMaxStringLength + 1, 'x'));
    EXPECT_TRUE(block.Failed());
    // The length stays at the 4 bytes of the number before: the text is refused before its prefix
    // is written, so no half record is left behind.
    EXPECT_EQ(block.GetLength(), 4u);

    CPrintDatablock largest;
    largest.PutString(std::string(CPrintDatablock::kMaxStringLength, 'x'));
    EXPECT_FALSE(largest.Failed());
    EXPECT_EQ(largest.GetLength(), 4 + CPrintDatablock::kMaxStringLength);
}
