#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes small PNG files in memory for the picture tests and benchmarks, with the chunks a
// case needs: palette, transparency, background, interlacing. Samples are given per pixel,
// channel by channel, at the file's bit depth.
struct TestPng {
    enum ColorType : int { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

    int width = 1;
    int height = 1;
    int colorType = kRgb;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint32_t> samples;           // width × height × channels
    std::vector<uint8_t> palette;            // red, green, blue per entry
    std::vector<uint8_t> transparencyAlpha;  // palette tRNS
    bool hasTransparentColor = false;
    uint16_t transparentRed = 0, transparentGreen = 0, transparentBlue = 0, transparentGray = 0;
    bool hasBackground = false;
    uint16_t backgroundRed = 0, backgroundGreen = 0, backgroundBlue = 0, backgroundGray = 0;
    uint8_t backgroundIndex = 0;

    int Channels() const;
    std::string Encode() const;

    // Replaces the IHDR's width and height and mends its CRC.
    static std::string WithSize(std::string png, uint32_t width, uint32_t height);
};
