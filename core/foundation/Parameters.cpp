/*
 * Keeps a named set of values as text by key, with byte lists in a separate map. The typed setters
 * format a value into text and the typed getters scan it back, so a value may be read as another
 * type than it was written. FindSetValue decides for the getters that report success whether a
 * value counts as set. Whole sets travel through Serialize in binary form, or through SerializeXml
 * as a single tag that carries the values alone.
 */
#include "core/foundation/Parameters.h"

#include "core/foundation/DecimalText.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace {

// A value with exactly this text counts as not set for the typed getters and HasValue, while
// HasKey and GetStringValue still see it.
const char kNullValue[] = "(NULL)";
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// Independent of the locale. The longest 64-bit result has 20 characters, and a uint8_t of 65
// gives "65", not the letter.
template <typename Integer>
std::string IntegerText(Integer value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Reads an optionally signed decimal integer at the start of the text the way the C scanner
// reads "%d", modulo 2^64. False when the text doesn't begin with a number.
bool ScanInteger(std::string_view text, uint64_t& value) {
    bool negative = false;
    size_t i = SkipSpaceAndSign(text, negative);
    if (i == text.size() || text[i] < '0' || text[i] > '9') {
        return false;
    }
    uint64_t result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Unsigned, so too many digits wrap instead of being undefined. Scanning stops at the
        // first other character: "12abc" gives 12.
        result = result * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // "-1" becomes 2^64 - 1, which turns back into -1 when GetInteger narrows it to a signed type.
    value = negative ? 0 - result : result;
    return true;
}

// Reads a floating-point number at the start of the text the way the C scanner reads "%lf",
// always with a decimal point. False when the text doesn't begin with a number in range.
bool ScanDouble(std::string_view text, double& value) {
    bool negative = false;
    size_t i = SkipSpaceAndSign(text, negative);
    // from_chars would take a second sign that the scanner refuses.
    if (i == text.size() || text[i] == '-') {
        return false;
    }
    double result = 0;
    // Takes a decimal point in any locale and ignores what follows the number, so "1.5kg" gives
    // 1.5. The target is written only on success.
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), result);
    if (error != std::errc()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

}  // namespace

CParameters::CParameters(const std::string& name) : m_name(name) {}

// This and the following constructors start a set with one value and don't set a name. The
// argument's type alone picks the setter, so a plain literal 5 goes to the int32_t one.
CParameters::CParameters(const std::string& key, uint32_t value) {
    SetUInt(key, value);
}

CParameters::CParameters(const std::string& key, const std::string& value) {
    SetString(key, value);
}

CParameters::CParameters(const std::string& key, int16_t value) {
    SetShort(key, value);
}

CParameters::CParameters(const std::string& key, uint16_t value) {
    SetUShort(key, value);
}

CParameters::CParameters(const std::string& key, int32_t value) {
    SetInt(key, value);
}

CParameters::CParameters(const std::string& key, int64_t value) {
    SetInt64(key, value);
}

CParameters::CParameters(const std::string& key, double value) {
    SetDouble(key, value);
}

CParameters::~CParameters() = default;

void CParameters::SetString(const std::string& key, const std::string& value) {
    m_values[key] = value;
}

void CParameters::SetText(const std::string& key, const char* value) {
    // Null is stored as an empty text, which still counts as a set value.
    m_values[key] = value ? value : "";
}

