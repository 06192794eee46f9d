// What the consoles of a busy race receive from module 19, the J6 data manager, through the real
// timing server: 100 cars of the simulated appliance crossing the line 500 times a second for ten
// seconds, the operator's race console and 20 more consoles on raw links that only read (and
// keep their links alive). Every console's main module is module 19's client, so each receives
// its onboard replies and delivery states. Reported: module 19's bytes and frames per console per
// second beside every other module's (the passings and results the consoles asked for nothing
// of still reach them as broadcasts), the server's peak resident memory, how long SIGTERM takes
// and its exit status, and whether the operator's console received a lap row of every passing.
// Module 19's bytes are also given from the middle of the race on, where every display's first
// messages have gone and each takes a new message number at most every 2.5 s: what a long race
// costs. The same race at a pace where a display's message numbers never wait (every car lapping
// in 5 s, spread evenly over the lap: 20 passings a second) shows the onboard traffic beside the
// passings that a console receives at any real rate.
// When TRAMOX_BASELINE_SERVER names another build's server program, the race runs against it
// too (the benchmark's baseline argument 1), in the same run.
#include "bench/ConsoleLapRows.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LinkFrame.h"
#include "core/kernel/Message.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LinkChurn.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kLead = 8.0;
constexpr double kRaceSeconds = 10.0;
constexpr int kCompetitors = 100;
constexpr uint16_t kJ6DataManager = 19;
constexpr uint16_t kConsoleMainModule = 56;
constexpr uint16_t kOnboardReply = 0x0252;
constexpr uint16_t kOnboardStatus = 0x0253;
// The computer and product of the raw consoles' handshake.
constexpr uint64_t kComputer = 0x0000605040302010;
constexpr uint8_t kProductNumber = 22;

int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every car laps in lapMs, the cars spread evenly over the lap: 200 ms make 500 passings a second.
RaceCaseText Race(int lapMs, int* passings) {
    RaceCaseText race("onboard-flood-bench");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})");
    *passings = 0;
    for (int i = 0; i < kCompetitors; ++i) {
        const auto transponder = static_cast<uint32_t>(1000 + i);
        race.Competitor(static_cast<uint32_t>(i + 1), std::to_string(i + 1), transponder);
        for (int atMs = 500 + i * (lapMs / kCompetitors); atMs < kRaceSeconds * 1000;
             atMs += lapMs) {
            race.Passing(kLead + atMs / 1000.0, transponder);
            ++*passings;
        }
    }
    return race;
}

// A console on a raw link that reads every frame, counts module 19's and the others' bytes while
// counting is on, and sends a keep-alive now and then so that the server keeps its link.
class ReadingConsole {
public:
    ReadingConsole(uint16_t port, uint32_t processId, bool greetDataManager)
        : m_socket(GreetedConnection(port, processId, std::chrono::seconds(10))) {
        if (m_socket.IsValid()) {
            timeval timeout{0, 100'000};
            setsockopt(m_socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            Describe(processId);
            if (greetDataManager) {
                GreetDataManager(processId);
            }
            m_reader = std::thread(&ReadingConsole::Read, this);
        }
    }
    ~ReadingConsole() {
        m_going.store(false);
        if (m_reader.joinable()) {
            m_reader.join();
        }
    }
    ReadingConsole(const ReadingConsole&) = delete;
    ReadingConsole& operator=(const ReadingConsole&) = delete;

    bool IsValid() const { return m_socket.IsValid(); }
    void Count(bool on) { m_counting.store(on); }
    // From now on module 19's bytes count for the second half too.
    void CountLate() { m_late.store(true); }
    // Whether the server closed the link (or it failed) before the console was done.
    bool Dropped() const { return m_dropped.load(); }

    std::atomic<int64_t> m19Bytes{0};
    std::atomic<int64_t> m19Frames{0};
    std::atomic<int64_t> m19LateBytes{0};
    std::atomic<int64_t> otherBytes{0};
    // Module 19's onboard replies and delivery states among its frames.
    std::atomic<int64_t> replies{0};
    std::atomic<int64_t> states{0};
    // The states by their code: 0, 1, 3, 99, any other.
    std::array<std::atomic<int64_t>, 5> statesByCode{};

private:
    // Fills the buffer; false when the link ended or the console is done.
    bool Receive(uint8_t* data, size_t size) {
        while (size > 0) {
            KeepAlive();
            const ssize_t got = recv(m_socket.Get(), data, size, 0);
            if (got > 0) {
                data += got;
                size -= static_cast<size_t>(got);
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!m_going.load()) {
                    return false;
                }
                continue;
            }
            m_dropped.store(m_going.load());
            return false;
        }
        return true;
    }

    // The process describes itself as a console does: one process whose main module runs.
    void Describe(uint32_t processId) {
        CMessage description(KernelMessageId::kPeerDescription, 0, 0, 0);
        description.SetSource(0, processId, kComputer);
        description.PutInt64(static_cast<int64_t>(kComputer))
            .PutUInt32(htonl(INADDR_LOOPBACK))
            .PutUInt32(1);
        description.PutUInt32(processId).PutUInt8(kProductNumber).PutUInt32(1);
        description.PutUInt16(kConsoleMainModule).PutString("Main Module").PutInt32(0).PutInt32(1);
        description.PutInt32(0);
        SendFrame(description);
    }

    // The console's data greeting: the data manager sends it the data set and then every change
    // and live passing, as it does to any console.
    void GreetDataManager(uint32_t processId) {
        CMessage greeting(DM_Connected, kDataManagerModule, 0, 0);
        greeting.SetSource(kConsoleMainModule, processId, kComputer);
        DMGreeting{1, kDataManagerProtocol}.WriteTo(greeting);
        SendFrame(greeting);
    }

    void SendFrame(const CMessage& message) {
        std::vector<uint8_t> frame(kLinkFrameHeaderSize);
        EncodeLinkFrameHeader(message, frame.data());
        frame.insert(frame.end(), message.GetData(), message.GetData() + message.GetLength());
        send(m_socket.Get(), frame.data(), frame.size(), MSG_NOSIGNAL);
    }

    void KeepAlive() {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastKeepAlive < std::chrono::seconds(3)) {
            return;
        }
        m_lastKeepAlive = now;
        CMessage keepAlive(KernelMessageId::kKeepAlive, 0, 0, 0);
        uint8_t header[kLinkFrameHeaderSize];
        EncodeLinkFrameHeader(keepAlive, header);
        send(m_socket.Get(), header, sizeof header, MSG_NOSIGNAL);
    }

