// A passing at the simulated appliance to the first byte of its records at the output feeds'
// clients over loopback, through the real timing server and module 32: its $J line at a
// scoreboard client and its new C record at a Vandrel client, beside its lap row at a race
// console in the same race (the pipeline benchmark's figure). 100 competitors lap live for ten
// minutes (TRAMOX_FEED_BENCH_SECONDS gives another length, for a shorter run); the same race
// is then run again on the same server. During both, feed clients connect to the scoreboard,
// Vandrel and KDS ports in turn, read their first record and leave, and consoles come, follow
// the results view and go (killed, or ending their subscription first). Reported: p50 and p99
// of each latency, both races together (a record arrives when the system received its bytes at
// the client's socket; how long the client's reading threads took after that, a wait of this
// process rather than the feed's, is given apart as client_read_delay); the spacing of the $F lines
// and of the H records (shortest, p1, p99, longest, and the share within 1 s ± 50 ms); the server's
// resident memory after each race once its threads and sockets have settled, and the growth from
// the first to the second (TRAMOX_FEED_BENCH_RACES runs more identical races, each with its figure
// and its growth over the race before, to tell data kept per race from the allocator's caching).
#include "bench/ConsoleLapRows.h"
#include "bench/Percentile.h"
#include "tests/integration/FeedSettings.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/feedclients/FeedClient.h"
#include "tests/integration/feedclients/SorvaneLineReader.h"
#include "tests/integration/feedclients/VandrelFrameReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using SorvaneClient = FeedClient<SorvaneLineReader>;
using VandrelClient = FeedClient<VandrelFrameReader>;

constexpr double kLead = 8.0;
// From the first race's last passing to the second race's case clock: the first settles and
// is measured, the second is set up.
constexpr double kGap = 30.0;
// A feed client comes and goes this often, a console this many times a race.
constexpr auto kFeedClientEvery = std::chrono::seconds(2);
constexpr int kConsolesPerRace = 10;
constexpr int64_t kSecondUs = 1'000'000;
constexpr int64_t kSpacingToleranceUs = 50'000;

int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Races() {
    const char* races = std::getenv("TRAMOX_FEED_BENCH_RACES");
    return races != nullptr && std::atoi(races) >= 2 ? std::atoi(races) : 2;
}

double RaceSeconds() {
    const char* seconds = std::getenv("TRAMOX_FEED_BENCH_SECONDS");
    return seconds != nullptr && std::atof(seconds) > 0 ? std::atof(seconds) : 600.0;
}

// Competitor i laps in one to nearly two lap units, the field spread over the first half
// second, from `from` seconds of the case's clock for `seconds`.
int AddLaps(RaceCaseText& race, int competitors, int lapUnitMs, double from, double seconds) {
    int passings = 0;
    for (int i = 0; i < competitors; ++i) {
        const int lapMs = lapUnitMs + (i % 50) * lapUnitMs / 50;
        for (int atMs = 500 + i * 5; atMs < seconds * 1000; atMs += lapMs) {
            race.Passing(from + atMs / 1000.0, static_cast<uint32_t>(1000 + i));
            ++passings;
        }
    }
    return passings;
}

RaceCaseText Race(const std::string& name, int competitors) {
    RaceCaseText race(name);
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})");
    for (int i = 0; i < competitors; ++i) {
        race.Competitor(static_cast<uint32_t>(i + 1), std::to_string(i + 1),
                        static_cast<uint32_t>(1000 + i));
    }
    return race;
}

// "HH:MM:SS.mmm" in microseconds.
int64_t ElapsedUs(const std::string& text) {
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    std::sscanf(text.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms);
    return ((h * 3600LL + m * 60LL + s) * 1000LL + ms) * 1000LL;
}

template <typename Client, typename Reader>
std::unique_ptr<Client> Connect(int port, const Reader& reader) {
    std::unique_ptr<Client> client;
    WaitUntil(
        [&] {
            client = std::make_unique<Client>(port, reader);
            return !client->IsClosed();
        },
        RaceSession::Wait());
    return client;
}

// What one race of the benchmark measured.
struct Figures {
    std::vector<int64_t> j;
    std::vector<int64_t> c;
    std::vector<int64_t> rows;
    std::vector<int64_t> fSpacing;
    std::vector<int64_t> hSpacing;
    std::vector<int64_t> readDelays;
    // "<what> <universal time, us> <latency, us>" lines for TRAMOX_FEED_BENCH_TRACE.
    std::vector<std::string> trace;
    int feedClients = 0;
    int consoles = 0;
};

