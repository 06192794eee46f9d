#pragma once

#include <string>
#include <string_view>

// The white space a page holds between the rows and cells of its tables: between a table's or a
// row's tag and the row or cell that follows, and after a cell or row up to the next one or the
// end of its row or table. A browser shows nothing of it, yet the console's browser makes a text
// node of each run and carries it through the whole page load; a standings page, one cell a
// line, holds tens of thousands of such runs.
//
// Everything else is kept as it stands: the text of cells, white space between words and inline
// elements, comments, and the contents of "pre", "textarea", "script", "style", "xmp", "listing"
// and "plaintext". A page the scan cannot follow (a tag without its ">") keeps the rest as it is.
class HtmlTableSpace {
public:
    static std::string Drop(std::string_view html);
};