    void Read() {
        std::vector<uint8_t> payload;
        uint8_t header[kLinkFrameHeaderSize];
        while (m_going.load() && Receive(header, sizeof header)) {
            int32_t length = 0;
            const std::unique_ptr<CMessage> frame = DecodeLinkFrameHeader(header, length);
            if (!frame || length < 0 || length > kMaxLinkPayload) {
                m_dropped.store(true);
                return;
            }
            payload.resize(static_cast<size_t>(length));
            if (length > 0 && !Receive(payload.data(), payload.size())) {
                return;
            }
            if (!m_counting.load()) {
                continue;
            }
            const int64_t bytes = static_cast<int64_t>(kLinkFrameHeaderSize) + length;
            if (frame->GetSourceModule() == kJ6DataManager) {
                m19Bytes.fetch_add(bytes);
                m19LateBytes.fetch_add(m_late.load() ? bytes : 0);
                m19Frames.fetch_add(1);
                replies.fetch_add(frame->GetId() == kOnboardReply ? 1 : 0);
                if (frame->GetId() == kOnboardStatus) {
                    states.fetch_add(1);
                    // Transponder (4 bytes), kind (2), then the state.
                    const int code = length >= 8 ? payload[6] | payload[7] << 8 : -1;
                    const size_t slot = code == 0    ? 0
                                        : code == 1  ? 1
                                        : code == 3  ? 2
                                        : code == 99 ? 3
                                                     : 4;
                    statesByCode[slot].fetch_add(1);
                }
            } else {
                otherBytes.fetch_add(bytes);
            }
        }
    }

    CFileHandle m_socket;
    std::atomic<bool> m_going{true};
    std::atomic<bool> m_counting{false};
    std::atomic<bool> m_late{false};
    std::atomic<bool> m_dropped{false};
    std::chrono::steady_clock::time_point m_lastKeepAlive = std::chrono::steady_clock::now();
    std::thread m_reader;
};

