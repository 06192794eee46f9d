// The conversion of an older release's passing file at the data manager's start: a file of
// 1,000,000 records of the 3.1 layout (71 bytes each) converted into the current layout, beside
// the plain copy of the same file through the same pieces with the same sync (what reading and
// writing the bytes alone costs). Each reports records per second and the megabytes by which
// the process's peak resident memory rose above what it held before.
#include "bench/ProcessMemory.h"
#include "core/kernel/Message.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kOlderVersion = 0x03010000;
constexpr uint32_t kOlderRecordSize = 71;

std::unique_ptr<CDataManager> StartManager() {
    auto manager = std::make_unique<CDataManager>();
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
    hooks.kernelGetSetting = [](const std::string&, std::string& value,
                                const std::string& fallback) {
        value = fallback;
        return false;
    };
    manager->Bind(reinterpret_cast<CModuleContainer*>(manager.get()), CDataManager::kModuleId,
                  std::move(hooks));
    manager->OnStart();
    return manager;
}

// The older file, written once in pieces: decoder passings a quarter second apart, every tenth
// one followed by a hand-made passing 10 microseconds before it.
void WriteOlderFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&kOlderVersion), sizeof kOlderVersion);
    std::vector<uint8_t> record(kOlderRecordSize);
    for (uint32_t i = 0; i < kRecords; ++i) {
        const bool manual = i % 10 == 9;
        const int64_t rtc = int64_t{i} * 250'000 + 12'300 - (manual ? 250'010 : 0);
        const int64_t utc = rtc + 3'600'000'000;
        const int64_t utcOffset = 3'600'000'000;
        const uint32_t transponder = 1000 + i % 50;
        const uint32_t timeline = 257;
        size_t at = 0;
        const auto put = [&record, &at](const void* value, size_t size) {
            std::memcpy(record.data() + at, value, size);
            at += size;
        };
        const uint8_t bits = manual ? 0x10 : 0x00;
        const uint32_t zero = 0;
        const int64_t zero64 = 0;
        const uint16_t hits = 20;
        const uint8_t passingBits = manual ? 0x10 : 0x00;
        put(&i, 4);
        put(&bits, 1);
        put(&i, 4);
        put(&zero, 4);
        put(&timeline, 4);
        put(&zero, 4);
        put(&transponder, 4);
        put(&rtc, 8);
        put(&utc, 8);
        put(&zero64, 8);
        put(&utcOffset, 8);
        put(&zero64, 8);
        put(&hits, 2);
        put(&hits, 2);
        put(&passingBits, 1);
        put(&zero, 1);
        out.write(reinterpret_cast<const char*>(record.data()), kOlderRecordSize);
    }
}

// The older file in place for the next round, the last round's files gone.
void PrepareFolder(const std::filesystem::path& data, const std::filesystem::path& older) {
    std::filesystem::remove_all(data / "Backup");
    std::filesystem::create_directories(data / "Backup");
    std::filesystem::remove(data / CDMPassingList::kFileName);
    std::filesystem::copy_file(older, data / CDMPassingList::kFileName);
}

void Report(benchmark::State& state, long extraKb) {
    state.SetItemsProcessed(int64_t{state.iterations()} * kRecords);
    state.counters["extra_MB"] = static_cast<double>(extraKb) / 1024.0;
}

void BM_ConvertOlderPassingFile(benchmark::State& state) {
    CKernelTestEnvironment environment;
    auto manager = StartManager();
    CDMPassingList& list = *manager->GetPassingList();
    const std::filesystem::path data = manager->GetDataFolder().GetFolder();
    const std::filesystem::path older = data / "older-template.dat";
    WriteOlderFile(older);
    long extraKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.CloseFile();
        PrepareFolder(data, older);
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        if (!list.Load() || list.GetCount() != kRecords) {
            state.SkipWithError("the file was not converted");
            break;
        }
        state.PauseTiming();
        extraKb = std::max(extraKb, StatusKb("VmHWM:") - before);
        state.ResumeTiming();
    }
    Report(state, extraKb);
}
BENCHMARK(BM_ConvertOlderPassingFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: the same bytes read and written in the same pieces, synced and renamed.
void BM_CopyOlderPassingFile(benchmark::State& state) {
    CKernelTestEnvironment environment;
    auto manager = StartManager();
    const std::filesystem::path data = manager->GetDataFolder().GetFolder();
    const std::filesystem::path older = data / "older-template.dat";
    WriteOlderFile(older);
    const size_t piece = size_t{CDMPassingList::kConversionRecords} * kOlderRecordSize;
    long extraKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareFolder(data, older);
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        const int source = ::open((data / CDMPassingList::kFileName).c_str(), O_RDONLY);
        const std::string target = (data / CDMPassingList::kConvertedFileName).string();
        const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<uint8_t> bytes(piece);
        ssize_t got = 0;
        bool failed = source < 0 || copy < 0;
        while (!failed && (got = ::read(source, bytes.data(), bytes.size())) > 0) {
            failed = ::write(copy, bytes.data(), static_cast<size_t>(got)) != got;
        }
        failed = failed || got < 0 || ::fsync(copy) != 0;
        ::close(source);
        ::close(copy);
        failed = failed || std::rename(target.c_str(), (data / "Passings.copy").c_str()) != 0;
        if (failed) {
            state.SkipWithError("the file was not copied");
            break;
        }
        state.PauseTiming();
        extraKb = std::max(extraKb, StatusKb("VmHWM:") - before);
        state.ResumeTiming();
    }
    Report(state, extraKb);
}
BENCHMARK(BM_CopyOlderPassingFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
