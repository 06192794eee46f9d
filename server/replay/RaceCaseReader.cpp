/*
 * Turns the JSON text of a race case into a RaceCase, or into an error that names the place and
 * the fault. Reading is first tried in parts: PassingsFinder cuts the passings array into element
 * texts, the rest becomes a small tree, and CaseParser takes the passings one at a time. If that
 * fails, the whole text is parsed as one tree, and the error comes from this second pass.
 * CaseParser reads timelines, competitors, passings and clock in that order, because later records
 * are checked against earlier ones. The caller's case is replaced only on success.
 */
#include "server/replay/RaceCaseReader.h"

#include "core/foundation/JsonChecker.h"
#include "core/foundation/StrictJsonReader.h"
#include "server/replay/RaceCaseValues.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using racecase::kMicrosecondsPerDay;

// Compared as a whole in Parse, so a case with another number after the slash is refused before
// its content is read.
constexpr const char* kFormat = "tramox-race-case/1";
// One bit, not a full id: ReadRun asks for it to be set, which the default run id 0x40000001
// fulfils.
constexpr uint32_t kRunIdKind = 0x40000000;
// A rule table of another length is refused, not filled up or cut. The message in Parse spells the
// number out, so the two have to change together.
constexpr size_t kRuleTableSize = 360;
// A case covers one run; times of day later than this are typing errors.
constexpr int64_t kLatestTimeOfDay = 31 * kMicrosecondsPerDay;

// One word a case may write and the number it stands for. Bits joins the values of several words
// with OR, Choice takes the value of a single one.
struct Name {
    const char* text;
    uint32_t value;
};

// The values have to fit the uint8_t that holds a timeline's flags. The bit 0x40 has no name here,
// so a case can set it only by giving the flags as a number.
constexpr Name kTimelineFlags[] = {{"sendToFeed", 0x01}, {"lapCounter", 0x02},
                                   {"pitLane", 0x04},    {"pitIn", 0x08},
                                   {"pitOut", 0x10},     {"firstAfterPitExit", 0x20},
                                   {"pitStop", 0x80}};
// Both names together give 0x04 | 0x08 = 0x0C.
constexpr Name kSectionFlags[] = {{"stopSection", 0x04}, {"pitTime", 0x08}};
// A list of names replaces the default flags 0x2 and is not added to them. ["running",
// "startOnFlag"] gives 0x22, while ["startOnFlag"] alone gives 0x20 and so drops the running bit.
constexpr Name kRunFlags[] = {
    {"running", 0x2},          {"correctionPositions", 0x4}, {"countFirstPassing", 0x8},
    {"startOnFlag", 0x20},     {"staggeredStart", 0x40},     {"noAutoFinish", 0x80},
    {"timeUnderRed", 0x100},   {"lapsUnderRed", 0x400},      {"lapTimeFromGreen", 0x1000},
    {"deleteDuringRed", 0x8000}, {"allSectionTimes", 0x10000}};
// ReadRun repeats the highest value as the limit for numbers. A new type needs that limit raised
// too, or it is accepted by name and refused by number.
constexpr Name kRunTypes[] = {{"practice", 0}, {"qualifying", 1}, {"race", 2}};
constexpr Name kFinishMethods[] = {{"none", 0},           {"time", 1},
                                   {"laps", 2},           {"timeAndLaps", 3},
                                   {"timeOrLaps", 4},     {"individualLaps", 5},
                                   {"individualTime", 6}};
// 5 and 7 have no name but are accepted as numbers, since ReadPassing allows 0 to 7.
constexpr Name kPassingKinds[] = {{"decoder", 0}, {"photocell1", 1}, {"photocell2", 2},
                                  {"manual", 3},  {"flag", 4},       {"camera", 6}};
// Shared by flag passings and lap edits; both repeat the highest value, 4, as their limit for
// numbers.
constexpr Name kFlagKinds[] = {
    {"warmup", 0}, {"green", 1}, {"yellow", 2}, {"notCountingYellow", 3}, {"red", 4}};
constexpr Name kFinishKinds[] = {{"normal", 0}, {"white", 1}, {"finish", 2}, {"stop", 3}};

// The keys of a passing, in the order they are read.
constexpr const char* kPassingKeys[] = {
    "id",      "kind",     "time",           "arrival", "timeline", "transponder",
    "competitor", "driver", "calculatedBits", "deleted", "invalid", "accepted",
    "timeCorrection", "hits", "strength",     "noise",   "flag",     "finish"};
// Indexes both kPassingKeys and PassingMembers, so a key has to stand at the same place here and
// in the list of texts. The assertion below compares the counts but not the order: two swapped
// entries would compile and put each value under the other's key.
enum PassingKey : size_t {
    kId, kKind, kTime, kArrival, kTimeline, kTransponder, kCompetitor, kDriver, kCalculatedBits,
    kDeleted, kInvalid, kAccepted, kTimeCorrection, kHits, kStrength, kNoise, kFlag, kFinish,
    kPassingKeyCount
};
static_assert(std::size(kPassingKeys) == kPassingKeyCount);
// A passing's values by key, found in one walk over its object: a day's case has two hundred
// thousand passings, and looking up each of their keys by name was most of the reading.
using PassingMembers = std::array<const Json::Value*, kPassingKeyCount>;

// The elements of the case's top-level "passings" array as texts of their own, found without
// reading them: a long case is mostly its passings, and reading them one at a time keeps the
// tree of a whole day's passings from ever being built. Only a plainly laid out text is split;
// anything unusual is left to the reader of the whole text.
struct PassingTexts {
    // The array from its '[' to past its ']'.
    size_t begin = 0;
    size_t end = 0;
    // Views into the text given to the finder, not copies, so that text has to outlive them.
    std::vector<std::string_view> elements;
};

// A single walk forward over the text, with m_at as its position. It checks just enough to find
// where values end and does not compare kinds of brackets or the spelling of words. This is enough
// because CStrictJsonReader later parses both the elements and the text around them. A false
// result means that the text is not split, not that the case is bad.
class PassingsFinder {
public:
    explicit PassingsFinder(std::string_view text) : m_text(text) {}

    // On false, `found` may be partly filled and is not to be used.
    bool Find(PassingTexts& found);

private:
    // Deeper elements are read with the whole text, whose nesting limit counts them.
    static constexpr size_t kDeepestElement = 32;

    // The four characters JSON counts as white space. std::isspace would take more, such as a form
    // feed, and depends on the locale.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        while (m_at < m_text.size() && IsSpace(m_text[m_at])) {
            ++m_at;
        }
    }
    // Consumes `c` when it is the next character after white space. On false the position is past
    // the white space but no further, so the caller can try another character from there, as
    // Elements does with ',' and then ']'.
    bool Takes(char c) {
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // A string from its opening quote; its text as written, escapes and all.
    bool String(std::string_view& written);
    // Any value, only to find where it ends; the deepest nesting inside it.
    bool Value(size_t& deepest);
    // Reads the array at the position and notes its bounds and the text of each element.
    bool Elements(PassingTexts& found);

    std::string_view m_text;
    size_t m_at = 0;
};

// `written` leaves out the quotes, and the position ends up after the closing one. A text that
// ends inside the string gives false.
bool PassingsFinder::String(std::string_view& written) {
    if (!Takes('"')) {
        return false;
    }
    const size_t start = m_at;
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (c == '"') {
            written = m_text.substr(start, m_at - start);
            ++m_at;
            return true;
        }
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string, while a quote after an escaped backslash does. If the backslash is the last
        // character, m_at goes one past the end; the size tests use < and >=, so they still hold.
        m_at += c == '\\' ? 2 : 1;
    }
    return false;
}

