#pragma once

#include <cstdint>
#include <optional>

// One passing of a race case, as the case file gives it. Times as in the rest of the case:
// microseconds since midnight of the case's date.
struct RaceCasePassing {
    static constexpr uint8_t kDecoder = 0;
    static constexpr uint8_t kFlag = 4;

    uint32_t id = 0;
    uint8_t kind = kDecoder;
    int64_t time = 0;
    int64_t arrival = 0;
    // Absent values are found by the placement of passings, as the server places them.
    std::optional<uint32_t> timeline;
    std::optional<uint32_t> transponder;
    // Given as null: no competitor (not looked up).
    std::optional<std::optional<uint32_t>> competitor;
    std::optional<uint8_t> driver;
    std::optional<uint32_t> calculatedBits;
    bool deleted = false;
    bool invalid = false;
    bool accepted = false;
    int32_t timeCorrection = 0;
    uint16_t hits = 0;
    uint16_t strength = 0;
    uint8_t noise = 0;
    // Flags only: flag kind 0-4 and finish kind 0-3.
    uint8_t flag = 0;
    uint8_t finish = 0;

    bool operator==(const RaceCasePassing&) const = default;
};
