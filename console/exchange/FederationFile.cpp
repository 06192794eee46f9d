/*
 * Cuts a competition's two windows-1252 texts into heats, competitor lines and transponder
 * numbers. Read splits both texts into lines, takes the name from the competitor file's first line
 * and groups the lines after it into heats through ParseLine; the companion's lines are kept
 * unconverted. TranspondersOf searches those kept lines later, so it gives zeros until Read has
 * run. The path functions look at the path alone and open no file.
 */
#include "console/exchange/FederationFile.h"

#include "core/foundation/TextEncoding.h"
#include "core/foundation/TransponderCodes.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr unsigned kCodePage = 1252;
constexpr int kMetresPerLap = 400;
constexpr size_t kNameStart = 15;
constexpr size_t kShortestName = 4;
constexpr size_t kShortestSecondLine = 11;
constexpr int kLastHeat = 98;

// The file's lines, a CR before the LF dropped; a last line without a line end is read whole,
// and a text ended by a line end has no empty line after it.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        end = ended ? end : text.size();
        std::string line = text.substr(start, end - start);
        if (ended && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        // For a last line without LF this is one past the text's size, which ends the loop; an
        // empty line in the middle is kept as an empty string.
        start = end + 1;
    }
    return lines;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

// The characters [start, start + length) of a line, as many as it has; trailing blanks removed.
std::string Field(const std::string& line, size_t start, size_t length) {
    // The test on start also keeps substr from throwing on a line that ends before the field.
    return start < line.size() ? TrimRight(line.substr(start, length)) : std::string();
}

std::string Utf8(const std::string& text) {
    return CodePageStringToUtf8(text, kCodePage);
}

// The heat key read as a number: leading blanks, then digits; 0 when there are none.
int HeatNumber(const std::string& key) {
    // An all-blank key gives npos here, which fails the loop's test at once and leaves 0. Reading
    // stops at the first other character, so " 7A" is 7.
    size_t at = key.find_first_not_of(' ');
    int number = 0;
    for (; at < key.size() && key[at] >= '0' && key[at] <= '9'; ++at) {
        number = number * 10 + (key[at] - '0');
    }
    return number;
}

}  // namespace

std::optional<uint16_t> FederationFile::LapsFromPath(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    int distance = 0;
    char metres = 0;
    // The upper bound makes the laps fit 16 bits. The name's "M" must be a capital.
    if (std::sscanf(name.c_str(), "C%d%c", &distance, &metres) != 2 || metres != 'M' ||
        distance <= 0 || distance > 0xFFFF * kMetresPerLap) {
        return std::nullopt;
    }
    // Rounds up to whole laps: 1500 m gives 1899 / 400 = 4, and 400 m gives 799 / 400 = 1.
    return static_cast<uint16_t>((distance + kMetresPerLap - 1) / kMetresPerLap);
}

std::string FederationFile::CompanionPath(const std::string& path) {
    std::filesystem::path companion(path);
    std::string name = companion.filename().string();
    if (name.empty()) {
        return path;
    }
    name[0] = 'A';
    return companion.replace_filename(name).string();
}

std::string FederationFile::GroupKey(const std::string& path) {
    return "0" + (path.size() >= 2 ? path.substr(path.size() - 2) : path);
}

FederationFile::Line FederationFile::ParseLine(const std::string& line) {
    Line parsed;
    parsed.length = line.size();
    parsed.heatKey = Utf8(Field(line, 0, 3));
    parsed.number = Utf8(Field(line, 6, 3));
    // The first blank parts the names: "Anna de Vries" becomes "Anna" and "de Vries". A single
    // word is taken as the last name.
    const std::string name = Field(line, 10, 26);
    const size_t blank = name.find(' ');
    if (blank == std::string::npos) {
        parsed.lastName = Utf8(name);
    } else {
        parsed.firstName = Utf8(name.substr(0, blank));
        const size_t last = name.find_first_not_of(' ', blank);
        parsed.lastName = last == std::string::npos ? std::string() : Utf8(name.substr(last));
    }
    // The texts are not adjacent: columns 48 to 55, between the second and the third, hold the
    // registration.
    parsed.texts = {Utf8(Field(line, 36, 8)), Utf8(Field(line, 44, 4)), Utf8(Field(line, 56, 17)),
                    Utf8(Field(line, 73, 11))};
    parsed.registration = Utf8(Field(line, 48, 8));
    return parsed;
}

bool FederationFile::Read(const std::string& competitorBytes, const std::string& companionBytes) {
    m_name.clear();
    m_heats.clear();
    m_companionLines = SplitLines(companionBytes);
    if (competitorBytes.find('\n') == std::string::npos) {
        return false;
    }
    // The LF found above guarantees at least one line, so lines[0] exists.
    const std::vector<std::string> lines = SplitLines(competitorBytes);
    const std::string name = lines[0].size() > kNameStart ? lines[0].substr(kNameStart) : "";
    if (name.size() < kShortestName) {
        return false;
    }
    m_name = Utf8(TrimRight(name));
    for (size_t at = 1; at < lines.size();) {
        const std::string key = lines[at].substr(0, 3);
        const int number = HeatNumber(key);
        if (number < 1 || number > kLastHeat) {
            // The first key out of range ends the reading, not just its line. A blank line has the
            // number 0 and so ends it too.
            break;
        }
        Heat heat{Utf8(TrimRight(key)), {ParseLine(lines[at])}};
        ++at;
        // The raw three characters are compared, so " 12" and "12 " are different heats. A second
        // line that is too short is still consumed, leaving a heat of one; a third line with the
        // key starts another heat.
        if (at < lines.size() && lines[at].compare(0, 3, key) == 0) {
            if (lines[at].size() >= kShortestSecondLine) {
                heat.lines.push_back(ParseLine(lines[at]));
            }
            ++at;
        }
        m_heats.push_back(std::move(heat));
    }
    return true;
}

std::pair<uint32_t, uint32_t> FederationFile::TranspondersOf(const std::string& number) const {
    // An empty number would match the start of any line.
    if (number.empty()) {
        return {0, 0};
    }
    for (size_t at = 1; at < m_companionLines.size(); ++at) {
        const std::string& line = m_companionLines[at];
        // The whole number: 12 must not take the line of 123.
        const std::string text = Utf8(line);
        if (text.compare(0, number.size(), number) != 0 ||
            (text.size() > number.size() && text[number.size()] != ' ' &&
             text[number.size()] != '\t')) {
            continue;
        }
        // The number was compared in UTF-8, but the codes are cut from the unconverted line, where
        // one byte is one column; after conversion an accented letter would shift them.
        return {ParseTransponderCode(Field(line, 13, 8).c_str()),
                ParseTransponderCode(Field(line, 23, 8).c_str())};
    }
    return {0, 0};
}
