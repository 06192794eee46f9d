#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Code points of UTF-8 and UTF-16 texts, one at a time. Readers move the pointer past what they
// read and never read at or beyond `end`.

// The code point of the UTF-8 sequence at `bytes`, -1 for an invalid or cut-off sequence (the
// pointer then moves past the bytes looked at). Lead bytes 0x80-0xBF count as two-byte leads and
// overlong forms are accepted.
int32_t DecodeUtf8CodePoint(const unsigned char*& bytes, const unsigned char* end);

// The code point at `units`: a surrogate is combined with the unit after it, whichever halves
// they are. -1 at the end or before a zero unit.
int32_t DecodeUtf16CodePoint(const char16_t*& units, const char16_t* end);

// Write one code point at buffer[index] (two units or up to four bytes) and return the index
// after it; a null buffer only counts. The buffer must have room for the units written.
size_t EncodeUtf16CodePoint(uint32_t codePoint, char16_t* buffer, size_t index);
size_t EncodeUtf8CodePoint(uint32_t codePoint, char* buffer, size_t index);

// Whether the bytes up to a zero byte or the count are well-formed UTF-8 (RFC 3629: no stray
// continuation byte, no overlong form, no surrogate, nothing above U+10FFFF, no cut sequence);
// the counter (may be null) receives the number of non-ASCII sequences. The one test of every
// file and message that must be UTF-8.
bool IsValidUtf8(const char* bytes, size_t count, size_t* counter);

// Whether the text is well-formed UTF-8 throughout, with no zero byte: what a text file, a
// profile or a settings file keeps as it is.
bool IsUtf8Text(std::string_view text);
