#pragma once

#include "console/ui/LineFit.h"

#include <cstddef>
#include <string>
#include <vector>

// A text wrapped onto lines of a width, for a few lines of text in a fixed room: words go onto a
// line while it fits and lines break at spaces only. A word wider than the width stands alone on
// its line, cut by LineFit; when the text needs more lines than the room holds, the last line
// takes the rest and LineFit cuts it, so that the ellipsis shows where text is missing. Widths
// come from `measure`, so the rule holds for any font. Widget-free.
class WrapFit {
public:
    using Measure = LineFit::Measure;

    static std::vector<std::string> Lines(const std::string& text, int width, size_t maxLines,
                                          const Measure& measure);
    // The narrowest width at which the text takes at most `maxLines` lines with nothing cut (one
    // line at least).
    static int NarrowestWidth(const std::string& text, size_t maxLines, const Measure& measure);

private:
    static std::vector<std::string> Words(const std::string& text);
    // The words wrapped greedily, whatever the number of lines; no line cut.
    static std::vector<std::string> Wrap(const std::vector<std::string>& words, int width,
                                         const Measure& measure);
};
