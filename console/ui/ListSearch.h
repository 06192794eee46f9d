#pragma once

#include <functional>
#include <string>

// A list's find-next: the same text again goes on after the first selected row, a new text
// starts at the top; the search stops at the last row (no wrap-around). Widget-free.
class ListSearch {
public:
    using RowContainsText = std::function<bool(int row, const std::string& lowerText)>;

    // The row found, or -1. The text is compared lower-cased and remembered for the next call.
    int FindNext(const std::string& text, int firstSelectedRow, int rowCount,
                 const RowContainsText& rowContainsText);

private:
    std::string m_lastSearchText;  // lower-cased
};
