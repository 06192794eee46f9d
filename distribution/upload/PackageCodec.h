#pragma once

#include "distribution/upload/PackageSecrets.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The results upload package as text: a table stream, gzip-compressed, followed by 16 zero
// bytes, enciphered with AES-128 in ECB mode block by block, encoded like Base64 with the
// package's own alphabet (reversed), stamped ten times with the CRC-32 of the text so far, and
// ended by one zero byte. Each step is a function of its own; EncodePackage and DecodePackage
// run them in order.
namespace PackageCodec {

// Inflating stops beyond this: a package far larger than any event's results is refused, not
// inflated until memory runs out.
inline constexpr size_t kMaxInflatedBytes = size_t{256} << 20;
inline constexpr size_t kCipherBlock = 16;
inline constexpr size_t kStampCount = 10;
inline constexpr size_t kStampDigits = 8;

// One gzip member (default level, 15 window bits) of all the bytes, into an area of twice their
// size (a little more for the tiniest inputs, whose gzip wrapper alone is larger). Nothing when
// zlib fails or the member does not fit into `area` bytes (0: the default area).
std::optional<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& bytes, size_t area = 0);
// The first gzip member's content, inflated in steps up to `limit` bytes. Nothing when the bytes
// do not begin with a whole member or it inflates beyond the limit.
std::optional<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& bytes,
                                            size_t limit = kMaxInflatedBytes);

// Enciphers every 16-byte block that starts before the end, in place. A last, partial block is
// enciphered from a zero-padded copy and cut back to the bytes' length, so nothing beyond them is
// read or written and the result depends on the bytes alone. False when the cipher fails.
bool EncipherBlocks(std::vector<uint8_t>& bytes, const PackageSecrets& secrets);
// Deciphers the complete blocks in place and drops a last, partial one.
bool DecipherBlocks(std::vector<uint8_t>& bytes, const PackageSecrets& secrets);

// Base64 with the symbol alphabet[63 - v] for the six-bit value v, "=" padding, no line breaks.
std::string EncodeText(const std::vector<uint8_t>& bytes, std::string_view alphabet);
// Nothing for a length that is no multiple of 4, a symbol outside the alphabet or misplaced "=".
std::optional<std::vector<uint8_t>> DecodeText(std::string_view text, std::string_view alphabet);

// Appends the ten stamps: each the CRC-32 of all the text before it, as "%08X", continuing one
// running CRC.
void AppendStamps(std::string& text);
// The length of the text before its stamps, when the last 80 characters are the ten right stamps.
std::optional<size_t> CheckStamps(std::string_view text);

// The finished package (with its terminating zero byte) of a table stream; nothing when the
// compression or the cipher fails.
std::optional<std::string> EncodePackage(const std::vector<uint8_t>& stream,
                                         const PackageSecrets& secrets = kPackageSecrets);
// The table stream of a package text (with or without its terminating zero byte). On failure
// nothing, and `error` says what was wrong.
std::optional<std::vector<uint8_t>> DecodePackage(std::string_view text,
                                                  std::string* error = nullptr,
                                                  const PackageSecrets& secrets = kPackageSecrets);

}  // namespace PackageCodec
