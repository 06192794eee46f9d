#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Base64 (the RFC 4648 alphabet) as XML element texts carry it.

// The text begins with a line break; another follows every 64 characters and the last group when
// it was filled up with "=".
std::u16string Base64Encode(const uint8_t* bytes, size_t count);

// Decodes into the buffer and returns the bytes written; with size 0 returns the room needed.
// Line breaks are skipped; 0 when a group does not fit; a group cut off by the end is dropped.
size_t Base64Decode(std::u16string_view text, uint8_t* buffer, size_t size);
