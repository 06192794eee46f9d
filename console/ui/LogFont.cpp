/*
 * Converts between the stored font fields and the drawing font, and shortens face names to what a
 * logical font can hold. Going to the drawing font fills in defaults for unset values; coming back
 * overwrites just the fields the drawing font knows.
 */
#include "console/ui/LogFont.h"

#include <cstdlib>

namespace {

// The bytes of the UTF-8 character that starts with the byte (1 for a stray byte).
size_t CharacterLength(unsigned char lead) {
    // Tested from the highest lead byte down, because a four-byte lead also passes the lower
    // limits.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

}  // namespace

ZFontSpec LogFont::ToFontSpec(const LogFont& font) {
    // The sign of the height is dropped: -13 and 13 both give 13 pixels.
    ZFontSpec spec =
        ZFontSpec::Pixels(font.faceName, font.height != 0 ? std::abs(font.height) : kDefaultHeight,
                          font.weight > 0 ? font.weight : kNormalWeight);
    spec.italic = font.italic != 0;
    spec.underline = font.underline != 0;
    spec.escapement = font.escapement;
    return spec;
}

LogFont LogFont::FromFontSpec(const ZFontSpec& spec, LogFont kept) {
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points are 14.67 pixels and give
    // (1056 + 36) / 72 = 15.
    const int pixels = spec.inPoints ? (spec.height * 96 + 36) / 72 : spec.height;
    kept.height = -pixels;
    kept.weight = spec.weight;
    kept.italic = spec.italic ? 1 : 0;
    kept.underline = spec.underline ? 1 : 0;
    kept.escapement = spec.escapement;
    kept.faceName = CutFaceName(spec.face);
    return kept;
}

std::string LogFont::CutFaceName(const std::string& name) {
    size_t units = 0;
    size_t end = 0;
    while (end < name.size()) {
        const size_t length = CharacterLength(static_cast<unsigned char>(name[end]));
        // A four-byte UTF-8 character takes a surrogate pair in UTF-16.
        const size_t characterUnits = length == 4 ? 2 : 1;
        // At 30 units a four-byte character would make 32, so the name ends before it; a character
        // cut off by the end of the string is dropped too.
        if (units + characterUnits > kMaxFaceUnits || end + length > name.size()) {
            break;
        }
        units += characterUnits;
        end += length;
    }
    return name.substr(0, end);
}