// `deepest` is only ever raised, so the caller sets it to 0 first. A string, a number or a word
// leaves it at that; [[1], 2] raises it to 2.
bool PassingsFinder::Value(size_t& deepest) {
    SkipSpace();
    if (m_at >= m_text.size()) {
        return false;
    }
    const char first = m_text[m_at];
    if (first == '"') {
        std::string_view written;
        return String(written);
    }
    if (first == '{' || first == '[') {
        // Braces and brackets share this counter. For {"a": [1]} it goes 1, 2, 1, 0, and the value
        // ends where it is back at 0. The first character is an opening one, so the counter is at
        // least 1 whenever a closing one is met.
        size_t depth = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            // Strings are stepped over as a unit, since a bracket inside one must not change the
            // depth.
            if (c == '"') {
                std::string_view written;
                if (!String(written)) {
                    return false;
                }
                // String has already moved past the closing quote. The step at the end of the loop
                // would skip the character after it, which may be a closing bracket.
                continue;
            }
            if (c == '{' || c == '[') {
                deepest = std::max(deepest, ++depth);
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    ++m_at;
                    return true;
                }
            }
            ++m_at;
        }
        return false;
    }
    // A number or a word, up to what may follow a value.
    const size_t start = m_at;
    while (m_at < m_text.size() && !IsSpace(m_text[m_at]) && m_text[m_at] != ',' &&
           m_text[m_at] != '}' && m_text[m_at] != ']') {
        ++m_at;
    }
    // No character taken means that a delimiter stands where a value has to be, as between the
    // commas of [1,,2].
    return m_at > start;
}

bool PassingsFinder::Elements(PassingTexts& found) {
    SkipSpace();
    // Taken after the white space, so it is the place of the '[' itself. ReadInParts replaces the
    // text from here to `end` by an empty array.
    found.begin = m_at;
    if (!Takes('[')) {
        return false;
    }
    if (Takes(']')) {
        found.end = m_at;
        return true;
    }
    // The empty array has returned above, so at least one element has to follow. A comma before
    // the closing bracket, as in [1,], starts another round, in which Value finds ']' and gives
    // false.
    do {
        SkipSpace();
        const size_t start = m_at;
        size_t deepest = 0;
        // One element nested deeper than the limit gives up the split for the whole text, not just
        // for that element.
        if (!Value(deepest) || deepest > kDeepestElement) {
            return false;
        }
        // Starts after the white space and ends right after the value, so the element's text has
        // no white space around it.
        found.elements.push_back(m_text.substr(start, m_at - start));
    } while (Takes(','));
    if (!Takes(']')) {
        return false;
    }
    found.end = m_at;
    return true;
}

// Walks the members of the top-level object, splits the one named "passings" and steps over the
// others. An empty object gives false, since a key has to follow the brace.
bool PassingsFinder::Find(PassingTexts& found) {
    if (!Takes('{')) {
        return false;
    }
    bool seen = false;
    do {
        std::string_view key;
        if (!String(key) || !Takes(':')) {
            return false;
        }
        // Compared as written in the text. A key spelled with an escape does not match; if no
        // plain one is there, `seen` stays false and the text is not split.
        if (key == "passings") {
            // A second array of passings is a fault the whole text's reader names.
            if (seen || !Elements(found)) {
                return false;
            }
            seen = true;
        } else {
            size_t deepest = 0;
            if (!Value(deepest)) {
                return false;
            }
        }
    } while (Takes(','));
    // A case without passings is not split either. What follows the closing brace is not looked at
    // here: it stays in the remaining text, where the strict reader meets it.
    return Takes('}') && seen;
}

// Null means that the key is absent; a key given as JSON null comes back as a pointer to a null
// value. The callers rely on this to tell "not given" from "cleared". The type is tested first
// because jsoncpp's find takes only objects and null.
const Json::Value* Find(const Json::Value& object, const char* key) {
    return object.isObject() ? object.find(key, key + std::char_traits<char>::length(key))
                             : nullptr;
}

// Reads one case and is then used up: the sets of ids are not cleared, so a second Parse would
// meet its own ids as duplicates. Faults are recorded in m_check and mostly not returned. After
// one, a reader often goes on with 0 or a default, which does no harm because Parse then ends with
// false and its callers drop the half-read case.
class CaseParser {
public:
    // With `texts`, the passings are read from those texts, one at a time, instead of from the
    // root's (empty) array.
    bool Parse(const Json::Value& root, RaceCase& raceCase,
               const PassingTexts* texts = nullptr);
    // Has a meaning once Parse has returned false.
    const std::string& Error() const { return m_check.Error(); }

private:
    using Place = std::string;

    // Values.
    std::optional<int64_t> TimeOfDay(const Json::Value& value, const Place& place);
    // The same of the object's member `key`: the place text is spelled out only for a fault,
    // so that the many plain values of a long case cost no text each.
    std::optional<int64_t> TimeOfDay(const Json::Value& value, const Place& place,
                                     const char* key);
    std::optional<uint32_t> Id(const Json::Value& value, const Place& place, const char* key);
    std::optional<int64_t> Int(const Json::Value& value, const Place& place, const char* key,
                               int64_t min, int64_t max);
    // False only for a fault; null is a valid value and clears `out`.
    bool Duration(const Json::Value& value, const Place& place, std::optional<int64_t>& out);
    std::optional<uint32_t> Id(const Json::Value& value, const Place& place);
    template <size_t N>
    std::optional<uint32_t> Bits(const Json::Value& value, const Place& place,
                                 const Name (&names)[N], uint32_t max);
    template <size_t N>
    std::optional<uint32_t> Choice(const Json::Value& value, const Place& place,
                                   const Name (&names)[N], uint32_t max);
    // The limits default to the range of T, so 256 for a uint8_t is a fault and does not become 0
    // in the cast. A caller that gives its own limits has to stay within T.
    template <typename T>
    void SetInt(const Json::Value& object, const char* key, const Place& place, T& out,
                int64_t min = std::numeric_limits<T>::min(),
                int64_t max = std::numeric_limits<T>::max()) {
        SetInt(Find(object, key), key, place, out, min, max);
    }
    // The same of a value already found (null: absent).
    template <typename T>
    void SetInt(const Json::Value* value, const char* key, const Place& place, T& out,
                int64_t min = std::numeric_limits<T>::min(),
                int64_t max = std::numeric_limits<T>::max());
    // Like the other Set functions, leaves `out` as it was where the key is absent or the value is
    // refused. The initial values in the RaceCase structs are thus the defaults of the format.
    void SetText(const Json::Value& object, const char* key, const Place& place,
                 std::string& out);
    void SetBool(const Json::Value& object, const char* key, const Place& place, bool& out) {
        SetBool(Find(object, key), key, place, out);
    }
    void SetBool(const Json::Value* value, const char* key, const Place& place, bool& out);
    void SetNumber(const Json::Value& object, const char* key, const Place& place, double& out);
    void SetDuration(const Json::Value& object, const char* key, const Place& place,
                     std::optional<int64_t>& out);

    // Records; the keys given are added to `keys` where asked.
    void ReadTrack(const Json::Value& value, RaceCaseTrack& track);
    void ReadRun(const Json::Value& value, const Place& place, RaceCaseRun& run,
                 std::vector<std::string>* keys);
    void ReadCompetitor(const Json::Value& value, const Place& place,
                        RaceCaseCompetitor& competitor, std::vector<std::string>* keys);
    // With `members`, the passing's values by key are left there.
    void ReadPassing(const Json::Value& value, const Place& place, RaceCasePassing& passing,
                     std::vector<std::string>* keys, PassingMembers* members = nullptr);
    void ReadLapEdit(const Json::Value& value, const Place& place, RaceCaseLapEdit& edit);
    void ReadChange(const Json::Value& value, const Place& place, RaceCaseChange& change);
    void ReadSettings(const Json::Value& value, RaceCase& raceCase);
    void ReadPassings(const Json::Value& value, RaceCase& raceCase);
    void ReadPassings(const PassingTexts& texts, RaceCase& raceCase);
    // The entries of the passings array: `entry(i)` gives the i-th, null when it is no JSON.
    template <typename Entry>
    void ReadPassingEntries(Json::ArrayIndex count, Entry&& entry, RaceCase& raceCase);
    void ReadClock(const Json::Value* clock, RaceCase& raceCase);

    // What the records say of each other.
    void CheckTrack(const RaceCaseTrack& track);
    void CheckCompetitor(const RaceCaseCompetitor& competitor, const Place& place);
    void CheckPassing(const RaceCasePassing& passing, const Place& place, bool change);

    CJsonChecker m_check;
    // The day number of the case's date, against which times written as text are parsed. Parse
    // sets it before the first time of day is read.
    int64_t m_dateDays = 0;
    // The ids ReadTrack has met. Sections, ignored timelines, passings and lap edits may refer to
    // these alone, so the track comes before them.
    std::set<uint32_t> m_timelines;
    // The ids of the case's competitors, filled by the loop in Parse. Passings and competitor
    // changes are checked against them.
    std::set<uint32_t> m_competitors;
};