// The time between each arrival and the one before it.
void AddSpacing(std::vector<int64_t>& into, const std::vector<int64_t>& arrivals) {
    for (size_t i = 1; i < arrivals.size(); ++i) {
        into.push_back(arrivals[i] - arrivals[i - 1]);
    }
}

// The server's race with its clients: the measured ones, the ones that come and go.
class FeedBenchRace {
public:
    FeedBenchRace(RaceSession& session, const FeedSettings& feeds)
        : m_session(session), m_feeds(feeds) {
        m_scoreboard = Connect<SorvaneClient>(feeds.ScoreboardPort(),
                                              SorvaneLineReader(FeedTextEncoding::kWindows1252));
        m_vandrel = Connect<VandrelClient>(feeds.VandrelPort(),
                                           VandrelFrameReader(VandrelFrameReader::Vandrel()));
        const auto now = std::chrono::steady_clock::now();
        m_steadyToUtc =
            NowUtc() -
            std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    }

    bool Connected() const { return !m_scoreboard->IsClosed() && !m_vandrel->IsClosed(); }

    // How long the measured clients' reads came after their bytes had arrived.
    void AddReadDelays(Figures& figures) const {
        for (const auto& delays : {m_scoreboard->ReadDelays(), m_vandrel->ReadDelays()}) {
            figures.readDelays.insert(figures.readDelays.end(), delays.begin(), delays.end());
        }
    }

    // Sets the race up from the case file to start at `raceUtc` (its case clock's start),
    // and churns clients until `until`; false with the reason.
    bool Run(const std::string& caseFile, int64_t raceUtc, int64_t until, Figures& figures,
             std::string& why) {
        const size_t transcriptFrom = m_session.Console().Process().Transcript().size();
        const size_t scoreboardFrom = m_scoreboard->Count();
        const size_t vandrelFrom = m_vandrel->Count();
        const auto setup = m_session.Tell("setup " + caseFile + " " + std::to_string(raceUtc), why);
        const bool ready =
            setup && setup->size() >= 3 && m_session.Tell("start", why) &&
            m_session.Tell("flag " + std::to_string(RaceCaseText::Us(kLead)) + " 1 0", why) &&
            m_session.Tell("appliance 1:257:0", why);
        const int64_t green = raceUtc + static_cast<int64_t>(kLead * kSecondUs);
        if (!ready || NowUtc() >= green) {
            why = ready ? "the race was not set up before its start" : why;
            return false;
        }
        const uint32_t run = static_cast<uint32_t>(std::stoul((*setup)[2], nullptr, 0));
        Churn(run, until, figures);

        const ConsoleLapRows rows = ConsoleLapRows::Read(
            m_session.Console().Process().Transcript().substr(transcriptFrom), raceUtc);
        figures.rows.insert(figures.rows.end(), rows.rowLatencies.begin(), rows.rowLatencies.end());
        std::vector<int64_t> beats;
        for (const SorvaneLine& line : m_scoreboard->Records(scoreboardFrom)) {
            const int64_t arrived = Utc(line.arrived);
            if (line.tag == "$J") {
                figures.j.push_back(arrived - (green + ElapsedUs(line.Text(2))));
                Trace(figures, "J", arrived, figures.j.back());
            } else if (line.tag == "$F" && arrived > green) {
                beats.push_back(arrived);
            }
        }
        AddSpacing(figures.fSpacing, beats);
        beats.clear();
        for (const VandrelFrame& frame : m_vandrel->Records(vandrelFrom)) {
            const int64_t arrived = Utc(frame.arrived);
            if (frame.letter == 'C' && frame.flag == 'N') {
                const int64_t totalMs = std::stoll(frame.Field(4), nullptr, 16);
                figures.c.push_back(arrived - (green + totalMs * 1000));
                Trace(figures, "C", arrived, figures.c.back());
            } else if (frame.letter == 'H' && arrived > green) {
                beats.push_back(arrived);
            }
        }
        AddSpacing(figures.hSpacing, beats);
        return true;
    }

private:
    static void Trace(Figures& figures, const char* what, int64_t at, int64_t latency) {
        figures.trace.push_back(std::string(what) + " " + std::to_string(at) + " " +
                                std::to_string(latency));
    }

