// The competitor keys a client sends a lap view in FilterCompetitors: any text reads as one key
// per comma-separated piece, and every key read lets its competitor through.
#include "server/views/CompetitorFilter.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {"12,15", "3\r\n", "2, x", "-7,99999999999,", ",,,", std::string("1\0,2", 4)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CCompetitorFilter filter(text);
    FUZZ_CHECK(filter.IsOn() == !text.empty());
    if (text.empty()) {
        FUZZ_CHECK(filter.GetKeys().empty());
        return 0;
    }
    const auto pieces = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    FUZZ_CHECK(filter.GetKeys().size() == pieces);
    for (const uint32_t key : filter.GetKeys()) {
        FUZZ_CHECK(filter.Passes(key));
    }
    return 0;
}
