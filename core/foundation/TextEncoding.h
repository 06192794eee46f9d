#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between UTF-8 (8-bit strings), UTF-16 (wide strings) and Windows code pages,
// named by their numbers (437, 850, 1250-1258, 28591, 65001, 1200, 1201, 932 ...). Code page 0 is
// the ANSI code page, windows-1252 unless SetAnsiCodePage chose another.
//
// Invalid input is never an error: each ill-formed UTF-8 sequence, lone surrogate or byte that
// a code page does not define becomes U+FFFD. Conversions fail, giving an empty text, only when
// the code page is not supported. All functions may be called from any thread.

std::string WideToUtf8(const char16_t* text);
std::string WStringToUtf8(std::u16string_view text);
// Kept for callers that skipped the failure check; converting UTF-16 cannot fail.
std::string WStringToUtf8NoCheck(const std::u16string& text);
std::u16string Utf8ToWide(const char* text);
std::u16string Utf8StringToWide(const std::string& text);
// Appends the text as UTF-16, converted as Utf8StringToWide does.
void AppendUtf8AsUtf16(std::string_view text, std::u16string& out);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD; well-formed text is copied as
// it is. For texts from a peer or a file that must be UTF-8 where they are kept.
std::string SanitizeUtf8(std::string_view text);

// Characters that the code page lacks become "?", never a look-alike.
std::string Utf8ToCodePage(const std::string& text, unsigned codePage);
std::string Utf8ToAnsi(const std::string& text);
std::string CodePageToUtf8(const char* text, unsigned codePage);
std::string CodePageStringToUtf8(const std::string& text, unsigned codePage);

// The text of `count` UTF-16 units from UTF-16 unit `start`; a count beyond the end stops there.
// Throws std::out_of_range("invalid string position") when start is beyond the end.
std::string Utf8Substring(const std::string& text, size_t start, size_t count);

bool IsCodePageSupported(unsigned codePage);

// The process-wide ANSI code page. Setting 0 restores windows-1252; an unsupported code page is
// refused (false) and the setting stays as it was.
bool SetAnsiCodePage(unsigned codePage);
unsigned GetAnsiCodePage();
