#pragma once

#include <cstddef>
#include <cstdint>

// Transponder codes are 32-bit: the low 29 bits are the code, the top 3 bits the transponder's
// kind. Codes from 0x6000000 on are shown as printed on the transponders: two or three letters of
// "CFGHKLNPRSTVWXZ" (base-15 digits), a dash and five decimal digits; other codes as decimal
// numbers. A letter form holds 3375 × 100,000 codes; codes above 0x1A1DD75F wrap in the first
// letter.

// The code's text, without its kind bits. Returns the buffer; the text is cut at the size.
char* FormatTransponderCode(char* buffer, size_t size, uint32_t code);
char16_t* FormatTransponderCodeW(char16_t* buffer, size_t size, uint32_t code);

// The code of a text in either form; the kind bits are never set. A text that is no letter form
// is read as a decimal number (0 when it holds none).
uint32_t ParseTransponderCode(const char* text);
uint32_t ParseTransponderCodeW(const char16_t* text);

// The text of a decoder-side identifier: "P", three letters, a dash and five digits when any of
// the bits 0x1A000000 is set, else the decimal number.
char* FormatLongTransponderCode(char* buffer, size_t size, uint32_t code);

// The index (0 to 14) of an upper-case letter of the letter table, or -1.
int TransponderLetterIndex(char letter);