// A text is parsed together with the case's date, a whole number is taken as microseconds since
// midnight. Both then have to lie between 0 and kLatestTimeOfDay, so 90000000000, which is 01:00
// on the second day, is accepted.
std::optional<int64_t> CaseParser::TimeOfDay(const Json::Value& value, const Place& place) {
    std::optional<int64_t> time;
    if (value.isString()) {
        time = racecase::ParseTimeOfDay(value.asString(), m_dateDays);
    } else if (value.isInt64()) {
        time = value.asInt64();
    }
    if (!time) {
        m_check.Fail(place, "not a time of day");
    } else if (*time < 0 || *time > kLatestTimeOfDay) {
        m_check.Fail(place, "not within the case's days");
        // Emptied so that the callers' value_or(0) applies and the refused time is not carried on.
        time.reset();
    }
    return time;
}

// The quick test has to accept exactly the numbers the slower form accepts. Texts and numbers out
// of range fall through to that form, which parses them or records the fault under the full place.
std::optional<int64_t> CaseParser::TimeOfDay(const Json::Value& value, const Place& place,
                                             const char* key) {
    if (value.isInt64() && value.asInt64() >= 0 && value.asInt64() <= kLatestTimeOfDay) {
        return value.asInt64();
    }
    return TimeOfDay(value, CJsonChecker::Member(place, key));
}

// Same pattern as for times: a plain number in range returns at once, and a text such as a written
// id goes to the form that parses it.
std::optional<uint32_t> CaseParser::Id(const Json::Value& value, const Place& place,
                                       const char* key) {
    if (value.isInt64() && value.asInt64() >= 0 && value.asInt64() <= 0xFFFFFFFF) {
        return static_cast<uint32_t>(value.asInt64());
    }
    return Id(value, CJsonChecker::Member(place, key));
}

// m_check.Int gets the same limits as the quick test, so it is asked only about values that test
// did not take.
std::optional<int64_t> CaseParser::Int(const Json::Value& value, const Place& place,
                                       const char* key, int64_t min, int64_t max) {
    if (value.isInt64() && value.asInt64() >= min && value.asInt64() <= max) {
        return value.asInt64();
    }
    return m_check.Int(value, CJsonChecker::Member(place, key), min, max);
}

// Null empties `out`, a valid value replaces it, and a fault leaves it untouched. A number is
// taken as microseconds. Negative durations are accepted down to the same 366 days as positive
// ones.
bool CaseParser::Duration(const Json::Value& value, const Place& place,
                          std::optional<int64_t>& out) {
    if (value.isNull()) {
        out.reset();
        return true;
    }
    std::optional<int64_t> duration;
    if (value.isString()) {
        duration = racecase::ParseDuration(value.asString());
    } else if (value.isInt64()) {
        duration = value.asInt64();
    }
    // No duration of a run comes near a year; larger values are typing errors.
    constexpr int64_t kLongest = 366 * kMicrosecondsPerDay;
    // The test for a missing value comes first, since a text that did not parse leaves nothing to
    // compare.
    if (!duration || *duration < -kLongest || *duration > kLongest) {
        m_check.Fail(place, "not a duration");
        return false;
    }
    out = duration;
    return true;
}

// A text goes through ParseId and a number through the checker. The upper limit 0xFFFFFFFF lets
// the number fit the 32-bit result without loss.
std::optional<uint32_t> CaseParser::Id(const Json::Value& value, const Place& place) {
    if (value.isString()) {
        const std::optional<uint32_t> id = racecase::ParseId(value.asString());
        if (!id) {
            m_check.Fail(place, "not an id");
        }
        return id;
    }
    const std::optional<int64_t> id = m_check.Int(value, place, 0, 0xFFFFFFFF);
    return id ? std::optional<uint32_t>(static_cast<uint32_t>(*id)) : std::nullopt;
}

// A number is taken as the finished mask, up to `max`; an array has to hold names alone. An empty
// array gives 0, and a name given twice counts once because the values are joined with OR. `max`
// does not apply to names, so the table itself has to fit the target.
template <size_t N>
std::optional<uint32_t> CaseParser::Bits(const Json::Value& value, const Place& place,
                                         const Name (&names)[N], uint32_t max) {
    if (!value.isArray()) {
        const std::optional<int64_t> bits = m_check.Int(value, place, 0, max);
        return bits ? std::optional<uint32_t>(static_cast<uint32_t>(*bits)) : std::nullopt;
    }
    uint32_t bits = 0;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const Place at = CJsonChecker::Element(place, i);
        if (!value[i].isString()) {
            m_check.Fail(at, "a flag name is expected (numbers and names do not mix)");
            // One bad element refuses the whole list, so that a mask with some of the names
            // missing is not returned.
            return std::nullopt;
        }
        bool known = false;
        for (const Name& name : names) {
            if (value[i].asString() == name.text) {
                bits |= name.value;
                known = true;
            }
        }
        if (!known) {
            m_check.Fail(at, "unknown flag name");
            return std::nullopt;
        }
    }
    return bits;
}

// A name has to be in the table, while a number is checked against `max` alone and may be one the
// table does not list.
template <size_t N>
std::optional<uint32_t> CaseParser::Choice(const Json::Value& value, const Place& place,
                                           const Name (&names)[N], uint32_t max) {
    if (value.isString()) {
        for (const Name& name : names) {
            if (value.asString() == name.text) {
                return name.value;
            }
        }
        m_check.Fail(place, "unknown name");
        return std::nullopt;
    }
    const std::optional<int64_t> number = m_check.Int(value, place, 0, max);
    return number ? std::optional<uint32_t>(static_cast<uint32_t>(*number)) : std::nullopt;
}

template <typename T>
void CaseParser::SetInt(const Json::Value* value, const char* key, const Place& place, T& out,
                        int64_t min, int64_t max) {
    // Null stands for an absent key, so a caller can pass what Find or the list of passing members
    // gives without a test of its own.
    if (value != nullptr) {
        if (const std::optional<int64_t> number = Int(*value, place, key, min, max)) {
            out = static_cast<T>(*number);
        }
    }
}

void CaseParser::SetText(const Json::Value& object, const char* key, const Place& place,
                         std::string& out) {
    if (const Json::Value* value = Find(object, key)) {
        if (std::optional<std::string> text =
                m_check.Text(*value, CJsonChecker::Member(place, key))) {
            out = std::move(*text);
        }
    }
}

// A plain true or false is taken directly, which saves building the place text. Other values go to
// the checker, which decides on them and words the fault.
void CaseParser::SetBool(const Json::Value* value, const char* key, const Place& place,
                         bool& out) {
    if (value != nullptr) {
        if (value->isBool()) {
            out = value->asBool();
        } else if (const std::optional<bool> flag =
                       m_check.Bool(*value, CJsonChecker::Member(place, key))) {
            out = *flag;
        }
    }
}

void CaseParser::SetNumber(const Json::Value& object, const char* key, const Place& place,
                           double& out) {
    if (const Json::Value* value = Find(object, key)) {
        if (const std::optional<double> number =
                m_check.Number(*value, CJsonChecker::Member(place, key))) {
            out = *number;
        }
    }
}

void CaseParser::SetDuration(const Json::Value& object, const char* key, const Place& place,
                             std::optional<int64_t>& out) {
    if (const Json::Value* value = Find(object, key)) {
        Duration(*value, CJsonChecker::Member(place, key), out);
    }
}