    int64_t Utc(std::chrono::steady_clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch())
                   .count() +
               m_steadyToUtc;
    }

    // Until the time: a feed client every few seconds, on the three ports in turn, that reads
    // its first record and leaves; a console now and then that follows the run's results
    // until the next comes, then is killed or ends its subscription and stops.
    void Churn(uint32_t run, int64_t until, Figures& figures) {
        const std::array<int, 3> ports = {m_feeds.ScoreboardPort(), m_feeds.VandrelPort(),
                                          m_feeds.KdsPort()};
        const int64_t consoleEvery = (until - NowUtc()) / kConsolesPerRace;
        int64_t nextConsole = NowUtc();
        PeerProcess* watcher = nullptr;
        for (size_t turn = 0; NowUtc() < until; ++turn) {
            const auto next = std::chrono::steady_clock::now() + kFeedClientEvery;
            Trace(figures, "client", NowUtc(), ports[turn % ports.size()]);
            if (ports[turn % ports.size()] == m_feeds.ScoreboardPort()) {
                SorvaneClient client(m_feeds.ScoreboardPort(),
                                     SorvaneLineReader(FeedTextEncoding::kWindows1252));
                figures.feedClients +=
                    client.WaitFor([](const SorvaneLine&) { return true; }, 0, RaceSession::Wait())
                        ? 1
                        : 0;
            } else {
                VandrelClient client(
                    ports[turn % ports.size()],
                    VandrelFrameReader(ports[turn % ports.size()] == m_feeds.KdsPort()
                                           ? VandrelFrameReader::Kds()
                                           : VandrelFrameReader::Vandrel()));
                figures.feedClients +=
                    client.WaitFor([](const VandrelFrame&) { return true; }, 0, RaceSession::Wait())
                        ? 1
                        : 0;
            }
            if (NowUtc() >= nextConsole) {
                nextConsole += consoleEvery;
                Trace(figures, "console", NowUtc(), 0);
                End(watcher, figures.consoles);
                std::string why;
                watcher = m_session.StartWatchingConsole(why);
                if (watcher != nullptr && !RaceSession::Tell(*watcher,
                                                             "view lgView_Results UniqueID=" +
                                                                 std::to_string(run) + ",ShowDNF=1",
                                                             why)) {
                    End(watcher, figures.consoles);
                }
            }
            std::this_thread::sleep_until(next);
        }
        End(watcher, figures.consoles);
    }

    // Every other console ends its subscription before it goes; the others are killed.
    static void End(PeerProcess*& console, int& ended) {
        if (console == nullptr) {
            return;
        }
        if (ended % 2 == 1) {
            std::string why;
            RaceSession::Tell(*console, "unview lgView_Results", why);
            console->Process().Kill(SIGTERM);
        } else {
            console->Process().Kill(SIGKILL);
        }
        console->Process().Wait(RaceSession::Wait());
        ++ended;
        console = nullptr;
    }

    RaceSession& m_session;
    const FeedSettings& m_feeds;
    std::unique_ptr<SorvaneClient> m_scoreboard;
    std::unique_ptr<VandrelClient> m_vandrel;
    int64_t m_steadyToUtc = 0;
};

void SpacingCounters(benchmark::State& state, const std::string& name,
                     const std::vector<int64_t>& spacing) {
    size_t within = 0;
    int64_t shortest = spacing.empty() ? 0 : spacing.front();
    int64_t longest = shortest;
    for (const int64_t s : spacing) {
        within += std::llabs(s - kSecondUs) <= kSpacingToleranceUs ? 1 : 0;
        shortest = std::min(shortest, s);
        longest = std::max(longest, s);
    }
    state.counters[name + "_min_ms"] = shortest / 1000.0;
    state.counters[name + "_p1_ms"] = Percentile(spacing, 0.01);
    state.counters[name + "_p99_ms"] = Percentile(spacing, 0.99);
    state.counters[name + "_max_ms"] = longest / 1000.0;
    state.counters[name + "_within_pct"] =
        spacing.empty() ? 0 : 100.0 * static_cast<double>(within) / spacing.size();
}

