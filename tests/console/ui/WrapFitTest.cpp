// A text wrapped onto a few lines of a width: where the lines break, what is cut when the room is
// short, and the narrowest width that holds the text whole.
#include "console/ui/WrapFit.h"
#include "tests/console/ui/TenPixelsACharacter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs WrapFit over tables of texts with a measure of ten pixels a character, so a width of 120
// means twelve characters and this 25-character note needs 250. One test compares the wrapped
// lines themselves. The other takes the width NarrowestWidth returns and feeds it back into Lines,
// to prove that it is enough and that one pixel less is not.
const std::string kNote = "use the Enter key to page";
// Counts as one character: "Enter key t" plus this mark fills exactly 120 pixels.
const std::string kCut = LineFit::kEllipsis;

struct WrapCase {
    const char* what;
    std::string text;
    int width;
    size_t maxLines;
    std::vector<std::string> lines;
};

TEST(WrapFitTest, LinesBreakAtSpacesAndTheLastLineIsCutWhenTheRoomIsShort) {
    // At width 120, "use the Enter" would need 130, so the line breaks before "Enter"; "Enter key
    // to" needs exactly 120 and still fits.
    const std::vector<WrapCase> cases = {
        {"fits on one line", kNote, 250, 3, {kNote}},
        {"breaks before the word that does not fit",
         kNote,
         120,
         3,
         {"use the", "Enter key to", "page"}},
        {"a line may be exactly as wide", kNote, 90, 3, {"use the", "Enter key", "to page"}},
        {"runs of spaces count as one", "use  the   Enter", 120, 3, {"use the", "Enter"}},
        {"the last line takes the rest, cut", kNote, 120, 2, {"use the", "Enter key t" + kCut}},
        {"one line: the whole text cut", kNote, 100, 1, {"use the E" + kCut}},
        {"a word wider than the line stands alone, cut",
         "a transponder b",
         60,
         3,
         {"a", "trans" + kCut, "b"}},
        {"no room for a line", kNote, 120, 0, {}},
        {"no text", "", 120, 3, {}},
    };
    for (const WrapCase& test : cases) {
        EXPECT_EQ(WrapFit::Lines(test.text, test.width, test.maxLines, TenPixelsACharacter),
                  test.lines)
            << test.what;
    }
}

struct WidthCase {
    const char* what;
    std::string text;
    size_t maxLines;
    int width;
};

TEST(WrapFitTest, TheNarrowestWidthHoldsTheTextWholeInItsLines) {
    // With three lines, the longest is "Enter key" at 90. With nine allowed, the widest word,
    // "Enter", sets the floor at 50.
    const std::vector<WidthCase> cases = {
        {"one line: the whole text", kNote, 1, 250},
        {"two lines", kNote, 2, 130},  // "use the Enter" / "key to page"
        {"three lines", kNote, 3, 90},
        {"never below the widest word", kNote, 9, 50},
        {"no text", "", 3, 0},
    };
    for (const WidthCase& test : cases) {
        const int width = WrapFit::NarrowestWidth(test.text, test.maxLines, TenPixelsACharacter);
        EXPECT_EQ(width, test.width) << test.what;
        // Nothing is cut at that width, and at one pixel less something is.
        const std::vector<std::string> lines =
            WrapFit::Lines(test.text, width, test.maxLines, TenPixelsACharacter);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(kCut), std::string::npos) << test.what << ": " << line;
        }
        // Empty text gives width 0, and there is no narrower width to try.
        if (width > 0) {
            bool cut = false;
            for (const std::string& line :
                 WrapFit::Lines(test.text, width - 1, test.maxLines, TenPixelsACharacter)) {
                // Gathered over all lines, because the cut may fall on any of them, not just the
                // last.
                cut = cut || line.find(kCut) != std::string::npos;
            }
            EXPECT_TRUE(cut) << test.what << " at " << width - 1;
        }
    }
}

}  // namespace
