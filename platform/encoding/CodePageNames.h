#pragma once

// The C library's conversion name for a Windows code page number (437, 1252, 28591, 932 ...), or
// nullptr when the number is not one we know. UTF-8 and UTF-16 (65001, 1200, 1201) are converted
// without the C library and have no entry here.
const char* IconvNameOfCodePage(unsigned codePage);

// The C library's name for UTF-32 in host byte order (char32_t), its own internal form.
inline constexpr const char* kIconvUtf32Name = "WCHAR_T";
