/*
 * Turns track records into a small XML text and back. Writing builds the whole document in memory,
 * and Save then puts it in place of the file. Reading goes from Load, which refuses more than
 * kMaxFileBytes, to Parse, which walks the RECORD elements and gathers them in a local list. The
 * caller's list is filled only after the last record has passed; a refusal leaves it empty and
 * sets a Failure, whose problem MessageKey maps to a message key.
 */
#include "console/setup/TrackRecordsFile.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/XmlDocument.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr int64_t kMicrosPerMilli = 1'000;
constexpr int64_t kMillisPerSecond = 1'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line (from 1) of a position of the document's text.
int LineAt(const std::u16string& text, int32_t offset) {
    // A negative offset counts as 0 and one past the end as the text's size, so the count stays
    // inside the text. A line feed at the offset itself still belongs to the line it ends.
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max(offset, 0)));
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, u'\n'));
}

// The line of the first problem the document describes with "offset N", else 1.
int ProblemLine(const CXmlDocument& document) {
    const std::u16string& result = document.GetResultText();
    const std::u16string marker = u"offset ";
    const size_t at = result.find(marker);
    if (at == std::u16string::npos) {
        return 1;
    }
    int32_t offset = 0;
    for (size_t i = at + marker.size(); i < result.size() && result[i] >= u'0' && result[i] <= u'9';
         ++i) {
        // Checked before the multiplication: from at most 100,000,000 the next step gives at most
        // 1,000,000,009, which an int32_t holds. LineAt clamps whatever offset comes out.
        if (offset > 100'000'000) {
            break;
        }
        offset = offset * 10 + (result[i] - u'0');
    }
    return LineAt(document.GetDocumentText(), offset);
}

int CurrentLine(const CXmlDocument& document) {
    int32_t offset = 0;
    int32_t length = 0;
    int32_t contentOffset = 0;
    int32_t contentLength = 0;
    if (!document.GetNodeRange(offset, length, contentOffset, contentLength)) {
        // Failure uses 0 for an unknown line.
        return 0;
    }
    return LineAt(document.GetDocumentText(), offset);
}

// The leading decimal digits as the 64-bit value written unsigned; 0 without digits.
int64_t ReadDate(const std::string& text) {
    // std::from_chars skips no blanks itself.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    // No digits, a minus sign or a value beyond 64 bits gives 0. Text after the digits is ignored,
    // so "12x" reads as 12.
    if (error != std::errc() || end == text.data() + start) {
        return 0;
    }
    // Undoes the cast in Write: a date of -1 is written as 18446744073709551615 and becomes -1
    // again here.
    return static_cast<int64_t>(value);
}

}  // namespace

std::string CTrackRecordsFile::FormatLapTime(int64_t lapTime) {
    if (lapTime == kNoTime) {
        return {};
    }
    // Counted in thousandths towards zero, so the most negative time has a magnitude too.
    const bool negative = lapTime < 0;
    // Adding 1 before negating keeps INT64_MIN from overflowing: -5 becomes 4, then 5.
    const uint64_t magnitude =
        negative ? static_cast<uint64_t>(-(lapTime + 1)) + 1 : static_cast<uint64_t>(lapTime);
    // 83,456,789 µs gives 83,456 ms and 83 s, printed as "0:01:23.456". Hours do not wrap: 100
    // hours print as "100:00:00.000".
    const uint64_t millis = magnitude / kMicrosPerMilli;
    const uint64_t seconds = millis / kMillisPerSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu:%02u:%02u.%03u", negative ? "-" : "",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                  static_cast<unsigned>(millis % kMillisPerSecond));
    return text;
}

bool CTrackRecordsFile::ReadLapTime(std::string_view text, int64_t& lapTime) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // Set before the checks, so a refused text leaves 0 as well.
    lapTime = 0;
    if (text.empty()) {
        return true;
    }
    // The form ParseTimeText reads whole, checked before it reads it.
    std::string_view rest = text;
    if (rest.front() == '-') {
        rest.remove_prefix(1);
    }
    // Splits at the first point; a second one lands in the fraction and fails its digit check.
    const size_t point = rest.find('.');
    std::string_view clock = rest.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view fraction = rest.substr(point + 1);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), IsDigit)) {
            return false;
        }
    }
    std::string_view groups[4];
    size_t count = 0;
    while (true) {
        const size_t colon = clock.find(':');
        // Tested before storing, so a fourth group as in "1:2:3:4" is refused. A colon at the end,
        // as in "1:", leaves an empty group that the loop below refuses.
        if (count == 3) {
            return false;
        }
        groups[count++] = clock.substr(0, colon);
        if (colon == std::string_view::npos) {
            break;
        }
        clock.remove_prefix(colon + 1);
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string_view group = groups[i];
        if (group.empty() || !std::all_of(group.begin(), group.end(), IsDigit)) {
            return false;
        }
        // Hours (or minutes in front) take any number of digits, but stay within the range of
        // the time; what follows a colon is below 60, and seconds alone are read from two digits.
        if (i == 0 && count > 1) {
            if (group.size() > 12) {
                return false;
            }
            continue;
        }
        if (group.size() > 2) {
            return false;
        }
        int value = 0;
        std::from_chars(group.data(), group.data() + group.size(), value);
        // Seconds alone skip this limit: "75" passes, "1:75" does not.
        if (i > 0 && value >= 60) {
            return false;
        }
    }
    // The trimmed text goes in with its sign, copied because a string_view need not end in a null
    // character.
    lapTime = ParseTimeText(std::string(text).c_str());
    return true;
}

