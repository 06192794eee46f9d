// The import of a 10,000-line club transponder text file with its checks against the store and
// against the file's own earlier lines: the whole import from the file to the commit over the
// scripted result manager (500 translations stored, 500 lines of the file already stored), the
// reading and checks alone on the same bytes, and as the baseline the same bytes cut into lines.
#include "console/events/TranslationFiles.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 10'000;
constexpr int kStored = 500;
constexpr uint32_t kFirstCode = 3'000'000;

// Short numbers 1 to 9999 and one more line that repeats the last of them with another code:
// that line is an error.
std::string FileBytes() {
    std::string bytes;
    for (int i = 0; i < kLines; ++i) {
        const TranslationFiles::Entry entry{std::to_string(i < 9999 ? i + 1 : 9999),
                                            kFirstCode + static_cast<uint32_t>(i)};
        bytes += TranslationFiles::TextLine(entry);
    }
    return bytes;
}

// The first kStored lines of the file are stored already.
std::unique_ptr<ResultManagerEcho> MakeStore() {
    auto store = std::make_unique<ResultManagerEcho>();
    store->Load();
    for (int i = 0; i < kStored; ++i) {
        CModifyTxTranslation* added = store->Comm().NewTxTranslation();
        added->SetId(kFirstCode + static_cast<uint32_t>(i));
        added->SetText(std::to_string(i + 1));
    }
    store->Comm().CommitChanges(0, 0);
    store->Answer();
    return store;
}

bool Check(benchmark::State& state, const TranslationFiles::Reading& reading) {
    if (reading.added.size() != static_cast<size_t>(kLines - kStored - 1) ||
        reading.skipped != static_cast<size_t>(kStored) || reading.errors != 1) {
        state.SkipWithError("the import read other lines than the file holds");
        return false;
    }
    return true;
}

// From the file to the commit of 9,499 new translations.
void BM_ImportTextFile(benchmark::State& state) {
    TempDir folder;
    const std::string path = (folder.Path() / "Translations.txt").string();
    WriteFile(path, FileBytes());
    std::unique_ptr<ResultManagerEcho> store = MakeStore();
    for (auto _ : state) {
        const TranslationFiles::Import import = TranslationFiles::ImportFile(store->Comm(), path);
        state.PauseTiming();
        if (!Check(state, import.reading)) {
            break;
        }
        // The commit went; the server never answers, so the store stays as it was.
        store->Drop();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_ImportTextFile)->Unit(benchmark::kMillisecond);

// The reading and the checks alone, on the bytes in memory.
void BM_ReadTextWithChecks(benchmark::State& state) {
    const std::string bytes = FileBytes();
    std::unique_ptr<ResultManagerEcho> store = MakeStore();
    const TranslationFiles::Known known = TranslationFiles::KnownOf(store->Comm());
    for (auto _ : state) {
        const TranslationFiles::Reading reading = TranslationFiles::ReadText(bytes, known);
        benchmark::DoNotOptimize(reading.added.data());
        state.PauseTiming();
        if (!Check(state, reading)) {
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadTextWithChecks)->Unit(benchmark::kMillisecond);

// The baseline: the same bytes read line by line, each line copied out, nothing checked.
void BM_LinesOnly(benchmark::State& state) {
    const std::string bytes = FileBytes();
    for (auto _ : state) {
        std::istringstream in(bytes);
        std::string line;
        size_t lines = 0;
        size_t size = 0;
        while (std::getline(in, line)) {
            ++lines;
            size += line.size();
        }
        benchmark::DoNotOptimize(size);
        if (lines != static_cast<size_t>(kLines)) {
            state.SkipWithError("lines lost");
            break;
        }
    }
}
BENCHMARK(BM_LinesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
