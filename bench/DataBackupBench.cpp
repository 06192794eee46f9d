/*
 * Times a CDataBackup copying a generated data folder into a target folder inside it. The files
 * and the store are written once, before the timed loop, and the store stays connected while it is
 * backed up through a callback. Everything lives in one temporary folder that is removed at the
 * end.
 */
#include "core/foundation/VxBuffer.h"
#include "server/data/DataBackup.h"
#include "server/data/DataFileOperations.h"
#include "server/data/SQLiteLayer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A backup of a race-day data folder: a passing file of 1,000,000 records (60 bytes each) and a
// key-value store of 2,000 stored runs of 4 KiB, copied with every file synced and the store
// through SQLite's online backup.
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        // mkdtemp replaces the trailing X characters in place, so it needs a writable string,
        // which then holds the real path.
        std::string pattern = (fs::temp_directory_path() / "tramox-backup-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern;
    }
    ~Folder() { fs::remove_all(path); }
    // A copy's destructor would remove the folder while the other object still uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path path;
};

void BM_BackupMillionPassingsTwoThousandRuns(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it and the folder goes only once the
    // store is gone.
    Folder root;
    const fs::path data = root.path / "Data";
    const fs::path target = root.path / "Data" / "RestoreBackup";
    fs::create_directories(target);
    {
        // Both streams close at the end of this block, so their data is flushed before the backup
        // reads the files.
        std::ofstream passings(data / "Passings.data", std::ios::binary);
        const uint32_t version = 0x04020002;
        passings.write(reinterpret_cast<const char*>(&version), 4);
        std::vector<char> record(60, 7);
        for (int i = 0; i < 1'000'000; ++i) {
            passings.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
        std::ofstream runs(data / "Runs.data", std::ios::binary);
        std::vector<char> runRecords(2000 * 300, 3);
        runs.write(runRecords.data(), static_cast<std::streamsize>(runRecords.size()));
    }
    CSQLiteLayer store(nullptr);
    if (!store.Connect((data / "Objects.data").string(), "", "", "", 0) ||
        !store.CreateKeyValueTable("file") || !store.BeginTransaction()) {
        std::abort();
    }
    CVxBuffer value(4000);
    for (int i = 0; i < 4000; ++i) {
        // The cast wraps at 256: i = 20 gives 260, stored as 4.
        value.PutUInt8(static_cast<uint8_t>(i * 13));
    }
    for (int run = 0; run < 2000; ++run) {
        store.PutValue("file", "run" + std::to_string(0x40000000 + run), value);
    }
    store.CommitTransaction();

    CDataBackup backup(CDataFileOperations::System(), data.string() + "/",
                       (data / "Backup").string() + "/");
    for (auto _ : state) {
        const CDataBackup::Result result =
            backup.Backup(target.string() + "/",
                          [&store](const std::string& path) { return store.BackupTo(path); });
        if (!result.Ok()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("backup failed");
            break;
        }
    }
    // Counts two of the copied files; the 600,000 bytes of Runs.data are not included.
    state.counters["bytes"] = static_cast<double>(fs::file_size(target / "Passings.data") +
                                                  fs::file_size(target / "Objects.data"));
}
// Wall time is used because waiting for the disk does not show in CPU time.
BENCHMARK(BM_BackupMillionPassingsTwoThousandRuns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
