/*
 * Pins the byte layout, growth and error handling of CVxBuffer, a buffer with one cursor shared by
 * typed reads and writes. Writes advance the cursor and extend the length when they pass it, so a
 * test rewinds before it reads back. An access that fails sets a sticky flag that stops later ones
 * until the flag is cleared. The Received helper supplies buffers with given content that do not
 * grow, and Content gives the stored bytes for comparison.
 */
#include "core/foundation/VxBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BufferContent.h"

namespace {

struct WriteCase {
    const char* name;
    // Performs the writes under test on an empty buffer.
    std::function<void(CVxBuffer&)> write;
    Bytes expected;
};

class VxBufferWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VxBufferWriteTest, WritesExactBytes) {
    const WriteCase& c = GetParam();
    CVxBuffer buffer(4096);
    c.write(buffer);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(Content(buffer), c.expected);
    // In an empty buffer the cursor ends right behind the written bytes.
    EXPECT_EQ(buffer.GetPosition(), c.expected.size());
}

// Numbers are stored with the low byte first and without padding: 0x1234 becomes 34 12. Strings
// and byte vectors carry a four-byte count in front and no terminator, so "ab" takes six bytes,
// and a null C string is written like an empty one. The raw writers store the bytes alone.
INSTANTIATE_TEST_SUITE_P(
    Encoding, VxBufferWriteTest,
    ::testing::Values(
        WriteCase{"BoolTrue", [](CVxBuffer& b) { b.PutBool(true); }, {0x01}},
        WriteCase{"BoolFalse", [](CVxBuffer& b) { b.PutBool(false); }, {0x00}},
        WriteCase{"Int8", [](CVxBuffer& b) { b.PutInt8(-1); }, {0xFF}},
        WriteCase{"UInt8", [](CVxBuffer& b) { b.PutUInt8(0xAB); }, {0xAB}},
        WriteCase{"Int16", [](CVxBuffer& b) { b.PutInt16(0x1234); }, {0x34, 0x12}},
        WriteCase{"UInt16", [](CVxBuffer& b) { b.PutUInt16(0xBEEF); }, {0xEF, 0xBE}},
        WriteCase{"Int32", [](CVxBuffer& b) { b.PutInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        WriteCase{
            "UInt32", [](CVxBuffer& b) { b.PutUInt32(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        WriteCase{"Int64MinusTwo",
                  [](CVxBuffer& b) { b.PutInt64(-2); },
                  {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"Int64LowWordFirst",
                  [](CVxBuffer& b) { b.PutInt64(0x0102030405060708); },
                  {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        WriteCase{"DoubleOne",
                  [](CVxBuffer& b) { b.PutDouble(1.0); },
                  {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        WriteCase{"EmptyString", [](CVxBuffer& b) { b.PutString(""); }, {0x00, 0x00, 0x00, 0x00}},
        WriteCase{"String",
                  [](CVxBuffer& b) { b.PutString("ab"); },
                  {0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
        WriteCase{"CString",
                  [](CVxBuffer& b) { b.PutCString("abc"); },
                  {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}},
        WriteCase{
            "NullCString", [](CVxBuffer& b) { b.PutCString(nullptr); }, {0x00, 0x00, 0x00, 0x00}},
        WriteCase{"ByteVector",
                  [](CVxBuffer& b) {
                      b.PutByteVector({0x01, 0x02});
                  },
                  {0x02, 0x00, 0x00, 0x00, 0x01, 0x02}},
        WriteCase{
            "EmptyByteVector", [](CVxBuffer& b) { b.PutByteVector({}); }, {0x00, 0x00, 0x00, 0x00}},
        WriteCase{"RawBytes",
                  [](CVxBuffer& b) {
                      const uint8_t raw[] = {0x10, 0x20, 0x30};
                      b.PutBytes(raw, sizeof raw);
                  },
                  {0x10, 0x20, 0x30}},
        WriteCase{"RawVector",
                  [](CVxBuffer& b) {
                      b.PutRawVector({0x7F, 0x80});
                  },
                  {0x7F, 0x80}},
        WriteCase{"ChainedWithoutPadding",
                  [](CVxBuffer& b) { b.PutUInt8(0x01).PutInt16(0x0203).PutBool(true); },
                  {0x01, 0x03, 0x02, 0x01}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(VxBufferTest, ValuesRoundTripInOrder) {
    CVxBuffer buffer(16);
    buffer.PutBool(true)
        .PutInt8(-100)
        .PutUInt8(200)
        .PutInt16(-30000)
        .PutUInt16(60000)
        .PutInt32(-2000000000)
        .PutUInt32(4000000000u)
        .PutInt64(INT64_MIN + 1)
        .PutDouble(-0.1)
        .PutString("Zölde")
        .PutCString("cs")
        .PutByteVector({9, 8, 7});
    // No count is stored, so the reader must know that three bytes follow.
    buffer.PutBytes("xyz", 3);

    // Reading starts at the cursor, which stands at the end after the writes.
    buffer.Rewind();
    bool b = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    double d = 0;
    std::string s;
    char cs[8] = {};
    Bytes v;
    char raw[3] = {};
    // The reads must follow the order and types of the writes, because the content holds no type
    // marks.
    buffer.GetBool(b)
        .GetInt8(i8)
        .GetUInt8(u8)
        .GetInt16(i16)
        .GetUInt16(u16)
        .GetInt32(i32)
        .GetUInt32(u32)
        .GetInt64(i64)
        .GetDouble(d)
        .GetString(s);
    // This reader returns the text length instead of the buffer, so it ends the chain.
    EXPECT_EQ(buffer.GetCString(cs, sizeof cs), 2u);
    buffer.GetByteVector(v).GetBytes(raw, sizeof raw);

    EXPECT_FALSE(buffer.Failed());
    // Every written byte has been consumed; a mismatch in any size would leave the cursor
    // elsewhere.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    EXPECT_TRUE(b);
    EXPECT_EQ(i8, -100);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i16, -30000);
    EXPECT_EQ(u16, 60000);
    EXPECT_EQ(i32, -2000000000);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(i64, INT64_MIN + 1);
    EXPECT_EQ(d, -0.1);
    EXPECT_EQ(s, "Zölde");
    EXPECT_STREQ(cs, "cs");
    EXPECT_EQ(v, (Bytes{9, 8, 7}));
    EXPECT_EQ(std::string(raw, 3), "xyz");
}

TEST(VxBufferTest, FirstGrowthGoesTo32KiBAndKeepsContent) {
    CVxBuffer buffer(4096);
    Bytes written(4097);
    for (size_t i = 0; i < written.size(); ++i) {
        // The factor is odd, so the values repeat only after 256 bytes and a shifted copy would be
        // noticed.
        written[i] = static_cast<uint8_t>(i * 7);
    }
    // Filling the buffer to its last byte does not make it grow; the one byte after that does.
    buffer.PutBytes(written.data(), 4096);
    EXPECT_EQ(buffer.GetCapacity(), 4096u);
    buffer.PutUInt8(written[4096]);
    EXPECT_EQ(buffer.GetCapacity(), 32768u);
    EXPECT_EQ(buffer.GetLength(), 4097u);
    EXPECT_EQ(Content(buffer), written);
}

TEST(VxBufferTest, LaterGrowthsDoubleTheStep) {
    CVxBuffer buffer(32768);
    // The required 40000 bytes exceed 32768, and the length rises at once although nothing has
    // been written.
    ASSERT_TRUE(buffer.EnsureSpace(40000));
    EXPECT_EQ(buffer.GetCapacity(), 65536u);
    EXPECT_EQ(buffer.GetLength(), 40000u);

    // Space is counted from the cursor. From 40000 another 30000 bytes make 70000, more than the
    // 65536 available.
    buffer.SetPosition(40000);
    ASSERT_TRUE(buffer.EnsureSpace(30000));  // needs 70000: step 131072
    EXPECT_EQ(buffer.GetCapacity(), 131072u);
    EXPECT_EQ(buffer.GetLength(), 70000u);
}

TEST(VxBufferTest, GrowthLeavesRoomBeyondAnExactMultiple) {
    CVxBuffer buffer(4096);
    // A need of exactly 32768 bytes gets 65536, since an exact multiple is rounded up to the next
    // one.
    ASSERT_TRUE(buffer.EnsureSpace(32768));
    EXPECT_EQ(buffer.GetCapacity(), 65536u);
}

TEST(VxBufferTest, ZeroInitialSizeGrowsOnFirstWrite) {
    CVxBuffer buffer(0);
    // A capacity of zero is a valid start: four bytes are needed and the first growth provides
    // 32768.
    buffer.PutInt32(5);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetCapacity(), 32768u);
    EXPECT_EQ(Content(buffer), (Bytes{5, 0, 0, 0}));
}

TEST(VxBufferTest, ClearEmptiesTheBufferIntoTheBlockItHolds) {
    CVxBuffer buffer(16);
    // Forty bytes outgrow the initial sixteen, so the block remembered below is one obtained by
    // growth. The temporary vector lives until the end of this statement.
    buffer.PutBytes(Bytes(40, 1).data(), 40);
    const uint8_t* block = buffer.GetData();
    const uint32_t capacity = buffer.GetCapacity();
    uint8_t past = 0;
    // The cursor is at the end, so this read fails and gives Clear an error to remove.
    buffer.GetUInt8(past);
    ASSERT_TRUE(buffer.Failed());
    buffer.Clear();
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(buffer.GetPosition(), 0u);
    buffer.PutUInt16(0x0102);
    // The same address and capacity show that the block was reused and not allocated again.
    EXPECT_EQ(buffer.GetData(), block);
    EXPECT_EQ(buffer.GetCapacity(), capacity);
    EXPECT_EQ(Content(buffer), (Bytes{2, 1}));
}

TEST(VxBufferTest, GetBoolTreatsAnyNonZeroByteAsTrue) {
    CVxBuffer buffer = Received({0x05, 0x00});
    bool first = false;
    // Starts as true so that reading the zero byte makes a visible change.
    bool second = true;
    buffer.GetBool(first).GetBool(second);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(VxBufferTest, GetCStringOfTextAsLongAsTargetLeavesItEmptyAndSkipsIt) {
    CVxBuffer buffer(4096);
    buffer.PutString(std::string(64, 'x'));
    buffer.PutInt32(77);
    buffer.Rewind();
    char target[64];
    // The filler makes the emptied first character visible.
    std::memset(target, 'q', sizeof target);
    // Sixty-four characters need 65 bytes with the terminator. The target becomes empty instead of
    // holding a cut text, and the full length is still returned, which lets the caller notice. The
    // cursor moves over the count and the text, 4 + 64 = 68, so the next value reads correctly.
    EXPECT_EQ(buffer.GetCString(target, sizeof target), 64u);
    EXPECT_STREQ(target, "");
    EXPECT_EQ(buffer.GetPosition(), 68u);
    int32_t after = 0;
    buffer.GetInt32(after);
    EXPECT_EQ(after, 77);
}

TEST(VxBufferTest, GetCStringOfShorterTextCopiesItWithTerminator) {
    CVxBuffer buffer(4096);
    buffer.PutString(std::string(63, 'y'));
    buffer.Rewind();
    char target[64];
    // With its terminator, a text of 63 characters fills the target exactly.
    EXPECT_EQ(buffer.GetCString(target, sizeof target), 63u);
    EXPECT_EQ(std::string(target), std::string(63, 'y'));
    EXPECT_FALSE(buffer.Failed());
}

TEST(VxBufferTest, WritingBehindTheEndKeepsTheLength) {
    CVxBuffer buffer(4096);
    for (uint8_t i = 0; i < 10; ++i) {
        buffer.PutUInt8(i);
    }
    // At this moment 10 is both the old cursor and the length.
    EXPECT_EQ(buffer.SetPosition(0), 10u);
    // Four bytes are overwritten in place. The length would change only if a write went past 10.
    buffer.PutInt32(-1);
    EXPECT_EQ(buffer.GetLength(), 10u);
    EXPECT_EQ(Content(buffer), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 4, 5, 6, 7, 8, 9}));
}

TEST(VxBufferTest, SetSizeFixesTheLength) {
    CVxBuffer buffer(4096);
    // The length is set before anything is written, and the cursor stays at the start. The two
    // writes below therefore fill the first eight of the 100 bytes.
    ASSERT_TRUE(buffer.SetSize(100));
    EXPECT_EQ(buffer.GetLength(), 100u);
    EXPECT_EQ(buffer.GetCapacity(), 4096u);
    buffer.PutInt32(1).PutInt32(2);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetLength(), 100u);
    EXPECT_EQ(buffer.GetPosition(), 8u);
}

TEST(VxBufferTest, SetSizeOfAnExactMultipleAddsAWholeStep) {
    CVxBuffer buffer(4096);
    // The size given to the constructor is the step here: 8192 / 4096 = 2, and one more step makes
    // 3 * 4096 = 12288.
    ASSERT_TRUE(buffer.SetSize(8192));
    EXPECT_EQ(buffer.GetCapacity(), 12288u);
}

TEST(VxBufferTest, SetSizeWithoutGrowthStepAllocatesTheSizeAlone) {
    CVxBuffer buffer(0);
    // With a step of zero there is nothing to round to, so the capacity is the requested size.
    // Code that rounds by division has to treat this case separately.
    ASSERT_TRUE(buffer.SetSize(10));
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    EXPECT_EQ(buffer.GetLength(), 10u);
}

TEST(VxBufferTest, SetSizeKeepsContentUpToTheNewSizeAndTheCursorInside) {
    CVxBuffer buffer(16);
    buffer.PutBytes("abcdefgh", 8);
    // The cursor was at 8 and is pulled back to 3; otherwise it would stand behind the content.
    ASSERT_TRUE(buffer.SetSize(3));
    EXPECT_EQ(buffer.GetPosition(), 3u);
    EXPECT_EQ(Content(buffer), (Bytes{'a', 'b', 'c'}));
}

TEST(VxBufferTest, FixedBufferRefusesAWriteThatDoesNotFit) {
    CVxBuffer buffer = Received({1, 2, 3, 4, 5, 6});
    buffer.SetPosition(4);
    // Four bytes from position 4 would end at 8, past the six available. Nothing is written, not
    // even the two bytes that would fit.
    buffer.PutInt32(-1);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(buffer.GetPosition(), 4u);
    EXPECT_EQ(buffer.GetLength(), 6u);
    EXPECT_EQ(Content(buffer), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(VxBufferTest, FailedWritesStopAllLaterWrites) {
    CVxBuffer buffer = Received({0, 0, 0, 0, 0});
    // The count and text need twelve bytes and only five exist. The count must not be stored on
    // its own either, which is why the content stays all zero.
    buffer.PutString("too long");
    // One byte would fit, but the earlier failure is still in force.
    buffer.PutUInt8(9);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(Content(buffer), (Bytes{0, 0, 0, 0, 0}));
}

TEST(VxBufferTest, SetPositionPastTheLengthIsRefused) {
    CVxBuffer buffer(4096);
    buffer.PutInt32(1);
    // The cursor may stand at the length but not beyond it. A refused move leaves it where it was
    // and sets the failure flag.
    EXPECT_EQ(buffer.SetPosition(5), 4u);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(buffer.GetPosition(), 4u);
    // Moving to the end itself is allowed, even while the flag is set.
    EXPECT_EQ(buffer.SetPosition(4), 4u);
    EXPECT_EQ(buffer.GetPosition(), 4u);
}

TEST(VxBufferTest, EnsureSpaceRaisesTheLengthFromTheCursor) {
    CVxBuffer buffer(64);
    buffer.PutInt32(1);
    ASSERT_TRUE(buffer.EnsureSpace(10));
    // The length is the cursor plus the request, 4 + 10, and the cursor does not move.
    EXPECT_EQ(buffer.GetLength(), 14u);
    EXPECT_EQ(buffer.GetPosition(), 4u);
    EXPECT_EQ(buffer.GetCapacity(), 64u);
}

TEST(VxBufferTest, EnsureSpaceBeyondFourGiBFailsWithoutAllocating) {
    CVxBuffer buffer(64);
    buffer.PutInt32(1);
    // The sum 4 + 0xFFFFFFFF would wrap to 3 in 32 bits and look as if it fitted, so the check has
    // to notice the overflow.
    EXPECT_FALSE(buffer.EnsureSpace(0xFFFFFFFF));
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(buffer.GetCapacity(), 64u);
    EXPECT_EQ(buffer.GetLength(), 4u);
}

// Every typed read on content one byte too short fails, keeps its target and the cursor, and
// stops the reads that follow.
struct TruncatedCase {
    const char* name;
    // The bytes behind the leading one that the test adds.
    Bytes content;
    // Performs the read; returns true when its target still holds the value it had before.
    std::function<bool(CVxBuffer&)> readKeepsTarget;
};

class VxBufferTruncatedTest : public ::testing::TestWithParam<TruncatedCase> {};

// Builds the check for a reader that takes its target by reference. T has to be named where the
// sentinel has another type, such as a plain 42 for int8_t. Both arguments are captured by value
// because the returned function outlives this call.
template <typename T, typename Read>
std::function<bool(CVxBuffer&)> KeepsValue(Read read, T sentinel) {
    return [read, sentinel](CVxBuffer& buffer) {
        T target = sentinel;
        (buffer.*read)(target);
        return target == sentinel;
    };
}

TEST_P(VxBufferTruncatedTest, ReadFailsAndChangesNothing) {
    const TruncatedCase& c = GetParam();
    Bytes content = {0xAA};  // one byte read first, so the cursor is not at the start
    content.insert(content.end(), c.content.begin(), c.content.end());
    CVxBuffer buffer = Received(content);
    uint8_t first = 0;
    buffer.GetUInt8(first);

    // This call performs the read, so the checks of the flag and the cursor have to come after it.
    EXPECT_TRUE(c.readKeepsTarget(buffer));
    EXPECT_TRUE(buffer.Failed());
    // The cursor must be back at 1 even where the count was complete and only the bytes behind it
    // were short.
    EXPECT_EQ(buffer.GetPosition(), 1u);

    // Sticky: a read that would fit fails as well.
    uint8_t next = 0x11;
    buffer.GetUInt8(next);
    EXPECT_EQ(next, 0x11);
    EXPECT_EQ(buffer.GetPosition(), 1u);

    // Rewinding removes the failure along with moving the cursor, so reading works again from the
    // first byte.
    buffer.Rewind();
    EXPECT_FALSE(buffer.Failed());
    buffer.GetUInt8(first);
    EXPECT_EQ(first, 0xAA);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader, VxBufferTruncatedTest,
    ::testing::Values(
        TruncatedCase{"Bool", {}, KeepsValue(&CVxBuffer::GetBool, true)},
        TruncatedCase{"Int8", {}, KeepsValue<int8_t>(&CVxBuffer::GetInt8, 42)},
        TruncatedCase{"UInt8", {}, KeepsValue<uint8_t>(&CVxBuffer::GetUInt8, 42)},
        TruncatedCase{"Int16", {1}, KeepsValue<int16_t>(&CVxBuffer::GetInt16, 42)},
        TruncatedCase{"UInt16", {1}, KeepsValue<uint16_t>(&CVxBuffer::GetUInt16, 42)},
        TruncatedCase{"Int32", {1, 2, 3}, KeepsValue<int32_t>(&CVxBuffer::GetInt32, 42)},
        TruncatedCase{"UInt32", {1, 2, 3}, KeepsValue<uint32_t>(&CVxBuffer::GetUInt32, 42)},
        TruncatedCase{
            "Int64", {1, 2, 3, 4, 5, 6, 7}, KeepsValue<int64_t>(&CVxBuffer::GetInt64, 42)},
        TruncatedCase{"Double", {1, 2, 3, 4, 5, 6, 7}, KeepsValue(&CVxBuffer::GetDouble, 4.5)},
        TruncatedCase{
            "StringCount", {3, 0, 0}, KeepsValue<std::string>(&CVxBuffer::GetString, "k")},
        TruncatedCase{"StringBytes",
                      {3, 0, 0, 0, 'a', 'b'},
                      KeepsValue<std::string>(&CVxBuffer::GetString, "k")},
        TruncatedCase{
            "ByteVectorCount", {2, 0, 0}, KeepsValue(&CVxBuffer::GetByteVector, Bytes{7})},
        TruncatedCase{
            "ByteVectorBytes", {2, 0, 0, 0, 1}, KeepsValue(&CVxBuffer::GetByteVector, Bytes{7})},
        TruncatedCase{"CStringCount",
                      {2, 0, 0},
                      [](CVxBuffer& buffer) {
                          char target[8] = "keep";
                          // A truncated read returns 0 and leaves the target alone, in contrast to
                          // a complete text that is too long, which empties it.
                          return buffer.GetCString(target, sizeof target) == 0 &&
                                 std::string(target) == "keep";
                      }},
        TruncatedCase{"CStringBytes",
                      {2, 0, 0, 0, 'a'},
                      [](CVxBuffer& buffer) {
                          char target[8] = "keep";
                          return buffer.GetCString(target, sizeof target) == 0 &&
                                 std::string(target) == "keep";
                      }},
        TruncatedCase{"RawBytes",
                      {1, 2},
                      [](CVxBuffer& buffer) {
                          // Three bytes are asked for and two are present; the two must not be
                          // copied.
                          uint8_t target[3] = {7, 7, 7};
                          buffer.GetBytes(target, sizeof target);
                          return target[0] == 7 && target[1] == 7 && target[2] == 7;
                      }}),
    [](const ::testing::TestParamInfo<TruncatedCase>& info) { return info.param.name; });

TEST(VxBufferTest, HostileTextCountAllocatesNothing) {
    CVxBuffer buffer = Received({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    std::string text = "old";
    const size_t capacityBefore = text.capacity();
    // The count claims 4'294'967'295 bytes while two remain. It has to be compared with the
    // remaining content before the target is resized, and the unchanged capacity shows that no
    // memory was reserved.
    buffer.GetString(text);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(text, "old");
    EXPECT_EQ(text.capacity(), capacityBefore);

    // The same bytes are read again as a vector, which has the same count in front.
    buffer.Rewind();
    Bytes vector;
    buffer.GetByteVector(vector);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(vector.capacity(), 0u);
}

TEST(VxBufferTest, GetStringAndGetByteVectorReplaceTheTarget) {
    CVxBuffer buffer(64);
    buffer.PutString("ab").PutByteVector({}).PutByteVector({5});
    buffer.Rewind();
    std::string text = "longer text";
    Bytes empty = {1, 2, 3};
    Bytes one = {1, 2, 3};
    // All three targets start with longer content, so appending or keeping a rest would show. A
    // count of zero must empty its target too.
    buffer.GetString(text).GetByteVector(empty).GetByteVector(one);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, (Bytes{5}));
}

TEST(VxBufferTest, ClearErrorResumesReadingAtTheCursor) {
    CVxBuffer buffer = Received({1, 2});
    int32_t wide = 0;
    buffer.GetInt32(wide);
    ASSERT_TRUE(buffer.Failed());
    // Removes only the flag. The failed read left the cursor at 0, so the two bytes can still be
    // read with a narrower type.
    buffer.ClearError();
    int16_t narrow = 0;
    buffer.GetInt16(narrow);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(narrow, 0x0201);
}

TEST(VxBufferTest, MoveTakesTheContentAndLeavesAnEmptyBuffer) {
    CVxBuffer source(64);
    source.PutInt32(0x01020304);
    // The cursor moves along with the content, so the target could go on writing at position 4.
    CVxBuffer target(std::move(source));
    EXPECT_EQ(Content(target), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(target.GetPosition(), 4u);
    EXPECT_EQ(source.GetLength(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state
    EXPECT_EQ(source.GetCapacity(), 0u);

    // The source has no block left and must obtain a new one for this write.
    source.PutInt16(7);  // a moved-from buffer can be written again
    EXPECT_FALSE(source.Failed());
    EXPECT_EQ(Content(source), (Bytes{7, 0}));

    CVxBuffer assigned(8);
    // Assignment replaces a buffer that already holds a block of its own.
    assigned = std::move(target);
    EXPECT_EQ(Content(assigned), (Bytes{4, 3, 2, 1}));
}

TEST(VxBufferTest, CopyContentFromTakesExactlyTheOthersLengthAndRewinds) {
    CVxBuffer source(4096);
    source.PutString("payload");
    CVxBuffer copy(16);
    // Older content that must be gone after the copy.
    copy.PutInt64(1);
    ASSERT_TRUE(copy.CopyContentFrom(source));
    // The copy gets 4 + 7 = 11 bytes, the length of the source and not its capacity of 4096.
    EXPECT_EQ(copy.GetCapacity(), source.GetLength());
    EXPECT_EQ(Content(copy), Content(source));
    // The cursor is at the start and not where the source has its own, so the copy can be read
    // straight away.
    EXPECT_EQ(copy.GetPosition(), 0u);
    std::string text;
    copy.GetString(text);
    EXPECT_EQ(text, "payload");

    // Reading the text moved the cursor to the end, where the buffer is full, so this write has to
    // grow it by four bytes of length.
    copy.PutInt32(3);  // still growable after the copy
    EXPECT_FALSE(copy.Failed());
    EXPECT_EQ(copy.GetLength(), source.GetLength() + 4);
}

}  // namespace
