#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The announcement editor's rules apart from its window: the type list's entry of the type bits
// and the bits written back (the editor owns only the two low bits; the other six are kept), and
// the text's limit, counted in characters of its UTF-8 text.
class AnnouncementRules {
public:
    static constexpr uint8_t kPrintout = 0x1;
    static constexpr uint8_t kRaceControl = 0x2;
    static constexpr size_t kMaxTextCharacters = 100;

    // The type list's entry for the bits: 0 with 0x1, else 1 with 0x2, else the entry shown.
    static int TypeIndex(uint8_t bits, int shown);
    // The old bits with the two low ones replaced: 0x1 for entry 0, 0x2 for any other.
    static uint8_t TypeBits(uint8_t oldBits, int index);
    // The number of characters of a UTF-8 text (continuation bytes do not count).
    static size_t CharacterCount(const std::string& text);
    static bool TextFits(const std::string& text);
    // The text cut to at most the limit's characters, never inside a character.
    static std::string Limited(const std::string& text);
};
