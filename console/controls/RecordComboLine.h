#pragma once

#include "console/ui/LineFit.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One line of a record selector: its text, pictures (-1: none), indent in levels, and item data:
// the record's id with its kind bits, or the header value of its selector. The part of the text
// that a box too narrow for the line cuts first: the bytes [cutBegin, cutEnd).
struct RecordComboLine {
    std::string text;
    int image = -1;
    int selectedImage = -1;
    int indent = 0;
    int64_t itemData = 0;
    size_t cutBegin = 0;
    size_t cutEnd = LineFit::kWholeLine;
};