void CParameters::SetByte(const std::string& key, uint8_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetShort(const std::string& key, int16_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetUShort(const std::string& key, uint16_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetInt(const std::string& key, int32_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetUInt(const std::string& key, uint32_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetInt64(const std::string& key, int64_t value) {
    SetString(key, IntegerText(value));
}

void CParameters::SetDouble(const std::string& key, double value) {
    // Large enough for the 309 integer digits of the largest double, its sign and decimals.
    char text[330];
    // Six decimals are kept: 0.1 is stored as "0.100000", and 0.0000001 as "0.000000", which reads
    // back as 0.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    SetString(key, std::string(text, result.ptr));
}

void CParameters::SetList(const std::string& key, const std::vector<uint8_t>& list) {
    // Lists have their own map, so a list and a value may use the same key without touching each
    // other.
    m_lists[key] = list;
}

// The pointer leads into the map and is good only until that entry is changed or removed.
const std::string* CParameters::FindSetValue(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || it->second == kNullValue) {
        return nullptr;
    }
    return &it->second;
}

// True means that a value is set, not that it was a number: for unreadable text the target keeps
// what the caller put there, such as a default. A number too large for the type loses its upper
// bits, so "300" read as a byte gives 44 and "4000000000" as an int32_t gives -294967296.
template <typename Integer>
bool CParameters::GetInteger(const std::string& key, Integer& target) const {
    const std::string* text = FindSetValue(key);
    if (!text) {
        return false;
    }
    uint64_t value = 0;
    if (ScanInteger(*text, value)) {
        target = static_cast<Integer>(static_cast<std::make_unsigned_t<Integer>>(value));
    }
    return true;
}

bool CParameters::GetString(const std::string& key, std::string& target) const {
    const std::string* text = FindSetValue(key);
    if (!text) {
        return false;
    }
    target = *text;
    return true;
}

bool CParameters::GetInt(const std::string& key, int32_t& target) const {
    return GetInteger(key, target);
}

bool CParameters::GetLong(const std::string& key, int32_t& target) const {
    return GetInt(key, target);
}

bool CParameters::GetByte(const std::string& key, uint8_t& target) const {
    return GetInteger(key, target);
}

bool CParameters::GetShort(const std::string& key, int16_t& target) const {
    return GetInteger(key, target);
}

bool CParameters::GetUShort(const std::string& key, uint16_t& target) const {
    return GetInteger(key, target);
}

bool CParameters::GetInt64(const std::string& key, int64_t& target) const {
    return GetInteger(key, target);
}

bool CParameters::GetDouble(const std::string& key, double& target) const {
    const std::string* text = FindSetValue(key);
    if (!text) {
        return false;
    }
    // The result is ignored, as in GetInteger: unreadable text leaves the target alone and the
    // call still returns true.
    ScanDouble(*text, target);
    return true;
}

int64_t CParameters::GetInt64Value(const std::string& key) const {
    // Stays in place when the key is missing, not set or unreadable, since GetInt64 then writes
    // nothing.
    int64_t value = kNoTime;
    GetInt64(key, value);
    return value;
}

std::string CParameters::GetStringValue(const std::string& key) const {
    // Looks in the map directly, so the text that marks an unset value is returned as it stands. A
    // missing key gives an empty text.
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

bool CParameters::GetList(const std::string& key, std::vector<uint8_t>& target) const {
    const auto it = m_lists.find(key);
    if (it == m_lists.end()) {
        return false;
    }
    target = it->second;
    return true;
}

bool CParameters::HasKey(const std::string& key) const {
    return m_values.count(key) > 0;
}

bool CParameters::HasValue(const std::string& key) const {
    return FindSetValue(key) != nullptr;
}

template <typename Map>
std::string CParameters::FirstKey(const Map& map, std::optional<std::string>& cursor) {
    if (map.empty()) {
        cursor.reset();
        return std::string();
    }
    // The cursor is a copy of the key, not an iterator, so the current entry may be removed during
    // a walk.
    cursor = map.begin()->first;
    return *cursor;
}

template <typename Map>
std::string CParameters::NextKey(const Map& map, std::optional<std::string>& cursor) {
    if (!cursor) {
        return std::string();
    }
    // Finds the first key after the cursor even if the cursor's own entry is gone: with "a" and
    // "c" left and the cursor at "b", the walk goes on with "c". A key added before the cursor is
    // not visited.
    const auto it = map.upper_bound(*cursor);
    if (it == map.end()) {
        // Further calls keep returning an empty text until a new walk begins.
        cursor.reset();
        return std::string();
    }
    cursor = it->first;
    return *cursor;
}

std::string CParameters::GetFirstKey() {
    return FirstKey(m_values, m_valueCursor);
}

std::string CParameters::GetNextKey() {
    return NextKey(m_values, m_valueCursor);
}

std::string CParameters::GetFirstListKey() {
    return FirstKey(m_lists, m_listCursor);
}

std::string CParameters::GetNextListKey() {
    return NextKey(m_lists, m_listCursor);
}

bool CParameters::IsEqual(const CParameters& other) const {
    if (m_values.size() + m_lists.size() != other.m_values.size() + other.m_lists.size()) {
        return false;
    }
    for (const auto& [key, value] : m_values) {
        const auto it = other.m_values.find(key);
        // Compares the stored text, so "1" and "01" differ although they read as the same number.
        if (it == other.m_values.end() || it->second != value) {
            return false;
        }
    }
    return true;
}

void CParameters::Remove(const std::string& key) {
    // Takes away the value only; a list under the same key stays.
    m_values.erase(key);
}

void CParameters::RemoveAll(const std::string& name) {
    m_values.clear();
    m_lists.clear();
    m_name = name;
}

// Overwrites values whose keys exist in both sets and keeps the rest. Lists are not copied.
void CParameters::AddValues(const CParameters& other) {
    for (const auto& [key, value] : other.m_values) {
        SetString(key, value);
    }
}

namespace {

// Reads a count and that many key and value texts; a key that repeats keeps the later value.
// Stops at the first failed read, which the buffer's error flag then shows.
void ReadValuePairs(CVxBuffer& buffer, std::map<std::string, std::string>& values) {
    int32_t count = 0;
    buffer.GetInt32(count);
    std::string key;
    std::string value;
    // A negative count reads nothing, and an overstated one ends at the first failed read, since
    // no storage is set aside for it.
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        buffer.GetString(key).GetString(value);
        // Tested again before storing, so a pair cut off in the middle is dropped.
        if (!buffer.Failed()) {
            values[key] = value;
        }
    }
}

}  // namespace

// The layout is a count with key and text pairs, then a count with key and byte list pairs; both
// directions must keep that order. The set's name is not part of it.
void CParameters::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(static_cast<int32_t>(m_values.size()));
        for (const auto& [key, value] : m_values) {
            buffer.PutString(key).PutString(value);
        }
        buffer.PutInt32(static_cast<int32_t>(m_lists.size()));
        for (const auto& [key, list] : m_lists) {
            buffer.PutString(key).PutByteVector(list);
        }
        return;
    }

    // The old contents go first, so a failed read leaves the set empty instead of stale.
    RemoveAll();
    // Filled aside and moved in at the end, which keeps a partly read set from showing.
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<uint8_t>> lists;
    ReadValuePairs(buffer, values);
    int32_t count = 0;
    buffer.GetInt32(count);
    std::string key;
    std::vector<uint8_t> list;
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        buffer.GetString(key).GetByteVector(list);
        if (!buffer.Failed()) {
            lists[key] = list;
        }
    }
    if (!buffer.Failed()) {
        m_values = std::move(values);
        m_lists = std::move(lists);
    }
}

// Merges the value part of the layout into the set: keys absent from the buffer keep their values,
// and a failed read changes nothing.
void CParameters::ReadValues(CVxBuffer& buffer) {
    std::map<std::string, std::string> values;
    ReadValuePairs(buffer, values);
    if (buffer.Failed()) {
        return;
    }
    for (auto& [key, value] : values) {
        m_values[key] = std::move(value);
    }
}

namespace {

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a bare token of the XML line.
bool EndsBareToken(char c) {
    return IsXmlBlank(c) || std::string_view("<>=\\/?!").find(c) != std::string_view::npos;
}

}  // namespace

// Writing appends a tag such as <Name a="1" b="2"/> and a line end to the text. Only the values
// are encoded, so the name and the keys must not contain characters that would end a bare token.
void CParameters::SerializeXml(std::string& text, bool load) {
    if (!load) {
        text += '<';
        text += m_name;
        text += ' ';
        const char* separator = "";
        for (const auto& [key, value] : m_values) {
            text += separator;
            text += key;
            text += "=\"";
            text += XmlEncode(value);
            text += '"';
            separator = " ";
        }
        text += "/>\r\n";
        return;
    }

    // The blank at the end keeps a search for "Item" from stopping at "<Items ". When the tag
    // isn't found, the values stay as they were.
    const std::string prefix = "<" + m_name + " ";
    const size_t start = text.find(prefix);
    if (start == std::string::npos) {
        return;
    }
    m_values.clear();
    const std::string_view line(text);
    std::string key;
    bool keyPending = false;
    size_t i = start + prefix.size();
    for (;;) {
        while (i < line.size() && IsXmlBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        const char c = line[i];
        if (c == '"' || c == '\'') {
            const size_t close = line.find(c, i + 1);
            // A quote that is never closed takes the rest of the text as its value, and the scan
            // then ends.
            const size_t end = close == std::string_view::npos ? line.size() : close;
            // Quoted text without a key before it is skipped.
            if (keyPending) {
                m_values[key] = XmlDecode(line.substr(i + 1, end - i - 1));
                keyPending = false;
            }
            i = close == std::string_view::npos ? line.size() : close + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !EndsBareToken(line[end])) {
            ++end;
        }
        // A delimiter gives an empty token; taking it as one character keeps the scan moving and
        // makes "=" a token of its own.
        if (end == i) {
            end = i + 1;
        }
        const std::string_view token = line.substr(i, end - i);
        i = end;
        // Ends the tag. The same characters inside quotes don't get here, because quoted text is
        // consumed whole above.
        if (c == '>' || c == '/' || c == '?') {
            break;
        }
        // A newer bare token replaces a key still waiting for its value. In a=1 b="2" the 1
        // becomes the key, then b does, and only b is stored.
        if (token != "=") {
            key = token;
            keyPending = true;
        }
    }
}

// Returns the buffer so that calls can be chained; a failed read shows only in the buffer's own
// error flag.
CVxBuffer& ReadParameters(CVxBuffer& buffer, CParameters& params) {
    params.Serialize(buffer, true);
    return buffer;
}

CVxBuffer& WriteParameters(CVxBuffer& buffer, CParameters& params) {
    params.Serialize(buffer, false);
    return buffer;
}

// Reading leaves the text unchanged, including the part that was read, so a second call finds the
// same tag again.
std::string& ReadXmlParameters(std::string& text, CParameters& params) {
    params.SerializeXml(text, true);
    return text;
}

std::string& WriteXmlParameters(std::string& text, CParameters& params) {
    params.SerializeXml(text, false);
    return text;
}
