/*
 * Reads INI text into sections of lines, edits entries in place and writes the lines back, so
 * comments and unknown lines survive a rewrite. Parse splits the text and ParseLine marks which
 * lines are entries. Get and Set find a section, then scan its lines in order, so of duplicate
 * sections or entries the first is read and changed. Serialize writes only each line's text, so
 * Set must keep that text and the parsed name in step.
 */
#include "console/ui/ZProfileDocument.h"

#include "core/foundation/XmlCodePoints.h"

#include <algorithm>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool ZProfileDocument::EqualNames(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool ZProfileDocument::IsValidSectionName(std::string_view name) {
    return IsUtf8Text(name) && name.find_first_of("\r\n]") == std::string_view::npos;
}

// The empty test must come before front() and back(), which are undefined on an empty view. The
// refused first characters and outer blanks match ParseLine: "a " would be read back as "a", and
// ";a" as a comment.
bool ZProfileDocument::IsValidEntryName(std::string_view name) {
    return IsUtf8Text(name) && !name.empty() &&
           name.find_first_of("\r\n=") == std::string_view::npos && name.front() != '[' &&
           name.front() != ';' && name.front() != '#' && !IsBlank(name.front()) &&
           !IsBlank(name.back());
}

ZProfileDocument::Line ZProfileDocument::ParseLine(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view view = line.text;
    const size_t equals = view.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    // For " Width = 5" the "=" is at 7, so nameLength is 7 and the name is "Width"; the blanks
    // stay in the text.
    const std::string_view name = Trim(view.substr(0, equals));
    if (name.empty() || name.front() == ';' || name.front() == '#' || name.front() == '[') {
        return line;
    }
    line.isEntry = true;
    line.nameLength = equals;
    line.name = std::string(name);
    return line;
}

bool ZProfileDocument::Parse(std::string_view text) {
    m_sections.clear();
    if (!IsUtf8Text(text)) {
        return false;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // The headerless section comes first, so back() below is valid even before any header has been
    // read.
    m_sections.push_back(Section{});
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Without a final line feed the rest is the last line; a text that ends in one gives no
        // extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        const std::string_view trimmed = Trim(raw);
        // Blanks around the brackets are dropped, those inside belong to the name. "[A] ; note"
        // does not end in "]", so it stays a plain line of the section before it.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            Section section;
            section.name = std::string(trimmed.substr(1, trimmed.size() - 2));
            section.hasHeader = true;
            m_sections.push_back(std::move(section));
            continue;
        }
        m_sections.back().lines.push_back(ParseLine(std::string(raw)));
    }
    return true;
}

std::string ZProfileDocument::Serialize() const {
    std::string text;
    for (const Section& section : m_sections) {
        if (section.hasHeader) {
            text += "[" + section.name + "]\r\n";
        }
        for (const Line& line : section.lines) {
            text += line.text + "\r\n";
        }
    }
    return text;
}

ZProfileDocument::Section* ZProfileDocument::FindSection(std::string_view name) {
    for (Section& section : m_sections) {
        // The hasHeader test keeps an empty name from matching the lines before the first header.
        if (section.hasHeader && EqualNames(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

const ZProfileDocument::Section* ZProfileDocument::FindSection(std::string_view name) const {
    return const_cast<ZProfileDocument*>(this)->FindSection(name);
}

std::optional<std::string> ZProfileDocument::Get(std::string_view section,
                                                 std::string_view entry) const {
    const Section* found = FindSection(section);
    if (!found) {
        return std::nullopt;
    }
    for (const Line& line : found->lines) {
        if (line.isEntry && EqualNames(line.name, entry)) {
            // nameLength is the index of "=", so "Width= 5" gives " 5" with its blank.
            return line.text.substr(line.nameLength + 1);
        }
    }
    return std::nullopt;
}

void ZProfileDocument::Set(std::string_view section, std::string_view entry,
                           std::string_view value) {
    Section* found = FindSection(section);
    if (!found) {
        if (m_sections.empty()) {
            m_sections.push_back(Section{});
        }
        Section added;
        added.name = std::string(section);
        added.hasHeader = true;
        m_sections.push_back(std::move(added));
        // Taken after push_back, which may move the sections and leave older pointers dangling.
        found = &m_sections.back();
    }
    for (Line& line : found->lines) {
        if (line.isEntry && EqualNames(line.name, entry)) {
            // Keeps the name's spelling and blanks up to "=": setting 7 on "Width = 5" gives
            // "Width =7".
            line.text = line.text.substr(0, line.nameLength + 1) + std::string(value);
            return;
        }
    }
    // After the section's last entry, so that blank lines and comments at its end stay there.
    auto after = std::find_if(found->lines.rbegin(), found->lines.rend(),
                              [](const Line& line) { return line.isEntry; });
    // base() of the reverse iterator is the place just past the last entry: with "a=1", "; note"
    // the new line goes to index 1. Without entries it goes right under the header.
    const auto position = after == found->lines.rend() ? found->lines.begin() : after.base();
    Line line;
    line.text = std::string(entry) + "=" + std::string(value);
    line.isEntry = true;
    line.nameLength = entry.size();
    line.name = std::string(entry);
    found->lines.insert(position, std::move(line));
}
