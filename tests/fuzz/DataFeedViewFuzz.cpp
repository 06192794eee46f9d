// Arbitrary bytes read as a data-feed View, the way a client program reads each record, and what
// was read serialised again: the generated parser and serialiser under our build flags never read
// outside the input, never crash, and write what they read back into the same bytes.
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/distribution/protobuf/SampleViews.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds = {std::string()};
    for (int member = 1; member <= SampleViews::kMemberCount; ++member) {
        seeds.push_back(SampleViews::Sample(member).SerializeAsString());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TramoxViews::View view;
    if (!view.ParseFromArray(data, static_cast<int>(size))) {
        return 0;
    }
    const std::string bytes = view.SerializeAsString();
    FUZZ_CHECK(bytes.size() == view.ByteSizeLong());
    TramoxViews::View again;
    FUZZ_CHECK(again.ParseFromString(bytes));
    FUZZ_CHECK(again.SerializeAsString() == bytes);
    return 0;
}
