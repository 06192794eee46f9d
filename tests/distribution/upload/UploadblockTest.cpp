// The upload block's writer: the stream byte for byte, the table numbering, the buffer's growth,
// and the finished package.
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"
#include "distribution/upload/PackageCodec.h"
#include "distribution/upload/PackageReader.h"
#include "distribution/upload/Uploadblock.h"
#include "tests/distribution/upload/GoldenStream.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Stops at the length, leaving out the zero padding that fills the buffer up to its size.
std::vector<uint8_t> InUse(const CUploadblock& block) {
    return {block.GetData(), block.GetData() + block.GetLength()};
}

TEST(UploadblockTest, WritesTheGoldenStreamByteForByte) {
    CUploadblock block;
    WriteGoldenStream(block);
    EXPECT_EQ(InUse(block), GoldenStreamBytes());
    // The golden stream is shorter than one growth step, so a single step holds it.
    EXPECT_EQ(block.GetSize(), CUploadblock::kGrowthStep);
    EXPECT_EQ(block.GetOpenTableCount(), 0u);
}

TEST(UploadblockTest, MapsEveryKindToItsTypeCode) {
    // Kinds and type codes are separate numberings: kinds 3 and 5 both give code 5, kind 6 gives
    // 12, and only some kinds, such as 7, 8 and 100, keep their number.
    const std::vector<std::pair<uint32_t, uint8_t>> kinds = {{0, 2}, {1, 3},  {2, 4},    {3, 5},
                                                             {4, 6}, {5, 5},  {6, 12},   {7, 7},
                                                             {8, 8}, {9, 10}, {100, 100}};
    for (const auto& [kind, code] : kinds) {
        CUploadblock block;
        block.AddColumn(kind, "c");
        EXPECT_EQ(InUse(block), (std::vector<uint8_t>{code, 'c', 0})) << "kind " << kind;
    }
    // 10 is refused although it is a valid type code, because as a kind it means nothing: kind 9
    // is what writes it.
    for (const uint32_t kind : {10u, 11u, 99u, 101u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(CUploadblock::TypeCode(kind)) << "kind " << kind;
    }
}

#ifdef NDEBUG
// Built only where NDEBUG is defined, which is also where assert does nothing.
TEST(UploadblockTest, AnUnknownKindWritesNothingAndIsLogged) {
    DebugCapture capture;
    CUploadblock block;
    // Puts four bytes in first, so an unchanged length of 4 shows that neither the code nor the
    // name was written.
    block.WriteUInt32(7);
    block.AddColumn(11, "Odd");
    EXPECT_EQ(block.GetLength(), 4u);
    EXPECT_NE(capture.Text().find("unknown kind 11"), std::string::npos);
}
#endif

TEST(UploadblockTest, WritesValuesLittleEndianAndTextsUpToTheirZero) {
    CUploadblock block;
    block.WriteInt32(-2);
    block.WriteDouble(1.5);
    // In two's complement this is 0xFEFDFCFBFAF9F8F8. The expected bytes list it from the low end,
    // so the two F8 come first.
    block.WriteInt64(-0x0102030405060708);
    // AppendText adds the characters alone, while WriteString below ends its text with a zero
    // byte, even an empty one.
    block.AppendText("ab");
    block.WriteString("");
    const std::vector<uint8_t> expected = {
        0xFE, 0xFF, 0xFF, 0xFF,                          // -2
        0,    0,    0,    0,    0,    0,    0xF8, 0x3F,  // 1.5
        0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE,  // low word first
        'a',  'b',                                       // no zero byte
        0,                                               // the empty text's zero
    };
    EXPECT_EQ(InUse(block), expected);
}

TEST(UploadblockTest, NumbersTablesAcrossNestingAndClear) {
    CUploadblock block;
    EXPECT_EQ(block.BeginTable(1, 1), 1u);
    EXPECT_EQ(block.BeginTable(0, 0), 2u);
    EXPECT_EQ(block.GetOpenTableCount(), 2u);
    block.EndTable(2);
    // Number 2 is closed by now but is not handed out again, so a table number stays unique within
    // its block.
    EXPECT_EQ(block.BeginTable(0, 0), 3u);
    block.EndTable(3);
    block.EndTable(1);
    EXPECT_EQ(block.GetOpenTableCount(), 0u);
    // Clear gives up the bytes and the buffer but not the numbering, so the next table is 4 and
    // not 1.
    block.Clear();
    EXPECT_EQ(block.GetLength(), 0u);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(block.BeginTable(0, 0), 4u);
    // A table without columns and rows is just its two 32-bit counts, eight zero bytes.
    EXPECT_EQ(InUse(block), (std::vector<uint8_t>(8, 0)));

    CUploadblock other;
    EXPECT_EQ(other.BeginTable(0, 0), 1u);  // per block
}

TEST(UploadblockTest, GrowsInZeroFilledStepsStrictlyAboveTheEnd) {
    struct Case {
        size_t written;
        size_t size;
    };
    // When a write outgrows the buffer, the size becomes the next multiple of 4096 strictly above
    // the new end: 4095 gives 4096, but 4096 gives 8192 and 8192 gives 12288. Writing nothing
    // allocates nothing.
    for (const Case c : {Case{0, 0}, Case{1, 4096}, Case{4095, 4096}, Case{4096, 8192},
                         Case{4097, 8192}, Case{8192, 12288}}) {
        CUploadblock block;
        block.AppendText(std::string(c.written, 'x'));
        EXPECT_EQ(block.GetLength(), c.written);
        EXPECT_EQ(block.GetSize(), c.size) << c.written << " bytes";
        // The padding has to be zero because Finish compresses the whole buffer, and the reader
        // accepts only zero bytes after the table.
        for (size_t at = c.written; at < block.GetSize(); ++at) {
            ASSERT_EQ(block.GetData()[at], 0) << "byte " << at;
        }
    }
    // A write ending exactly at the size fits: 4,096 bytes written in two steps need no more.
    CUploadblock block;
    // The first write makes the size 4096 and the second ends exactly there, so nothing grows. The
    // third would end at 4097 and brings the next step.
    block.AppendText(std::string(4095, 'x'));
    block.AppendText("y");
    EXPECT_EQ(block.GetSize(), 4096u);
    block.AppendText("z");
    EXPECT_EQ(block.GetSize(), 8192u);
}

TEST(UploadblockTest, CopiesTheOtherBlocksBytesInUse) {
    CUploadblock other;
    other.AppendText("abc");
    CUploadblock block;
    block.WriteBlock(other);
    block.AppendBlock(other);
    // The block is appended to itself. The six bytes it held before the call are copied once,
    // giving twelve, even though source and target are the same buffer.
    block.AppendBlock(block);
    const std::string expected = "abcabcabcabc";
    EXPECT_EQ(InUse(block), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST(UploadblockTest, CompressesTheWholePaddedBuffer) {
    CUploadblock block;
    block.AppendText(std::string(4096, 'd'));
    ASSERT_TRUE(block.Finish());
    const std::string text(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
    std::string error;
    const auto stream = PackageCodec::DecodePackage(text, &error);
    ASSERT_TRUE(stream) << error;
    // 4096 letters fill one step exactly, so the buffer has already grown to 8192. The decoded
    // stream must have that full size, its second half zero.
    std::vector<uint8_t> expected(8192, 0);
    std::fill_n(expected.begin(), 4096, 'd');
    EXPECT_EQ(*stream, expected);
}

TEST(UploadblockTest, FinishesIntoAStampedZeroTerminatedText) {
    CUploadblock block;
    WriteGoldenStream(block);
    ASSERT_TRUE(block.Finish());
    const uint32_t length = block.GetLength();
    // Keeps the unsigned subtraction of 81 below from wrapping round to a huge index.
    ASSERT_GT(length, 81u);
    // After Finish the size equals the length, without the step padding the block had while it was
    // being written.
    EXPECT_EQ(block.GetSize(), length);
    const char* text = reinterpret_cast<const char*>(block.GetData());
    EXPECT_EQ(text[length - 1], '\0');
    // Shows that the closing zero is the only one, so code that treats the block as a C string
    // sees all of it.
    EXPECT_EQ(std::strlen(text), length - 1);
    // The last 81 bytes are 80 uppercase hex digits and the closing zero. The casts are needed
    // because the character tests are undefined for negative char values.
    for (uint32_t at = length - 81; at < length - 1; ++at) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[at])) &&
                    !std::islower(static_cast<unsigned char>(text[at])));
    }

    std::string error;
    const auto stream = PackageCodec::DecodePackage(std::string_view(text, length), &error);
    ASSERT_TRUE(stream) << error;
    // The decoded stream is one whole step with its padding. This check also makes the comparison
    // below valid, since that one reads as many bytes from the stream as the golden stream has.
    ASSERT_EQ(stream->size(), CUploadblock::kGrowthStep);
    EXPECT_TRUE(
        std::equal(GoldenStreamBytes().begin(), GoldenStreamBytes().end(), stream->begin()));

    // The same stream gives the same text.
    CUploadblock again;
    // A second block must finish to identical text, so nothing that differs between runs or blocks
    // may enter the package.
    WriteGoldenStream(again);
    ASSERT_TRUE(again.Finish());
    EXPECT_EQ(InUse(again), InUse(block));

    block.DropLastByte();
    EXPECT_EQ(block.GetLength(), length - 1);
    // The size shrinks together with the length, so the two still agree once the closing zero is
    // gone.
    EXPECT_EQ(block.GetSize(), length - 1u);
}

TEST(UploadblockTest, WritesTheBytesInUseToAFile) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "upload-block-file";
    std::filesystem::create_directories(folder);
    CUploadblock block;
    block.AppendText("<html>");
    // Opened as binary so that the bytes come back without any line-end translation.
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    CFileHandle handle;
    OpenFileForWrite(handle, (folder / "plain.html").string(), true);
    ASSERT_TRUE(handle.IsValid());
    // The handle form returns the number of bytes written: 6, not the 4096 of the padded buffer.
    EXPECT_EQ(block.WriteToFile(handle), 6);
    CloseFile(handle);
    EXPECT_EQ(read(folder / "plain.html"), "<html>");

    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder / "whole.html", CAtomicFileWriter::Access::OwnerOnly));
    // The writer form reports only success or failure, and the file is read back only after
    // Commit.
    ASSERT_TRUE(block.WriteToFile(writer));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(read(folder / "whole.html"), "<html>");
    std::filesystem::remove_all(folder);
}

}  // namespace
