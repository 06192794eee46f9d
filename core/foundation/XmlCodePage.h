#pragma once

#include <cstdint>
#include <string_view>

// Code page numbers of encoding names, as files declare them.
constexpr int32_t kCodePageUtf8 = 65001;
constexpr int32_t kCodePageUtf16 = 1200;
constexpr int32_t kCodePageUtf16BigEndian = 1201;
// UTF-32 (little-endian), which the XML conversions handle themselves.
constexpr int32_t kCodePageUtf32 = 65005;

// The code page of an encoding name, without regard to ASCII case: 0 for an empty name, 65005
// for any name beginning with "UTF-32", -1 for a name that is not known.
int32_t GetCodePage(std::u16string_view name);
