// The Vandrel and KDS client's record reader with any bytes, as a feed port might send them:
// nothing overflows, a record that reads has a capital letter, a flag of N, U or R and an
// identifier that writes back as it came, and the same bytes cut into pieces anywhere give the
// same records and faults.
#include "tests/fuzz/FuzzTarget.h"
#include "tests/integration/feedclients/FeedLineSplitter.h"
#include "tests/integration/feedclients/VandrelFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadAll(const VandrelFrameReader& reader, const std::string& bytes,
                                 size_t piece) {
    FeedLineSplitter splitter;
    std::vector<FeedLineSplitter::Line> lines;
    std::vector<std::string> faults;
    const auto at = std::chrono::steady_clock::now();
    const size_t step = piece == 0 ? bytes.size() + 1 : piece;
    for (size_t i = 0; i < bytes.size(); i += step) {
        splitter.Feed(std::string_view(bytes).substr(i, step), at, lines, faults);
    }
    std::vector<std::string> read;
    for (const auto& line : lines) {
        std::string why;
        const auto frame = reader.Read(line.bytes, why);
        if (!frame) {
            read.push_back("fault " + why);
            continue;
        }
        FUZZ_CHECK(frame->letter >= 'A' && frame->letter <= 'Z');
        FUZZ_CHECK(frame->flag == 'N' || frame->flag == 'U' || frame->flag == 'R');
        char id[16];
        std::snprintf(id, sizeof id, "%X", frame->id);
        FUZZ_CHECK(frame->idText == id);
        FUZZ_CHECK(frame->raw == line.bytes);
        read.push_back(frame->Describe());
    }
    read.insert(read.end(), faults.begin(), faults.end());
    return read;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x00\x00", 2) + "$H\xA6N\xA6" "2\xA6\xA6G\xA6" "9470\xA6" "1D4C0\xA6" "3\xA6" "0\r\n",
        std::string("\x01\x02", 2) + "$C\xC2\xA6R\xC2\xA6" "50004\xC2\xA6\xC2\xA6" "7\xC2\xA6Ren\xC3\xA9\r\n",
        std::string("\x00\x03", 2) + "$E\xA6N\xA6" "1F\xA6\xA6" "7\xA6" "1F\xA6" "Anna\xA6\r\n$T\xA6N\xA6" "FFFF\xA6\xA6\r\n",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const VandrelFrameReader reader(input.Byte() % 2 == 0 ? VandrelFrameReader::Vandrel()
                                                          : VandrelFrameReader::Kds());
    const size_t piece = input.Byte() % 8;
    const std::string bytes = input.Rest();
    FUZZ_CHECK(ReadAll(reader, bytes, 0) == ReadAll(reader, bytes, piece));
    return 0;
}
