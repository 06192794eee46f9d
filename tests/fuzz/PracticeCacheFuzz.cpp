// What the practice table reads from outside: its transponder information file, as a crash or
// a disk may leave it, and the owner information documents. Input: a choice byte, then the
// bytes. A file never crashes the table; what it keeps is saved, and the saved file reads back
// the same records and saves to the same bytes again; a file it could not read whole is set
// aside unchanged. A document never crashes the table, and one it refuses changes nothing.
#include "core/model/BasePassing.h"
#include "server/results/PracticeTable.h"
#include "server/results/PracticeTransponderInfo.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One data folder, package and module for the whole run.
class Environment {
public:
    Environment() { m_module.BindRecordingHooks(5); }
    fs::path Folder() const { return m_kernel.Data().Path() / "Data"; }
    fs::path CacheFile() const { return Folder() / CPracticeTable::kCacheFileName; }
    FakeModule& Module() { return m_module; }

private:
    CKernelTestEnvironment m_kernel;
    FakeModule m_module{FakeModule::kUnbound};
};

Environment& Env() {
    static Environment environment;
    return environment;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Texts(const CPracticeTransponderInfo& info) {
    return {info.GetNumber(),   info.GetClass(),          info.GetNickname(), info.GetFirstName(),
            info.GetLastName(), info.GetPictureAddress(), info.GetColour()};
}

std::unique_ptr<CPracticeTable> FreshTable(const std::string& cache) {
    std::error_code error;
    fs::remove_all(Env().Folder(), error);
    Env().Module().ClearSent();
    fs::create_directories(Env().Folder());
    WriteWhole(Env().CacheFile(), cache);
    return std::make_unique<CPracticeTable>(Env().Module(), nullptr, nullptr);
}

void CheckCache(const std::string& bytes) {
    auto table = FreshTable(bytes);
    FUZZ_CHECK(table->SaveCache());
    const fs::path aside = Env().CacheFile().string() + ".bad";
    if (fs::exists(aside))
        FUZZ_CHECK(ReadWhole(aside) == bytes);
    const std::string saved = ReadWhole(Env().CacheFile());

    auto reread = FreshTable(saved);
    FUZZ_CHECK(reread->GetInfoCount() == table->GetInfoCount());
    // Every record of the saved file (a layout of our own making) is the table's, read back
    // alike.
    FuzzInput file(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    FUZZ_CHECK(file.UInt32() == CPracticeTable::kCacheVersion);
    const uint32_t count = file.UInt32();
    FUZZ_CHECK(count == table->GetInfoCount());
    for (uint32_t record = 0; record < count; ++record) {
        const uint32_t transponder = file.UInt32();
        std::vector<std::string> texts;
        for (int text = 0; text < 7; ++text)
            texts.push_back(file.Bytes(file.UInt32()));
        const CPracticeTransponderInfo* before = table->FindInfo(transponder);
        const CPracticeTransponderInfo* after = reread->FindInfo(transponder);
        FUZZ_CHECK(before != nullptr && after != nullptr);
        FUZZ_CHECK(Texts(*before) == texts && Texts(*after) == texts);
    }
    FUZZ_CHECK(file.Empty());
    // A file the table wrote is read whole: nothing is set aside.
    FUZZ_CHECK(reread->SaveCache());
    FUZZ_CHECK(!fs::exists(aside));
    FUZZ_CHECK(ReadWhole(Env().CacheFile()) == saved);
}

void CheckDocument(const std::string& document) {
    auto table = FreshTable(std::string());
    for (uint32_t transponder : {10000U, 10001U, 0x06000123U}) {
        CBasePassing passing(1);
        passing.SetTransponderCode(transponder);
        passing.SetTimelineId(0x0101);
        passing.SetTime(1'000'000);
        table->AddPassing(passing);
    }
    const size_t records = table->GetInfoCount();
    if (!table->ApplyTransponderInfo(document)) {
        for (uint32_t transponder : {10000U, 10001U, 0x06000123U})
            FUZZ_CHECK(Texts(*table->FindInfo(transponder)) == std::vector<std::string>(7));
    }
    FUZZ_CHECK(table->GetInfoCount() == records);
}

std::string Cache(const std::vector<std::pair<uint32_t, std::string>>& owners) {
    std::string bytes;
    const auto word = [&bytes](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    word(CPracticeTable::kCacheVersion);
    word(static_cast<uint32_t>(owners.size()));
    for (const auto& [transponder, nickname] : owners) {
        word(transponder);
        for (int text = 0; text < 7; ++text) {
            const std::string value = text == 2 ? nickname : std::string(text, 'a');
            word(static_cast<uint32_t>(value.size()));
            bytes += value;
        }
    }
    return bytes;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const std::string two = Cache({{10000, "Flash"}, {10001, ""}});
    return {
        std::string(1, '\0'),
        std::string(1, '\0') + two,
        std::string(1, '\0') + two.substr(0, two.size() - 3),
        std::string(1, '\0') + Cache({{10000, "old"}, {10000, "new"}}),
        std::string(1, '\1') +
            R"(<competitors><c transponder="10000" nickname="X" color="red"/></competitors>)",
        std::string(1, '\1') + R"(<competitors><c transponder="CF-00291"/><d/></competitors>)",
        std::string(1, '\1') + "<competitors><c transponder=\"10001\"",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    const std::string rest = input.Rest();
    if (choice % 2 == 0) {
        CheckCache(rest);
    } else {
        CheckDocument(rest);
    }
    return 0;
}
