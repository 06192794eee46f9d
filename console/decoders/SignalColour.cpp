#include "console/decoders/SignalColour.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

COLORREF Mix(double red, double green) {
    // Parts are truncated toward zero and taken modulo 256.
    return RGB(static_cast<uint8_t>(static_cast<int>(red) & 0xFF),
               static_cast<uint8_t>(static_cast<int>(green) & 0xFF), 0);
}

// Yellow at mid, fading to green up to high and to red down to low.
COLORREF OnScale(int value, int low, int mid, int high) {
    if (value > mid) {
        if (value > high || high == mid) {
            return kGreen;
        }
        return Mix(255.0 - static_cast<double>(value - mid) / (high - mid) * 255.0, 255);
    }
    if (value >= low && mid != low) {
        return Mix(255, 255.0 - static_cast<double>(mid - value) * 255.0 / (mid - low));
    }
    return kRed;
}

}  // namespace

COLORREF SignalColour(SignalMode mode, int value, int low, int high) {
    if (mode == SignalMode::kStrengthNoise) {
        return OnScale(value, 40, 50, 60);
    }
    return OnScale(value, low, low + (high - low) / 2, high);
}
