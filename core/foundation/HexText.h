#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bytes as lower-case hexadecimal text, two digits a byte, as keys, salts and sealed secrets are
// kept in settings files.
std::string ToHexText(const unsigned char* data, size_t length);

// The bytes of such a text, either case; nothing for an empty text, an odd length or any other
// character.
std::optional<std::vector<unsigned char>> FromHexText(std::string_view text);
