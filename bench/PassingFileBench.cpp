// The passing file on a real data folder: batches of 100 passings appended with the file synced
// before each batch is reported (the default) and written only; the data manager's start on a
// folder whose Passings.data already holds 1,000,000 passings, with the answer of its newest
// 10,000, the process's peak resident memory beside it; and that answer alone.
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One StorePassings call takes this many passings, and both append benchmarks count items in steps
// of it, so their rates compare directly as passings per second.
constexpr uint32_t kBatch = 100;
// Must stay a multiple of the 10,000-record blocks that write the file: a remainder would still
// write a whole block, and the count check after the start would fail.
constexpr uint32_t kStoredPassings = 1000000;

// A data manager started on the environment's data folder, its messages dropped.
std::unique_ptr<CDataManager> StartManager(bool sync) {
    auto manager = std::make_unique<CDataManager>();
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
    // The sync setting is answered with "1" or "0" and true; any other key gets its fallback and
    // false. The flag is captured by value because the hook outlives this call.
    hooks.kernelGetSetting = [sync](const std::string& key, std::string& value,
                                    const std::string& fallback) {
        value = key == CDMPassingList::kSyncSetting ? (sync ? "1" : "0") : fallback;
        return key == CDMPassingList::kSyncSetting;
    };
    manager->Bind(reinterpret_cast<CModuleContainer*>(manager.get()), CDataManager::kModuleId,
                  std::move(hooks));
    manager->OnStart();
    return manager;
}

// Consecutive batches join without a gap: Batch(0) ends at time 99 * 250000 and Batch(100) starts
// at 100 * 250000. The 50 transponders each come twice in a batch.
std::vector<CBasePassing> Batch(uint32_t first) {
    std::vector<CBasePassing> passings;
    for (uint32_t i = 0; i < kBatch; ++i) {
        CBasePassing p(0);
        p.SetTransponderCode(1000 + (first + i) % 50);
        // Widened before the multiplication, since a 32-bit product would wrap from passing 17,180
        // on.
        p.SetRtcTime(int64_t{first + i} * 250000);
        p.SetUtcTime(int64_t{first + i} * 250000);
        p.SetHits(20);
        p.SetStrength(120);
        passings.push_back(p);
    }
    return passings;
}