// Args: competitors, the lap unit in milliseconds (10000: laps of ten to twenty seconds).
void BM_PassingToFeedRecords(benchmark::State& state) {
    const int competitors = static_cast<int>(state.range(0));
    const int lapUnitMs = static_cast<int>(state.range(1));
    const double seconds = RaceSeconds();
    const int races = Races();
    Figures figures;
    std::vector<long> resident(races);
    int passings = 0;
    for (auto _ : state) {
        TempDir serverData;
        TempDir consoleData;
        HeldPort discovery(HeldPort::Kind::kSharedUdp);
        RaceSession session(serverData.Path(), consoleData.Path(), discovery.Port());
        // The appliance plays every race; each is set up from a case of its own, the same.
        const double offset = kLead + seconds + kGap;
        RaceCaseText scenario = Race("feed-bench", competitors);
        std::vector<std::string> caseFiles;
        for (int race = 0; race < races; ++race) {
            passings = AddLaps(scenario, competitors, lapUnitMs, race * offset + kLead, seconds);
            RaceCaseText one = Race("feed-bench-" + std::to_string(race + 1), competitors);
            AddLaps(one, competitors, lapUnitMs, kLead, seconds);
            caseFiles.push_back(
                (consoleData.Path() / (std::to_string(race + 1) + ".case.json")).string());
            std::ofstream(caseFiles.back()) << one.Json() << "\n";
        }
        const int64_t startUtc = (NowUtc() / kSecondUs + 1) * kSecondUs;
        session.WriteScenario(scenario.Json(), startUtc, {{1, 257}});
        if (const char* sync = std::getenv("TRAMOX_FEED_BENCH_SYNC")) {
            session.WritePassingFileSync(std::atoi(sync));
        }
        const FeedSettings feeds;
        std::string why;
        if (!feeds.Write(serverData.Path(), false, why) || !session.StartServer(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        FeedBenchRace clients(session, feeds);
        if (!clients.Connected() || !session.StartConsole(why)) {
            state.SkipWithError(why.empty() ? "a feed does not listen" : why.c_str());
            return;
        }
        const pid_t server = session.Server().Pid();
        for (int race = 0; race < races; ++race) {
            const int64_t raceUtc = startUtc + static_cast<int64_t>(race * offset * kSecondUs);
            const int64_t end = raceUtc + static_cast<int64_t>((kLead + seconds + 1) * kSecondUs);
            if ((race > 0 && !session.Tell("stop", why)) ||
                !clients.Run(caseFiles[race], raceUtc, end, figures, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
            if (!Settled(server)) {
                state.SkipWithError("the server did not settle after the race");
                return;
            }
            resident[race] = StatusFigure(server, "VmRSS");
        }
        clients.AddReadDelays(figures);
        session.StopServer(SIGTERM);
        state.SetIterationTime(races * seconds);
    }
    if (figures.rows.size() < static_cast<size_t>(races * passings) * 99 / 100) {
        state.SkipWithError("the console did not receive a row of every passing");
        return;
    }
    if (const char* path = std::getenv("TRAMOX_FEED_BENCH_TRACE")) {
        std::ofstream trace(path);
        for (const std::string& line : figures.trace) {
            trace << line << "\n";
        }
    }
    state.counters["passings"] = races * passings;
    state.counters["j_p50_ms"] = Percentile(figures.j, 0.50);
    state.counters["j_p99_ms"] = Percentile(figures.j, 0.99);
    state.counters["c_p50_ms"] = Percentile(figures.c, 0.50);
    state.counters["c_p99_ms"] = Percentile(figures.c, 0.99);
    state.counters["row_p50_ms"] = Percentile(figures.rows, 0.50);
    state.counters["row_p99_ms"] = Percentile(figures.rows, 0.99);
    state.counters["client_read_delay_p50_ms"] = Percentile(figures.readDelays, 0.50);
    state.counters["client_read_delay_p99_ms"] = Percentile(figures.readDelays, 0.99);
    SpacingCounters(state, "f_spacing", figures.fSpacing);
    SpacingCounters(state, "h_spacing", figures.hSpacing);
    state.counters["rss_first_mb"] = resident[0] / 1024.0;
    state.counters["rss_second_mb"] = resident[1] / 1024.0;
    state.counters["rss_growth_pct"] =
        resident[0] > 0 ? 100.0 * static_cast<double>(resident[1] - resident[0]) / resident[0] : 0;
    for (int race = 2; race < races; ++race) {
        const std::string name = "rss_race" + std::to_string(race + 1);
        state.counters[name + "_mb"] = resident[race] / 1024.0;
        state.counters[name + "_growth_pct"] =
            100.0 * static_cast<double>(resident[race] - resident[race - 1]) / resident[race - 1];
    }
    state.counters["feed_clients"] = figures.feedClients;
    state.counters["consoles"] = figures.consoles;
}
BENCHMARK(BM_PassingToFeedRecords)
    ->ArgNames({"competitors", "lapUnitMs"})
    ->Args({100, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
