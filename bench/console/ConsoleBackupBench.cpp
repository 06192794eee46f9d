/*
 * Runs a backup and then a restore through two CDataManagementModel objects and times both. The
 * loop plays everything around the models: it writes the data file into the staging folder,
 * reports the copy as done with OnBackupCreated, and calls OnTimer until the model has moved on.
 * The archive made by the first model is the input of the second, which works in a folder of its
 * own, so the unpacked data file can be held against the generated one by size. A failed half ends
 * the benchmark with an error in place of figures.
 */
#include "bench/ProcessMemory.h"
#include "console/setup/DataManagementModel.h"
#include "console/setup/IBackupServer.h"
#include "platform/archive/7zArchiver.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The console's side of a backup and a restore of a race-day data folder: a generated
// Passings.data of TRAMOX_BACKUP_BENCH_MB megabytes (1024 unless set) of 60-byte passing records
// with rising ids and times, packed by the archiver with the console's folders and unpacked
// again into another working folder. The server's answers come at once (its own copy is
// data_backup_bench). The window's 100 ms timer is played by the loop: what matters besides the
// wall time is that no tick blocks (longest tick), the archive's size and the console's peak
// memory.
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Owns a fresh temporary folder and removes it with all its contents at the end, also when the
// benchmark returns early. Copying is deleted because two copies would both remove the same
// folder.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "tramox-console-backup-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the path can be taken only afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder() { fs::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path path;
};

// Accepts each request and does no work, which is why the benchmark itself must write the data
// file and report the backup as created.
class AtOnceServer : public IBackupServer {
public:
    bool CreateBackup(const std::string&) override { return true; }
    bool RestoreData(const std::string&, int32_t) override { return true; }
    bool RestoreBackup(const std::string&, int32_t, int32_t) override { return true; }
};

uint64_t MegabytesWanted() {
    const char* text = std::getenv("TRAMOX_BACKUP_BENCH_MB");
    // A text without a leading number reads as 0 and is raised to 1, as is a negative one: "abc"
    // and "-5" both give 1 megabyte, "256" gives 256.
    return text != nullptr ? std::max(1, std::atoi(text)) : 1024;
}

