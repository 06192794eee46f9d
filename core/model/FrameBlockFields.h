#pragma once

#include "core/model/CameraTimes.h"

#include <cstdint>
#include <string>
#include <vector>

// The transmitted fields of a frame block (a run of recorded image lines), in one list that both
// directions walk. Apart from the block class so that its assignment can copy them as a whole.
struct CFrameBlockFields {
    // Flag bit 0: the line times grow with the line index; clear, they fall.
    static constexpr uint32_t kTimesGrow = 0x1;
    static constexpr uint32_t kFinishCamera = 0x101;

    uint32_t blockId = 0;
    int64_t exposureTime = 0;
    uint32_t gain = 0;
    uint32_t valueA = 0;
    uint32_t lineRate = 0xFFFFFFFF;  // lines per second; 0: no time scale
    uint32_t cameraNumber = kFinishCamera;
    std::string cameraName;
    int64_t valueB = -1;
    int64_t valueC = -1;
    int64_t rtcStart = kNoCameraTime;  // of the first line
    int64_t utcStart = kNoCameraTime;
    int64_t rtcEnd = kNoCameraTime;  // of the last line
    int64_t utcEnd = kNoCameraTime;
    int64_t spareTime = kNoCameraTime;
    int64_t rtcOffset = 0;  // added to RTC times to give times of day
    int64_t utcOffset = 0;  // added to UTC times to give times of day
    uint32_t flags = 0;
    std::vector<uint8_t> imageBytes;
    uint32_t imageFormat = 0;  // an image table id
    std::vector<uint8_t> secondBytes;
    uint32_t valueD = 0;
    uint32_t valueE = 0;
    uint32_t valueF = 0;
    std::vector<uint8_t> headerBytes;  // the line headers, 32 bytes each

    template <typename F>
    void WireFields(F& f) {
        f(blockId);
        f(exposureTime);
        f(gain);
        f(valueA);
        f(lineRate);
        f(cameraNumber);
        f(cameraName);
        f(valueB);
        f(valueC);
        f(rtcStart);
        f(utcStart);
        f(rtcEnd);
        f(utcEnd);
        f(spareTime);
        f(rtcOffset);
        f(utcOffset);
        // Written empty; what arrives is dropped.
        std::vector<uint8_t> spareBytes;
        f(spareBytes);
        f(flags);
        f(imageBytes);
        f(imageFormat);
        f(secondBytes);
        f(valueD);
        f(valueE);
        f(valueF);
        f(headerBytes);
        // Written as 0; what arrives is dropped.
        uint32_t spare = 0;
        f(spare);
    }
};
