// The lap rule table's file as an operator may leave it: any bytes, any length. The table reads
// at most the table's bytes over the defaults, writes back exactly the whole table, and a second
// start reads back the same table.
#include "server/views/TheMatrix.h"
#include "tests/fuzz/FuzzTarget.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One data root for the whole run, removed at the end.
class FuzzRoot {
public:
    FuzzRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ruletable-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        m_path = pattern;
        std::filesystem::create_directories(m_path / "Config");
    }
    ~FuzzRoot() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const FuzzRoot& Root() {
    static const FuzzRoot root;
    return root;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TableBytes(const CTheMatrix& matrix) {
    std::string bytes;
    for (size_t i = 0; i < CTheMatrix::kRuleCount; ++i) {
        bytes.push_back(static_cast<char>(matrix.GetRule(i) & 0xFF));
        bytes.push_back(static_cast<char>(matrix.GetRule(i) >> 8));
    }
    return bytes;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CTheMatrix defaults;
    defaults.SetDefaults();
    const std::string table = TableBytes(defaults);
    return {
        std::string(),
        table,
        table.substr(0, 10),
        table.substr(0, 11),
        table + std::string(80, '\x07'),
        std::string(CTheMatrix::kFileSize, '\xFF'),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = Root().Path() / CTheMatrix::kFilePath;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    CTheMatrix matrix;
    matrix.Initialize(Root().Path(), nullptr);

    CTheMatrix defaults;
    defaults.SetDefaults();
    std::string expected = TableBytes(defaults);
    expected.replace(0, std::min(input.size(), expected.size()),
                     input.substr(0, std::min(input.size(), expected.size())));
    FUZZ_CHECK(TableBytes(matrix) == expected);
    FUZZ_CHECK(ReadWhole(file) == expected);

    CTheMatrix again;
    again.Initialize(Root().Path(), nullptr);
    FUZZ_CHECK(TableBytes(again) == expected);

    // Lookups over flag words taken from the input stay inside the table or give 0, and only
    // ever take away the best-lap bit.
    for (size_t i = 0; i + 8 <= input.size() && i < 64; i += 8) {
        uint32_t lap = 0;
        uint32_t previous = 0;
        for (int b = 0; b < 4; ++b) {
            lap |= static_cast<uint32_t>(static_cast<uint8_t>(input[i + b])) << (8 * b);
            previous |= static_cast<uint32_t>(static_cast<uint8_t>(input[i + 4 + b])) << (8 * b);
        }
        const size_t index = matrix.Index(lap);
        const uint16_t rule = matrix.Lookup(lap, previous);
        if (index >= CTheMatrix::kRuleCount) {
            FUZZ_CHECK(rule == 0);
        } else {
            FUZZ_CHECK((rule | 0x2) == (matrix.GetRule(index) | 0x2));
        }
    }
    return 0;
}