// Writes whole blocks until at least the wanted size is reached and returns the size really
// written. A block has 983,040 bytes, so 1 megabyte (1,048,576 bytes) becomes two blocks,
// 1,966,080 bytes. Later checks must use the returned size.
uint64_t WritePassings(const fs::path& file, uint64_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(60 * 16384);
    uint64_t written = 0;
    uint32_t id = 1;
    uint64_t time = 43'200'000'000ull;
    while (written < bytes) {
        for (size_t r = 0; r < block.size(); r += 60) {
            // The block is reused, so each record is cleared first. Bytes 0 to 3 take the id, 4 to
            // 11 the time and 12 to 15 the transponder; the other 44 stay zero.
            std::fill(block.begin() + r, block.begin() + r + 60, 0);
            std::memcpy(&block[r], &id, 4);
            std::memcpy(&block[r + 4], &time, 8);
            const uint32_t transponder = 1000 + id % 40;
            std::memcpy(&block[r + 12], &transponder, 4);
            ++id;
            // The id has already moved on here: after record 1 it is 2, so the time grows by
            // 1,000,000 + 15,838. The product may wrap at 32 bits, but the step stays between
            // 1,000,000 and 1,899,999, so times always rise.
            time += 1'000'000 + (id * 7919u) % 900'000;
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    return written;
}

// Plays the window's timer until the model leaves `running`; the longest tick in ms.
template <typename Running>
double Tick(CDataManagementModel& model, Running running, int64_t& ticks) {
    double longest = 0;
    // The state is tested before the first sleep, so a model that has already moved on costs no
    // tick and gives 0. The loop has no time limit and relies on the model leaving the state.
    while (running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The clock starts after the sleep, so only the work inside OnTimer counts.
        const auto start = Clock::now();
        model.OnTimer();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ++ticks;
    }
    return longest;
}

void BM_ConsoleBackupAndRestore(benchmark::State& state) {
    Folder root;
    const fs::path work = root.path / "work";
    // The staging folder has to exist before WritePassings opens its file there, since an output
    // stream creates no folders.
    fs::create_directories(work / "Data/RestoreBackup");
    fs::create_directories(work / "Points");
    fs::create_directories(work / "Tracks");
    std::ofstream(work / "Points/Championship.pts") << "points";
    std::ofstream(work / "Tracks/oval.xml") << "<tracklayout/>";
    const uint64_t bytes = MegabytesWanted() * 1024 * 1024;
    C7zArchiver archiver;
    AtOnceServer server;
    const fs::path file = root.path / "Race.tjb";
    for (auto _ : state) {
        ResetPeak();
        const auto start = Clock::now();
        CDataManagementModel create(CDataManagementModel::Mode::kCreate, work.string(), archiver,
                                    server, nullptr, nullptr);
        create.Open();
        create.SetFile(file.string());
        create.Next();
        // The server's copy: the data file lands in the staging folder.
        const uint64_t dataBytes = WritePassings(work / "Data/RestoreBackup/Passings.data", bytes);
        // Taken after the data file is written, so pack_s leaves out the generating, while the
        // time of the whole round includes it.
        const auto packStart = Clock::now();
        create.OnBackupCreated(0);
        int64_t ticks = 0;
        const double createTick = Tick(
            create, [&] { return create.GetPage() == CDataManagementModel::Page::kRunning; },
            ticks);
        // The sleeps between ticks are included, so the end of the packing is noticed up to about
        // 100 ms late.
        const double packSeconds = std::chrono::duration<double>(Clock::now() - packStart).count();
        if (create.GetOutcome() != CDataManagementModel::Outcome::kOk) {
            state.SkipWithError("the backup failed");
            return;
        }
        // Read before the next ResetPeak, which starts the measurement for the restore.
        const long createPeakKb = StatusKb("VmHWM:");

        const fs::path other = root.path / "other";
        fs::create_directories(other);
        ResetPeak();
        const auto restoreStart = Clock::now();
        CDataManagementModel restore(CDataManagementModel::Mode::kRestore, other.string(), archiver,
                                     server, nullptr, nullptr);
        restore.Open();
        restore.SetFile(file.string());
        restore.Next();
        const auto listStart = Clock::now();
        restore.Next();  // lists the archive, checks it and starts unpacking
        const double listMs =
            std::chrono::duration<double, std::milli>(Clock::now() - listStart).count();
        const double restoreTick = Tick(
            restore, [&] { return restore.GetStep() == CDataManagementModel::Step::kUnpacking; },
            ticks);
        const double restoreSeconds =
            std::chrono::duration<double>(Clock::now() - restoreStart).count();
        // Unpacking must have led on to the checking step, and the restore is driven no further
        // than that. The size is compared with dataBytes, not with bytes, because whole blocks
        // were written.
        if (restore.GetStep() != CDataManagementModel::Step::kChecking ||
            fs::file_size(other / "Data/RestoreBackup/Passings.data") != dataBytes) {
            state.SkipWithError("the restore failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["data_MB"] = static_cast<double>(dataBytes) / 1048576.0;
        state.counters["archive_MB"] = static_cast<double>(fs::file_size(file)) / 1048576.0;
        state.counters["pack_s"] = packSeconds;
        state.counters["restore_s"] = restoreSeconds;
        state.counters["list_and_check_ms"] = listMs;
        state.counters["create_longest_tick_ms"] = createTick;
        state.counters["restore_longest_tick_ms"] = restoreTick;
        state.counters["ticks"] = static_cast<double>(ticks);
        state.counters["create_peak_MB"] = static_cast<double>(createPeakKb) / 1024.0;
        state.counters["restore_peak_MB"] = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
        // Removes the restored folder and the archive, so a further round would start without
        // them.
        fs::remove_all(other);
        fs::remove(file);
    }
}

BENCHMARK(BM_ConsoleBackupAndRestore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
