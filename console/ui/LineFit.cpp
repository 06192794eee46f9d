#include "console/ui/LineFit.h"

#include "core/foundation/TextFunctions.h"

#include <algorithm>

std::string LineFit::Fit(const std::string& line, size_t partBegin, size_t partEnd, int width,
                         const Measure& measure) {
    if (measure(line) <= width) {
        return line;
    }
    partEnd = std::min(partEnd, line.size());
    partBegin = std::min(partBegin, partEnd);
    const std::string cut = CutPart(line, partBegin, partEnd, width, measure);
    if (measure(cut) <= width || (partBegin == 0 && partEnd == line.size())) {
        return cut;
    }
    // The part alone was not enough: what is left is cut from its end. One ellipsis says that
    // text is missing: a cut right behind the part's ellipsis adds no second one.
    std::string rest = CutPart(cut, 0, cut.size(), width, measure);
    const std::string doubled = std::string(kEllipsis) + kEllipsis;
    if (rest.size() >= doubled.size() &&
        rest.compare(rest.size() - doubled.size(), doubled.size(), doubled) == 0) {
        rest.resize(rest.size() - doubled.size() + doubled.size() / 2);
    }
    return rest;
}

std::string LineFit::CutPart(const std::string& line, size_t partBegin, size_t partEnd, int width,
                             const Measure& measure) {
    const std::string head = line.substr(0, partBegin);
    const std::string tail = kEllipsis + line.substr(partEnd);
    const std::string_view part(line.data() + partBegin, partEnd - partBegin);
    size_t kept = part.size();
    while (kept > 0) {
        // One character less of the part at a time, never half a character.
        kept = Utf8Prefix(part, kept - 1);
        std::string fitted = head + std::string(part.substr(0, kept)) + tail;
        if (measure(fitted) <= width) {
            return fitted;
        }
    }
    return head + tail;
}
