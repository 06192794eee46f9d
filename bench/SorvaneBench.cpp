// The scoreboard's standings and lap records: the timer step after one row of a 100-row race
// changed (with the number of lines built per step), and a lap from the lap view's row to the
// bytes of its five records at a loopback scoreboard, beside the same five records published
// straight through the stream.

#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvPassings.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/TempDir.h"

namespace {

namespace vm = ViewMessages;

constexpr int kRows = 100;
constexpr int64_t kSecond = 1'000'000;

// The host of the stream: its settings turn the stream on with speed lines.
class BenchHost : public CBaseModule {
public:
    BenchHost() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelGetSetting = [](const std::string& key, std::string& value,
                                    const std::string&) {
            const std::string name = key.substr(key.rfind('/') + 1);
            if (name == "Enable" || name == "EnableSR" || name == "EnableSP") {
                value = "1";
                return true;
            }
            if (name == "TCPIPPort") {
                value = "0";
                return true;
            }
            return false;
        };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        Bind(reinterpret_cast<CModuleContainer*>(this), 32, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
};

Bytes RaceRow(int i, int32_t laps) {
    return vm::Row(
        100 + i, 0,
        vm::Cat({vm::DWordCell(static_cast<uint32_t>(i)), vm::StringCell(std::to_string(i)),
                 vm::IntegerCell(laps), vm::TimeCell(600 * kSecond + i * kSecond, "t"),
                 vm::TimeCell(60 * kSecond + laps, "l"), vm::DoubleCell(100.5, "s")}),
        static_cast<uint16_t>(i - 1));
}

Bytes BestRow(int i, int32_t lap) {
    return vm::Row(100 + i, 0,
                   vm::Cat({vm::DWordCell(static_cast<uint32_t>(i)),
                            vm::StringCell(std::to_string(i)), vm::IntegerCell(lap),
                            vm::TimeCell(59 * kSecond + lap, "b"), vm::DoubleCell(101.5, "s")}),
                   static_cast<uint16_t>(i - 1));
}

// A run of 100 competitors in both result views, the builders on it, and a scoreboard.
class Fixture : public RMCommFixture {
public:
    Fixture() {
        Load();
        m_stream.LoadSettings();
        while (!m_stream.IsListening()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_board = std::make_unique<LoopbackClient>(m_stream.GetListeningPort());
        while (m_stream.GetClientCount() < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_raceQual.AttachRun(kRun);
        m_passings.AttachRun(kRun);
        m_race = View(0);
        m_best = View(1);
        ApplyColumns(*m_race, vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                                   {3, "lgHeader_No", ""},
                                                   {1, "lgHeader_Laps", ""},
                                                   {4, "lgHeader_TotalTm", ""},
                                                   {4, "lgHeader_LastTm", ""},
                                                   {2, "lgHeader_LastSpd", ""}}));
        ApplyColumns(*m_best, vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                                   {3, "lgHeader_No", ""},
                                                   {1, "lgHeader_In_Lap", ""},
                                                   {4, "lgHeader_BestTm", ""},
                                                   {2, "lgHeader_BestSpd", ""}}));
        std::vector<Bytes> race;
        std::vector<Bytes> best;
        for (int i = 1; i <= kRows; ++i) {
            race.push_back(RaceRow(i, 10));
            best.push_back(BestRow(i, 5));
        }
        ApplyFull(*m_race, vm::Update({}, race));
        ApplyFull(*m_best, vm::Update({}, best));
        Comm().GetLapView(kRun, 0);
        DeliverRows(RM_LapRows, {});
        m_raceQual.OnRunningTick();
        Drain();
    }

