/*
 * Turns a decoder's message log into new passings, after reading the file that maps decoders to
 * timelines. Both readers pull pieces into a buffer and feed them to a line splitter, whose
 * callback treats one line at a time. A log line is first classified and read into a local
 * passing; only a line that reads in full asks the caller's factory for a passing to fill. The map
 * therefore has to be loaded before the import, since a decoder it lacks makes the line count as
 * skipped. The helpers at the top work on views into the line and report bad text as an empty
 * optional.
 */
#include "console/decoders/MessageLogImport.h"

#include "console/decoders/CrLfLineSplitter.h"
#include "core/comm/CommMessages.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/ModifyPassing.h"

#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
// The integer part of a time value: a day's seconds need six digits; twelve stay far from the
// overflow of microseconds.
constexpr size_t kMaxSecondDigits = 12;

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first place of the key as a whole word: no word character before it, and after it either
// the end (when allowed) or a character that is no word character.
size_t FindWord(std::string_view text, std::string_view key, bool needsSeparator) {
    // An empty key would be found at each position, so it is turned away first.
    if (key.empty()) {
        return std::string_view::npos;
    }
    // The search goes on one character after a failed hit. In "timeline=3,time=12.5" the key
    // "time" is refused at 0, where "l" follows it, and accepted at 11.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const size_t after = at + key.size();
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        const bool endsWord = after < text.size() ? !IsWordChar(text[after]) : !needsSeparator;
        if (startsWord && endsWord) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A whole decimal number of the type; an empty text is 0 (a missing key).
template <typename T>
std::optional<T> ReadNumber(std::string_view text, int base = 10) {
    text = Trim(text);
    // Callers that must not take a missing value for 0 test the trimmed text themselves, as the
    // date and the decoder map do.
    if (text.empty()) {
        return T{0};
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The number must fill the whole text and fit the type: "12x" fails, and so does 70000 read as
    // 16 bits. An unsigned type also refuses a minus sign.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Seconds with up to six decimals as microseconds: digits, optionally a point and digits, an
// optional minus sign first. Empty is 0.
std::optional<int64_t> ReadSeconds(std::string_view text) {
    text = Trim(text);
    if (text.empty()) {
        return 0;
    }
    // The sign is set aside for the checks only; the text parsed at the end still carries it.
    std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    // Digits are required on both sides of a point, so "5.", ".5" and a lone "-" are refused. With
    // twelve digits the value stays below 10^18 microseconds, while 64 bits hold about 9.2 *
    // 10^18.
    if (whole.empty() || whole.size() > kMaxSecondDigits || !allDigits(whole) ||
        !allDigits(fraction) || (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    // The view need not end in a null character, so it is copied to a string that does.
    return ParseSecondsText(std::string(text).c_str());
}

// Cuts the text before the first separator off the line; none when the line holds none.
std::optional<std::string_view> CutToken(std::string_view& line, char separator) {
    // When the separator is absent the line is left as it was; otherwise both the token and the
    // rest still point into the caller's characters.
    const size_t at = line.find(separator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view token = line.substr(0, at);
    line.remove_prefix(at + 1);
    return token;
}

// "%d/%d/%d": a date from 1970 to 2105, the years whose seconds fit 32 bits.
std::optional<uint32_t> ReadDayStart(std::string_view token) {
    std::string_view rest = token;
    const auto year = CutToken(rest, '/');
    // The second cut runs only after the first succeeded, so testing the month alone covers both
    // slashes.
    const auto month = year ? CutToken(rest, '/') : std::nullopt;
    if (!month) {
        return std::nullopt;
    }
    const auto y = ReadNumber<int>(*year);
    const auto m = ReadNumber<int>(*month);
    const auto d = ReadNumber<int>(rest);
    // Empty parts are tested apart because they read as 0 without an error.
    if (Trim(*year).empty() || Trim(*month).empty() || Trim(rest).empty() || !y || !m || !d ||
        *y < 1970 || *y > 2105 || *m < 1 || *m > 12 || *d < 1 || *d > 31) {
        return std::nullopt;
    }
    return MakeTimeSeconds(*y, *m, *d, 0, 0, 0);
}

}  // namespace

uint32_t MakeTimeSeconds(int year, int month, int day, int hour, int minute, int second) {
    // March is month 1 and February month 12, January and February counting to the year before,
    // so that the leap day is the last day of the counted year.
    month -= 2;
    if (month <= 0) {
        month += 12;
        year -= 1;
    }
    // 367 * month / 12 gives the days before the month, plus a constant 30: March gives 30, April
    // 61. The last constant moves day 0 to 1 January 1970, which is counted as month 11 of 1969:
    // 492 - 19 + 4 + 336 + 1 + 718685 - 719499 = 0.
    const int64_t days = int64_t{year} / 4 - year / 100 + year / 400 + (367 * int64_t{month}) / 12 +
                         day + 365 * int64_t{year} - 719499;
    const int64_t seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
    // Going through the unsigned 64-bit type keeps the low 32 bits, also for a date before 1970.
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds));
}

std::string ExtractMessageValue(std::string_view line, std::string_view key,
                                std::string_view delimiters) {
    // Asking for a separator guarantees a character after the key, so the start computed below is
    // at most the line's length and substr cannot throw.
    const size_t at = FindWord(line, key, true);
    if (at == std::string_view::npos) {
        return {};
    }
    const size_t start = at + key.size() + 1;  // after the separator
    const size_t end = line.find_first_of(delimiters, start);
    return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

uint32_t MessageLogImport::LoadDecoderTimelineMap(const ReadPiece& read, DecoderTimelineMap& map) {
    uint32_t leftOut = 0;
    // Entries are added to what the map already holds. Empty lines are passed over without being
    // counted as left out.
    CrLfLineSplitter lines([&](std::string_view line) {
        if (!line.empty() && !ReadDecoderTimelineLine(line, map)) {
            ++leftOut;
        }
    });
    std::vector<char> piece(kPieceSize);
    for (size_t size = read(piece.data(), piece.size()); size > 0;
         size = read(piece.data(), piece.size())) {
        lines.Feed(std::string_view(piece.data(), size));
    }
    // Hands over a last line that has no CR LF; without it that line would be lost.
    lines.Finish();
    return leftOut;
}

bool MessageLogImport::ReadDecoderTimelineLine(std::string_view line, DecoderTimelineMap& map) {
    const auto timelineText = CutToken(line, '\t');
    if (!timelineText || Trim(*timelineText).empty()) {
        return false;
    }
    // The cut above has moved the line past the first TAB, so this is the second field, up to a
    // further TAB or the end.
    const std::string_view decoderText = line.substr(0, line.find('\t'));
    std::string_view hex = Trim(*timelineText);
    // from_chars takes no "0x" in base 16, so the prefix is removed here. "0x1A", a TAB and "305"
    // map decoder 305 to timeline 26.
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) {
        hex.remove_prefix(2);
    }
    const auto timeline = ReadNumber<uint32_t>(hex, 16);
    const auto decoder = ReadNumber<uint32_t>(decoderText);
    if (!timeline || !decoder || Trim(decoderText).empty()) {
        return false;
    }
    map[*decoder] = *timeline;
    return true;
}

MessageLogImport::LineKind MessageLogImport::ReadMessageLine(std::string_view line,
                                                             const DecoderTimelineMap& map,
                                                             CBasePassing& passing) {
    // This test comes before the head is read, so that a malformed line without the word is
    // ignored rather than counted as skipped.
    if (FindWord(line, "event", false) == std::string_view::npos) {
        return LineKind::kOther;
    }
    std::string_view text = line;
    const auto dateToken = CutToken(text, ' ');
    // The cuts run left to right, each shortening the text: the date, two tokens ended by spaces,
    // then whatever stands before the next colon. What remains is the message.
    const bool headRead =
        dateToken && CutToken(text, ' ') && CutToken(text, ' ') && CutToken(text, ':');
    if (!headRead) {
        return LineKind::kSkipped;
    }
    if (FindWord(text, "event", false) == std::string_view::npos) {
        return LineKind::kOther;  // the word stood in the line's head, not in its message
    }
    const std::optional<uint32_t> dayStart = ReadDayStart(*dateToken);
    constexpr std::string_view kDelimiters = ",\r";
    const auto decoder = ReadNumber<uint32_t>(ExtractMessageValue(text, "decoder", kDelimiters));
    const auto transponder =
        ReadNumber<uint32_t>(ExtractMessageValue(text, "transponder", kDelimiters));
    const auto hits = ReadNumber<uint16_t>(ExtractMessageValue(text, "hits", kDelimiters));
    const auto strength = ReadNumber<uint16_t>(ExtractMessageValue(text, "strength", kDelimiters));
    const auto time = ReadSeconds(ExtractMessageValue(text, "time", kDelimiters));
    // The values are all checked before the passing is touched, so a skipped line leaves it
    // unchanged.
    if (!dayStart || !decoder || !transponder || !hits || !strength || !time) {
        return LineKind::kSkipped;
    }
    // A missing decoder key has read as 0 by now, and is skipped here unless the map holds a
    // decoder 0.
    const auto timeline = map.find(*decoder);
    if (timeline == map.end()) {
        return LineKind::kSkipped;
    }
    passing.SetDecoderId(*decoder);
    passing.SetTimelineId(timeline->second);
    passing.SetBits(kImportedBits);
    passing.SetTransponderCode(*transponder);
    passing.SetHits(*hits);
    passing.SetStrength(*strength);
    // The day start is widened before the multiplication, which would overflow 32 bits. For
    // 1970/1/2 and a time of 1.5 this gives 86,400,000,000 + 1,500,000 microseconds.
    passing.SetTime(int64_t{*dayStart} * kMicrosPerSecond + *time);
    return LineKind::kPassing;
}

std::string MessageLogImport::ClosingMessage(const Result& result) {
    // A log whose passing messages were all skipped still gets the message with the counts.
    if (result.imported == 0 && result.skipped == 0) {
        return LanguageText("lgMsgGeneral_No_Passings_In_Log");
    }
    const char* const key = "lgMsgGeneral_Messages_Imported";
    const CLanguages* languages = CLanguages::Current();
    // With no language set loaded the key itself is shown, without the counts.
    if (languages == nullptr) {
        return key;
    }
    return languages->FormatText(key, static_cast<int>(result.imported),
                                 static_cast<int>(result.skipped));
}

// The map is held by reference and must outlive the importer; the two callbacks are moved in.
MessageLogImport::MessageLogImport(const DecoderTimelineMap& map, NewPassing newPassing,
                                   Commit commit)
    : m_map(map), m_newPassing(std::move(newPassing)), m_commit(std::move(commit)) {}

MessageLogImport::Result MessageLogImport::Import(const ReadPiece& read) {
    // The counts start afresh, so one importer can run several logs in turn.
    m_result = {};
    CrLfLineSplitter lines([this](std::string_view line) { ImportLine(line); });
    std::vector<char> piece(kPieceSize);
    for (size_t size = read(piece.data(), piece.size()); size > 0;
         size = read(piece.data(), piece.size())) {
        lines.Feed(std::string_view(piece.data(), size));
        m_commit();
    }
    // The last line may only come out here, so the commit after it is needed besides those in the
    // loop.
    lines.Finish();
    m_commit();
    return m_result;
}

void MessageLogImport::ImportLine(std::string_view line) {
    CBasePassing passing(0);
    switch (ReadMessageLine(line, m_map, passing)) {
        case LineKind::kOther:
            return;
        case LineKind::kSkipped:
            ++m_result.skipped;
            return;
        case LineKind::kPassing:
            break;
    }
    // The factory is asked only once the line has been read, so skipped lines leave no unfilled
    // passing pending.
    CModifyPassing* added = m_newPassing();
    if (added == nullptr) {
        ++m_result.skipped;
        return;
    }
    // The passing keeps the id it was made with: it is read before the assignment and set again
    // after it.
    const uint32_t id = added->GetId();
    *added = passing;
    added->SetId(id);
    ++m_result.imported;
}
