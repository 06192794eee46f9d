// A decoder's passing file of 100,000 passings (about 5 MB) read and parsed by the passing
// importer, with the memory it keeps and needs at its peak per passing (every allocation is
// counted), and the 100,000 added to a run in one commit as
// the result manager stand-in receives it (time and size reported). Beside them the baseline:
// the kernel's K5 parser alone over the same bytes in the same 1,024-byte pieces.
#include "bench/AllocationCounter.h"
#include "console/exchange/PassingImport.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/K5Parser.h"
#include "core/kernel/Message.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/RunPassingsForm.h"
#include "tests/fakes/DecoderPassingFile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPassings = 100'000;
constexpr uint32_t kTarget = RMCommFixture::kOtherRun;
constexpr int64_t kStart = 1781272800LL * 1000000;

// A two-hour session on 40 transponders, a passing every 72 ms, as a decoder writes it.
const DecoderPassingFile& SessionFile() {
    static const DecoderPassingFile file = [] {
        DecoderPassingFile built;
        for (uint32_t i = 0; i < kPassings; ++i) {
            built.Add({.passingId = i + 1,
                       .transponder = 1001 + i % 40,
                       .rtcTime = kStart + int64_t{i} * 72'000,
                       .strength = static_cast<uint16_t>(90 + i % 30),
                       .hits = static_cast<uint16_t>(8 + i % 20),
                       .utcTime = kStart + int64_t{i} * 72'000});
        }
        return built;
    }();
    return file;
}

// The kernel parser that only takes its records.
class TakingParser : public CK5Parser {
public:
    size_t records = 0;

protected:
    void OnRecords(uint32_t /*context*/) override {
        while (GetRecord() != nullptr) {
            ++records;
        }
    }
};

void BM_ReadAndParse(benchmark::State& state) {
    TempDir folder;
    const std::string path = (folder.Path() / "session.k5").string();
    SessionFile().Write(path);
    const double fileBytes = static_cast<double>(SessionFile().GetBytes().size());
    size_t read = 0;
    size_t peak = 0;
    size_t kept = 0;
    for (auto _ : state) {
        const size_t before = AllocationCounter::ResetPeak();
        auto importer = std::make_unique<CPassingImport>();
        importer->SetFileList(path);
        importer->ReadFiles();
        read = importer->GetPassings().size();
        state.PauseTiming();
        peak = AllocationCounter::Peak() - before;
        kept = AllocationCounter::Allocated() - before;
        importer.reset();
        state.ResumeTiming();
    }
    const double passings = static_cast<double>(read);
    state.counters["passings"] = passings;
    state.counters["file_bytes"] = fileBytes;
    // What the read passings hold afterwards, and the peak beyond the file's own bytes, both
    // per passing.
    state.counters["kept_bytes_per_passing"] = static_cast<double>(kept) / passings;
    state.counters["peak_over_file_per_passing"] =
        (static_cast<double>(peak) - fileBytes) / passings;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}
BENCHMARK(BM_ReadAndParse)->Unit(benchmark::kMillisecond);

void BM_AddToRun(benchmark::State& state) {
    CPassingImport importer;
    const DecoderPassingFile::Bytes& bytes = SessionFile().GetBytes();
    for (size_t at = 0; at < bytes.size(); at += CPassingImport::kPieceSize) {
        importer.ParseStream(bytes.data() + at,
                             std::min(CPassingImport::kPieceSize, bytes.size() - at), 0);
    }
    importer.SetTimeWindow(kStart, kStart + int64_t{kPassings} * 72'000);
    size_t commits = 0;
    size_t commitBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResultManagerEcho echo;
        echo.Load();
        echo.Comm().ModifyRun(RMCommFixture::kRun)->SetFlags(CBaseRun::kFlagStopped);
        echo.Comm().CommitChanges(0, 0);
        echo.Answer();
        importer.Attach(&echo.Comm(), echo.Comm().FindRun(kTarget), 0);
        echo.Deliver(DM_GetPassings, [](CVxBuffer& b) {
            CRunPassingsForm::Write(b, kTarget, std::vector<CBasePassing>{});
        });
        state.ResumeTiming();
        importer.AddToRun();
        state.PauseTiming();
        const auto sent = echo.MessagesTo(RMCommFixture::kResultManager, DM_AddPassings);
        commits = sent.size();
        commitBytes = sent.empty() ? 0 : sent.front()->GetLength();
        state.ResumeTiming();
    }
    state.counters["added"] = static_cast<double>(importer.GetAddedCount());
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["commit_bytes"] = static_cast<double>(commitBytes);
}
BENCHMARK(BM_AddToRun)->Unit(benchmark::kMillisecond);

void BM_Baseline_KernelParser(benchmark::State& state) {
    const DecoderPassingFile::Bytes& bytes = SessionFile().GetBytes();
    size_t records = 0;
    for (auto _ : state) {
        TakingParser parser;
        for (size_t at = 0; at < bytes.size(); at += CPassingImport::kPieceSize) {
            parser.ParseStream(bytes.data() + at,
                               std::min(CPassingImport::kPieceSize, bytes.size() - at), 0);
        }
        records = parser.records;
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Baseline_KernelParser)->Unit(benchmark::kMillisecond);

}  // namespace
