#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reading decimal integers from texts as the C library's conversions do (leading white space, an
// optional sign, digits up to the first other character), but without their undefined results:
// values beyond the 64-bit range stop at its ends.

// The white space the C library skips before a number: blank, tab, line feed, vertical tab, form
// feed, carriage return.
bool IsAsciiSpace(char c);

// Skips the white space and an optional sign at the start of the text; the index of what follows,
// with `negative` telling whether the sign was a minus.
size_t SkipSpaceAndSign(std::string_view text, bool& negative);

// The integer at the start of the text, as atol reads it; 0 when there is none.
int64_t ReadLeadingInteger(const char* text);

// One "%Nd" conversion of scanf at the cursor: white space is skipped, then at most `width`
// characters (sign included; 0 for no limit) are read. On success the cursor moves past them and
// `digits` tells how many digits there were; otherwise nothing changes.
bool ScanInteger(const char*& cursor, int width, int64_t& value, int& digits);
