#pragma once

#include <string>
#include <string_view>
#include <vector>

// Delimited text cut into rows of cells by the CSV reader: rows end at a line feed or carriage
// return, cells at the separator. With a quote character, a cell that begins with it (after
// blanks) runs to its closing quote, separators and line breaks included, and a doubled quote
// inside it is one quote; a quote anywhere else is an ordinary character. Without one (quote 0),
// every separator ends a cell. Blanks around an unquoted cell are dropped; empty lines give no
// row. The text must hold no NUL byte.
struct DelimitedCell {
    std::string text;
    bool quoted = false;
};
using DelimitedRow = std::vector<DelimitedCell>;

// Throws std::bad_alloc when the reader runs out of memory.
std::vector<DelimitedRow> SplitDelimited(std::string_view text, char separator, char quote);
