#include "core/foundation/VxBuffer.h"
#include "server/data/DBLayer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The key-value store on a real file: 8 KiB values as the data manager stores containers.
namespace {

constexpr uint32_t kValueSize = 8 * 1024;
constexpr int kStoredKeys = 2000;
const char* const kTable = "file";

// A fresh folder under the temporary folder, removed with the store when the benchmark ends.
struct StoreFolder {
    StoreFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tramox-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~StoreFolder() { std::filesystem::remove_all(path); }
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    std::filesystem::path path;
};

std::unique_ptr<CDBLayer> OpenStore(const StoreFolder& folder) {
    std::unique_ptr<CDBLayer> layer = CDBLayer::Create(
        nullptr, "sqlite3", (folder.path / "Objects.data").string(), "", "", "", 0);
    if (layer == nullptr || !layer->CreateKeyValueTable(kTable)) {
        std::abort();
    }
    return layer;
}

CVxBuffer Value() {
    CVxBuffer value(kValueSize);
    for (uint32_t i = 0; i < kValueSize; ++i) {
        value.PutUInt8(static_cast<uint8_t>(i * 31));
    }
    return value;
}

std::string Key(int index) {
    return "run" + std::to_string(0x40000000 + index);
}

// Puts under new keys inside one open transaction; the commit comes after the timing.
void BM_PutValueInTransaction(benchmark::State& state) {
    StoreFolder folder;
    std::unique_ptr<CDBLayer> layer = OpenStore(folder);
    const CVxBuffer value = Value();
    layer->BeginTransaction();
    int index = 0;
    for (auto _ : state) {
        if (layer->PutValue(kTable, Key(index++), value) != DBStatus::Done) {
            state.SkipWithError("put failed");
            break;
        }
    }
    // The timing ends with the loop.
    layer->CommitTransaction();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutValueInTransaction);

// Reads of stored keys; with argument 1 inside one transaction, as the data manager loads its
// containers, with 0 each read on its own (it then takes and drops the file lock).
void BM_GetValue(benchmark::State& state) {
    StoreFolder folder;
    std::unique_ptr<CDBLayer> layer = OpenStore(folder);
    const CVxBuffer value = Value();
    layer->BeginTransaction();
    for (int i = 0; i < kStoredKeys; ++i) {
        layer->PutValue(kTable, Key(i), value);
    }
    layer->CommitTransaction();
    const bool inTransaction = state.range(0) != 0;
    if (inTransaction) {
        layer->BeginTransaction();
    }
    int index = 0;
    for (auto _ : state) {
        CVxBuffer read(kValueSize);
        if (layer->GetValue(kTable, Key(index++ % kStoredKeys), read) != DBStatus::Done) {
            state.SkipWithError("get failed");
            break;
        }
        benchmark::DoNotOptimize(read.GetData());
    }
    if (inTransaction) {
        layer->CommitTransaction();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetValue)->ArgName("transaction")->Arg(1)->Arg(0);

// One save of the data manager: every container rewritten and committed, synced to the disk.
// The first round inserts the keys, later rounds replace them.
void BM_SaveAndCommit(benchmark::State& state) {
    StoreFolder folder;
    std::unique_ptr<CDBLayer> layer = OpenStore(folder);
    const CVxBuffer value = Value();
    for (auto _ : state) {
        layer->BeginTransaction();
        for (int i = 0; i < kStoredKeys; ++i) {
            layer->PutValue(kTable, Key(i), value);
        }
        if (!layer->CommitTransaction()) {
            state.SkipWithError("commit failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStoredKeys);
}
BENCHMARK(BM_SaveAndCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
