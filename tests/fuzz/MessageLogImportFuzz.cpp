// A decoder message log and its DecoderTimeline file as the diagnostics import reads them, fed
// in pieces of a size the input chooses. Every line is imported or counted, nothing is read past
// its text, and feeding the same text in other pieces gives the same passings.
#include "console/decoders/MessageLogImport.h"
#include "core/model/ModifyPassing.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The reader keeps a reference to the text, which has to outlive it. The position is shared, so
// copies of the reader go on from one place instead of each starting over.
MessageLogImport::ReadPiece ReaderOf(const std::string& text, size_t pieceSize) {
    auto position = std::make_shared<size_t>(0);
    return [&text, position, pieceSize](char* buffer, size_t size) {
        // A text of 40 bytes in pieces of 17 comes as 17, 17, 6 and then 0 bytes, the 0 marking
        // its end.
        const size_t count = std::min({size, pieceSize, text.size() - *position});
        std::memcpy(buffer, text.data() + *position, count);
        *position += count;
        return count;
    };
}

using Fields = std::tuple<uint32_t, uint32_t, uint8_t, uint32_t, uint16_t, uint16_t, int64_t>;

std::vector<Fields> Import(const DecoderTimelineMap& map, const std::string& log, size_t pieceSize,
                           MessageLogImport::Result& result) {
    // Held by pointer, so a passing handed to the importer stays where it is when the vector
    // grows.
    std::vector<std::unique_ptr<CModifyPassing>> made;
    MessageLogImport import(
        map,
        [&made] {
            made.push_back(std::make_unique<CModifyPassing>());
            return made.back().get();
        },
        [] {});
    result = import.Import(ReaderOf(log, pieceSize));
    std::vector<Fields> fields;
    for (const auto& p : made) {
        // The order matters: the checks below take decoder, timeline and bits by their index 0, 1
        // and 2.
        fields.emplace_back(p->GetDecoderId(), p->GetTimelineId(), p->GetBits(),
                            p->GetTransponderCode(), p->GetHits(), p->GetStrength(),
                            p->GetTimeOfDay());
    }
    return fields;
}

}  // namespace

// An input is a byte for the piece size, a byte for the length of the map, the map and then the
// log. The map here is 25 bytes long and its last line has no line end.
std::vector<std::string> MakeFuzzSeeds() {
    const std::string map = "101\t5\r\nA01\t7\tSplit\r\n401\t5";
    const std::string log =
        "2019/5/23 12:34:56.789 INFO Decoder: event=passing, decoder=5, transponder=1234, "
        "hits=31, strength=142, time=45296.5\r\n"
        "2019/5/23 12:34:57 INFO Decoder: status decoder=7, timeline=3\r\n"
        "2019/5/23 12:34:58 INFO Decoder: event=passing, decoder=7, time=45298";
    std::string seed;
    seed += static_cast<char>(17);  // piece size
    seed += static_cast<char>(map.size());
    seed += map;
    seed += log;
    // The length is given because the zero byte would otherwise end the text after one character.
    return {seed, std::string(1, '\0'), std::string("\x01\x00\r\n\r\n", 6)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // One is added so that a piece has 1 to 256 bytes: a piece of 0 would look like the end of the
    // text.
    const size_t pieceSize = input.Byte() + 1;
    const std::string mapText = input.Bytes(input.Byte());
    const std::string log = input.Rest();

    DecoderTimelineMap map;
    MessageLogImport::LoadDecoderTimelineMap(ReaderOf(mapText, pieceSize), map);
    DecoderTimelineMap wholeMap;
    MessageLogImport::LoadDecoderTimelineMap(ReaderOf(mapText, MessageLogImport::kPieceSize),
                                             wholeMap);
    // The piece size must not matter for the map either, or the two imports below would rest on a
    // wrong one.
    FUZZ_CHECK(map == wholeMap);

    MessageLogImport::Result small;
    MessageLogImport::Result whole;
    const std::vector<Fields> a = Import(map, log, pieceSize, small);
    const std::vector<Fields> b = Import(map, log, MessageLogImport::kPieceSize, whole);
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(small.imported == whole.imported && small.skipped == whole.skipped);
    FUZZ_CHECK(a.size() == small.imported);
    for (const Fields& f : a) {
        FUZZ_CHECK(std::get<2>(f) == MessageLogImport::kImportedBits);
        // A passing needs a decoder that the map knows, and carries the timeline the map gives for
        // it.
        FUZZ_CHECK(map.count(std::get<0>(f)) == 1 && map.at(std::get<0>(f)) == std::get<1>(f));
    }
    // Every line holds at most one passing.
    const size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) + 1;
    // The last line may lack its line end, hence the one added: the log of the first seed has two
    // '\n' and three lines.
    FUZZ_CHECK(small.imported + small.skipped <= lines);
    return 0;
}
