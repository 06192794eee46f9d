#pragma once

#include <string>

// The width of a text for the tests of the fitting rules: ten pixels a character, whatever its
// bytes, so that a case's widths read as counts of characters.
inline int TenPixelsACharacter(const std::string& text) {
    int width = 0;
    for (const unsigned char c : text) {
        width += (c & 0xC0) == 0x80 ? 0 : 10;
    }
    return width;
}
