// The multi-loop feed on a slow serial line and its steady load.
//
// Burst: 50 cars each complete a lap within 2 s while the feed runs in real time on a serial
// line that takes 960 bytes a second, as 9600 baud does. The line is a pseudo-terminal whose
// buffer the benchmark fills first and whose reader then drains 48 bytes every 50 ms, so the
// feed's writer can hand bytes over only as the reader takes them (the kernel frees the buffer
// in chunks, so the line is slow but not smooth). Reported: how many cars' last C record on the
// line carries their last lap, the heartbeats queued and those on the line (a newer heartbeat
// replaces one still waiting), the deepest queue and the line's throughput.
//
// Heartbeat cadence: 50 cars, ten of them completing a lap every 200 ms step for 20 s, so the
// C records ask about four times what a 9600-baud line carries. The line is a pseudo-terminal
// at 9600 baud whose reader takes 48 bytes every 50 ms from an empty buffer (960 bytes a
// second), and the feed's writer keeps the line's pace. Reported: heartbeats queued and on the
// line (a newer one replaces one still waiting), the spacing of their arrivals (median, least,
// most), their delay from the step that queued them to the reader (median, p99, most; the
// reader looks every 50 ms), the share that arrived within 0.3 s, and the line's throughput.
//
// Steady load: 100 competitors at the default repeat rates, ticked through 304 s of simulated
// time; the bytes of the repeats and heartbeats per second, as a share of 9600, 19200 and
// 115200 baud (ten bits a byte).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/HeartbeatCadence.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/Run.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDInformation.h"
#include "feeds/vandrel/VandrelFeed.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace vm = ViewMessages;
using Clock = std::chrono::steady_clock;

constexpr int32_t kTickMs = 200;
constexpr int64_t kSecond = 1'000'000;
constexpr int kComPort = 41;
constexpr size_t kBytesPerRead = 48;
constexpr auto kReadEvery = std::chrono::milliseconds(50);
const std::string kBar = "\xA6";

// The feed's host: its settings come from a map the benchmark fills.
class BenchHost : public CBaseModule {
public:
    explicit BenchHost(std::map<std::string, std::string> settings)
        : m_settings(std::move(settings)) {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string&) {
            const auto found = m_settings.find(key);
            if (found == m_settings.end()) {
                return false;
            }
            value = found->second;
            return true;
        };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        Bind(reinterpret_cast<CModuleContainer*>(this), 32, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    std::map<std::string, std::string> m_settings;
};

Bytes ResultRow(int car, int32_t laps) {
    return vm::Row(
        0x100 + car, 0,
        vm::Cat({vm::DWordCell(static_cast<uint32_t>(car)), vm::StringCell(std::to_string(car)),
                 vm::IntegerCell(laps), vm::TimeCell(laps * 61 * kSecond + car * 1000, "t"),
                 vm::TimeCell(61 * kSecond + car * 1000, "l"),
                 vm::TimeCell(60 * kSecond + car, "b"), vm::DiffCell(car * kSecond, "d"),
                 vm::DiffCell(kSecond, "g")}));
}

Bytes CompetitorRow(int car) {
    return vm::Row(
        0x100 + car, 0,
        vm::Cat({vm::StringCell(std::to_string(car)),
                 vm::StringCell("Driver " + std::to_string(car)), vm::StringCell("Pro")}));
}

// The run on the feed: its result, competitor, announcement and run-information views.
class FeedFixture : public RMCommFixture {
public:
    FeedFixture(std::map<std::string, std::string> settings, int cars)
        : m_host(std::move(settings)), m_cars(cars) {
        Load();
        m_feed.reset(static_cast<CVandrelFeed*>(CreateVandrelFeed(m_host, Comm()).release()));
        m_feed->OpenRun(Comm().FindRun(kRun));
        const bool race = Comm().FindRun(kRun)->GetType() == CBaseRun::kTypeRace;
        m_results = View("lgView_Results", race ? 0 : 1);
        ApplyColumns(*m_results, vm::ColumnBlock({}, {{0, "lgHeader_Pos", ""},
                                                      {3, "lgHeader_No", ""},
                                                      {1, "lgHeader_Laps", ""},
                                                      {4, "lgHeader_TotalTm", ""},
                                                      {4, "lgHeader_LastTm", ""},
                                                      {4, "lgHeader_BestTm", ""},
                                                      {6, "lgHeader_Diff", ""},
                                                      {6, "lgHeader_Gap", ""}}));
        CVxView* competitors = View("lgView_Competitors");
        ApplyColumns(*competitors, vm::ColumnBlock({}, {{3, "lgHeader_No", ""},
                                                        {3, "lgHeader_Name", ""},
                                                        {3, "lgHeader_Class", ""}}));
        CVxView* announcements = View("lgView_Announcements");
        ApplyColumns(*announcements, vm::ColumnBlock({}, {{3, "lgHeader_Text", ""}}));
        CVxView* runInfo = View("lgView_RunInfo");
        ApplyColumns(*runInfo, vm::ColumnBlock({}, {{4, "lgHeader_ElapsedTime", ""}}));
        ApplyFull(*runInfo, vm::Update({}, {vm::Row(0, 0, vm::TimeCell(65 * kSecond, "e"))}));
        std::vector<Bytes> rows;
        std::vector<Bytes> entries;
        for (int car = 1; car <= m_cars; ++car) {
            rows.push_back(ResultRow(car, 10));
            entries.push_back(CompetitorRow(car));
        }
        ApplyFull(*m_results, vm::Update({}, rows));
        ApplyFull(*competitors, vm::Update({}, entries));
        ApplyFull(*announcements, vm::Update({}, {}));
    }