// Runs before everything that names a timeline, because it fills m_timelines. Timelines are
// required and come first, since the sections below refer to them. An early return needs no
// result: the fault is in m_check, where Parse looks for it.
void CaseParser::ReadTrack(const Json::Value& value, RaceCaseTrack& track) {
    const Place place = "track";
    if (!m_check.Object(value, place,
                        {"id", "length", "miles", "photocellTimeoutMs", "photocellSeparationMs",
                         "timelines", "sections"})) {
        return;
    }
    if (const Json::Value* id = Find(value, "id")) {
        track.id = Id(*id, "track.id").value_or(track.id);
    }
    SetNumber(value, "length", place, track.length);
    SetBool(value, "miles", place, track.miles);
    SetInt(value, "photocellTimeoutMs", place, track.photocellTimeoutMs);
    SetInt(value, "photocellSeparationMs", place, track.photocellSeparationMs);

    const Json::Value* timelines = Find(value, "timelines");
    if (timelines == nullptr) {
        m_check.Fail("track.timelines", "required");
        return;
    }
    if (!m_check.Array(*timelines, "track.timelines")) {
        return;
    }
    // The test of Failed ends the loop after the entry with the first fault.
    for (Json::ArrayIndex i = 0; i < timelines->size() && !m_check.Failed(); ++i) {
        const Place at = CJsonChecker::Element("track.timelines", i);
        const Json::Value& entry = (*timelines)[i];
        if (!m_check.Object(entry, at, {"id", "name", "shortName", "flags", "order", "distance"})) {
            return;
        }
        RaceCaseTimeline timeline;
        // The place in the list, counted from 0, is the order unless the entry gives one. It has
        // to be set before SetInt below, which overwrites it only where the key is there.
        timeline.order = static_cast<uint8_t>(i);
        if (const Json::Value* id = Find(entry, "id")) {
            timeline.id = Id(*id, CJsonChecker::Member(at, "id")).value_or(0);
        } else {
            m_check.Fail(CJsonChecker::Member(at, "id"), "required");
        }
        SetText(entry, "name", at, timeline.name);
        SetText(entry, "shortName", at, timeline.shortName);
        if (const Json::Value* flags = Find(entry, "flags")) {
            timeline.flags = static_cast<uint8_t>(
                Bits(*flags, CJsonChecker::Member(at, "flags"), kTimelineFlags, 0xFF).value_or(0));
        }
        SetInt(entry, "order", at, timeline.order);
        SetNumber(entry, "distance", at, timeline.distance);
        // insert tells in one step whether the id was there before and adds it to the set the
        // later checks use.
        if (!m_timelines.insert(timeline.id).second) {
            m_check.Fail(CJsonChecker::Member(at, "id"), "duplicate id");
        }
        track.timelines.push_back(std::move(timeline));
    }
    // An empty array passes through the loop without a fault, so it is caught here.
    if (track.timelines.empty()) {
        m_check.Fail("track.timelines", "at least one timeline is required");
    }

    if (const Json::Value* sections = Find(value, "sections")) {
        if (!m_check.Array(*sections, "track.sections")) {
            return;
        }
        for (Json::ArrayIndex i = 0; i < sections->size() && !m_check.Failed(); ++i) {
            const Place at = CJsonChecker::Element("track.sections", i);
            const Json::Value& entry = (*sections)[i];
            if (!m_check.Object(entry, at,
                                {"id", "name", "entry", "exit", "flags", "length", "stopTimeout",
                                 "order"})) {
                return;
            }
            RaceCaseSection section;
            section.order = static_cast<uint8_t>(i);
            // Tested apart from the reading, because SetInt treats an absent key as no fault and
            // would leave the id at 0.
            if (Find(entry, "id") == nullptr) {
                m_check.Fail(CJsonChecker::Member(at, "id"), "required");
            }
            // 0 and 255 fit the type but are refused.
            SetInt(entry, "id", at, section.id, 1, 254);
            SetText(entry, "name", at, section.name);
            // Both ends go through the same steps. The second letter of the key, 'n' in "entry"
            // and 'x' in "exit", picks the member to set at the end, so another key in this list
            // would need that choice changed.
            for (const char* key : {"entry", "exit"}) {
                const Json::Value* end = Find(entry, key);
                const Place endPlace = CJsonChecker::Member(at, key);
                if (end == nullptr) {
                    m_check.Fail(endPlace, "required");
                    continue;
                }
                const std::optional<uint32_t> timeline = Id(*end, endPlace);
                // An id that could not be read has already been recorded as a fault, so only a
                // readable one is looked up.
                if (timeline && m_timelines.count(*timeline) == 0) {
                    m_check.Fail(endPlace, "unknown timeline");
                }
                (key[1] == 'n' ? section.entry : section.exit) = timeline.value_or(0);
            }
            if (const Json::Value* flags = Find(entry, "flags")) {
                section.flags = static_cast<uint8_t>(
                    Bits(*flags, CJsonChecker::Member(at, "flags"), kSectionFlags, 0xFF)
                        .value_or(0));
            }
            SetNumber(entry, "length", at, section.length);
            SetDuration(entry, "stopTimeout", at, section.stopTimeout);
            SetInt(entry, "order", at, section.order);
            // Compares with the sections read so far. With ids from 1 to 254 and a stop at the
            // first duplicate, the list stays short enough for a plain search.
            for (const RaceCaseSection& other : track.sections) {
                if (other.id == section.id) {
                    m_check.Fail(CJsonChecker::Member(at, "id"), "duplicate id");
                }
            }
            track.sections.push_back(std::move(section));
        }
    }
}

// Reads both the case's own run and the body of a run change. Members that are not given keep what
// `run` held before. For a change these are the defaults of RaceCaseRun and not the values of the
// running case, so `keys` has to tell which members count.
void CaseParser::ReadRun(const Json::Value& value, const Place& place, RaceCaseRun& run,
                         std::vector<std::string>* keys) {
    if (!m_check.Object(value, place,
                        {"id", "name", "type", "flags", "finishMethod", "raceDistance", "raceTime",
                         "minimumLapTime", "qualificationType", "qualificationValue",
                         "ignoredTimelines", "pointsSchemes"})) {
        return;
    }
    if (keys != nullptr) {
        *keys = value.getMemberNames();
    }
    if (const Json::Value* id = Find(value, "id")) {
        const Place at = CJsonChecker::Member(place, "id");
        run.id = Id(*id, at).value_or(run.id);
        // Other bits are not looked at: 0x40000005 passes, while 5 is refused because 5 &
        // 0x40000000 is 0.
        if ((run.id & kRunIdKind) == 0) {
            m_check.Fail(at, "a run id has 0x40000000 set");
        }
    }
    SetText(value, "name", place, run.name);
    if (const Json::Value* type = Find(value, "type")) {
        run.type = static_cast<uint8_t>(
            Choice(*type, CJsonChecker::Member(place, "type"), kRunTypes, 2).value_or(run.type));
    }
    if (const Json::Value* flags = Find(value, "flags")) {
        run.flags = Bits(*flags, CJsonChecker::Member(place, "flags"), kRunFlags, 0xFFFFFFFF)
                        .value_or(run.flags);
    }
    if (const Json::Value* method = Find(value, "finishMethod")) {
        run.finishMethod = static_cast<uint8_t>(
            Choice(*method, CJsonChecker::Member(place, "finishMethod"), kFinishMethods, 6)
                .value_or(run.finishMethod));
    }
    if (const Json::Value* distance = Find(value, "raceDistance")) {
        // Null clears the distance, and an absent key leaves it alone. In a change the two differ
        // for the user of the record, since a key given as null is listed in `keys`.
        if (distance->isNull()) {
            run.raceDistance.reset();
        } else if (const std::optional<int64_t> laps = m_check.Int(
                       *distance, CJsonChecker::Member(place, "raceDistance"), 0, 0xFFFF)) {
            run.raceDistance = static_cast<uint16_t>(*laps);
        }
    }
    SetDuration(value, "raceTime", place, run.raceTime);
    SetDuration(value, "minimumLapTime", place, run.minimumLapTime);
    SetInt(value, "qualificationType", place, run.qualificationType, 0, 8);
    SetNumber(value, "qualificationValue", place, run.qualificationValue);
    if (const Json::Value* ignored = Find(value, "ignoredTimelines")) {
        const Place at = CJsonChecker::Member(place, "ignoredTimelines");
        if (m_check.Array(*ignored, at)) {
            // A given list replaces the earlier one as a whole; an empty list thus means that no
            // timeline is ignored.
            run.ignoredTimelines.clear();
            for (Json::ArrayIndex i = 0; i < ignored->size(); ++i) {
                const Place entry = CJsonChecker::Element(at, i);
                const std::optional<uint32_t> id = Id((*ignored)[i], entry);
                if (id && m_timelines.count(*id) == 0) {
                    m_check.Fail(entry, "unknown timeline");
                }
                run.ignoredTimelines.push_back(id.value_or(0));
            }
        }
    }
    if (const Json::Value* schemes = Find(value, "pointsSchemes")) {
        const Place at = CJsonChecker::Member(place, "pointsSchemes");
        // Tested by hand, because m_check.Object takes a fixed list of keys and the names of the
        // schemes are free.
        if (!schemes->isObject()) {
            m_check.Fail(at, "an object is expected");
        } else {
            run.pointsSchemes.clear();
            for (const std::string& name : schemes->getMemberNames()) {
                if (std::optional<std::string> text =
                        m_check.Text((*schemes)[name], CJsonChecker::Member(at, name.c_str()))) {
                    run.pointsSchemes[name] = std::move(*text);
                }
            }
        }
    }
}

