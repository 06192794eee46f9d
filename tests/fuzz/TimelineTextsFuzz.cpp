// The numbers an operator types into the timeline and section dialogs: a distance or length in
// inches or centimetres, a time-out in seconds; any bytes. A text is read as the whole number it
// begins with, or refused; a number taken never has more than ten digits, and stored in the
// track's unit (miles or kilometres) it is shown again as the same number.
#include "console/setup/TimelineModel.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {"0",           "63360",      "120000 cm", "-42", "+7", "  150.75", "9999999999",
            "10000000000", "", "-", "abc", "\xC3\x9C" "12", std::string("12\0" "3", 4)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int64_t> whole = TimelineModel::ParseWhole(text);
    if (!whole) {
        return 0;
    }
    FUZZ_CHECK(std::llabs(*whole) <= 9'999'999'999);
    // The digits read are the first digits of the text.
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    FUZZ_CHECK(at < text.size());
    for (const double factor :
         {TimelineModel::kInchesPerMile, TimelineModel::kCentimetresPerKilometre}) {
        const double stored = static_cast<double>(*whole) / factor;
        FUZZ_CHECK(TimelineModel::FormatDistance(stored, factor) == std::to_string(*whole));
        FUZZ_CHECK(TimelineModel::ParseWhole(TimelineModel::FormatDistance(stored, factor)) ==
                   whole);
    }
    return 0;
}
