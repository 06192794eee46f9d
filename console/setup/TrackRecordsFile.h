#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The track records file: the records of one track, per competitor class, exchanged between
// tracks and installations. A UTF-8 XML document without declaration or byte-order mark, one
// element a line:
//   <TRACKRECORDS>
//     <RECORD class=".." comment=".." laptime="h:mm:ss.fff" date="µs since 1970"/> ...
//   </TRACKRECORDS>
// The lap time is written to the thousandth, cut, with "-" before a negative time and empty for
// no time; the date is the local-time microseconds since 1970 as an unsigned decimal number.
//
// A file is taken whole or not at all: a file that is no XML, has no TRACKRECORDS element, or
// holds a record without class or with a lap time that is no time is refused, naming the line.
class CTrackRecordsFile {
public:
    // The most a track records file may hold, in bytes.
    static constexpr uint32_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int64_t kNoTime = INT64_MAX;

    struct Entry {
        std::string className;
        int64_t lapTime = 0;  // µs; 0 none
        int64_t date = 0;     // local-time µs since 1970
        std::string comment;
        bool operator==(const Entry&) const = default;
    };

    enum class Problem { kNone, kNotRead, kNotXml, kNoRoot, kNoClass, kBadTime };
    struct Failure {
        Problem problem = Problem::kNone;
        int line = 0;  // 1 for the first line; 0 when no line is known
    };

    // The entries as the bytes of their file, in the order given.
    static std::string Write(const std::vector<Entry>& entries);
    // Replaces the file whole (a temporary file renamed over it); the system error, or 0.
    static int Save(const std::string& path, const std::vector<Entry>& entries);
    // The records of the file in document order; false (entries empty) with the reason when the
    // file is refused.
    static bool Parse(std::string_view bytes, std::vector<Entry>& entries, Failure& failure);
    static bool Load(const std::string& path, std::vector<Entry>& entries, Failure& failure);

    // "h:mm:ss.fff" of a lap time, cut to the thousandth; "-" first when negative; empty for the
    // no-time value.
    static std::string FormatLapTime(int64_t lapTime);
    // The lap time of a file's text: empty reads as 0; "[-][[H:]M:]S[.fraction]" with minutes and
    // seconds after a colon of one or two digits below 60, seconds alone of one or two digits.
    // False for anything else.
    static bool ReadLapTime(std::string_view text, int64_t& lapTime);
    // The key of the operator's message of a problem; its text takes the path and the line.
    static const char* MessageKey(Problem problem);
};
