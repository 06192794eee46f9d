// The test transponder typed on the check-system wizard's first page. A text is taken only when
// it is a plain number of at most nine digits or a printed letter form that reads back as typed,
// and only above the reserved numbers; what is taken is exactly the number the text names.
#include "console/decoders/CheckSystemItem.h"
#include "core/foundation/TransponderCodes.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    char letters[32];
    FormatTransponderCode(letters, sizeof letters, 0x6000000 + 4711);
    return {"16384",
            "16383",
            "0",
            "",
            "999999999",
            "1234567890",
            "16384x",
            letters,
            "cf-00001",
            std::string("1\0"
                        "6384",
                        6)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<uint32_t> code = CCheckSystemItem::ParseTestTransponder(text);
    if (!code) {
        return 0;
    }
    FUZZ_CHECK(*code > CCheckSystemItem::kHighestReserved);
    const bool digits =
        !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    if (digits) {
        FUZZ_CHECK(*code == std::strtoul(text.c_str(), nullptr, 10));
    } else {
        char printed[32];
        FormatTransponderCode(printed, sizeof printed, *code);
        std::string upper = text;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
        FUZZ_CHECK(upper == printed);
    }
    return 0;
}