// Used for the case's list and for competitor changes. What holds for the list alone, the default
// start position, the duplicate ids and the range of the selected transponder, is handled in Parse
// and not here.
void CaseParser::ReadCompetitor(const Json::Value& value, const Place& place,
                                RaceCaseCompetitor& competitor, std::vector<std::string>* keys) {
    if (!m_check.Object(value, place,
                        {"id", "number", "class", "firstName", "lastName", "registration",
                         "transponders", "selectedTransponder", "drivers", "status",
                         "startPosition", "deleted", "points", "corrections"})) {
        return;
    }
    if (keys != nullptr) {
        *keys = value.getMemberNames();
    }
    // Required in a change as well, where the id says which competitor is meant.
    if (Find(value, "id") == nullptr) {
        m_check.Fail(CJsonChecker::Member(place, "id"), "required");
    }
    SetInt(value, "id", place, competitor.id);
    SetText(value, "number", place, competitor.number);
    SetText(value, "class", place, competitor.className);
    SetText(value, "firstName", place, competitor.firstName);
    SetText(value, "lastName", place, competitor.lastName);
    SetText(value, "registration", place, competitor.registration);
    if (const Json::Value* transponders = Find(value, "transponders")) {
        const Place at = CJsonChecker::Member(place, "transponders");
        if (m_check.Array(*transponders, at)) {
            // As with the other lists, what is given replaces what was there and is not added to
            // it.
            competitor.transponders.clear();
            for (Json::ArrayIndex i = 0; i < transponders->size(); ++i) {
                const std::optional<int64_t> number =
                    m_check.Int((*transponders)[i], CJsonChecker::Element(at, i), 0, 0xFFFFFFFF);
                competitor.transponders.push_back(static_cast<uint32_t>(number.value_or(0)));
            }
        }
    }
    SetInt(value, "selectedTransponder", place, competitor.selectedTransponder);
    if (const Json::Value* drivers = Find(value, "drivers")) {
        const Place at = CJsonChecker::Member(place, "drivers");
        if (m_check.Array(*drivers, at)) {
            competitor.drivers.clear();
            for (Json::ArrayIndex i = 0; i < drivers->size(); ++i) {
                competitor.drivers.push_back(
                    m_check.Text((*drivers)[i], CJsonChecker::Element(at, i)).value_or(""));
            }
        }
    }
    SetInt(value, "status", place, competitor.status, 0, 7);
    // Stays absent where the key is missing. Parse then fills in the place in the list, whereas a
    // change keeps it absent.
    if (const Json::Value* start = Find(value, "startPosition")) {
        if (const std::optional<int64_t> position =
                m_check.Int(*start, CJsonChecker::Member(place, "startPosition"), 0, 0xFFFF)) {
            competitor.startPosition = static_cast<uint16_t>(*position);
        }
    }
    SetBool(value, "deleted", place, competitor.deleted);
    SetNumber(value, "points", place, competitor.points);
    if (const Json::Value* corrections = Find(value, "corrections")) {
        const Place at = CJsonChecker::Member(place, "corrections");
        if (m_check.Object(*corrections, at, {"totalTime", "bestLap", "laps", "position", "points"})) {
            RaceCaseCorrections& c = competitor.corrections;
            SetDuration(*corrections, "totalTime", at, c.totalTime);
            SetDuration(*corrections, "bestLap", at, c.bestLap);
            // Held to the 16-bit range, -32768 to 32767, although the member has 32 bits; the
            // position below is held to the same range.
            SetInt(*corrections, "laps", at, c.laps, -0x8000, 0x7FFF);
            SetInt(*corrections, "position", at, c.position, -0x8000, 0x7FFF);
            SetNumber(*corrections, "points", at, c.points);
        }
    }
}

// Checks what a passing says by itself. Required keys, ids, references and the order of arrivals
// are left to the callers, because a change may give just a few keys while an entry of the list
// has to be complete.
void CaseParser::ReadPassing(const Json::Value& value, const Place& place,
                             RaceCasePassing& passing, std::vector<std::string>* keys,
                             PassingMembers* members) {
    // These keys repeat kPassingKeys. A new one has to be added to both: known only here, it would
    // be accepted and then ignored; known only there, it would be subject to refusal by this
    // check.
    if (!m_check.Object(value, place,
                        {"id", "kind", "time", "arrival", "timeline", "transponder", "competitor",
                         "driver", "calculatedBits", "deleted", "invalid", "accepted",
                         "timeCorrection", "hits", "strength", "noise", "flag", "finish"})) {
        return;
    }
    if (keys != nullptr) {
        *keys = value.getMemberNames();
    }
    // Starts as null pointers, so a key that is not met stays null, which SetInt and SetBool take
    // as absent.
    PassingMembers found{};
    for (auto member = value.begin(); member != value.end(); ++member) {
        const char* end = nullptr;
        // Gives the bounds of the key in place, so it can be compared without making a std::string
        // of it.
        const char* begin = member.memberName(&end);
        const std::string_view name(begin, static_cast<size_t>(end - begin));
        for (size_t key = 0; key < kPassingKeyCount; ++key) {
            if (name == kPassingKeys[key]) {
                // Points into `value`, so the entries hold only as long as that value is neither
                // changed nor parsed into again.
                found[key] = &*member;
                break;
            }
        }
    }
    if (members != nullptr) {
        *members = found;
    }
    SetInt(found[kId], "id", place, passing.id);
    if (const Json::Value* kind = found[kKind]) {
        passing.kind = static_cast<uint8_t>(
            Choice(*kind, CJsonChecker::Member(place, "kind"), kPassingKinds, 7).value_or(0));
    }
    if (const Json::Value* time = found[kTime]) {
        passing.time = TimeOfDay(*time, place, "time").value_or(0);
    }
    if (const Json::Value* arrival = found[kArrival]) {
        passing.arrival = TimeOfDay(*arrival, place, "arrival").value_or(0);
    }
    if (const Json::Value* timeline = found[kTimeline]) {
        passing.timeline = Id(*timeline, place, "timeline");
    }
    if (const Json::Value* transponder = found[kTransponder]) {
        // Null and an absent key both leave the passing without a transponder.
        if (transponder->isNull()) {
            passing.transponder.reset();
        } else if (const std::optional<int64_t> number =
                       Int(*transponder, place, "transponder", 0, 0xFFFFFFFF)) {
            passing.transponder = static_cast<uint32_t>(*number);
        }
    }
    if (const Json::Value* competitor = found[kCompetitor]) {
        // Null fills the outer optional with an empty inner one: the competitor is given, and it
        // is none. An absent key leaves the outer one empty. Assigning std::nullopt here would
        // clear the outer one, and the two cases could no longer be told apart.
        if (competitor->isNull()) {
            passing.competitor = std::optional<uint32_t>();
        } else if (const std::optional<uint32_t> id = Id(*competitor, place, "competitor")) {
            passing.competitor = std::optional<uint32_t>(*id);
        }
    }
    // Read through a local because SetInt writes a plain number, not an optional. The member is
    // set whenever the key is there, so a driver given as 0 differs from none given.
    if (found[kDriver] != nullptr) {
        uint8_t driver = 0;
        SetInt(found[kDriver], "driver", place, driver);
        passing.driver = driver;
    }
    if (found[kCalculatedBits] != nullptr) {
        uint32_t bits = 0;
        SetInt(found[kCalculatedBits], "calculatedBits", place, bits);
        passing.calculatedBits = bits;
    }
    SetBool(found[kDeleted], "deleted", place, passing.deleted);
    SetBool(found[kInvalid], "invalid", place, passing.invalid);
    SetBool(found[kAccepted], "accepted", place, passing.accepted);
    SetInt(found[kTimeCorrection], "timeCorrection", place, passing.timeCorrection);
    SetInt(found[kHits], "hits", place, passing.hits);
    SetInt(found[kStrength], "strength", place, passing.strength);
    SetInt(found[kNoise], "noise", place, passing.noise);
    if (const Json::Value* flag = found[kFlag]) {
        passing.flag = static_cast<uint8_t>(
            Choice(*flag, CJsonChecker::Member(place, "flag"), kFlagKinds, 4).value_or(0));
    }
    if (const Json::Value* finish = found[kFinish]) {
        passing.finish = static_cast<uint8_t>(
            Choice(*finish, CJsonChecker::Member(place, "finish"), kFinishKinds, 3).value_or(0));
    }
}

