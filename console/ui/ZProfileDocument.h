#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The profile file's text as lines grouped in sections. Section and entry names compare without
// regard to ASCII case and keep the case first written; an entry's value is everything after its
// first "=". Lines that are neither a section header nor an entry (comments, blank lines,
// anything else) are kept as they are. Written with CRLF line ends; read with LF or CRLF.
class ZProfileDocument {
public:
    // Reads the file's text; false (and the document empty) when it is no text file: a NUL byte
    // or invalid UTF-8. A UTF-8 byte-order mark at the start is skipped.
    bool Parse(std::string_view text);
    std::string Serialize() const;

    std::optional<std::string> Get(std::string_view section, std::string_view entry) const;
    // Sets the entry, adding the section and the entry when missing.
    void Set(std::string_view section, std::string_view entry, std::string_view value);

    // A section name may hold any text but CR, LF and "]"; an entry name any text but CR, LF and
    // "=", and neither starts with "[", ";" or "#" nor starts or ends with a blank.
    static bool IsValidSectionName(std::string_view name);
    static bool IsValidEntryName(std::string_view name);

    static bool EqualNames(std::string_view a, std::string_view b);

private:
    struct Line {
        std::string text;
        bool isEntry = false;
        size_t nameLength = 0;  // the entry's name is text[0, nameLength) after trimming
        std::string name;
    };
    struct Section {
        std::string name;
        bool hasHeader = false;  // the lines before the first header have none
        std::vector<Line> lines;
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    static Line ParseLine(std::string line);

    std::vector<Section> m_sections;
};
