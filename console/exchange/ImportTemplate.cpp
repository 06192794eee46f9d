/*
 * Converts a template between its text file and a name with a map of column positions. Loading
 * checks the size first, takes the first line as the name and passes each later non-empty line
 * through SetColumn, so the map holds no negative position. Writing walks the same map, which
 * gives the lines their key order.
 */
#include "console/exchange/ImportTemplate.h"

#include <algorithm>
#include <limits>

namespace {

// The number the text begins with, as atoi reads it, held within 32 bits.
int32_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Held at 2147483648, one above the 32-bit maximum, so that the minimum can still be
        // reached after the sign is applied and long digit runs cannot overflow 64 bits.
        // "99999999999" ends as 2147483647, and with a minus sign as -2147483648.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'),
                                  int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

CImportTemplate::~CImportTemplate() = default;

int32_t CImportTemplate::GetColumn(const std::string& key) const {
    const auto found = m_columns.find(key);
    return found == m_columns.end() ? -1 : found->second;
}

void CImportTemplate::SetColumn(const std::string& key, int32_t position) {
    if (position < 0) {
        m_columns.erase(key);
    } else {
        m_columns[key] = position;
    }
}

bool CImportTemplate::Load(const std::string& path, std::string_view content) {
    // Without a NUL, find gives npos and substr keeps the whole content.
    content = content.substr(0, content.find('\0'));
    // An unfinished last line adds one: "a\nb" and "a\nb\n" both count as 2 lines.
    const size_t lines = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) +
                         (!content.empty() && content.back() != '\n' ? 1 : 0);
    if (content.size() > kMaxBytes || lines > kMaxLines) {
        return false;
    }
    m_path = path;
    size_t end = content.find('\n');
    m_name = std::string(WithoutCarriageReturn(content.substr(0, end)));
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = content.find('\n', start);
        const std::string_view line = WithoutCarriageReturn(content.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (line.empty()) {
            continue;
        }
        const size_t semicolon = line.find(';');
        const std::string key(line.substr(0, semicolon));
        // A repeated key takes the position of its last line, and a negative number removes it:
        // "No;3" followed by "No;-1" leaves no entry for No.
        SetColumn(key, semicolon == std::string_view::npos
                           ? 0
                           : LeadingNumber(line.substr(semicolon + 1)));
    }
    return true;
}

std::vector<uint8_t> CImportTemplate::ToBytes() const {
    std::string text = m_name + "\r\n";
    for (const auto& [key, position] : m_columns) {
        text += key + ";" + std::to_string(position) + "\r\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}
