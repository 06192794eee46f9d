#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Escaping, string and number texts used throughout both programs. Everything here is
// independent of the process locale: case mapping touches ASCII letters only, and numbers are
// written and read with a "." whatever setlocale chose. All functions may be called from any
// thread.

// "<", "&", ">", "'" and the double quote as their XML entities.
std::string XmlEncode(std::string_view text);
// Turns "&lt;", "&amp;", "&gt;", "&apos;" and "&quot;" back into their characters, one level
// only; any other "&" (numeric references included) is copied unchanged.
std::string XmlDecode(std::string_view text);
// Same result as XmlEncode.
std::string EscapeXml(std::string_view text);
// A double quote becomes backslash and quote, a backslash two backslashes.
std::string EscapeBackslashQuotes(std::string_view text);
// Copies `text`, replacing each character found in `characters` by the entry of `replacements`
// at the same index (characters without an entry are copied).
std::string ReplaceChars(std::string_view text, std::string_view characters,
                         std::span<const std::string_view> replacements);
// Doubles every "&" so that a control caption shows it rather than underlining the next letter.
std::string EscapeAmpersands(std::string_view text);
// Replaces each of " * / : < > ? [ \ ] { | } by a blank, or by "_" in the first position, where
// a blank also becomes "_".
void MakeValidFileName(std::string& name);

// -1, 0 or 1, comparing bytes after upper-casing ASCII letters; a prefix is the smaller text.
int CompareNoCase(std::string_view first, std::string_view second);
void MakeLower(std::string& text);
void MakeUpper(std::string& text);
// Only the blank counts, not tabs or line ends.
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
// Replaces every occurrence left to right, going on after each replacement; an empty `search`
// changes nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
// Cuts the text before the first `delimiter` (and the delimiter) off the front of `source` and
// returns it. Without a delimiter it returns all of `source` less its first carriage return and
// first line feed, and empties `source`. `sourceWasEmpty` tells whether there was nothing to cut;
// callers split a line by calling this until it is set.
std::string ExtractToken(std::string& source, char delimiter, bool& sourceWasEmpty);
// Whether the first `count` bytes of the UTF-8 form of `text` are all digits, "." or ",";
// `resultWhenEmpty` for an empty text or a count of 0.
bool IsNumericText(const std::u16string& text, size_t count, bool resultWhenEmpty);
// `minimum` when below it, else `maximum` when above it, else `value`.
int ClampInt(int value, int minimum, int maximum);

// "%g" of the value; "0" for exactly zero and "--" for any other value within 0.0001 of zero.
std::string FormatDouble(double value);
// As FormatDouble, but "0" for every value within 0.0001 of zero.
std::string FormatDoubleShort(double value);
// "%.15g" of the value: the form stored documents keep numbers in, so that a value typed with up
// to fifteen significant digits reads back (ParseDouble) and writes again unchanged.
std::string FormatDoubleStored(double value);
std::string FormatInt64(int64_t value);
// Dotted decimal form of an IPv4 address held in network byte order.
std::string FormatIpAddress(uint32_t address);
// "major.minor.release" from the packed version word, followed by " build <hex>" unless the
// build number is the largest 64-bit value.
std::string FormatVersion(uint32_t version, uint64_t build);
// Six bytes: the four of `low` and the two low ones of `high`, each word low byte first.
std::string FormatMacAddress(uint32_t low, uint32_t high, bool dashes);
// The MAC address of one of our devices from its 24-bit device number.
std::string FormatDeviceMac(uint32_t deviceNumber, bool dashes);

// The C library's strtod as in the "C" locale: leading white space, hexadecimal, "inf" and "nan"
// are accepted, conversion stops at the first character that does not fit, 0 when nothing does.
double ParseDouble(const char* text);
double ParseDouble(const std::string& text);
// A decimal number with an optional sign, fraction and exponent, after leading white space;
// nothing but "." is a decimal separator. Conversion stops at the first character that does not
// fit; 0 when nothing does.
double ParseFloat(std::string_view text);
// The C library's atoi as in the "C" locale: leading white space, an optional sign and decimal
// digits up to the first other character; 0 when there are none. Values beyond the 32-bit
// range give its nearest end.
int32_t ParseInt(std::string_view text);
// The number formed by all decimal digits of the text, in order ("A-12b" gives 12, a text
// without digits 0); a number beyond 18 digits keeps its first 18.
int64_t NumberFromDigits(std::string_view text);
// The length of the longest prefix of at most maxBytes bytes that does not end inside a UTF-8
// character.
size_t Utf8Prefix(std::string_view text, size_t maxBytes);

// strftime of the broken-down time in the C locale (English month and day names), whatever
// locale the process chose: for the texts of protocols.
std::string FormatClassicTime(const char* format, const struct tm& time);
