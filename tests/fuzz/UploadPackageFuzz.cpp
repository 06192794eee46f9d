// Results upload packages from outside: arbitrary texts through the package decoder and
// arbitrary table streams through the reader. Neither reads past its input or crashes; a stream
// the reader takes, written back through the upload block, gives the very bytes it was read from
// (the rest being zeros); a text the decoder takes gives a stream that encodes and decodes again.
#include "distribution/upload/PackageCodec.h"
#include "distribution/upload/PackageReader.h"
#include "distribution/upload/Uploadblock.h"
#include "tests/distribution/upload/GoldenStream.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Texts whose stamps the harness appends reach the steps behind the stamps.
enum Mode : uint8_t { kPackageText, kUnstampedText, kTableStream, kModeCount };

// Turns the type number of a value that was read into the kind number AddColumn takes. The two run
// in different orders, for example 12 becomes 6 and 10 becomes 9, and a type outside the list
// gives 100.
uint32_t KindOf(uint8_t type) {
    switch (type) {
        case 2:
            return 0;
        case 3:
            return 1;
        case 4:
            return 2;
        case 5:
            return 3;
        case 6:
            return 4;
        case 12:
            return 6;
        case 7:
            return 7;
        case 8:
            return 8;
        case 10:
            return 9;
        default:
            return 100;
    }
}

// Replays a table in a fixed order: sizes, columns, the cells row by row, then the end.
// BeginTable's number is kept for the matching EndTable, because a cell can hold a table that is
// begun and ended in between.
void WriteTable(CUploadblock& block, const PackageTable& table) {
    const uint32_t number = block.BeginTable(static_cast<uint32_t>(table.columns.size()),
                                             static_cast<uint32_t>(table.rows.size()));
    for (const PackageColumn& column : table.columns) {
        block.AddColumn(KindOf(column.type), column.name);
    }
    for (const auto& row : table.rows) {
        for (const PackageValue& value : row) {
            switch (value.type) {
                case 2:
                case 7:
                case 8:
                    // These three types share one unsigned 32-bit form; the cast takes the low 32
                    // bits of the wider integer the reader filled in.
                    block.WriteUInt32(static_cast<uint32_t>(value.integer));
                    break;
                case 3:
                    block.WriteInt32(static_cast<int32_t>(value.integer));
                    break;
                case 4:
                    block.WriteDouble(value.number);
                    break;
                case 6:
                case 12:
                    block.WriteInt64(value.integer);
                    break;
                case 5:
                    block.WriteString(value.text);
                    break;
                default:
                    // Type 10 arrives here, as does any type not listed above. The call recurses
                    // as deep as the tables are nested, and front needs the value to hold a table.
                    WriteTable(block, value.table.front());
                    break;
            }
        }
    }
    block.EndTable(number);
}

void CheckStream(const uint8_t* data, size_t size) {
    const auto table = PackageReader::Read(data, size);
    if (!table) {
        return;
    }
    CUploadblock block;
    WriteTable(block, *table);
    // This has to come before the comparison below, which reads GetLength bytes from data and
    // would run past the input if the block were longer.
    FUZZ_CHECK(block.GetLength() <= size);
    FUZZ_CHECK(std::equal(block.GetData(), block.GetData() + block.GetLength(), data));
    // The input may be longer than the table it holds, but only by zeros.
    FUZZ_CHECK(
        std::all_of(data + block.GetLength(), data + size, [](uint8_t b) { return b == 0; }));
}

void CheckText(std::string_view text) {
    const auto stream = PackageCodec::DecodePackage(text);
    if (!stream) {
        return;
    }
    const auto again = PackageCodec::EncodePackage(*stream);
    FUZZ_CHECK(again);
    // The streams are compared, not the texts, so a package may be encoded differently from the
    // one that came in. A failed decode also fails here, since stream holds a value.
    FUZZ_CHECK(PackageCodec::DecodePackage(*again) == stream);
}

// Builds an input the way LLVMFuzzerTestOneInput takes it apart: one mode byte, then the data. The
// length is passed along, so zeros in the data are kept.
std::string WithMode(Mode mode, const uint8_t* data, size_t size) {
    std::string input(1, static_cast<char>(mode));
    input.append(reinterpret_cast<const char*>(data), size);
    return input;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const auto& golden = GoldenStreamBytes();
    CUploadblock block;
    WriteGoldenStream(block);
    // The block is finished before its bytes are taken for the two text seeds below.
    block.Finish();
    return {
        WithMode(kTableStream, golden.data(), golden.size()),
        WithMode(kPackageText, block.GetData(), block.GetLength()),
        WithMode(kUnstampedText, block.GetData(),
                 block.GetLength() - 1 - PackageCodec::kStampCount * PackageCodec::kStampDigits)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no mode, and size - 1 below would wrap to a huge length.
    if (size == 0) {
        return 0;
    }
    // Any byte gives one of the three modes: 5 % 3 is 2, a table stream.
    const auto mode = static_cast<Mode>(data[0] % kModeCount);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == kPackageText) {
        CheckText(text);
    } else if (mode == kUnstampedText) {
        // AppendStamps changes the text, so it works on a copy, which lives until CheckText is
        // done with its view of it.
        std::string stamped(text);
        PackageCodec::AppendStamps(stamped);
        CheckText(stamped);
    } else {
        CheckStream(data + 1, size - 1);
    }
    return 0;
}
