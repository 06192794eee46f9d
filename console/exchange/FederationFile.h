#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A federation's competition, as its two fixed-column files hold it: the competitor file (named
// "C<distance>M…", a header line with the competition's name, then one line per competitor,
// consecutive lines with one heat key forming a heat of one or two) and its companion (the same
// path with "A" for the name's first letter), whose lines give each competitor number its two
// transponders. Both are windows-1252 text; fields are cut by character position before they are
// converted, and every text handed out is UTF-8. No Qt; any thread.
class FederationFile {
public:
    // One competitor line, its fields with trailing blanks removed.
    struct Line {
        std::string heatKey;
        std::string number;
        std::string firstName;
        std::string lastName;
        std::vector<std::string> texts;  // the four additional texts, in order
        std::string registration;
        // Its length in characters: a second line of ten or fewer is no competitor.
        size_t length = 0;
    };
    struct Heat {
        std::string key;
        std::vector<Line> lines;  // one or two
    };

    // The laps of a heat from the file name's distance in metres, a lap being 400 m begun; none
    // when the name does not read "C<number>M".
    static std::optional<uint16_t> LapsFromPath(const std::string& path);
    static std::string CompanionPath(const std::string& path);
    // "0" and the path's last two characters: how the competition's group is known again.
    static std::string GroupKey(const std::string& path);
    // One competitor line (windows-1252) cut into its fields.
    static Line ParseLine(const std::string& line);

    // Reads the competitor file's bytes and the companion's (empty when there is none). False
    // when the text has no header line or its name is three characters or fewer.
    bool Read(const std::string& competitorBytes, const std::string& companionBytes);

    const std::string& GetName() const { return m_name; }
    // The heats before the first key that is not a number from 1 to 98.
    const std::vector<Heat>& GetHeats() const { return m_heats; }
    // Transponders 1 and 2 of the number from the first companion line after the first that
    // carries that whole number; zeros when none does.
    std::pair<uint32_t, uint32_t> TranspondersOf(const std::string& number) const;

private:
    std::string m_name;
    std::vector<Heat> m_heats;
    std::vector<std::string> m_companionLines;
};