// Checks the references of a passing against the ids collected so far, so it needs the track and
// the competitors to have been read.
void CaseParser::CheckPassing(const RaceCasePassing& passing, const Place& place, bool change) {
    if (passing.timeline && m_timelines.count(*passing.timeline) == 0) {
        m_check.Fail(CJsonChecker::Member(place, "timeline"), "unknown timeline");
    }
    // Both levels have to hold a value before the id is taken. For a competitor given as null the
    // outer one is set and the inner one empty, and there is nothing to look up.
    if (passing.competitor && *passing.competitor &&
        m_competitors.count(**passing.competitor) == 0) {
        m_check.Fail(CJsonChecker::Member(place, "competitor"), "unknown competitor");
    }
    // A change names just what it alters, so a missing timeline is no fault there.
    if (change) {
        return;
    }
    // Passings of other kinds may leave the timeline out, to be found when they are placed.
    if (passing.kind == RaceCasePassing::kDecoder && !passing.timeline) {
        m_check.Fail(CJsonChecker::Member(place, "timeline"), "required for decoder passings");
    }
}

void CaseParser::ReadLapEdit(const Json::Value& value, const Place& place,
                             RaceCaseLapEdit& edit) {
    // The kind is read before the keys are checked, because a flag row and a manual row allow
    // different keys: "pit" is refused in the first and "flag" in the second.
    const Json::Value* kind = Find(value, "kind");
    const Place kindPlace = CJsonChecker::Member(place, "kind");
    if (kind == nullptr || !kind->isString() ||
        (kind->asString() != "flag" && kind->asString() != "manual")) {
        // Find also gives null for a value that is not an object. That case is sent to
        // m_check.Object, so its fault is not reported as a missing kind.
        if (value.isObject()) {
            m_check.Fail(kindPlace, "\"flag\" or \"manual\" is expected");
        } else {
            m_check.Object(value, place, {});
        }
        return;
    }
    edit.isFlag = kind->asString() == "flag";
    if (edit.isFlag) {
        if (!m_check.Object(value, place, {"kind", "flag", "finish", "time"})) {
            return;
        }
        // The flag kind is required; the finish kind below may be left out and then stays 0.
        if (const Json::Value* flag = Find(value, "flag")) {
            edit.flag = static_cast<uint8_t>(
                Choice(*flag, CJsonChecker::Member(place, "flag"), kFlagKinds, 4).value_or(0));
        } else {
            m_check.Fail(CJsonChecker::Member(place, "flag"), "required");
        }
        if (const Json::Value* finish = Find(value, "finish")) {
            edit.finish = static_cast<uint8_t>(
                Choice(*finish, CJsonChecker::Member(place, "finish"), kFinishKinds, 3)
                    .value_or(0));
        }
    } else {
        if (!m_check.Object(value, place, {"kind", "timeline", "pit", "invalid", "time"})) {
            return;
        }
        // May be left out, in which case the edit has no timeline; one that is given has to be on
        // the track.
        if (const Json::Value* timeline = Find(value, "timeline")) {
            const Place at = CJsonChecker::Member(place, "timeline");
            edit.timeline = Id(*timeline, at);
            if (edit.timeline && m_timelines.count(*edit.timeline) == 0) {
                m_check.Fail(at, "unknown timeline");
            }
        }
        SetBool(value, "pit", place, edit.pit);
        SetBool(value, "invalid", place, edit.invalid);
    }
    if (const Json::Value* time = Find(value, "time")) {
        edit.time = TimeOfDay(*time, CJsonChecker::Member(place, "time")).value_or(0);
    } else {
        m_check.Fail(CJsonChecker::Member(place, "time"), "required");
    }
}

// A change has a time and exactly one key that tells its kind. The value under that key is the
// body, read by the same functions as the records of the case, and change.keys takes the names the
// body gives for a passing, a competitor or a run.
void CaseParser::ReadChange(const Json::Value& value, const Place& place,
                            RaceCaseChange& change) {
    using Kind = RaceCaseChange::Kind;
    // The same names stand in the key list of the check below; a new kind has to be added to both
    // and to the switch.
    static constexpr std::pair<const char*, Kind> kKinds[] = {
        {"passing", Kind::Passing},   {"competitor", Kind::Competitor},
        {"run", Kind::Run},           {"lapEdit", Kind::LapEdit},
        {"recalculate", Kind::Recalculate}, {"reload", Kind::Reload}};
    if (!m_check.Object(value, place,
                        {"at", "passing", "competitor", "run", "lapEdit", "recalculate",
                         "reload"})) {
        return;
    }
    if (const Json::Value* at = Find(value, "at")) {
        change.at = TimeOfDay(*at, CJsonChecker::Member(place, "at")).value_or(0);
    } else {
        m_check.Fail(CJsonChecker::Member(place, "at"), "required");
    }
    const char* given = nullptr;
    // Goes on after the first match, so that a second kind is noticed. With "run" and "reload"
    // both given, `given` is "run" when "reload" is met, and the fault is placed at "reload".
    for (const auto& [key, kind] : kKinds) {
        if (Find(value, key) == nullptr) {
            continue;
        }
        if (given != nullptr) {
            m_check.Fail(CJsonChecker::Member(place, key),
                         std::string("one kind of change only (this one also has \"") + given +
                             "\")");
            return;
        }
        given = key;
        change.kind = kind;
    }
    if (given == nullptr) {
        m_check.Fail(place, "no change given");
        return;
    }
    // The key is known to be there, since `given` was set by finding it.
    const Json::Value& body = value[given];
    const Place at = CJsonChecker::Member(place, given);
    switch (change.kind) {
        case Kind::Passing:
            ReadPassing(body, at, change.passing, &change.keys);
            // ReadPassing does not ask for an id, because an entry of the passings list may go
            // without one. A change has to say which passing it means.
            if (Find(body, "id") == nullptr) {
                m_check.Fail(CJsonChecker::Member(at, "id"), "required");
            }
            CheckPassing(change.passing, at, true);
            break;
        case Kind::Competitor:
            ReadCompetitor(body, at, change.competitor, &change.keys);
            // Failed is tested first, so that an id left at 0 by an earlier fault is not looked up
            // as well.
            if (!m_check.Failed() && m_competitors.count(change.competitor.id) == 0) {
                m_check.Fail(CJsonChecker::Member(at, "id"), "unknown competitor");
            }
            break;
        case Kind::Run:
            ReadRun(body, at, change.run, &change.keys);
            break;
        case Kind::LapEdit:
            ReadLapEdit(body, at, change.lapEdit);
            break;
        case Kind::Recalculate:
        case Kind::Reload:
            // These two kinds carry no data, so the value has to be true; false is refused and not
            // taken as "no change".
            if (!body.isBool() || !body.asBool()) {
                m_check.Fail(at, "true is expected");
            }
            break;
    }
}

// Setting names are free, so unknown ones are not refused. The values end up as text: "5" and 5
// are both stored as 5.
void CaseParser::ReadSettings(const Json::Value& value, RaceCase& raceCase) {
    if (!value.isObject()) {
        m_check.Fail("settings", "an object is expected");
        return;
    }
    for (const std::string& name : value.getMemberNames()) {
        const Json::Value& setting = value[name];
        const Place at = CJsonChecker::Member("settings", name.c_str());
        if (setting.isString()) {
            raceCase.settings[name] = setting.asString();
        } else if (setting.isInt64()) {
            raceCase.settings[name] = std::to_string(setting.asInt64());
        } else if (setting.isNumeric() && !setting.isBool()) {
            // The shortest text that reads back as the same number.
            char text[32];
            // Without a format to_chars may choose an exponent, as in 1e+300. The longest double
            // takes 24 characters, so the 32 suffice.
            const auto result = std::to_chars(text, text + sizeof text, setting.asDouble());
            raceCase.settings[name] = std::string(text, result.ptr);
        } else {
            m_check.Fail(at, "a number or a text is expected");
        }
    }
}