// Args: baseline (0 this build's server, 1 TRAMOX_BASELINE_SERVER's), raw consoles, whether
// they greet the data manager (1) and so receive its live passings beside module 19's frames,
// every car's lap in milliseconds.
void BM_OnboardFloodAtConsoles(benchmark::State& state) {
    const int consoles = static_cast<int>(state.range(1));
    const bool greet = state.range(2) != 0;
    const int lapMs = static_cast<int>(state.range(3));
    std::string baseline;
    if (state.range(0) != 0) {
        const char* program = std::getenv("TRAMOX_BASELINE_SERVER");
        if (program == nullptr || *program == '\0') {
            state.SkipWithError("TRAMOX_BASELINE_SERVER names no server program");
            return;
        }
        baseline = program;
    }
    for (auto _ : state) {
        TempDir serverData;
        TempDir consoleData;
        HeldPort discovery(HeldPort::Kind::kSharedUdp);
        RaceSession session(serverData.Path(), consoleData.Path(), discovery.Port());
        if (!baseline.empty()) {
            session.SetServerProgram(baseline);
        }
        int passings = 0;
        const RaceCaseText race = Race(lapMs, &passings);
        const int64_t startUtc = (NowUtc() / 1'000'000 + 1) * 1'000'000;
        session.WriteScenario(race.Json(), startUtc, {{1, 257}});
        std::string why;
        const bool ready =
            session.StartServer(why) && session.StartConsole(why) &&
            session.Tell("setup " + session.CaseFile() + " " + std::to_string(startUtc), why) &&
            session.Tell("start", why) &&
            session.Tell("flag " + std::to_string(RaceCaseText::Us(kLead)) + " 1 0", why) &&
            session.Tell("appliance 1:257:0", why);
        const int64_t raceStart = startUtc + static_cast<int64_t>(kLead * 1e6);
        if (!ready || NowUtc() >= raceStart) {
            state.SkipWithError(ready ? "the race was not set up before its start" : why.c_str());
            return;
        }
        std::vector<std::unique_ptr<ReadingConsole>> readers;
        for (int i = 0; i < consoles; ++i) {
            readers.push_back(std::make_unique<ReadingConsole>(
                session.Port(), static_cast<uint32_t>(7001 + i), greet));
            if (!readers.back()->IsValid()) {
                state.SkipWithError("a raw console was not greeted");
                return;
            }
        }
        const pid_t server = session.Server().Pid();
        while (NowUtc() < raceStart) {
            std::this_thread::sleep_for(std::chrono::microseconds(raceStart - NowUtc()));
        }
        for (auto& reader : readers) {
            reader->Count(true);
        }
        const int64_t countStart = NowUtc();
        const int64_t end = raceStart + static_cast<int64_t>((kRaceSeconds + 1) * 1e6);
        const int64_t secondHalf = raceStart + static_cast<int64_t>(kRaceSeconds / 2 * 1e6);
        bool late = false;
        long peakRssKb = 0;
        while (NowUtc() < end) {
            if (!late && NowUtc() >= secondHalf) {
                late = true;
                for (auto& reader : readers) {
                    reader->CountLate();
                }
            }
            peakRssKb = std::max(peakRssKb, StatusFigure(server, "VmRSS"));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (auto& reader : readers) {
            reader->Count(false);
        }
        const double countedSeconds = (NowUtc() - countStart) / 1e6;
        const double lateSeconds = (NowUtc() - secondHalf) / 1e6;
        peakRssKb = std::max(peakRssKb, StatusFigure(server, "VmHWM"));
        int dropped = 0;
        for (auto& reader : readers) {
            dropped += reader->Dropped() ? 1 : 0;
        }
        const auto askedToStop = std::chrono::steady_clock::now();
        const std::optional<int> status = session.StopServer(SIGTERM);
        const double stopSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - askedToStop).count();
        int64_t m19Bytes = 0;
        int64_t m19Frames = 0;
        int64_t m19LateBytes = 0;
        int64_t otherBytes = 0;
        int64_t replies = 0;
        int64_t states = 0;
        std::array<int64_t, 5> statesByCode{};
        for (auto& reader : readers) {
            m19Bytes += reader->m19Bytes.load();
            m19Frames += reader->m19Frames.load();
            m19LateBytes += reader->m19LateBytes.load();
            otherBytes += reader->otherBytes.load();
            replies += reader->replies.load();
            states += reader->states.load();
            for (size_t i = 0; i < statesByCode.size(); ++i) {
                statesByCode[i] += reader->statesByCode[i].load();
            }
        }
        readers.clear();
        const ConsoleLapRows received =
            ConsoleLapRows::Read(session.Console().Process().Transcript(), startUtc);
        const double perConsoleSecond = std::max(1, consoles) * countedSeconds;
        state.counters["m19_kB_per_console_s"] = m19Bytes / 1024.0 / perConsoleSecond;
        state.counters["m19_frames_per_console_s"] = m19Frames / perConsoleSecond;
        state.counters["m19_kB_per_console_s_2nd_half"] =
            m19LateBytes / 1024.0 / (std::max(1, consoles) * lateSeconds);
        state.counters["replies_per_console_s"] = replies / perConsoleSecond;
        state.counters["states_per_console_s"] = states / perConsoleSecond;
        const char* const codeNames[] = {"states_0", "states_1", "states_3", "states_99",
                                         "states_other"};
        for (size_t i = 0; i < statesByCode.size(); ++i) {
            state.counters[codeNames[i]] = statesByCode[i] / perConsoleSecond;
        }
        state.counters["other_kB_per_console_s"] = otherBytes / 1024.0 / perConsoleSecond;
        state.counters["passings"] = passings;
        state.counters["lap_rows"] = static_cast<double>(received.rowLatencies.size());
        state.counters["rss_peak_MB"] = peakRssKb / 1024.0;
        state.counters["sigterm_s"] = stopSeconds;
        // The exit code, 128 plus a signal's number, or -1 when it still ran after the wait.
        state.counters["exit_status"] = status ? *status : -1;
        state.counters["links_dropped"] = dropped;
        state.SetIterationTime(kRaceSeconds);
    }
}
BENCHMARK(BM_OnboardFloodAtConsoles)
    ->ArgNames({"baseline", "consoles", "greet", "lap_ms"})
    ->Args({0, 20, 0, 200})
    ->Args({1, 20, 0, 200})
    ->Args({0, 20, 1, 200})
    ->Args({1, 20, 1, 200})
    ->Args({0, 20, 1, 5000})
    ->Args({1, 20, 1, 5000})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
