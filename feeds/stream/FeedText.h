#pragma once

#include <cstdint>
#include <string>

// The small text pieces that every feed's record builders share: hexadecimal numbers and
// times, clock times of the scoreboard records and the letter of a flag state.

// Upper-case hexadecimal of the value taken as unsigned: -1 gives "FFFFFFFF".
std::string FormatHex(int32_t value);

// A time in milliseconds (inMilliseconds) or in units of 1/10000 s, hexadecimal. The unset time
// gives "0"; a time of 51 days or more counts as its time of day.
std::string FormatHexTime(int64_t timeUs, bool inMilliseconds);

// FormatFeedTimeText with the unset time taken as 0.
std::string FormatFeedTime(int64_t timeUs, bool shortForm, int decimals);

// "HH:MM:SS" with the hours not limited to 24; in the short form, when there are no hours,
// "M:SS" or, without minutes, "S". Decimals 1 to 4 append that many digits of the second,
// truncated; other values append none. A time of 51 days or more counts as its time of day. A
// negative time is written as its magnitude after a "-".
std::string FormatFeedTimeText(int64_t timeUs, bool shortForm, int decimals);

// The first `characters` characters of a UTF-8 text (the whole text when it has fewer); a cut
// never falls inside a character.
std::string Utf8Head(const std::string& text, size_t characters);

// "%.*g" of the value as the C locale writes it: at most `digits` significant digits, no
// trailing zeros, the exponent form ("1e+04") for large and tiny values.
std::string FormatSignificant(double value, int digits);

// The letter of a flag state: flag code 0 warm-up, 1 green, 2 yellow, 3 yellow not counting,
// 4 red; flag kind 0 normal, 1 white, 2 finish, 3 extra. ' ' where no letter applies.
char GetFlagLetter(int flagCode, int flagKind);
// The same for a flag word: the code in bits 16-18, the kind in bits 19-21.
char GetFlagLetterFromWord(uint32_t flags);
