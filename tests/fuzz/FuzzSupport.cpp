#include "tests/fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void FuzzFail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Property failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

// libFuzzer calls this before it reads its corpus: with TRAMOX_FUZZ_SEED_DIR set, the target's
// seeds are written there first. The replay driver never calls it.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* folder = std::getenv("TRAMOX_FUZZ_SEED_DIR");
    if (folder == nullptr || *folder == '\0')
        return 0;
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const std::string& seed : MakeFuzzSeeds()) {
        std::ofstream file(std::filesystem::path(folder) / ("seed-" + std::to_string(number++)),
                           std::ios::binary);
        file.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    }
    return 0;
}