    CVxView* View(const char* name, int32_t sortType = -1) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        if (sortType >= 0) {
            parameters.SetInt("SortType", sortType);
        }
        return Comm().GetView(name, false, parameters, 0);
    }

    void Lap(int car, int32_t laps) {
        ApplyModified(*m_results, vm::Update({}, {ResultRow(car, laps)}));
    }

    // Whether the step queued a heartbeat.
    bool Tick() {
        m_feed->OnTimer(kTickMs);
        return m_feed->GetInformation()->GetElapsed() == 0;
    }

    uint32_t QueuedBytes() {
        CVxBuffer status(1024);
        m_feed->GetVDStream()->WriteStatus(status);
        status.Rewind();
        FeedStatus read;
        return read.ReadFrom(status) ? read.serialCounters[0] : 0;
    }

    BenchHost m_host;
    int m_cars;
    std::unique_ptr<CVandrelFeed> m_feed;
    CVxView* m_results = nullptr;
};

// The records of a byte stream, each with its offset.
std::vector<std::pair<size_t, std::string>> Records(const std::string& bytes) {
    std::vector<std::pair<size_t, std::string>> records;
    size_t start = bytes.find('$');
    while (start != std::string::npos) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            break;
        }
        records.emplace_back(start, bytes.substr(start, end - start));
        start = bytes.find('$', end);
    }
    return records;
}

std::vector<std::string> Split(const std::string& record) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = record.find(kBar); at != std::string::npos; at = record.find(kBar, start)) {
        fields.push_back(record.substr(start, at - start));
        start = at + kBar.size();
    }
    fields.push_back(record.substr(start));
    return fields;
}

