#pragma once

#include <cstdint>

class CVxView;
struct ZListCustomDraw;

// The style ids of the text and background colours of a result cell, chosen by the highlight
// code the server puts in the cell (best lap, personal best, leader ...). Codes without a pair
// of their own get the list's plain colours.
struct HighlightStyles {
    uint32_t text;
    uint32_t background;

    static HighlightStyles ForCode(uint32_t code);
    // Colours the list cell from the code of the view's cell at the visible row and view column,
    // through the process's style table; false, with the colours left, without such a cell.
    static bool ColorCell(const CVxView* view, int row, int32_t viewColumn, ZListCustomDraw& draw);
    friend bool operator==(const HighlightStyles&, const HighlightStyles&) = default;
};
