/*
 * Writes a paper and orientation choice as a fixed seven-byte block and reads it back, refusing a
 * block whose size, mark, version or values do not fit.
 */
#include "console/app/PrinterSettings.h"

namespace {

constexpr uint8_t kMark[] = {'T', 'P'};

void PutInt16(std::vector<uint8_t>& block, int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    block.push_back(static_cast<uint8_t>(bits & 0xFF));
    block.push_back(static_cast<uint8_t>(bits >> 8));
}

// Low byte first, as PutInt16 writes: the bytes 0x2C, 0x01 give 0x2C | 0x100 = 300. Both bytes
// must lie inside the block.
int16_t GetInt16(std::span<const uint8_t> block, size_t at) {
    return static_cast<int16_t>(block[at] | (block[at + 1] << 8));
}

}  // namespace

std::vector<uint8_t> PrinterSettings::ToBlock() const {
    std::vector<uint8_t> block(std::begin(kMark), std::end(kMark));
    block.push_back(kVersion);
    PutInt16(block, paper);
    PutInt16(block, orientation);
    return block;
}

std::optional<PrinterSettings> PrinterSettings::FromBlock(std::span<const uint8_t> block) {
    // The size test comes first, so an empty block is refused before its bytes are read.
    if (block.size() != kBlockSize || block[0] != kMark[0] || block[1] != kMark[1] ||
        block[2] != kVersion) {
        return std::nullopt;
    }
    PrinterSettings settings;
    settings.paper = GetInt16(block, 3);
    settings.orientation = GetInt16(block, 5);
    if (settings.paper <= 0 || (settings.orientation != 1 && settings.orientation != 2)) {
        return std::nullopt;
    }
    return settings;
}
