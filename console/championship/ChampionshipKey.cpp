#include "console/championship/ChampionshipKey.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace Championship {

std::string NewChampionshipKey() {
    // The system's random source, not a generator seeded from the clock.
    std::random_device source;
    std::string key;
    for (int word = 0; word < 4; ++word) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<uint32_t>(source()));
        key += digits;
    }
    return key;
}

}  // namespace Championship
