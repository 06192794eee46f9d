#pragma once

#include <cstdint>

// Buffer compression in the gzip format and the CRC-32 checksum, both as zlib computes them.
// The results are zlib's codes: 0 success, -3 corrupt data, -5 target too small.

// Compresses the source into one gzip stream. On success the target size becomes the compressed
// size; otherwise it stays.
int CompressBuffer(uint8_t* target, uint32_t& targetSize, const uint8_t* source,
                   uint32_t sourceSize);

// Decompresses one gzip stream. On success the target size becomes the decompressed size;
// otherwise it stays. A stream that is corrupt, ends early or wants a dictionary gives -3.
int UncompressBuffer(uint8_t* target, uint32_t& targetSize, const uint8_t* source,
                     uint32_t sourceSize);

// The CRC-32 of the bytes, continued from the running value (0 to start).
uint32_t ComputeCrc32(uint32_t crc, const uint8_t* bytes, uint32_t count);
