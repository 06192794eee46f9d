#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/foundation/FormatArg.h"

// printf-style formatting for texts that may come from outside the program (language files), so
// that a text can never read arguments that aren't there or of another type. A conversion is
// "%" with the flags "-" and "0", a width of up to two digits, an optional length "l" or "ll",
// and one of "s" (text), "d" or "i" (signed), "u" (unsigned) and "x" (hexadecimal); "%%" shows
// "%". A conversion without an argument shows nothing; an integer for "%s" shows its decimal
// digits and a text for a number shows the text. Anything else after a "%" is copied as it
// stands.
std::string SafeFormat(std::string_view format, std::span<const CFormatArg> args);

// The conversion letters of a format in order ("s", "d", "u", "x"; "i" counts as "d"), with "?"
// for each "%" that starts no valid conversion. Two texts that take the same arguments give the
// same result.
std::string GetFormatConversions(std::string_view format);
