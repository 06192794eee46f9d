#pragma once

#include <cstdint>

// The style ids of the text and background colours of a result cell, chosen by the highlight
// code the server puts in the cell (best lap, personal best, leader ...). Codes without a pair
// of their own get the list's plain colours.
struct HighlightStyles {
    uint32_t text;
    uint32_t background;

    static HighlightStyles ForCode(uint32_t code);
    friend bool operator==(const HighlightStyles&, const HighlightStyles&) = default;
};
