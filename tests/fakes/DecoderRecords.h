#pragma once

#include "tests/fakes/WireBytes.h"

#include <array>
#include <cstdint>
#include <string>

// The values of a decoder record that the tests vary; every other value is fixed and distinct.
struct DecoderRecordValues {
    int32_t state = 1;
    uint32_t linkId = 12;
    // The device number of the controller the decoder belongs to; 0xFFFFFFFF none.
    uint32_t sideBoxNumber = 0x000013;
    uint32_t timelineId = 0x0101;
    uint32_t secondTimelineId = 0x0A01;
    std::string name = "Decoder X";
    int32_t type = 19;
    uint8_t deviceClass = 20;
    std::string timelineName = "Finish";
    int32_t present = -16;
    int32_t hidden = 17;
    uint32_t ipAddress = 0x0500000A;  // 10.0.0.5 as it lies on the wire
    // Photocell 1, photocell 2, external start and the fourth input.
    std::array<uint32_t, 4> inputs = {31, 32, 33, 34};
    // The Quarnet's mode, slot and slot-count code.
    std::array<uint8_t, 3> quarnet = {35, 36, 37};
};

// A decoder record as the server writes it, without its id.
Bytes DecoderRecord(const DecoderRecordValues& values = {});
// The settings a console sends back for the decoder of that id read from DecoderRecord().
Bytes SettingsOfRecord(uint32_t id);
// A decoder's clock values: 1, 2, 3, 4, gps-selected 0, 5, 6.
Bytes TimeBlock();
