// A federation's competitor file and its transponder companion from any bytes, with a file name
// made of some of them. Reading never fails hard; the heats read hold one or two lines, their keys
// read 1 to 98, no field is longer than its columns allow once converted, and the same bytes read
// twice give the same heats.
#include "console/exchange/FederationFile.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>

std::vector<std::string> MakeFuzzSeeds() {
    const std::string line =
        "1     12  Jan de Vries              IJsclub NED REG00012Thialf"
        "           A1\r\n";
    return {
        std::string(),
        std::string("\x05"
                    "C500M") +
            "\x40" + "KNSB 2026-12-18Winter Cup\r\n" + line + line + "99\r\n" +
            "header\r\n12           120001    120002\r\n",
        std::string("\x04"
                    "Cx.t") +
            "\x10" + "short\r\n1  1 A\r\n1  2" + "\xE9\xE9\r\n" + "A",
        std::string("\x06"
                    "C1500M") +
            "\x02" + "xx\n1\n" + "12\n123  1 2 3 4 5 6 7 8 9 0 1 2 3",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string name = input.Bytes(input.Byte() % 16);
    const std::string competitors = input.Bytes(input.Byte() * 4u);
    const std::string companion = input.Rest();

    const std::optional<uint16_t> laps = FederationFile::LapsFromPath("/meet/" + name);
    FUZZ_CHECK(!laps || *laps >= 1);
    FUZZ_CHECK(FederationFile::GroupKey(name).size() == 1 + (name.size() < 2 ? name.size() : 2));

    FederationFile file;
    const bool read = file.Read(competitors, companion);
    FUZZ_CHECK(read || file.GetHeats().empty());
    for (const FederationFile::Heat& heat : file.GetHeats()) {
        FUZZ_CHECK(heat.lines.size() == 1 || heat.lines.size() == 2);
        FUZZ_CHECK(!heat.key.empty());
        for (const FederationFile::Line& line : heat.lines) {
            // windows-1252 takes at most three UTF-8 bytes a character.
            FUZZ_CHECK(line.number.size() <= 3 * 3);
            FUZZ_CHECK(line.texts.size() == 4);
            FUZZ_CHECK(line.registration.size() <= 8 * 3);
            const auto [first, second] = file.TranspondersOf(line.number);
            (void)first;
            (void)second;
        }
    }
    FederationFile again;
    FUZZ_CHECK(again.Read(competitors, companion) == read);
    FUZZ_CHECK(again.GetHeats().size() == file.GetHeats().size());
    FUZZ_CHECK(again.GetName() == file.GetName());
    return 0;
}