void BM_SteadyRepeatLoad(benchmark::State& state) {
    constexpr int kCars = 100;
    constexpr int kTicks = 1520;  // 304 s
    for (auto _ : state) {
        FeedFixture fixture({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}}, kCars);
        COutputStreamVDFeed& stream = *fixture.m_feed->GetVDStream();
        // The feed listens from a thread of its own: its port is known only once it listens.
        if (!WaitUntil([&] { return stream.IsListening(); })) {
            state.SkipWithError("the feed did not listen");
            return;
        }
        LoopbackClient client(stream.GetListeningPort(), 8 << 20);
        if (!WaitUntil([&] { return stream.GetClientCount() >= 1; })) {
            state.SkipWithError("the feed did not take its client");
            return;
        }
        // The first records go out, then only repeats and heartbeats follow.
        fixture.Tick();
        fixture.Tick();
        const std::string marker = "$MARK\r\n";
        const auto drain = [&] {
            fixture.m_feed->GetVDStream()->SendRecord(COutputStreamVDFeed::kPriorityHeartbeat,
                                                      COutputStreamVDFeed::kTypeH, 0, marker);
            std::string seen;
            while (seen.size() < marker.size() ||
                   seen.compare(seen.size() - marker.size(), marker.size(), marker) != 0) {
                const std::string more = client.Read(1);
                if (more.empty()) {
                    break;
                }
                seen += more;
            }
            return seen.size() - marker.size();
        };
        drain();
        size_t bytes = 0;
        for (int tick = 0; tick < kTicks; ++tick) {
            fixture.Tick();
            if (tick % 50 == 49) {
                bytes += drain();
            }
        }
        const double perSecond = static_cast<double>(bytes) / (kTicks * kTickMs / 1000.0);
        state.counters["bytes_per_s"] = perSecond;
        state.counters["share_9600"] = perSecond / 960.0;
        state.counters["share_19200"] = perSecond / 1920.0;
        state.counters["share_115200"] = perSecond / 11520.0;
    }
}
BENCHMARK(BM_SteadyRepeatLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SerialBurst(benchmark::State& state) {
    constexpr int kCars = 50;
    for (auto _ : state) {
        PseudoTerminal pty;
        const std::string variable = "TRAMOX_COM" + std::to_string(kComPort);
        setenv(variable.c_str(), pty.SlavePath().c_str(), 1);
        FeedFixture fixture({{"Vandrel/Enable", "1"},
                             {"Vandrel/TCPIPPort", "0"},
                             {"Vandrel/ComPort", std::to_string(kComPort)},
                             {"Vandrel/Baudrate", "9600"}},
                            kCars);
        // The opening records, then the line's buffer full of filler.
        fixture.Tick();
        if (!WaitUntil([&] { return fixture.QueuedBytes() == 0; })) {
            state.SkipWithError("the opening records did not leave");
            return;
        }
        pty.ReadUntilQuiet(std::chrono::milliseconds(500));
        const int fd = open(pty.SlavePath().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
        size_t filler = 0;
        const std::string block(256, '#');
        for (;;) {
            const ssize_t n = write(fd, block.data(), block.size());
            if (n <= 0) {
                break;
            }
            filler += static_cast<size_t>(n);
        }
        close(fd);

        // The reader: 48 bytes every 50 ms.
        std::mutex mutex;
        std::string line;
        std::atomic<bool> pacing{true};
        std::thread reader([&] {
            auto next = Clock::now();
            while (pacing) {
                next += kReadEvery;
                std::this_thread::sleep_until(next);
                const std::string part = pty.ReadUpTo(kBytesPerRead, std::chrono::milliseconds(0));
                std::lock_guard<std::mutex> lock(mutex);
                line += part;
            }
        });

        // The burst: five cars a step for ten steps, the feed stepping in real time.
        int heartbeats = 0;
        uint32_t deepest = 0;
        const auto start = Clock::now();
        auto next = start;
        for (int step = 0; step < 75; ++step) {
            if (step < 10) {
                for (int car = step * 5 + 1; car <= step * 5 + 5; ++car) {
                    fixture.Lap(car, 11);
                }
            }
            heartbeats += fixture.Tick() ? 1 : 0;
            deepest = std::max(deepest, fixture.QueuedBytes());
            next += std::chrono::milliseconds(kTickMs);
            std::this_thread::sleep_until(next);
            if (step > 10 && fixture.QueuedBytes() == 0) {
                break;
            }
        }
        const double window = std::chrono::duration<double>(Clock::now() - start).count();
        pacing = false;
        reader.join();
        const size_t pacedBytes = line.size();
        line += pty.ReadUntilQuiet(std::chrono::seconds(2));

        size_t heartbeatsSeen = 0;
        std::map<std::string, std::string> lastLap;  // row id -> laps of its last C
        for (const auto& [offset, record] : Records(line.substr(std::min(filler, line.size())))) {
            (void)offset;
            const std::vector<std::string> fields = Split(record);
            if (fields[0] == "$H") {
                ++heartbeatsSeen;
            } else if (fields[0] == "$C" && fields.size() > 7) {
                lastLap[fields[6]] = fields[7];
            }
        }
        int carsCurrent = 0;
        for (const auto& [row, laps] : lastLap) {
            carsCurrent += laps == "B" ? 1 : 0;  // lap 11
        }
        state.counters["heartbeats_queued"] = static_cast<double>(heartbeats);
        state.counters["heartbeats_on_line"] = static_cast<double>(heartbeatsSeen);
        state.counters["cars_latest_C"] = carsCurrent;
        state.counters["queue_max_bytes"] = deepest;
        state.counters["line_bytes_per_s"] =
            static_cast<double>(pacedBytes) / std::max(window, 0.001);
        unsetenv(variable.c_str());
    }
}
BENCHMARK(BM_SerialBurst)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_SerialHeartbeatCadence(benchmark::State& state) {
    constexpr int kCars = 50;
    constexpr int kLapsPerStep = 10;
    constexpr int kSteps = 100;  // 20 s
    for (auto _ : state) {
        PseudoTerminal pty;
        const std::string variable = "TRAMOX_COM" + std::to_string(kComPort);
        setenv(variable.c_str(), pty.SlavePath().c_str(), 1);
        FeedFixture fixture({{"Vandrel/Enable", "1"},
                             {"Vandrel/TCPIPPort", "0"},
                             {"Vandrel/ComPort", std::to_string(kComPort)},
                             {"Vandrel/Baudrate", "9600"}},
                            kCars);

        // The reader: 48 bytes every 50 ms, each record timed by the read that completed it.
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
                    const size_t start = pending.find('$');
                    std::lock_guard<std::mutex> lock(mutex);
                    if (start != std::string::npos && start < end) {
                        arrived.emplace_back(now, pending.substr(start, end - start));
                    }
                    pending.erase(0, end + 2);
                }
            }
        });

        // The race, the feed stepping in real time; the time of each heartbeat it queued.
        std::vector<Clock::time_point> queued;
        const auto start = Clock::now();
        auto next = start;
        for (int step = 0; step < kSteps; ++step) {
            for (int i = 0; i < kLapsPerStep; ++i) {
                const int crossing = step * kLapsPerStep + i;
                fixture.Lap(crossing % kCars + 1, 11 + crossing / kCars);
            }
            if (fixture.Tick()) {
                queued.push_back(Clock::now());
            }
            next += std::chrono::milliseconds(kTickMs);
            std::this_thread::sleep_until(next);
        }
        // What the last step queued has time to reach the reader.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        reading = false;
        reader.join();
        const double window = Seconds(Clock::now() - start);

        // The first heartbeat after the run was attached carries 2, and each one more.
        CountHeartbeatCadence(state, arrived, queued, window,
                              [](const std::string& record) -> std::optional<size_t> {
                                  const std::vector<std::string> fields = Split(record);
                                  if (fields[0] != "$H" || fields.size() < 3) {
                                      return std::nullopt;
                                  }
                                  return std::stoul(fields[2], nullptr, 16) - 2;
                              });
        unsetenv(variable.c_str());
    }
}
BENCHMARK(BM_SerialHeartbeatCadence)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
