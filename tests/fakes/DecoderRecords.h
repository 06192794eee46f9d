#pragma once

#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <string>

// The values of a decoder record that the tests vary; every other value is fixed and distinct.
struct DecoderRecordValues {
    int32_t state = 1;
    uint32_t linkId = 12;
    uint32_t timelineId = 0x0101;
    uint32_t secondTimelineId = 0x0A01;
    std::string name = "Decoder X";
    int32_t type = 19;
};

// A decoder record as the server writes it, without its id.
Bytes DecoderRecord(const DecoderRecordValues& values = {});
// The settings a console sends back for the decoder of that id read from DecoderRecord().
Bytes SettingsOfRecord(uint32_t id);
// A decoder's clock values: 1, 2, 3, 4, gps-selected 0, 5, 6.
Bytes TimeBlock();
