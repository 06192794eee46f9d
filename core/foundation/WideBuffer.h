#pragma once

#include <cstddef>
#include <string_view>

// Converts a UTF-8 text into a caller's wide (UTF-16) buffer of `size` units, terminated, cut at
// a character boundary when it doesn't fit. Returns the buffer. The wide twins of the text
// functions write through it.
char16_t* CopyToWideBuffer(char16_t* buffer, size_t size, std::string_view text);
