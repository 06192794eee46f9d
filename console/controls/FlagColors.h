#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>

// The look of a flag period: its background and text styles by flag colour (green, yellow ...)
// for flags of kind 0, and by kind alone for the other kinds. False, with both styles untouched,
// for a colour or kind that has no look of its own, so that the cell keeps its colours.
bool GetFlagStyles(uint32_t flagColor, uint32_t flagKind, uint32_t& backgroundStyle,
                   uint32_t& textStyle);

// GetFlagStyles read through the process's style table into colours; both stay as they are when
// the flag has no look of its own or no style table is installed.
void GetFlagColors(uint32_t flagColor, uint32_t flagKind, COLORREF& background, COLORREF& text);

// The flag colour (bits 16-18) and kind (bits 19-21) of a flag word.
inline uint32_t FlagColorOf(uint32_t flagWord) {
    return (flagWord >> 16) & 0x7;
}
inline uint32_t FlagKindOf(uint32_t flagWord) {
    return (flagWord >> 19) & 0x7;
}
