#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVxBuffer;

// A screen set (display layout) of the display manager with its definition bytes.
class CScreenSet {
public:
    CScreenSet() = default;

    // Id, second text, first text, value A, value B, theme version, definition: the second text
    // travels first. A short read leaves the set unchanged (false).
    bool Read(CVxBuffer& buffer);
    void Write(CVxBuffer& buffer) const;

    // The theme files' version: the low byte of the theme version.
    uint8_t GetThemeFileVersion() const { return static_cast<uint8_t>(themeVersion & 0xFF); }

    uint16_t id = 0;
    uint32_t themeVersion = 0;
    std::string firstText;
    std::string secondText;
    int16_t valueA = 0;
    int16_t valueB = 0;
    std::vector<uint8_t> definition;

    template <typename F>
    void WireFields(F& f) {
        f(id); f(secondText); f(firstText); f(valueA); f(valueB); f(themeVersion); f(definition);
    }
};
