#pragma once

#include <string>

// A cell a virtual list asks its owner for: row and list column index in, UTF-8 text and the
// index of the cell's picture in the list's image list out (-1: none).
struct ZListItem {
    int item = 0;
    int subItem = 0;
    std::string text;
    int image = -1;
};
