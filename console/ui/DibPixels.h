#pragma once

#include <cstdint>

// Pixels of device-independent bitmaps: rows padded to four bytes, palette indexes packed 1, 4 or
// 8 bits a pixel with the leftmost pixel in the highest bits. Shared by the console's bitmaps.

// The depth a requested bit count gets: 1 (up to 1), 4 (up to 4), 8 (up to 8), else 24.
int DibDepth(int bits);
// Bytes of one row of pixels, padded to four bytes.
int DibLineWidth(int width, int bits);
// The palette index of pixel x of a row of 1, 4 or 8 bits a pixel.
int ReadPackedIndex(const uint8_t* row, int x, int bits);
void WritePackedIndex(uint8_t* row, int x, int bits, int index);
