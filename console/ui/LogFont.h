#pragma once

#include "platform/ui/ZFontSpec.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A logical font as files and templates keep it: its fourteen fields, and the one mapping to and
// from the font the console draws with. Fields the drawing font has no place for (width,
// orientation, strike-out, character set, precisions, quality, pitch and family) are kept as they
// were read, so a font written back holds every field.
struct LogFont {
    // The longest face name a logical font holds, in UTF-16 units.
    static constexpr size_t kMaxFaceUnits = 31;
    static constexpr int32_t kDefaultHeight = 16;
    static constexpr int32_t kNormalWeight = 400;

    int32_t height = 0;  // above 0 the cell height, below 0 the character height, pixels
    int32_t width = 0;
    int32_t escapement = 0;  // tenths of a degree; 900 is text turned up by a right angle
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;  // UTF-8

    // The drawing font: the height's size in pixels (a height of 0 gives 16), weight 0 as
    // normal, italic, underline and the escapement as they are.
    static ZFontSpec ToFontSpec(const LogFont& font);
    // The chosen font into the fields, the others kept from `kept`; the height as a character
    // height (negative), points at 96 pixels to the inch.
    static LogFont FromFontSpec(const ZFontSpec& spec, LogFont kept);
    // The face name cut to kMaxFaceUnits UTF-16 units, never inside a character.
    static std::string CutFaceName(const std::string& name);

    friend bool operator==(const LogFont&, const LogFont&) = default;
};