void CaseParser::ReadPassings(const Json::Value& value, RaceCase& raceCase) {
    if (!m_check.Array(value, "passings")) {
        return;
    }
    // Gives pointers into the tree already built, so here an entry is not null.
    ReadPassingEntries(
        value.size(), [&value](Json::ArrayIndex i) { return &value[i]; }, raceCase);
}

void CaseParser::ReadPassings(const PassingTexts& texts, RaceCase& raceCase) {
    CStrictJsonReader reader;
    // One value is parsed into again for each element, so the tree of a single passing exists at a
    // time. The pointer given out, and the members found through it, hold until the next entry is
    // asked for.
    Json::Value entry;
    std::string errors;
    ReadPassingEntries(
        static_cast<Json::ArrayIndex>(texts.elements.size()),
        [&](Json::ArrayIndex i) -> const Json::Value* {
            // Null makes the loop record "not JSON". ReadInParts then gives up, and the message
            // for the user comes from the reading of the whole text.
            return reader.Parse(texts.elements[i], entry, errors) ? &entry : nullptr;
        },
        raceCase);
}

template <typename Entry>
void CaseParser::ReadPassingEntries(Json::ArrayIndex count, Entry&& entryAt, RaceCase& raceCase) {
    // Ids usually count up: while each is above all before it, none can be a duplicate and the
    // set of ids is not needed; it is built from the ids so far at the first that is not.
    std::vector<uint32_t> rising;
    std::set<uint32_t> ids;
    bool counting = true;
    // The id of a passing that gives none: one more than that of the passing before it, starting
    // at 1. After a passing with id 7, the next one without an id gets 8.
    uint32_t nextId = 1;
    // Lower than any time, so the first passing is not held back by an arrival before it.
    int64_t lastArrival = std::numeric_limits<int64_t>::min();
    raceCase.passings.reserve(count);
    rising.reserve(count);
    // One place text, rewritten for each passing: "passings[i]".
    Place place;
    for (Json::ArrayIndex i = 0; i < count && !m_check.Failed(); ++i) {
        char index[16];
        const auto written = std::to_chars(index, index + sizeof index, i);
        place.assign("passings[");
        place.append(index, written.ptr);
        place += ']';
        const Json::Value* read = entryAt(i);
        if (read == nullptr) {
            m_check.Fail(place, "not JSON");
            return;
        }
        const Json::Value& entry = *read;
        RaceCasePassing passing;
        // Set before the reading, which overwrites it only if the passing gives an id.
        passing.id = nextId;
        PassingMembers members{};
        ReadPassing(entry, place, passing, nullptr, &members);
        if (m_check.Failed()) {
            return;
        }
        // Asked of the members and not of the value, because 0 is a valid time and would look the
        // same as a missing one.
        if (members[kTime] == nullptr) {
            m_check.Fail(CJsonChecker::Member(place, "time"), "required");
            return;
        }
        if (passing.kind == RaceCasePassing::kFlag && members[kFlag] == nullptr) {
            m_check.Fail(CJsonChecker::Member(place, "flag"), "required for flags");
            return;
        }
        if (members[kArrival] == nullptr) {
            // A passing without an arrival arrives at its own time, but not before the one ahead
            // of it. With a time of 5 s after an arrival at 7 s it gets 7 s, so the arrivals stay
            // in order. Equal arrivals are allowed.
            passing.arrival = std::max(passing.time, lastArrival);
        } else if (passing.arrival < lastArrival) {
            m_check.Fail(CJsonChecker::Member(place, "arrival"),
                         "earlier than the arrival of the passing before it");
            return;
        }
        // With the ids 1, 5, 3 the first two go to `rising`. 3 is not above 5, so the set is built
        // as {1, 5}, and 3 and the ids after it are tested against the set.
        if (counting && (rising.empty() || passing.id > rising.back())) {
            rising.push_back(passing.id);
        } else {
            if (counting) {
                ids.insert(rising.begin(), rising.end());
                counting = false;
            }
            if (!ids.insert(passing.id).second) {
                m_check.Fail(CJsonChecker::Member(place, "id"), "duplicate id");
                return;
            }
        }
        // A fault found here ends the loop at its condition. The passing is still added, but Parse
        // returns false and the case is dropped.
        CheckPassing(passing, place, false);
        lastArrival = passing.arrival;
        nextId = passing.id + 1;
        raceCase.passings.push_back(std::move(passing));
    }
}

// Needs the passings to be read, as they give the defaults: from one second before the first
// arrival, but not below 0, to ten seconds after the last. Arrivals from 0.4 s to 60 s give 0 to
// 70 s, and a case without passings gives 0 to 10 s.
void CaseParser::ReadClock(const Json::Value* clock, RaceCase& raceCase) {
    const int64_t firstArrival = raceCase.passings.empty() ? 1'000'000
                                                           : raceCase.passings.front().arrival;
    // The last element has the latest arrival, because ReadPassingEntries refuses one earlier than
    // that before it.
    const int64_t lastArrival = raceCase.passings.empty() ? 0 : raceCase.passings.back().arrival;
    raceCase.clockStart = std::max<int64_t>(firstArrival - 1'000'000, 0);
    raceCase.clockEnd = lastArrival + 10'000'000;
    if (clock == nullptr) {
        return;
    }
    if (!m_check.Object(*clock, "clock", {"start", "end"})) {
        return;
    }
    // A key that is given replaces its own default; the other end keeps the one worked out above.
    if (const Json::Value* start = Find(*clock, "start")) {
        raceCase.clockStart = TimeOfDay(*start, "clock.start").value_or(0);
    }
    if (const Json::Value* end = Find(*clock, "end")) {
        raceCase.clockEnd = TimeOfDay(*end, "clock.end").value_or(0);
        if (!m_check.Failed() && raceCase.clockEnd < raceCase.clockStart) {
            m_check.Fail("clock.end", "earlier than the clock's start");
        }
    }
}

