/*
 * Reads a multiplier from the environment once and stretches time-outs by it.
 */
#include "tests/support/TestTimeScale.h"

#include <cmath>
#include <cstdlib>
#include <string>

double TestTimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("TRAMOX_TEST_TIME_SCALE");
        if (text == nullptr || *text == '\0') {
            return 1.0;
        }
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a number: "2.5" gives 2.5, while "2x", "inf", "0" and "-1" give
        // 1.
        return *end == '\0' && std::isfinite(value) && value > 0 ? value : 1.0;
    }();
    return scale;
}

std::chrono::milliseconds ScaledTimeout(std::chrono::milliseconds timeout) {
    return std::chrono::milliseconds(
        std::llround(static_cast<double>(timeout.count()) * TestTimeScale()));
}
