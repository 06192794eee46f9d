/*
 * Reads an answer's text into sections of key and value entries and looks them up again. Parse
 * cuts the text into lines and hands each to TakeLine, which tracks the current section in a
 * cursor that lives for one Parse; a second Parse therefore adds to the same store but starts
 * again in the section with the empty name. The getters go through Find and turn its null into the
 * caller's default.
 */
#include "distribution/online/IniStore.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace {

// Whether the line holds the start of an HTML page; only these two letter cases count.
bool IsHtmlLine(std::string_view line) {
    // A tag needs "<" and four letters, so the search ends once fewer than five characters remain.
    // It resumes one character on, not after the tag: in "<<html" the first try sees "<htm", the
    // second "html".
    for (size_t at = line.find('<'); at != std::string_view::npos && line.size() - at >= 5;
         at = line.find('<', at + 1)) {
        const std::string_view tag = line.substr(at + 1, 4);
        if (tag == "html" || tag == "HTML") {
            return true;
        }
    }
    return false;
}

}  // namespace

void CIniStore::Parse(const char* text) {
    if (text != nullptr) {
        Parse(std::string_view(text, std::strlen(text)));
    }
}

void CIniStore::Parse(std::string_view text) {
    Cursor cursor;
    // Declared outside the loop because line may become a view into it and must stay valid through
    // TakeLine; its buffer is also reused.
    std::string withoutReturns;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            return;  // the last line is taken only with its line feed
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t firstReturn = line.find('\r');
        if (firstReturn != std::string_view::npos && firstReturn + 1 == line.size()) {
            line.remove_suffix(1);  // the usual CR LF ending
        } else if (firstReturn != std::string_view::npos) {
            // Returns inside the line need a copy: "A\rB\r" becomes "AB".
            withoutReturns.clear();
            for (const char c : line) {
                if (c != '\r') {
                    withoutReturns += c;
                }
            }
            line = withoutReturns;
        }
        if (IsHtmlLine(line)) {
            return;
        }
        TakeLine(line, cursor);
    }
}

void CIniStore::TakeLine(std::string_view line, Cursor& cursor) {
    if (!line.empty() && line.front() == '[') {
        // The last character goes whatever it is: "[Gen" names the section "Ge".
        cursor.name.assign(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view());
        // Makes the next entry look its section up anew; a section without entries never enters
        // the map.
        cursor.entries = nullptr;
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    // The first "=" divides, and nothing is trimmed: "url=a=b" gives the key "url" and the value
    // "a=b", and blanks around either belong to it.
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (cursor.entries == nullptr) {
        // The pointer stays good while the cursor is in use, since a std::map does not move its
        // elements.
        cursor.entries = &m_sections[cursor.name];
    }
    for (Entry& entry : *cursor.entries) {
        if (entry.key == key) {
            // A replaced value leaves m_count as it is, so the count is of distinct keys per
            // section.
            entry.value.assign(value);
            return;
        }
    }
    cursor.entries->push_back(Entry{std::string(key), std::string(value)});
    ++m_count;
}

const CIniStore::Entry* CIniStore::Find(std::string_view section, std::string_view key) const {
    const auto found = m_sections.find(section);
    if (found == m_sections.end()) {
        return nullptr;
    }
    for (const Entry& entry : found->second) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

std::string CIniStore::GetString(std::string_view section, std::string_view key,
                                 const std::string& defaultValue) const {
    const Entry* entry = Find(section, key);
    return entry != nullptr ? entry->value : defaultValue;
}

int64_t CIniStore::GetInt(std::string_view section, std::string_view key,
                          int64_t defaultValue) const {
    const Entry* entry = Find(section, key);
    if (entry == nullptr) {
        return defaultValue;
    }
    const std::string& text = entry->value;
    size_t i = 0;
    // The cast is needed because the ctype functions are undefined for negative char values.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated negative, so that the lowest value fits; a longer number stays at the limit.
    int64_t value = 0;
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Division rounds towards zero, so this is the smallest value that can still take the
        // digit. With value at -922337203685477580, a digit 8 passes and gives exactly the lowest
        // number, while a 9 is held at the limit. Once there, further digits leave it there.
        if (value < (kLowest + digit) / 10) {
            value = kLowest;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) {
        return value;
    }
    // The lowest value has no positive counterpart, so negating it would overflow;
    // "9223372036854775808" gives the maximum instead.
    return value == kLowest ? std::numeric_limits<int64_t>::max() : -value;
}

void CIniStore::Clear() {
    m_sections.clear();
    m_count = 0;
}
