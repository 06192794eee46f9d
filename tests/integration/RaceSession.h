#pragma once

#include "tests/integration/HeldPort.h"
#include "tests/integration/PeerProcess.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A loop of the simulated appliance and the timeline its decoder is put on; with a photocell
// input, the loop's device reports the case's photocell passings of that timeline on it.
struct RaceLoop {
    uint32_t loop = 0;
    uint32_t timeline = 0;
    uint32_t photocellInput = 0;
};

// One row of the run's lap view as the race console writes it (times of day on the case's
// clock, nothing where the row has none).
struct RaceRow {
    uint32_t id = 0;
    int32_t competitor = -1;
    int64_t transponder = -1;
    uint32_t kind = 0;
    uint32_t lap = 0;
    uint32_t leaderLaps = 0;
    std::optional<int64_t> lapTime;
    std::optional<int64_t> time;
    std::optional<int64_t> elapsed;
    uint32_t flags = 0;
    uint32_t timeline = 0;
    std::optional<int64_t> photocellTime;

    uint32_t FlagKind() const { return (flags >> 16) & 7; }
    uint32_t FinishKind() const { return (flags >> 19) & 7; }
    static std::optional<RaceRow> Parse(const std::vector<std::string>& words, size_t first);
    std::string Describe() const;
};

// The text of a race case for a race session, its times given in seconds after its clock's
// start (10:00:00): the passings are written in arrival order.
class RaceCaseText {
public:
    static constexpr int64_t kClockStart = 36'000'000'000;

    explicit RaceCaseText(std::string name) : m_name(std::move(name)) {}

    // The case's "track", "run" and "settings" objects as JSON texts.
    RaceCaseText& Track(std::string json);
    RaceCaseText& Run(std::string json);
    RaceCaseText& Settings(std::string json);
    // The names may hold quotes and backslashes: they are escaped for the case's JSON.
    RaceCaseText& Competitor(uint32_t id, const std::string& number, uint32_t transponder,
                             const std::string& className = "", const std::string& firstName = "",
                             const std::string& lastName = "",
                             const std::string& registration = "");
    // A transponder's passing, reported `late` seconds after it happened.
    RaceCaseText& Passing(double at, uint32_t transponder, uint32_t timeline = 257,
                          double late = 0);
    RaceCaseText& Photocell(double at, uint32_t timeline = 257);
    // Also a snapshot of the replay's result at the time, in seconds.
    RaceCaseText& Snapshot(double at);
    std::string Json() const;
    // The last arrival, in seconds.
    double LastArrival() const;

    // A time of the case in microseconds.
    static int64_t Us(double seconds);

private:
    struct Entry {
        double at;
        double arrival;
        std::string json;
    };
    std::string m_name;
    std::string m_track;
    std::string m_run;
    std::string m_settings = "{}";
    std::vector<std::string> m_competitors;
    std::vector<Entry> m_passings;
    std::vector<double> m_snapshots;
};

// A race against the real timing server: the server on its own data folder with the simulated
// appliance playing a race case from a start instant, and the race console operating it. Every
// wait has a time-out and every failure says what was awaited and what arrived.
class RaceSession {
public:
    // The time-out of every wait of a race and its test (a process's answer, the rows of a
    // lap view, a recalculation): 30 s, scaled by TRAMOX_TEST_TIME_SCALE.
    static std::chrono::milliseconds Wait();

    RaceSession(std::filesystem::path serverData, std::filesystem::path consoleData,
                uint16_t discoveryPort);
    ~RaceSession();

    // The scenario of the server's data folder: a device for each loop, the race case played
    // from the instant (universal time in microseconds) on the loops of the timelines, each
    // transponder passing followed by the appliance's change and removal of it, which the
    // server must not take for passings.
    void WriteScenario(const std::string& caseJson, int64_t startUtc,
                       const std::vector<RaceLoop>& loops);
    // The race case for the race console's setup, and the appliance's own scenario (JSON) as
    // the server's simulated appliance plays it.
    void WriteScenario(const std::string& caseJson, const std::string& scenarioJson);
    // Also the passing file's sync setting of the data manager (1 the default, 0 off).
    void WritePassingFileSync(int sync);

