#pragma once

#include <cstdint>
#include <vector>

class CUploadblock;

// A small table stream that uses every shape of the format: an outer table of 3 columns (kinds
// 0, 3 and 100) and 2 rows, whose nested tables have a 64-bit column (kind 6) and a transponder
// table (kind 9), and a text with an embedded zero byte.
void WriteGoldenStream(CUploadblock& block);
// The same stream, written byte by byte from the format.
const std::vector<uint8_t>& GoldenStreamBytes();
