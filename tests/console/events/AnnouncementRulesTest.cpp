// The announcement editor's rules: the type entry of the stored bits and the bits written back
// with the six bits the editor does not own kept, and the 100-character limit counted in
// characters of the UTF-8 text.
#include "console/events/AnnouncementRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(AnnouncementRules, TypeBitsRoundTripKeepingTheBitsTheEditorDoesNotOwn) {
    struct Case {
        uint8_t stored;
        int shown;   // the entry the list shows
        int chosen;  // the entry the operator leaves selected
        uint8_t saved;
    };
    const Case cases[] = {
        {0x0, 0, 0, 0x1},  // a new announcement, printout
        {0x0, 0, 1, 0x2},  // a new one for race control
        {0x3, 0, 1, 0x2},  // both bits show the printout; race control keeps only 0x2
        {0x2, 1, 1, 0x2},   {0x1, 0, 0, 0x1},   {0xF1, 0, 1, 0xF2},  // foreign bits survive
        {0xA6, 1, 0, 0xA5}, {0xFC, 0, 1, 0xFE},  // no type bit: the entry shown stays, the other
                                                 // bits stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        const int shown = AnnouncementRules::TypeIndex(c.stored, 0);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(AnnouncementRules::TypeBits(c.stored, c.chosen), c.saved);
        // Saved and read again, the entry chosen comes back.
        EXPECT_EQ(AnnouncementRules::TypeIndex(c.saved, 0), c.chosen);
    }
    EXPECT_EQ(AnnouncementRules::TypeIndex(0xFC, 1), 1) << "no type bit leaves the selection";
}

TEST(AnnouncementRules, TheTextLimitCountsCharactersNotBytes) {
    const std::string ascii100(100, 'a');
    std::string umlauts100;
    for (int i = 0; i < 100; ++i) {
        umlauts100 += "\xC3\xBC";  // ü, two bytes
    }
    struct Case {
        std::string text;
        size_t characters;
        bool fits;
    };
    const Case cases[] = {
        {"", 0, true},
        {ascii100, 100, true},
        {ascii100 + "b", 101, false},
        {umlauts100, 100, true},
        {umlauts100 + "\xE2\x82\xAC", 101, false},  // a three-byte euro sign over the limit
        {std::string(150, 'x'), 150, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnnouncementRules::CharacterCount(c.text), c.characters);
        EXPECT_EQ(AnnouncementRules::TextFits(c.text), c.fits) << c.characters;
        const std::string limited = AnnouncementRules::Limited(c.text);
        EXPECT_TRUE(AnnouncementRules::TextFits(limited));
        EXPECT_EQ(limited, c.fits ? c.text : c.text.substr(0, limited.size()));
    }
    // Cut after the hundredth two-byte character, never inside one.
    EXPECT_EQ(AnnouncementRules::Limited(umlauts100 + "\xC3\xBC"), umlauts100);
    EXPECT_EQ(AnnouncementRules::Limited(std::string(99, 'a') + "\xE2\x82\xAC\xE2\x82\xAC"),
              std::string(99, 'a') + "\xE2\x82\xAC");
}

}  // namespace