    // A variable of the environment of every server started from now on.
    void SetServerEnvironment(const std::string& name, const std::string& value);
    // The server program of every server started from now on (this build's until then): a
    // benchmark runs another build's beside it as its baseline.
    void SetServerProgram(std::string program) { m_serverProgram = std::move(program); }
    // The same for the race console program of every console started from now on.
    void SetConsoleProgram(std::string program) { m_consoleProgram = std::move(program); }
    // Starts the server and waits until it takes connections; false with the reason.
    bool StartServer(std::string& why);
    // Starts the server again on the port the last one had (that one ended), as an operator
    // restarts it after a crash: its consoles find it where it was. False with the reason.
    bool RestartServer(std::string& why);
    // The port of the server's kernel, once it takes connections.
    uint16_t Port() const;
    // Stops it with the signal and waits for its end; its exit status.
    std::optional<int> StopServer(int signal);
    // Ends the console and the server (SIGKILL) and empties both data folders, for the race
    // to be set up again from the start; their transcripts stay.
    void Clear();
    // Starts the race console and connects it to the server; false with the reason.
    bool StartConsole(std::string& why);
    // Starts another race console beside the operator's and connects it to the server (a
    // second console watching the race); null, with the reason, when it does not connect.
    PeerProcess* StartWatchingConsole(std::string& why);
    // Tells the console a command and waits for its "<verb>-done" line (whose words it
    // returns); nothing, with the reason, on "<verb>-failed" or after the time-out.
    std::optional<std::vector<std::string>> Tell(const std::string& command, std::string& why,
                                                 std::chrono::milliseconds timeout = Wait());
    // The same for a console of StartWatchingConsole.
    static std::optional<std::vector<std::string>> Tell(PeerProcess& console,
                                                        const std::string& command,
                                                        std::string& why,
                                                        std::chrono::milliseconds timeout = Wait());
    // Every row of the lap view, in time order; with `held`, the rows the view holds without
    // a time instead.
    std::optional<std::vector<RaceRow>> Dump(std::string& why, bool held = false);

    PeerProcess& Console() { return *m_console; }
    Subprocess& Server() { return *m_servers.back(); }
    const std::string& CaseFile() const { return m_caseFile; }
    // The transcripts of every process, for the failure report.
    std::string Transcripts() const;
    // The lines of the operator's log that hold the text: what every server wrote to its
    // standard output and error, and the log files of its data folder.
    std::vector<std::string> ServerLogLines(std::string_view text) const;

private:
    std::map<std::string, std::string> Environment(const std::filesystem::path& data) const;
    // Starts a server whose kernel listens on the port (0: a free one the kernel picks).
    bool LaunchServer(const std::string& port, std::string& why);
    // A race console on the data folder, connected to the server; null with the reason.
    std::unique_ptr<PeerProcess> LaunchConsole(const std::filesystem::path& data,
                                               std::string& why) const;

    std::filesystem::path m_serverData;
    std::filesystem::path m_consoleData;
    uint16_t m_discoveryPort;
    // The server's port, kept for it from its first start to the session's end: between a
    // server's end and its restart any other process on the machine could otherwise be given
    // it as a free port, and the restart failed with the port in use.
    HeldPort m_serverPort{HeldPort::Kind::kReservedTcp};
    std::string m_caseFile;
    int m_passingFileSync = -1;
    std::string m_port;
    std::map<std::string, std::string> m_serverEnvironment;
    std::string m_serverProgram;
    std::string m_consoleProgram;
    std::vector<std::unique_ptr<Subprocess>> m_servers;
    std::unique_ptr<PeerProcess> m_console;
    std::vector<std::unique_ptr<PeerProcess>> m_oldConsoles;
    std::vector<std::unique_ptr<PeerProcess>> m_watchingConsoles;
};
