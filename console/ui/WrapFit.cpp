/*
 * Splits text at spaces, packs the words greedily into lines, and has LineFit shorten what is
 * still too wide. NarrowestWidth runs the same packing at trial widths, so its answer matches the
 * line breaks that Lines makes.
 */
#include "console/ui/WrapFit.h"

#include <algorithm>

std::vector<std::string> WrapFit::Words(const std::string& text) {
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin < text.size()) {
        // Without a further space find gives npos, which min turns into the text's end. Runs of
        // spaces give empty pieces, which are dropped.
        const size_t end = std::min(text.find(' ', begin), text.size());
        if (end > begin) {
            words.push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return words;
}

std::vector<std::string> WrapFit::Wrap(const std::vector<std::string>& words, int width,
                                       const Measure& measure) {
    std::vector<std::string> lines;
    for (const std::string& word : words) {
        // The joining space counts too. At one unit a character and width 5, "aa bb cc" becomes
        // "aa bb" and "cc".
        if (!lines.empty() && measure(lines.back() + " " + word) <= width) {
            lines.back() += " " + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
}

std::vector<std::string> WrapFit::Lines(const std::string& text, int width, size_t maxLines,
                                        const Measure& measure) {
    std::vector<std::string> lines = Wrap(Words(text), width, measure);
    if (lines.size() > maxLines) {
        // Must come before the index maxLines - 1, which would wrap around for zero.
        if (maxLines == 0) {
            return {};
        }
        std::string rest = lines[maxLines - 1];
        for (size_t i = maxLines; i < lines.size(); ++i) {
            rest += " " + lines[i];
        }
        lines.resize(maxLines);
        lines.back() = rest;
    }
    for (std::string& line : lines) {
        line = LineFit::Fit(line, 0, LineFit::kWholeLine, width, measure);
    }
    return lines;
}

int WrapFit::NarrowestWidth(const std::string& text, size_t maxLines, const Measure& measure) {
    const std::vector<std::string> words = Words(text);
    // Starting at the widest word guarantees that no word is cut.
    int low = 0;
    for (const std::string& word : words) {
        low = std::max(low, measure(word));
    }
    int high = std::max(low, measure(text));
    maxLines = std::max<size_t>(maxLines, 1);
    // Fewer lines never come with a narrower width: the narrowest that does is searched for.
    while (low < high) {
        // For "aa bb cc" on two lines, at one unit a character, the search starts with 2 to 8: 5
        // fits, 3 and 4 do not, so 5 is returned.
        const int middle = low + (high - low) / 2;
        if (Wrap(words, middle, measure).size() <= maxLines) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}
