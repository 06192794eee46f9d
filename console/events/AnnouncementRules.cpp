/*
 * Converts between type bits and the combo index, and measures UTF-8 text in characters rather
 * than bytes.
 */
#include "console/events/AnnouncementRules.h"

namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

}  // namespace

// Printout wins when both bits are set; with neither, the caller's index stays.
int AnnouncementRules::TypeIndex(uint8_t bits, int shown) {
    if ((bits & kPrintout) != 0) {
        return 0;
    }
    if ((bits & kRaceControl) != 0) {
        return 1;
    }
    return shown;
}

uint8_t AnnouncementRules::TypeBits(uint8_t oldBits, int index) {
    const auto kept = static_cast<uint8_t>(oldBits & ~(kPrintout | kRaceControl));
    return static_cast<uint8_t>(kept | (index == 0 ? kPrintout : kRaceControl));
}

// Counts the bytes that start a character: "é" is C3 A9, and A9 is skipped, giving 1.
size_t AnnouncementRules::CharacterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text) {
        if (!Continuation(c)) {
            ++count;
        }
    }
    return count;
}

bool AnnouncementRules::TextFits(const std::string& text) {
    return CharacterCount(text) <= kMaxTextCharacters;
}

std::string AnnouncementRules::Limited(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cuts at the first byte of the character over the limit, so no character is split.
        if (!Continuation(text[i]) && ++count > kMaxTextCharacters) {
            return text.substr(0, i);
        }
    }
    return text;
}
