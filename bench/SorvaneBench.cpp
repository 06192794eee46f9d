// The scoreboard's standings and lap records: the timer step after one row of a 100-row race
// changed (with the number of lines built per step), and a lap from the lap view's row to the
// bytes of its five records at a loopback scoreboard, beside the same five records published
// straight through the stream; and the local app feed's full resend of a 100-competitor board to
// 2,000 app clients, beside one client, and with 20 of the 2,000 no longer reading.
//
// The `$F` heartbeat on a 9600-baud line: for 20 s, every 200 ms step ten crossings' `$G` and
// `$J` lines (about 3.4 times what the line carries) and every fifth step a `$F`, through the
// stream to a pseudo-terminal whose reader takes 48 bytes every 50 ms (960 bytes a second). The
// stream's writer keeps the line's pace. Reported: heartbeats queued and on the line, the
// spacing of their arrivals (median, least, most), their delay from the step that queued them
// to the reader (median, p99, most; the reader looks every 50 ms), the share within 0.3 s and
// the line's throughput.

#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/HeartbeatCadence.h"
#include "bench/LoopbackReaders.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/SocketFunctions.h"
#include "feeds/module/DataFeed.h"
#include "feeds/sorvane/AppFeedLocal.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvPassings.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/TestPackage.h"
#include "tests/feeds/sorvane/RunViews.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"

namespace {

namespace vm = ViewMessages;

constexpr int kRows = 100;
constexpr int64_t kSecond = 1'000'000;

// The host of the stream: its settings turn the stream on with speed lines.
// With a COM port, the stream also drives that serial line at 9600 baud.
class BenchHost : public CBaseModule {
public:
    explicit BenchHost(uint16_t moduleId = 32, int comPort = 0) {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelGetSetting = [comPort](const std::string& key, std::string& value,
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
            if (comPort > 0 && (name == "ComPort" || name == "Baudrate")) {
                value = name == "ComPort" ? std::to_string(comPort) : "9600";
                return true;
            }
            return false;
        };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        Bind(reinterpret_cast<CModuleContainer*>(this), moduleId, std::move(hooks));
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

// A standings view of the run: 0 the race order, 1 the best laps.
CVxView* StandingsView(CRMComm& comm, int32_t sortType) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", RMCommFixture::kRun);
    parameters.SetInt("SortType", sortType);
    return comm.GetView("lgView_Results", false, parameters, 0);
}

// Both standings views with 100 competitors.
void FillStandings(CVxView& race, CVxView& best) {
    ApplyColumns(race, vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                            {3, "lgHeader_No", ""},
                                            {1, "lgHeader_Laps", ""},
                                            {4, "lgHeader_TotalTm", ""},
                                            {4, "lgHeader_LastTm", ""},
                                            {2, "lgHeader_LastSpd", ""}}));
    ApplyColumns(best, vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                            {3, "lgHeader_No", ""},
                                            {1, "lgHeader_In_Lap", ""},
                                            {4, "lgHeader_BestTm", ""},
                                            {2, "lgHeader_BestSpd", ""}}));
    std::vector<Bytes> raceRows;
    std::vector<Bytes> bestRows;
    for (int i = 1; i <= kRows; ++i) {
        raceRows.push_back(RaceRow(i, 10));
        bestRows.push_back(BestRow(i, 5));
    }
    ApplyFull(race, vm::Update({}, raceRows));
    ApplyFull(best, vm::Update({}, bestRows));
}

// The process package on a data folder of its own.
struct BenchPackage {
    BenchPackage() {
        setenv("TRAMOX_DATA", data.Path().c_str(), 1);
        CPackage::SetCurrent(&package);
    }
    ~BenchPackage() {
        CPackage::SetCurrent(nullptr);
        unsetenv("TRAMOX_DATA");
    }
    TempDir data;
    CTestPackage package;
};

