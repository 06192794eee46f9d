/*
 * Gives a line's fields by position and joins them again for messages, with the quotes put back
 * but the text in UTF-8.
 */
#include "tests/integration/feedclients/SorvaneLine.h"

const std::string& SorvaneLine::Text(size_t index) const {
    // Static, so the reference returned stays valid.
    static const std::string empty;
    return index < fields.size() ? fields[index].text : empty;
}

std::string SorvaneLine::Describe() const {
    std::string text = tag;
    for (const Field& field : fields) {
        text += field.quoted ? ",\"" + field.text + "\"" : "," + field.text;
    }
    return text;
}
