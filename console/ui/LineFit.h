#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A one-line text made to fit a width: one part of it is cut first, character by character from
// the part's end (never inside a UTF-8 character), with an ellipsis where the cut is; when that
// part is gone and the line is still too wide, the rest is cut from the line's end. A line that
// fits stays as it is. Widths come from `measure`, so the rule holds for any font. Widget-free.
class LineFit {
public:
    static constexpr const char* kEllipsis = "\xE2\x80\xA6";
    // The whole line: a line without a part of its own is cut from its end.
    static constexpr size_t kWholeLine = std::string::npos;

    using Measure = std::function<int(const std::string&)>;

    // The part is the bytes [partBegin, partEnd) of the line (partEnd kWholeLine: to its end).
    static std::string Fit(const std::string& line, size_t partBegin, size_t partEnd, int width,
                           const Measure& measure);

private:
    // The part cut until the line fits; with the part gone the ellipsis alone stands for it.
    static std::string CutPart(const std::string& line, size_t partBegin, size_t partEnd, int width,
                               const Measure& measure);
};