// What the stream sent the client so far: a marker heartbeat goes out, and everything up to it
// is read (without the marker); empty when the stream ended first.
std::string ReadToMarker(COutputStreamSorvane& stream, LoopbackClient& client) {
    static const std::string kMarker = "$MARK\r\n";
    stream.SendRecord(COutputStreamSorvane::kKindHeartbeat, kMarker);
    std::string seen;
    while (seen.size() < kMarker.size() ||
           seen.compare(seen.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
        const std::string more = client.Read(1);
        if (more.empty()) {
            return {};
        }
        seen += more;
    }
    return seen.substr(0, seen.size() - kMarker.size());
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
        m_race = StandingsView(Comm(), 0);
        m_best = StandingsView(Comm(), 1);
        FillStandings(*m_race, *m_best);
        Comm().GetLapView(kRun, 0);
        DeliverRows(RM_LapRows, {});
        m_raceQual.OnRunningTick();
        Drain();
    }

    // Reads what the stream sent so far.
    void Drain() { ReadToMarker(m_stream, *m_board); }

    BenchPackage m_environment;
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
        const uint32_t id = ++f.m_lapRow;
        RMLapRow row = LapRow(id, 2000 * kSecond + id, 150);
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

// The local app feed on the run of 100 competitors: the standings, the run information and the
// competitors, each with a class of four.
class AppFeedFixture : public RMCommFixture {
public:
    AppFeedFixture() {
        Load();
        m_feed = CreateAppFeedLocalFeed(m_host, Comm());
        m_feed->OpenRun(Comm().FindRun(kRun));
        FillStandings(*StandingsView(Comm(), 0), *StandingsView(Comm(), 1));
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        CVxView* info = Comm().GetView("lgView_RunInfo", false, parameters, 0);
        CVxView* competitors = Comm().GetView("lgView_Competitors", false, parameters, 0);
        CVxView* results = Comm().GetView("lgView_Results", false, parameters, 0);
        ApplyColumns(*info, RunViews::RunInfoColumns());
        ApplyColumns(*competitors, RunViews::ResultsColumns());
        ApplyColumns(*results, RunViews::ResultsColumns());
        std::vector<RunViews::Entry> entries;
        for (int i = 1; i <= kRows; ++i) {
            RunViews::Entry entry = RunViews::Anna();
            entry.id = 100 + i;
            entry.no = std::to_string(i);
            entry.transponders = std::to_string(1000 + i);
            entry.last = "Driver " + std::to_string(i);
            entry.name = entry.first + " " + entry.last;
            entry.className = "Class " + std::to_string(i % 4);
            entries.push_back(entry);
        }
        ApplyFull(*results, RunViews::Rows(entries));
        ApplyFull(*competitors, RunViews::Rows(entries));
        ApplyFull(*info, RunViews::Rows(RunViews::RunInfo()));
        while (!Stream().IsListening()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    COutputStreamSorvane& Stream() {
        return static_cast<COutputStreamSorvane&>(*m_feed->GetStream());
    }

    BenchPackage m_environment;
    BenchHost m_host{67};
    std::unique_ptr<CDataFeed> m_feed;
};

// A full resend of the 100-competitor board by the local app feed, from the host thread, to
// range(0) app clients that read, with range(1) more that stopped reading (a small receive
// buffer, never read). An iteration is the resend from its start until every reading client has
// all of it. Counters: the host thread's time for the resend (publish_ms, and its longest), the
// time until the last reading client had it whole (delivered_ms, and its longest), the lines and
// bytes of one resend.
void BM_AppFeedFullResend(benchmark::State& state) {
    const auto readingCount = static_cast<int>(state.range(0));
    const auto stalledCount = static_cast<int>(state.range(1));
    if (RaiseOpenFileLimit() < static_cast<uint64_t>(2 * (readingCount + stalledCount) + 64)) {
        state.SkipWithError("the open-file limit is too low for the clients");
        return;
    }
    AppFeedFixture f;
    COutputStreamSorvane& stream = f.Stream();
    const int port = stream.GetListeningPort();

    // One board alone tells the size of a resend (its first, as a new client, and a refresh).
    size_t resendBytes = 0;
    size_t lines = 0;
    {
        LoopbackClient probe(port);
        while (stream.GetClientCount() < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        f.m_feed->OnTimer(200);
        const std::string first = ReadToMarker(stream, probe);
        f.m_feed->Refresh();
        const std::string refresh = ReadToMarker(stream, probe);
        if (refresh.empty() || first.size() != refresh.size()) {
            state.SkipWithError("a new client's resend and a refresh differ in size");
            return;
        }
        resendBytes = refresh.size();
        for (size_t at = refresh.find("\r\n"); at != std::string::npos;
             at = refresh.find("\r\n", at + 2)) {
            ++lines;
        }
    }
    const auto probeGone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stream.GetClientCount() != 0) {
        if (std::chrono::steady_clock::now() > probeGone) {
            state.SkipWithError("the stream kept the closed probe");
            return;
        }
        // The probe's end is noticed when the stream next writes to it.
        stream.SendRecord(COutputStreamSorvane::kKindHeartbeat, "$MARK\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<int> reading;
    for (int i = 0; i < readingCount; ++i) {
        reading.push_back(ConnectLoopback(port, 0));
    }
    std::vector<int> stalled;
    for (int i = 0; i < stalledCount; ++i) {
        stalled.push_back(ConnectLoopback(port, 4096));
    }
    while (stream.GetClientCount() < readingCount + stalledCount) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CLoopbackReaders readers(reading);
    // The new clients' own resend, outside the measurement.
    f.m_feed->OnTimer(200);
    int64_t expected = static_cast<int64_t>(resendBytes) * readingCount;
    const auto waitForAll = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readers.Received() < expected) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    };
    if (!waitForAll()) {
        state.SkipWithError("the clients did not get their first resend");
        return;
    }

    std::chrono::duration<double, std::milli> published{0};
    std::chrono::duration<double, std::milli> delivered{0};
    std::chrono::duration<double, std::milli> longestPublish{0};
    std::chrono::duration<double, std::milli> longestDelivery{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.m_feed->Refresh();
        const auto publishedAt = std::chrono::steady_clock::now();
        expected += static_cast<int64_t>(resendBytes) * readingCount;
        if (!waitForAll()) {
            state.SkipWithError("a client did not get the resend whole");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        published += publishedAt - start;
        delivered += end - start;
        longestPublish = std::max(longestPublish,
                                  std::chrono::duration<double, std::milli>(publishedAt - start));
        longestDelivery =
            std::max(longestDelivery, std::chrono::duration<double, std::milli>(end - start));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["publish_ms"] = published.count() / iterations;
    state.counters["publish_max_ms"] = longestPublish.count();
    state.counters["delivered_ms"] = delivered.count() / iterations;
    state.counters["delivered_max_ms"] = longestDelivery.count();
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["bytes_per_client"] = static_cast<double>(resendBytes);
    for (const int fd : reading) {
        close(fd);
    }
    for (const int fd : stalled) {
        close(fd);
    }
}
BENCHMARK(BM_AppFeedFullResend)
    ->Args({1, 0})
    ->Args({2000, 0})
    ->Args({1980, 20})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_SerialHeartbeatCadence(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kComPort = 42;
    constexpr int kCars = 50;
    constexpr int kLapsPerStep = 10;
    constexpr int kSteps = 100;  // 20 s
    constexpr auto kStep = std::chrono::milliseconds(200);
    constexpr auto kReadEvery = std::chrono::milliseconds(50);
    constexpr size_t kBytesPerRead = 48;
    for (auto _ : state) {
        BenchPackage environment;
        PseudoTerminal pty;
        const std::string variable = "TRAMOX_COM" + std::to_string(kComPort);
        setenv(variable.c_str(), pty.SlavePath().c_str(), 1);
        BenchHost host(32, kComPort);
        COutputStreamSorvane stream(host, "DataFeed", "Sorvane", 0);
        stream.LoadSettings();
        if (!stream.IsSerialOpen()) {
            state.SkipWithError("the serial line did not open");
            return;
        }

        // The reader: 48 bytes every 50 ms, each line timed by the read that completed it.
        std::mutex mutex;
        std::vector<std::pair<Clock::time_point, std::string>> arrived;
        std::atomic<bool> reading{true};
        std::thread reader([&] {
            std::string pending;
            auto next = Clock::now();
            while (reading) {
                next += kReadEvery;
                std::this_thread::sleep_until(next);
                pending += pty.ReadUpTo(kBytesPerRead, std::chrono::milliseconds(0));
                const auto now = Clock::now();
                for (size_t end = pending.find("\r\n"); end != std::string::npos;
                     end = pending.find("\r\n")) {
                    std::lock_guard<std::mutex> lock(mutex);
                    arrived.emplace_back(now, pending.substr(0, end));
                    pending.erase(0, end + 2);
                }
            }
        });

        // The heartbeat's first field numbers it here, so that its arrival finds its step.
        std::vector<Clock::time_point> queued;
        auto next = Clock::now();
        const auto start = next;
        for (int step = 0; step < kSteps; ++step) {
            for (int i = 0; i < kLapsPerStep; ++i) {
                const int crossing = step * kLapsPerStep + i;
                const std::string number = std::to_string(crossing % kCars + 1);
                const std::string laps = std::to_string(11 + crossing / kCars);
                stream.SendRecord(COutputStreamSorvane::kKindChanged,
                                  "$G," + std::to_string(crossing % kCars + 1) + ",\"" + number +
                                      "\"," + laps + ",\"00:12:34.567\"\r\n");
                stream.SendRecord(COutputStreamSorvane::kKindChanged,
                                  "$J,\"" + number + "\",\"00:01:01.234\",\"00:12:34.567\"\r\n");
            }
            if (step % 5 == 0) {
                const std::string beat = std::to_string(queued.size());
                queued.push_back(Clock::now());
                stream.SendRecord(
                    COutputStreamSorvane::kKindHeartbeat,
                    "$F," + beat + ",\"00:00:00\",\"10:00:00\",\"00:12:34\",\"Green \"\r\n");
            }
            next += kStep;
            std::this_thread::sleep_until(next);
        }
        // What the last step queued has time to reach the reader.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        reading = false;
        reader.join();
        const double window = Seconds(Clock::now() - start);
        stream.ClearSerialQueue();

        CountHeartbeatCadence(state, arrived, queued, window,
                              [](const std::string& line) -> std::optional<size_t> {
                                  if (line.rfind("$F,", 0) != 0) {
                                      return std::nullopt;
                                  }
                                  return std::stoul(line.substr(3));
                              });
        unsetenv(variable.c_str());
    }
}
BENCHMARK(BM_SerialHeartbeatCadence)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
