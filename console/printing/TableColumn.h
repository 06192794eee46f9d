#pragma once

#include "console/ui/LogFont.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class CPrintDatablock;

// One column of a printed table: the view column it shows (by key; templates older than keys
// carry the column's index instead), its header text, width, alignments, fonts and colours.
struct CTableColumn {
    // Horizontal alignments (the DT_* values) and vertical flags.
    static constexpr int32_t kLeft = 0;
    static constexpr int32_t kCentre = 1;
    static constexpr int32_t kRight = 2;
    static constexpr int32_t kVerticalCentre = 4;
    static constexpr int32_t kBottom = 8;
    static constexpr COLORREF kGrey = 0x00AFAFAF;
    static constexpr COLORREF kWhite = 0x00FFFFFF;

    std::string key;
    int32_t oldIndex = -1;
    std::string title;
    std::string displayText;  // '^' breaks it into lines
    int32_t width = 100;
    int32_t headerAlignment = kLeft;
    int32_t headerVerticalFlags = kVerticalCentre;
    int32_t dataAlignment = kLeft;
    int32_t dataVerticalFlags = kVerticalCentre;
    LogFont headerFont = MakeFont(7, 700);
    LogFont dataFont = MakeFont(7, 400);
    COLORREF headerTextColor = 0;
    COLORREF dataTextColor = 0;
    COLORREF headerBackground = kGrey;
    COLORREF dataBackground = kWhite;

    // Arial of the character height and weight, as every font of a table is made: character
    // set 0, output precision 3, clip precision 2, quality 2, variable-pitch swiss.
    static LogFont MakeFont(int32_t characterHeight, int32_t weight, bool italic = false);
    // A view column's alignment (0 left, 1 right, 2 centre) as a column's.
    static int32_t FromViewAlignment(int32_t viewAlignment);

    // The column's record in a template of the version.
    void Serialize(CPrintDatablock& block, int32_t version, bool writing);

    friend bool operator==(const CTableColumn&, const CTableColumn&) = default;
};

// A logical font's record in a template: its fields in the alphabetical order of their names. A
// face name read is cut to what a logical font holds.
void SerializeFontRecord(CPrintDatablock& block, LogFont& font, bool writing);