// The order of the steps is part of the checks: the date before times, the track before the run,
// the competitors before the passings, the passings before the clock, and the clock before changes
// and snapshots. Moving one up would make it look into a set or a range that is not filled yet.
bool CaseParser::Parse(const Json::Value& root, RaceCase& raceCase, const PassingTexts* texts) {
    if (!m_check.Object(root, "",
                        {"format", "name", "description", "date", "timeDecimals", "track", "run",
                         "competitors", "settings", "transponderUsage", "ruleTable", "passings",
                         "changes", "clock", "snapshots"})) {
        return false;
    }
    const Json::Value* format = Find(root, "format");
    // Checked ahead of the other values, so a file of another format gets this message and not one
    // about some value in it.
    if (format == nullptr || !format->isString() || format->asString() != kFormat) {
        m_check.Fail("format", std::string("\"") + kFormat + "\" is required");
        return false;
    }
    if (Find(root, "name") == nullptr) {
        m_check.Fail("name", "required");
        return false;
    }
    SetText(root, "name", "", raceCase.name);
    SetText(root, "description", "", raceCase.description);
    if (const Json::Value* date = Find(root, "date")) {
        if (!date->isString() ||
            !racecase::ParseDate(date->asString(), raceCase.year, raceCase.month, raceCase.day)) {
            m_check.Fail("date", "a date \"YYYY-MM-DD\" is expected");
            return false;
        }
    }
    // Has to come before the first TimeOfDay. Without a date in the case it is worked out from the
    // default date of RaceCase.
    m_dateDays = *racecase::DaysOfDate(raceCase.year, raceCase.month, raceCase.day);
    SetInt(root, "timeDecimals", "", raceCase.timeDecimals, 3, 4);

    const Json::Value* track = Find(root, "track");
    if (track == nullptr) {
        m_check.Fail("track", "required");
        return false;
    }
    ReadTrack(*track, raceCase.track);
    const Json::Value* run = Find(root, "run");
    if (run == nullptr) {
        m_check.Fail("run", "required");
        return false;
    }
    ReadRun(*run, "run", raceCase.run, nullptr);

    if (const Json::Value* competitors = Find(root, "competitors");
        competitors != nullptr && m_check.Array(*competitors, "competitors")) {
        for (Json::ArrayIndex i = 0; i < competitors->size() && !m_check.Failed(); ++i) {
            const Place place = CJsonChecker::Element("competitors", i);
            RaceCaseCompetitor competitor;
            ReadCompetitor((*competitors)[i], place, competitor, nullptr);
            // Counted from 1: the third competitor in the list gets 3. Done here and not in
            // ReadCompetitor, so that in a change an absent position stays absent.
            if (!competitor.startPosition) {
                competitor.startPosition = static_cast<uint16_t>(i + 1);
            }
            // The id is added only if the competitor was read without a fault, so a 0 left by a
            // missing id does not get into the set.
            if (!m_check.Failed() && !m_competitors.insert(competitor.id).second) {
                m_check.Fail(CJsonChecker::Member(place, "id"), "duplicate id");
            }
            // An index from 0: with two transponders 0 and 1 pass and 2 is refused. Without
            // transponders only 0 passes, which is also the default.
            if (!competitor.transponders.empty()
                    ? competitor.selectedTransponder >= competitor.transponders.size()
                    : competitor.selectedTransponder != 0) {
                m_check.Fail(CJsonChecker::Member(place, "selectedTransponder"),
                             "not an index into transponders");
            }
            raceCase.competitors.push_back(std::move(competitor));
        }
    }
    if (const Json::Value* settings = Find(root, "settings")) {
        ReadSettings(*settings, raceCase);
    }
    // Null counts as not given, so the usage stays absent.
    if (const Json::Value* usage = Find(root, "transponderUsage"); usage && !usage->isNull()) {
        if (const std::optional<int64_t> mode = m_check.Int(*usage, "transponderUsage", 0, 2)) {
            raceCase.transponderUsage = static_cast<uint8_t>(*mode);
        }
    }
    if (const Json::Value* table = Find(root, "ruleTable")) {
        if (m_check.Array(*table, "ruleTable")) {
            // After this fault the loop below does not run, since its condition tests Failed.
            if (table->size() != kRuleTableSize) {
                m_check.Fail("ruleTable", "360 rule words are expected");
            }
            std::vector<uint16_t> words;
            for (Json::ArrayIndex i = 0; i < table->size() && !m_check.Failed(); ++i) {
                words.push_back(static_cast<uint16_t>(
                    m_check.Int((*table)[i], CJsonChecker::Element("ruleTable", i), 0, 0xFFFF)
                        .value_or(0)));
            }
            raceCase.ruleTable = std::move(words);
        }
    }
    // ReadTrack, ReadRun and the loops above only record their faults; here they end the reading.
    // The passings are thus not compared with a half-filled set of timelines or competitors.
    if (m_check.Failed()) {
        return false;
    }
    if (texts != nullptr) {
        ReadPassings(*texts, raceCase);
    } else if (const Json::Value* passings = Find(root, "passings")) {
        ReadPassings(*passings, raceCase);
    }
    // After the passings, which give its defaults, and before the changes and snapshots, which
    // have to lie within it.
    ReadClock(Find(root, "clock"), raceCase);
    if (const Json::Value* changes = Find(root, "changes");
        changes != nullptr && m_check.Array(*changes, "changes")) {
        for (Json::ArrayIndex i = 0; i < changes->size() && !m_check.Failed(); ++i) {
            const Place place = CJsonChecker::Element("changes", i);
            RaceCaseChange change;
            ReadChange((*changes)[i], place, change);
            // Both ends belong to the range, so a change exactly at the clock's start or end
            // passes. The changes keep the order of the file, and their times are not compared
            // with each other.
            if (!m_check.Failed() &&
                (change.at < raceCase.clockStart || change.at > raceCase.clockEnd)) {
                m_check.Fail(CJsonChecker::Member(place, "at"),
                             "outside the clock's start and end");
            }
            raceCase.changes.push_back(std::move(change));
        }
    }
    if (const Json::Value* snapshots = Find(root, "snapshots");
        snapshots != nullptr && m_check.Array(*snapshots, "snapshots")) {
        for (Json::ArrayIndex i = 0; i < snapshots->size() && !m_check.Failed(); ++i) {
            const Place place = CJsonChecker::Element("snapshots", i);
            const int64_t at = TimeOfDay((*snapshots)[i], place).value_or(0);
            // Tested only while there is no fault, so the 0 that takes the place of an unreadable
            // time is not reported as outside the clock.
            if (!m_check.Failed() && (at < raceCase.clockStart || at > raceCase.clockEnd)) {
                m_check.Fail(place, "outside the clock's start and end");
            }
            raceCase.snapshots.push_back(at);
        }
    }
    return !m_check.Failed();
}

}  // namespace

namespace {

// The case with its passings read one at a time; false for any fault, which the reader of the
// whole text then finds and names as it always does.
bool ReadInParts(const std::string& text, RaceCase& raceCase) {
    PassingTexts texts;
    // The finder is gone after this line, but the texts found are views into `text` and stay
    // valid.
    if (!PassingsFinder(text).Find(texts)) {
        return false;
    }
    std::string rest;
    rest.reserve(text.size() - (texts.end - texts.begin) + 2);
    // For {"name": "x", "passings": [{"time": 1}], "clock": {}} this gives {"name": "x",
    // "passings": [], "clock": {}}. The key stays, so the object's layout and its commas need no
    // repair.
    rest.append(text, 0, texts.begin).append("[]").append(text, texts.end, std::string::npos);
    Json::Value root;
    std::string errors;
    // The errors are dropped, since their places would refer to the shortened text and not to the
    // one the user wrote.
    if (!CStrictJsonReader().Parse(rest, root, errors)) {
        return false;
    }
    // A case of its own, so a fault halfway leaves the caller's case as it was.
    RaceCase parsed;
    CaseParser parser;
    if (!parser.Parse(root, parsed, &texts)) {
        return false;
    }
    raceCase = std::move(parsed);
    return true;
}

}  // namespace

bool CRaceCaseReader::Read(const std::string& text, RaceCase& raceCase, std::string& error) {
    // Tested before the text is walked or parsed, so an oversized text costs no further work.
    if (text.size() > kMaxCaseBytes) {
        error = "top level: larger than a race case can be";
        return false;
    }
    // False is no error yet: the text may just be laid out in a way the finder does not split. A
    // faulty case is therefore gone through twice.
    if (ReadInParts(text, raceCase)) {
        return true;
    }
    Json::Value root;
    std::string parseErrors;
    if (!CStrictJsonReader().Parse(text, root, parseErrors)) {
        // Keeps the first line of the parser's errors. Without a line break find gives npos, and
        // substr then takes the whole text.
        error = "not JSON: " + parseErrors.substr(0, parseErrors.find('\n'));
        return false;
    }
    RaceCase parsed;
    // A new parser, because the one in ReadInParts may already have collected ids and a fault.
    CaseParser parser;
    if (!parser.Parse(root, parsed)) {
        error = parser.Error();
        return false;
    }
    raceCase = std::move(parsed);
    return true;
}

bool CRaceCaseReader::ReadFile(const std::filesystem::path& path, RaceCase& raceCase,
                               std::string& error) {
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(path, sizeError);
    // The error code has to be tested first: on failure file_size returns the largest uintmax_t,
    // and a missing file would be reported as too large. Where the size cannot be had, opening the
    // file decides, and Read tests the size of the text again.
    if (!sizeError && size > kMaxCaseBytes) {
        error = "top level: larger than a race case can be";
        return false;
    }
    // Binary mode hands the bytes on unchanged, without the translation of line ends some
    // platforms make.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot be opened";
        return false;
    }
    std::ostringstream text;
    // An empty file sets failbit on `text`, which is not tested, so it goes on to Read as an empty
    // text.
    text << file.rdbuf();
    if (!file.good() && !file.eof()) {
        error = "cannot be read";
        return false;
    }
    // Calling str on an rvalue stream lets C++20 move the buffer out, which spares a second copy
    // of a large case.
    return Read(std::move(text).str(), raceCase, error);
}
