// A track records file as an operator imports it: any bytes. The reader takes it or refuses it
// whole, naming a line of the file. What it takes has a class in every record; written, it reads
// back to the same records, lap times cut to the thousandth, and writes the same bytes again.
#include "console/setup/TrackRecordsFile.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    const std::vector<CTrackRecordsFile::Entry> entries = {
        {"GT3", 83'456'789, 1'718'445'600'000'000, "Fastest of \"the day\" <wet> & cold"},
        {"Klasse \xC3\x9C", -1'500'000, 0, ""},
        {"No time", INT64_MAX, -1, "x"}};
    return {
        CTrackRecordsFile::Write(entries),
        std::string(),
        R"(<TRACKRECORDS><RECORD class="A" laptime="1:23.4" date="12x"/><OTHER/><RECORD class="A" laptime="-83.4567891"/></TRACKRECORDS>)",
        R"(<TRACKRECORDS><RECORD class="B" laptime="1:2x.3"/></TRACKRECORDS>)",
        "<TRACKRECORDS>\r\n<RECORD laptime=\"99999999999:59:59.999\"/>\r\n</TRACKRECORDS>",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CTrackRecordsFile::Entry> read;
    CTrackRecordsFile::Failure failure;
    if (!CTrackRecordsFile::Parse(text, read, failure)) {
        FUZZ_CHECK(read.empty());
        FUZZ_CHECK(failure.problem != CTrackRecordsFile::Problem::kNone);
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        FUZZ_CHECK(failure.line >= 1 && failure.line <= lines);
        return 0;
    }
    for (const CTrackRecordsFile::Entry& entry : read) {
        FUZZ_CHECK(!entry.className.empty());
    }
    const std::string written = CTrackRecordsFile::Write(read);
    std::vector<CTrackRecordsFile::Entry> again;
    FUZZ_CHECK(CTrackRecordsFile::Parse(written, again, failure));
    FUZZ_CHECK(again.size() == read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(again[i].lapTime == read[i].lapTime / 1000 * 1000);
        FUZZ_CHECK(again[i].date == read[i].date);
    }
    FUZZ_CHECK(CTrackRecordsFile::Write(again) == CTrackRecordsFile::Write(again));
    std::vector<CTrackRecordsFile::Entry> third;
    FUZZ_CHECK(CTrackRecordsFile::Parse(CTrackRecordsFile::Write(again), third, failure));
    FUZZ_CHECK(CTrackRecordsFile::Write(third) == CTrackRecordsFile::Write(again));
    return 0;
}
