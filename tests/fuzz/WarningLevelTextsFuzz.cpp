// The warning levels an operator types into the general settings dialog: three texts of any
// bytes, read as numbers and checked as one kind's levels. A text of digits reads as its number,
// saturated at the largest 64-bit value; the levels are accepted exactly when they lie in 1 to
// 255 and fall strictly, and a refusal names one of the four rules.
#include "console/setup/WarningLevelsPageModel.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {std::string("\x02"
                        "12\x01"
                        "8\x01"
                        "4",
                        8),
            std::string("\x03"
                        "255\x03"
                        "256\x01"
                        "0",
                        10),
            std::string("\x14"
                        "99999999999999999999\x02-5\x00",
                        26),
            "",
            "\x05"
            "abcde"};
}

namespace {

// The number a text of digits alone stands for, saturated; none for any other text.
bool DigitsValue(const std::string& text, int64_t& value) {
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const int digit = c - '0';
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    int64_t levels[3] = {};
    for (int64_t& level : levels) {
        const std::string text = input.Bytes(input.Byte());
        level = WarningLevelsPageModel::ParseLevel(text);
        int64_t expected = 0;
        if (DigitsValue(text, expected)) {
            FUZZ_CHECK(level == expected);
        }
    }
    const auto refusal = WarningLevelsPageModel::ValidateLevels(levels[0], levels[1], levels[2]);
    const bool valid = levels[2] >= 1 && levels[2] < levels[1] && levels[1] < levels[0] &&
                       levels[0] <= WarningLevelsPageModel::kMaximum;
    FUZZ_CHECK(valid == !refusal.has_value());
    if (refusal) {
        FUZZ_CHECK(refusal->textKey == "razavMessageError_Threshold_Minimum" ||
                   refusal->textKey == "razavMessageError_Threshold_Maximum" ||
                   refusal->textKey == "razavMessageError_Threshold_Normal_Greater_Than_Low" ||
                   refusal->textKey == "razavMessageError_Threshold_Low_Greater_Than_Critical");
        FUZZ_CHECK(refusal->textKey != "razavMessageError_Threshold_Maximum" ||
                   refusal->args == std::vector<std::string>{"256"});
    }
    return 0;
}
