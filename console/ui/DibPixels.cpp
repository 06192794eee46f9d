/*
 * Computes row sizes and reads or writes single palette indexes in packed bitmap rows.
 */
#include "console/ui/DibPixels.h"

int DibDepth(int bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24; }

// Ten pixels of 24 bits are 240 bits, rounded up to 8 words or 32 bytes.
int DibLineWidth(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

int ReadPackedIndex(const uint8_t* row, int x, int bits) {
    switch (bits) {
        case 8:
            return row[x];
        case 4:
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        default:
            // Pixel 10 is bit 5 of byte 1.
            return (row[x / 8] >> (7 - x % 8)) & 1;
    }
}

void WritePackedIndex(uint8_t* row, int x, int bits, int index) {
    switch (bits) {
        case 8:
            row[x] = static_cast<uint8_t>(index);
            break;
        case 4: {
            const int shift = x % 2 ? 0 : 4;
            // Clears only this pixel's bits, so its neighbour in the byte is kept.
            row[x / 2] =
                static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (index & 0xF) << shift);
            break;
        }
        default: {
            const int shift = 7 - x % 8;
            row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1 << shift)) | (index & 1) << shift);
            break;
        }
    }
}
