// What the finish photo export takes from outside: the group's description and name, the run's
// name and the competitor's number as the server's records hold them, and the export folder
// from the console's profile. The file name always stays in the folder (no separator, no
// control character, none of the characters a file name may not hold but the "??" of a passing
// without number) and ends in ".jpg"; a path is never longer than the limit, and a longer one is
// refused whole instead of being cut into another file's name.
#include "console/timing/FinishPhotosModel.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    using namespace std::string_literals;
    return {
        "Club race final\0Club\0Heat 1\0"
        "7\0/home/op/Photos"s,
        "\0Club\0../..\0??\0/tmp/"s,
        "A/B: final\0\0Heat*1\0<12>\0"s,
        " \x01\x7f\0 \0\t\0\0"s + std::string(600, 'x'),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    auto text = [&input] {
        std::string read;
        for (uint8_t byte = input.Byte(); byte != 0 && read.size() < 600; byte = input.Byte()) {
            read.push_back(static_cast<char>(byte));
        }
        return read;
    };
    const std::string description = text();
    const std::string group = text();
    const std::string run = text();
    const std::string number = text();
    const std::string folder = input.Rest();

    const std::string name = FinishPhotosModel::ExportFileName(description, group, run, number);
    FUZZ_CHECK(name.size() >= 4 && name.compare(name.size() - 4, 4, ".jpg") == 0);
    const std::string_view stem(name.data(), name.size() - 4);
    const bool placeholder = number.empty() || number == "??";
    for (size_t i = 0; i < stem.size(); ++i) {
        const auto c = static_cast<unsigned char>(stem[i]);
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        FUZZ_CHECK(c != '/' && c != '\\');
        if (c == '?') {
            // Only the placeholder's two, at the end.
            FUZZ_CHECK(placeholder && i + 2 >= stem.size());
        } else {
            FUZZ_CHECK(std::string_view("\"*:<>[]{|}").find(static_cast<char>(c)) ==
                       std::string_view::npos);
        }
    }

    const std::string path = FinishPhotosModel::ExportPath(folder, name);
    const std::string joined = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
    if (path.empty()) {
        FUZZ_CHECK(folder.empty() || joined.size() > FinishPhotosModel::kMaxPath);
        return 0;
    }
    FUZZ_CHECK(path == joined);
    FUZZ_CHECK(path.size() <= FinishPhotosModel::kMaxPath);
    return 0;
}
