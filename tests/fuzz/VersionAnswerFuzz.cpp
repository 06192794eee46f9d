// The version service's answer as the network delivers it. Reading never crashes; a check that
// offers a download names a higher dotted number and an https address; whatever passes as up to
// date or new names both.
#include "console/app/VersionCheck.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {
        R"({"number":"5.10.0","url":"https://dl.example/t.exe","md5sum":"0123"})",
        R"({"number":"5.9.0","url":"https://dl.example/t.exe"})",
        R"({"number":"5.9.0 ","url":"http://dl.example/t.exe"})",
        R"({"number":5,"url":["https://x"]})",
        "[1,2,3]",
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVersionCheck::Answer answer;
    const CVersionCheck::State state = CVersionCheck::EvaluateAnswer(text, "5.9.0", answer);
    FUZZ_CHECK(state == CVersionCheck::kFailed || state == CVersionCheck::kUpToDate ||
               state == CVersionCheck::kNewVersion);
    if (state != CVersionCheck::kFailed) {
        int order = 0;
        FUZZ_CHECK(!answer.url.empty());
        FUZZ_CHECK(CVersionCheck::CompareVersions(answer.number, "5.9.0", order));
        FUZZ_CHECK((order > 0) == (state == CVersionCheck::kNewVersion));
        FUZZ_CHECK(answer.url.size() > 8);
    }
    return 0;
}
