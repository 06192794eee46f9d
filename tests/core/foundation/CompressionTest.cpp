/*
 * Packs byte patterns with CompressBuffer, unpacks them with UncompressBuffer and compares, then
 * gives both functions short targets and damaged streams. Each size travels by reference: it goes
 * in as the room in the target and comes back as the bytes written. When a call fails it keeps its
 * old value, so the failure tests check it beside the return code. ComputeCrc32 is tested on its
 * own.
 */
#include "core/foundation/Compression.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Twice the input plus 64 bytes leaves room for the wrapper when the data doesn't shrink: 1 byte
// of input gets a target of 66. EXPECT_EQ is used because ASSERT_EQ can't stand in a function that
// returns a value.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> target(data.size() * 2 + 64);
    uint32_t size = static_cast<uint32_t>(target.size());
    EXPECT_EQ(CompressBuffer(target.data(), size, data.data(), static_cast<uint32_t>(data.size())),
              0);
    target.resize(size);
    return target;
}

// The same arguments give the same bytes on each run. The plain form repeats 0 to 6 and packs
// well; the random form takes bits 16 to 23 of the state, because the low bits of such a generator
// repeat quickly.
std::vector<uint8_t> Pattern(size_t size, bool random) {
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        data[i] = random ? static_cast<uint8_t>(state >> 16) : static_cast<uint8_t>(i % 7);
    }
    return data;
}

class GzipRoundTripTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(GzipRoundTripTest, GivesTheBytesBack) {
    const auto [size, random] = GetParam();
    const std::vector<uint8_t> data = Pattern(size, random);
    const std::vector<uint8_t> packed = Compress(data);
    ASSERT_GE(packed.size(), 20u);
    EXPECT_EQ(packed[0], 0x1F);  // the gzip wrapper
    EXPECT_EQ(packed[1], 0x8B);

    // One spare byte lets a result that is one byte too long show up as a difference instead of a
    // lack of room.
    std::vector<uint8_t> unpacked(size + 1);
    uint32_t unpackedSize = static_cast<uint32_t>(unpacked.size());
    ASSERT_EQ(UncompressBuffer(unpacked.data(), unpackedSize, packed.data(),
                               static_cast<uint32_t>(packed.size())),
              0);
    unpacked.resize(unpackedSize);
    EXPECT_EQ(unpacked, data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GzipRoundTripTest,
                         ::testing::Combine(::testing::Values(1, 4096, 100'000),
                                            ::testing::Bool()));

TEST(CompressionTest, EmptyInputGivesAStreamOfTwentyBytes) {
    uint8_t target[64];
    uint32_t size = sizeof target;
    // A null source is accepted with length 0. The gzip header takes 10 bytes, an empty deflate
    // block 2 and the trailer 8, which makes the 20.
    ASSERT_EQ(CompressBuffer(target, size, nullptr, 0), 0);
    EXPECT_EQ(size, 20u);
    uint8_t out[4];
    uint32_t outSize = sizeof out;
    ASSERT_EQ(UncompressBuffer(out, outSize, target, size), 0);
    EXPECT_EQ(outSize, 0u);
}

TEST(CompressionTest, TooSmallTargetsAreBufferErrors) {
    const std::vector<uint8_t> data = Pattern(10'000, true);
    std::vector<uint8_t> target(100);
    uint32_t size = static_cast<uint32_t>(target.size());
    EXPECT_EQ(CompressBuffer(target.data(), size, data.data(), static_cast<uint32_t>(data.size())),
              -5);
    EXPECT_EQ(size, 100u);

    const std::vector<uint8_t> packed = Compress(data);
    std::vector<uint8_t> out(data.size() / 2);
    uint32_t outSize = static_cast<uint32_t>(out.size());
    EXPECT_EQ(
        UncompressBuffer(out.data(), outSize, packed.data(), static_cast<uint32_t>(packed.size())),
        -5);
    EXPECT_EQ(outSize, data.size() / 2);
}

struct CorruptCase {
    const char* name;
    size_t keep;        // bytes of the stream kept; 0 keeps all
    size_t flipOffset;  // byte inverted, counted from the end; 0 for none
};

class CorruptGzipTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptGzipTest, IsADataError) {
    const CorruptCase& c = GetParam();
    const std::vector<uint8_t> data = Pattern(5000, false);
    std::vector<uint8_t> packed = Compress(data);
    if (c.keep != 0) {
        packed.resize(c.keep);
    }
    // The gzip trailer is four bytes of checksum, then four of length. Offset 6 hits the third
    // checksum byte, offset 2 the third length byte.
    if (c.flipOffset != 0) {
        packed[packed.size() - c.flipOffset] ^= 0xFF;
    }
    std::vector<uint8_t> out(data.size() * 2);
    uint32_t outSize = static_cast<uint32_t>(out.size());
    EXPECT_EQ(
        UncompressBuffer(out.data(), outSize, packed.data(), static_cast<uint32_t>(packed.size())),
        -3);
    // The checksum comes after the packed data, yet a wrong one still leaves outSize at 10000.
    EXPECT_EQ(outSize, out.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptGzipTest,
                         ::testing::Values(CorruptCase{"cut in the middle", 30, 0},
                                           CorruptCase{"header only", 10, 0},
                                           CorruptCase{"wrong checksum", 0, 6},
                                           CorruptCase{"wrong length", 0, 2}),
                         [](const auto& info) {
                             // GoogleTest takes no blanks in test names, so "header only" becomes
                             // header_only.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST(CompressionTest, NotAGzipStream) {
    const uint8_t junk[] = "plain text, no gzip header";
    uint8_t out[64];
    uint32_t outSize = sizeof out;
    EXPECT_EQ(UncompressBuffer(out, outSize, junk, sizeof junk), -3);
}

TEST(CompressionTest, Crc32) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ComputeCrc32(0, abc, 3), 0x352441C2u);
    EXPECT_EQ(ComputeCrc32(0, abc, 0), 0u);
    // Continuing from a running value gives the checksum of the whole.
    EXPECT_EQ(ComputeCrc32(ComputeCrc32(0, abc, 1), abc + 1, 2), 0x352441C2u);
}

}  // namespace
