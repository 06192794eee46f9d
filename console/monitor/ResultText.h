#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The small texts of the result monitor designer: colours, alignments and position expressions,
// as the designer's files and pages keep them. No window, no Qt.

// Reads "rgb(r, g, b)" (each blank of the form matches any white space, also none; each number
// has an optional sign and is taken modulo 2^32, of which the low 8 bits are kept) or, failing
// that, "#rrggbb" (at most two hexadecimal digits each). False, with `color` unchanged, for any
// other text. The letters are compared as given: callers that accept any case lower-case first.
bool ParseColorText(std::string_view text, COLORREF& color);
// "rgb(r, g, b)".
std::string FormatColorText(COLORREF color);

// The DT_* flags of the words found anywhere in the text: "right" 2, else "hcenter" 1; "bottom"
// 8, else "vcenter" 4. Text without any of them gives 0 (left, top).
unsigned ParseAlignment(std::string_view text);
// "left", "hcenter" or "right", then ";", then "top", "vcenter" or "bottom".
std::string FormatAlignment(unsigned flags);

// Unsigned decimal numbers joined by + - * /, applied strictly from left to right in 32-bit two's
// complement (wrapping, never undefined): blanks are skipped, a missing number counts 0, the
// first other character ends the evaluation, a division by 0 gives 0 and INT_MIN / -1 INT_MIN.
int32_t EvaluatePositionExpression(std::string_view text);

// A decimal integer as the designer's files write one: leading white space, an optional sign and
// digits, taken modulo 2^32; 0 when there is no digit.
int32_t ReadDecimalText(std::string_view text);
