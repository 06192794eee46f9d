// An older single-file backup (.tqf, .backup, .kvb) as the operator chooses it: any bytes, the
// kind and the restore options from the first byte. A file that is taken yields only files below
// the staging folder, Points, Tracks or Print, with '/' between plain components (no "..", no
// drive, no absolute path), the staging folder only with events and Print only with printouts
// chosen, and no more data than the cap; a refused file yields nothing.
#include "console/setup/LegacyBackupReader.h"
#include "tests/console/setup/LegacyBackupFiles.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    using legacybackup::MakeBackup;
    using legacybackup::MakeTqf;
    const legacybackup::Files tqf = {{"Data\\RestoreBackup\\Objects.data", "o"},
                                     {"Points\\a.pts", "p"},
                                     {"Documents\\A4\\r.rtf", "r"},
                                     {"Tracks\\..\\..\\x", "x"}};
    return {
        std::string(1, '\x03') + MakeTqf(CLegacyBackupReader::kOwnVersion, tqf),
        std::string(1, '\x00') + MakeTqf(CLegacyBackupReader::kOwnVersion, {tqf[1]}),
        std::string(1, '\x04') + MakeBackup({{"Objects.data", "o"}, {"Runs.data", "r"}}, false),
        std::string(1, '\x08') + MakeBackup({{"Objects.data", "o"}, {"../x", "x"}}, true),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    const auto kind = static_cast<CLegacyBackupReader::Kind>((choice >> 2) % 3);
    CLegacyBackupReader::Options options;
    options.restoreEvents = (choice & 1) != 0;
    options.restorePrint = (choice & 2) != 0;
    const std::string bytes = input.Rest();
    std::vector<CLegacyBackupReader::Entry> entries;
    std::string error;
    const auto result = CLegacyBackupReader::Parse(kind, bytes, options, entries, error);
    if (result != CLegacyBackupReader::Result::kOk) {
        FUZZ_CHECK(entries.empty());
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    uint64_t total = 0;
    for (const CLegacyBackupReader::Entry& entry : entries) {
        const std::string& path = entry.path;
        total += entry.content.size();
        const bool staging = StartsWith(path, "Data/RestoreBackup/");
        const bool print = StartsWith(path, "Print/");
        FUZZ_CHECK(staging || print || StartsWith(path, "Points/") || StartsWith(path, "Tracks/"));
        if (kind != CLegacyBackupReader::Kind::kTqf) {
            FUZZ_CHECK(staging);
            FUZZ_CHECK(path.find('/', sizeof("Data/RestoreBackup/") - 1) == std::string::npos);
        } else {
            FUZZ_CHECK(!staging || options.restoreEvents);
            FUZZ_CHECK(!print || options.restorePrint);
        }
        FUZZ_CHECK(path.find('\\') == std::string::npos);
        FUZZ_CHECK(path.find(':') == std::string::npos);
        FUZZ_CHECK(path.find("//") == std::string::npos);
        FUZZ_CHECK(path.back() != '/');
        FUZZ_CHECK(path.find("/../") == std::string::npos && path.find("/./") == std::string::npos);
        FUZZ_CHECK(path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
        for (const char c : path)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    }
    FUZZ_CHECK(total <= bytes.size() * CLegacyBackupReader::kMaxInflateRatio);
    return 0;
}