    CVxView* View(int32_t sortType) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        parameters.SetInt("SortType", sortType);
        return Comm().GetView("lgView_Results", false, parameters, 0);
    }

    // Reads what the stream sent so far: a marker heartbeat, then up to it.
    void Drain() {
        m_stream.SendRecord(COutputStreamSorvane::kKindHeartbeat, "$MARK\r\n");
        std::string seen;
        while (seen.size() < 7 || seen.compare(seen.size() - 7, 7, "$MARK\r\n") != 0) {
            const std::string more = m_board->Read(1);
            if (more.empty()) {
                return;
            }
            seen += more;
        }
    }

    struct Package {
        Package() {
            setenv("TRAMOX_DATA", data.Path().c_str(), 1);
            CPackage::SetCurrent(&package);
        }
        ~Package() {
            CPackage::SetCurrent(nullptr);
            unsetenv("TRAMOX_DATA");
        }
        TempDir data;
        CTestPackage package;
    };

    Package m_environment;
    BenchHost m_host;
    COutputStreamSorvane m_stream{m_host, "DataFeed", "Sorvane", 0};
    CSorvRaceQual m_raceQual{Comm(), m_stream};
    CSorvPassings m_passings{Comm(), m_raceQual};
    std::unique_ptr<LoopbackClient> m_board;
    CVxView* m_race = nullptr;
    CVxView* m_best = nullptr;
    int32_t m_laps = 10;
    uint32_t m_lapRow = 1000;
};

Fixture& GetFixture() {
    static Fixture fixture;
    return fixture;
}

// One row of the 100 changed: the step builds and compares that row's lines only.
void BM_TimerStepOneRowChanged(benchmark::State& state) {
    Fixture& f = GetFixture();
    const uint64_t builtBefore = f.m_raceQual.GetLinesBuilt();
    for (auto _ : state) {
        state.PauseTiming();
        ++f.m_laps;
        ApplyModified(*f.m_race, vm::Update({}, {RaceRow(50, f.m_laps)}));
        state.ResumeTiming();
        f.m_raceQual.OnRunningTick();
    }
    state.counters["lines_built_per_step"] =
        benchmark::Counter(static_cast<double>(f.m_raceQual.GetLinesBuilt() - builtBefore) /
                           static_cast<double>(state.iterations()));
    f.Drain();
}
BENCHMARK(BM_TimerStepOneRowChanged)->Unit(benchmark::kMicrosecond);

// The five records of a lap as the builders send them, straight through the stream.
void BM_PublishFiveLinesDirectly(benchmark::State& state) {
    Fixture& f = GetFixture();
    const std::vector<std::string> lines = {
        "$J,\"50\",\"00:01:05.432\",\"00:10:03.500\"\r\n", "$G,50,\"50\",11,\"00:10:50.000\"\r\n",
        "$SR,50,\"50\",11,\"00:01:05.432\",100500\r\n", "$H,50,\"50\",11,\"00:01:05.432\"\r\n",
        "$SP,50,\"50\",11,\"00:01:05.432\",101500\r\n"};
    size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size();
    }
    for (auto _ : state) {
        for (const std::string& line : lines) {
            f.m_stream.SendRecord(COutputStreamSorvane::kKindChanged, line);
        }
        benchmark::DoNotOptimize(f.m_board->Read(bytes));
    }
}
BENCHMARK(BM_PublishFiveLinesDirectly)->Unit(benchmark::kMicrosecond);

// A lap from the lap view's new row and the competitor's rows in both views to the five records'
// bytes at the scoreboard. The rows are the same each time, so every burst has the same bytes.
void BM_LapToScoreboard(benchmark::State& state) {
    Fixture& f = GetFixture();
    const auto lap = [&f] {
        RMLapRow row = LapRow(++f.m_lapRow, 2000 * kSecond + f.m_lapRow, 150);
        row.lap = 11;
        row.lapTime = 65'432'100;
        row.elapsedTime = 603'500'000;
        f.DeliverRowAdded(row);
        ApplyModified(*f.m_race, vm::Update({}, {RaceRow(50, 11)}));
        ApplyModified(*f.m_best, vm::Update({}, {BestRow(50, 11)}));
    };
    // The first burst, outside the timing, tells its size: it ends with the best-speed line.
    lap();
    std::string first;
    while (first.find("$SP,") == std::string::npos || first.back() != '\n') {
        const std::string more = f.m_board->Read(1);
        if (more.empty()) {
            state.SkipWithError("the scoreboard got no burst");
            return;
        }
        first += more;
    }
    for (auto _ : state) {
        lap();
        if (f.m_board->Read(first.size()).size() != first.size()) {
            state.SkipWithError("the scoreboard got no burst");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(first.size());
}
BENCHMARK(BM_LapToScoreboard)->Unit(benchmark::kMicrosecond);

}  // namespace
