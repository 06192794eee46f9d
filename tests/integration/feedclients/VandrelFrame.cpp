/*
 * Gives a frame's fields by position and joins its parts for messages, with idText as it came
 * rather than id.
 */
#include "tests/integration/feedclients/VandrelFrame.h"

const std::string& VandrelFrame::Field(size_t index) const {
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

std::string VandrelFrame::Describe() const {
    // A string of one character first, since a char plus a literal would be pointer arithmetic.
    std::string text = std::string(1, letter) + "|" + flag + "|" + idText + "|" + preamble;
    for (const std::string& field : fields) {
        text += "|" + field;
    }
    return text;
}
