#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The paper and orientation a print job asks of its printer, in place of a printer's device
// block. They travel in PrintJob::deviceSettings as a small block of their own: the mark "TP",
// a version byte, then the paper and the orientation as 16-bit little-endian values. A block of
// any other form (an empty one, the print scheduler's zero bytes) stands for the printer's own
// settings.
struct PrinterSettings {
    static constexpr uint8_t kVersion = 1;
    static constexpr size_t kBlockSize = 7;

    int16_t paper = 9;        // Windows paper number
    int16_t orientation = 1;  // 1 portrait, 2 landscape

    std::vector<uint8_t> ToBlock() const;
    // The settings of a block of this form; none (the printer's own) for any other block.
    static std::optional<PrinterSettings> FromBlock(std::span<const uint8_t> block);

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};
