// The scoreboard client's line reader with any bytes, as a feed port might send them: nothing
// overflows, a line that reads holds its tag and one field more than it has commas outside
// quotes, and the same bytes cut into pieces anywhere give the same lines and faults.
#include "tests/fuzz/FuzzTarget.h"
#include "tests/integration/feedclients/FeedLineSplitter.h"
#include "tests/integration/feedclients/SorvaneLineReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The lines and faults of the bytes cut into pieces of the size (0: whole).
std::vector<std::string> ReadAll(const SorvaneLineReader& reader, const std::string& bytes,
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
        const auto record = reader.Read(line.bytes, why);
        if (!record) {
            read.push_back("fault " + why);
            continue;
        }
        FUZZ_CHECK(why.empty());
        FUZZ_CHECK(record->raw == line.bytes);
        FUZZ_CHECK(record->tag.size() >= 2 && record->tag[0] == '$');
        size_t commas = 0;
        bool quoted = false;
        for (const char c : line.bytes) {
            quoted = c == '"' ? !quoted : quoted;
            commas += !quoted && c == ',' ? 1 : 0;
        }
        FUZZ_CHECK(record->fields.size() == commas);
        read.push_back(record->Describe());
    }
    read.insert(read.end(), faults.begin(), faults.end());
    return read;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x00\x00", 2) + "$G,1,\"7\",5,\"00:01:02.345\"\r\n$H,1,\"7\",3,\"00:01:01.000\"\r\n",
        std::string("\x01\x03", 2) + "$A,\"7\",\"7\",1234,\"Anna\",\"M\xFC" "ller\",\"\",1\r\n",
        std::string("\x00\x01", 2) + "$B,5,\"Heat 1, Final\"\r\n$E,\"TRACKNAME\",\"Zolder\"\n",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const FeedTextEncoding encoding =
        input.Byte() % 2 == 0 ? FeedTextEncoding::kWindows1252 : FeedTextEncoding::kUtf8;
    const size_t piece = input.Byte() % 8;
    const std::string bytes = input.Rest();
    const SorvaneLineReader reader(encoding);
    FUZZ_CHECK(ReadAll(reader, bytes, 0) == ReadAll(reader, bytes, piece));
    return 0;
}