const char* CTrackRecordsFile::MessageKey(Problem problem) {
    switch (problem) {
        case Problem::kNotRead:
            return "lgMsgGeneral_Track_Records_File_Not_Read";
        case Problem::kNotXml:
            return "lgMsgGeneral_Track_Records_File_Not_XML";
        case Problem::kNoRoot:
            return "lgMsgGeneral_Track_Records_File_No_Root";
        case Problem::kNoClass:
            return "lgMsgGeneral_Track_Records_File_No_Class";
        case Problem::kBadTime:
            return "lgMsgGeneral_Track_Records_File_Bad_Time";
        case Problem::kNone:
            break;
    }
    return "";
}

std::string CTrackRecordsFile::Write(const std::vector<Entry>& entries) {
    CXmlDocument document;
    document.AddElementUtf8("TRACKRECORDS", std::string());
    // Steps into the root, so that the records become its children; LeaveElement steps out again.
    document.EnterElement();
    for (const Entry& entry : entries) {
        document.AddElementUtf8("RECORD", std::string());
        document.SetAttributeUtf8("class", entry.className);
        document.SetAttributeUtf8("comment", entry.comment);
        document.SetAttributeUtf8("laptime", FormatLapTime(entry.lapTime));
        document.SetAttributeUtf8("date", std::to_string(static_cast<uint64_t>(entry.date)));
    }
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

int CTrackRecordsFile::Save(const std::string& path, const std::vector<Entry>& entries) {
    const std::string bytes = Write(entries);
    return ReplaceFileContent(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool CTrackRecordsFile::Parse(std::string_view bytes, std::vector<Entry>& entries,
                              Failure& failure) {
    entries.clear();
    failure = {};
    std::vector<Entry> read;
    CXmlDocument document;
    document.SetDocumentUtf8(std::string(bytes));
    if (!document.IsDocumentWellFormed()) {
        failure = {Problem::kNotXml, ProblemLine(document)};
        return false;
    }
    if (!document.FindElementUtf8("TRACKRECORDS")) {
        failure = {Problem::kNoRoot, 1};
        return false;
    }
    document.EnterElement();
    // Each find moves on to the next RECORD, which the attribute calls and CurrentLine then refer
    // to. A root without any RECORD is accepted and gives an empty list.
    while (document.FindElementUtf8("RECORD")) {
        Entry entry;
        entry.className = document.GetAttributeUtf8("class");
        if (entry.className.empty()) {
            failure = {Problem::kNoClass, CurrentLine(document)};
            return false;
        }
        if (!ReadLapTime(document.GetAttributeUtf8("laptime"), entry.lapTime)) {
            failure = {Problem::kBadTime, CurrentLine(document)};
            return false;
        }
        entry.comment = document.GetAttributeUtf8("comment");
        // Unlike a bad lap time, an unreadable date does not refuse the file; it becomes 0.
        entry.date = ReadDate(document.GetAttributeUtf8("date"));
        read.push_back(std::move(entry));
    }
    entries = std::move(read);
    return true;
}

bool CTrackRecordsFile::Load(const std::string& path, std::vector<Entry>& entries,
                             Failure& failure) {
    entries.clear();
    CFileHandle file;
    uint32_t length = 0;
    // The length is asked for only once the file is open, and is tested before a buffer of that
    // size is allocated.
    if (OpenFileForRead(file, path) != 0 || GetFileLength(file, length) != 0 ||
        length > kMaxFileBytes) {
        failure = {Problem::kNotRead, 0};
        return false;
    }
    std::string bytes(length, '\0');
    const int read = length > 0 ? ReadFileData(file, bytes.data(), static_cast<int>(length)) : 0;
    CloseFile(file);
    if (read < 0) {
        failure = {Problem::kNotRead, 0};
        return false;
    }
    // After a short read the unread rest of the buffer is cut off, so no null characters reach the
    // parser.
    bytes.resize(static_cast<size_t>(read));
    return Parse(bytes, entries, failure);
}
