#pragma once

#include <string>

// A cell a virtual list asks its owner for: row and list column index in, UTF-8 text out.
struct ZListItem {
    int item = 0;
    int subItem = 0;
    std::string text;
};