// Kilobytes of the process's peak resident memory.
long PeakResidentKb() {
    // VmHWM is the highest value since the process began, so benchmarks run earlier in the same
    // process count too. Gives 0 when the line is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

void BM_AppendBatchesOf100(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    // Declared before the manager so that it is destroyed after it, and the data folder outlives
    // the manager using it.
    CKernelTestEnvironment environment;
    auto manager = StartManager(sync);
    CDMPassingList& list = *manager->GetPassingList();
    uint32_t next = 0;
    for (auto _ : state) {
        // Building the batch is inside the timed loop, so its cost is part of the figure.
        if (!list.StorePassings(Batch(next))) {
            state.SkipWithError("the batch was not stored");
            return;
        }
        next += kBatch;
    }
    if (list.GetCount() != next) {
        state.SkipWithError("the count does not match what was stored");
    }
    state.SetItemsProcessed(static_cast<int64_t>(next));
    state.SetLabel(sync ? "synced before reporting" : "written only");
}
// Wall time, because waiting for the disk uses hardly any processor time.
BENCHMARK(BM_AppendBatchesOf100)->Arg(1)->Arg(0)->UseRealTime();

// The baseline beside the synced appends: the same bytes appended with plain system calls and
// synced, no passing list in between; what the disk itself allows.
void BM_PlainAppendAndSyncOf6000Bytes(benchmark::State& state) {
    CKernelTestEnvironment environment;
    const std::string path = (environment.Data().Path() / "plain.data").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("the file cannot be made");
        return;
    }
    const std::vector<char> bytes(kBatch * CDMPassing::kRecordSize, 'x');
    off_t offset = 0;
    for (auto _ : state) {
        // A short write counts as a failure, and the sync runs only after a full write.
        if (::pwrite(fd, bytes.data(), bytes.size(), offset) !=
                static_cast<ssize_t>(bytes.size()) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("the write failed");
            break;
        }
        // pwrite leaves the file position alone, so the offset is advanced here. The file grows
        // with every batch, and each sync has to store the new size too.
        offset += static_cast<off_t>(bytes.size());
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_PlainAppendAndSyncOf6000Bytes)->UseRealTime();

void BM_StartWithMillionPassings(benchmark::State& state) {
    CKernelTestEnvironment environment;
    const std::filesystem::path folder = environment.Data().Path() / "Data";
    std::filesystem::create_directories(folder);
    {
        // The inner scope closes the stream, which flushes the whole file before the first manager
        // opens it.
        std::ofstream file(folder / CDMPassingList::kFileName, std::ios::binary);
        const uint32_t version = CDMPassingList::kVersion;
        file.write(reinterpret_cast<const char*>(&version), sizeof version);
        constexpr uint32_t kBlockRecords = 10000;
        for (uint32_t first = 0; first < kStoredPassings; first += kBlockRecords) {
            // One block at a time keeps the setup from holding all million records in memory,
            // which would raise the peak reported at the end.
            CVxBuffer block(CDMPassing::kRecordSize * kBlockRecords);
            for (uint32_t id = first; id < first + kBlockRecords; ++id) {
                CDMPassing p(id);
                p.SetTransponderCode(1000 + id % 50);
                p.SetRtcTime(int64_t{id} * 250000);
                p.Write(block);
            }
            file.write(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
        }
    }
    for (auto _ : state) {
        // The manager lives for one iteration, so its destruction is timed along with its start
        // and the answer.
        auto manager = StartManager(true);
        auto request = std::make_unique<CMessage>(DM_GetPassings, CDataManager::kModuleId, 0, 0);
        request->SetSource(0x38, 7, 0xA0A0);
        request->PutUInt32(0xFFFFFFFF).PutUInt32(0).PutUInt32(0xFFFFFFFF);
        request->Rewind();
        auto answer = manager->HandleMessage(*request);
        // Of the 1,000,000 stored passings the answer must hold exactly 10,000, plus 8 more bytes.
        // The null test has to come before the length is read.
        if (manager->GetPassingList()->GetCount() != kStoredPassings || !answer ||
            answer->GetLength() != 8 + 10000 * CBasePassing::kPackedSize) {
            state.SkipWithError("the stored passings were not all found");
            return;
        }
    }
    state.counters["peak_rss_mb"] = static_cast<double>(PeakResidentKb()) / 1024.0;
}
BENCHMARK(BM_StartWithMillionPassings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The answer of the newest 10,000 passings of a file of 100,000, built from the file.
void BM_FileAnswerOfNewest10000(benchmark::State& state) {
    CKernelTestEnvironment environment;
    // Sync is off because the 1,000 batches stored below are untimed setup.
    auto manager = StartManager(false);
    CDMPassingList& list = *manager->GetPassingList();
    for (uint32_t first = 0; first < 100000; first += kBatch) {
        list.StorePassings(Batch(first));
    }
    // Carries no payload, unlike the request in the start benchmark: the range goes to
    // AnswerFileRange as arguments, and one request serves all iterations.
    CMessage request(DM_GetPassings, CDataManager::kModuleId, 0, 0);
    request.SetSource(0x38, 7, 0xA0A0);
    for (auto _ : state) {
        auto answer = list.AnswerFileRange(request, 0, 0xFFFFFFFF);
        if (answer->GetLength() != 8 + 10000 * CBasePassing::kPackedSize) {
            state.SkipWithError("the answer does not hold 10,000 passings");
            return;
        }
        benchmark::DoNotOptimize(answer->GetData());
    }
}
BENCHMARK(BM_FileAnswerOfNewest10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
