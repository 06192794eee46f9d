#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Older single-file backups made byte by byte for the tests and fuzz seeds: numbers
// little-endian, texts and blocks as a 32-bit length and the bytes.
namespace legacybackup {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Compress(const std::string& data);
void PutUInt32(std::string& out, uint32_t value);
void PutBlock(std::string& out, const std::string& block);

// A .tqf file: version, payload length, entry count, the compressed payload as a block.
std::string MakeTqf(uint32_t version, const Files& files);
// A .tqf file whose header fields are given as they are.
std::string MakeTqfWithHeader(uint32_t version, uint32_t length, uint32_t count,
                              const std::string& payload);
// The uncompressed payload of a .tqf file.
std::string TqfPayload(const Files& files);
// A .backup file, or a .kvb file (an extra text after each name) when `extra` is true.
std::string MakeBackup(const Files& files, bool extra);

}  // namespace legacybackup
