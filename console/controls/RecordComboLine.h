#pragma once

#include <cstdint>
#include <string>

// One line of a record selector: its text, pictures (-1: none), indent in levels, and item data:
// the record's id with its kind bits, or the header value of its selector.
struct RecordComboLine {
    std::string text;
    int image = -1;
    int selectedImage = -1;
    int indent = 0;
    int64_t itemData = 0;
};
