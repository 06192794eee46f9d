/*
 * Builds a race case as JSON text, runs server and console processes on it, and reads the
 * console's printed rows back into values a test can compare. WriteScenario has to come first, as
 * it puts the case in both data folders; a server launch then stores the port it reports in
 * m_port, and a console connects to that port. After that, Tell sends one command at a time and
 * waits for its closing line, and Dump builds on Tell to collect rows. Failures come back as an
 * empty or false result with the reason in why. Replaced servers and consoles stay in their lists
 * so that Transcripts can still show their output.
 */
#include "tests/integration/RaceSession.h"

#include "tests/support/TestTimeScale.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// LaunchServer looks for this text in the server's error output and reads the port from the digits
// right after it, so it must match the server's wording to the last space.
constexpr const char* kReady = "The kernel is ready; connections on port ";
// The console module of the race console program.
constexpr const char* kConsoleModule = "56";

// A dash is how the console writes a time the row does not have; it becomes an empty optional,
// which keeps it apart from a real time of 0.
std::optional<int64_t> Time(const std::string& word) {
    if (word == "-") {
        return std::nullopt;
    }
    int64_t value = 0;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

std::string TimeText(const std::optional<int64_t>& time) {
    return time ? std::to_string(*time) : std::string("-");
}

// The whole word has to be a number: "12" reads, while "12x" and an empty word are refused because
// the conversion must succeed and also end at the last character.
template <typename T>
bool Parse(const std::string& word, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

// Reads the twelve words RowLine writes, starting at index first. For "row dump 3 ..." first is 3,
// so the line must have exactly 15 words; a shorter or longer one is refused before any word is
// touched.
std::optional<RaceRow> RaceRow::Parse(const std::vector<std::string>& words, size_t first) {
    if (words.size() != first + 12) {
        return std::nullopt;
    }
    RaceRow row;
    const std::string* w = words.data() + first;
    // The leading :: is needed because the member Parse hides the template of the same name. The
    // flag word carries a two-character prefix which from_chars does not take in base 16, so it is
    // cut off; the size test must stand before the cut, since substr throws when its start lies
    // beyond the end of the word.
    const bool read = ::Parse(w[0], row.id) && ::Parse(w[1], row.competitor) &&
                      ::Parse(w[2], row.transponder) && ::Parse(w[3], row.kind) &&
                      ::Parse(w[4], row.lap) && ::Parse(w[5], row.leaderLaps) && w[9].size() > 2 &&
                      ::Parse(w[9].substr(2), row.flags, 16) && ::Parse(w[10], row.timeline);
    if (!read) {
        return std::nullopt;
    }
    // The four times are read apart from the numbers above because a dash is valid here and would
    // make ::Parse fail.
    row.lapTime = Time(w[6]);
    row.time = Time(w[7]);
    row.elapsed = Time(w[8]);
    row.photocellTime = Time(w[11]);
    return row;
}

std::string RaceRow::Describe() const {
    return "row " + std::to_string(id) + " (competitor " + std::to_string(competitor) +
           ", transponder " + std::to_string(transponder) + ", kind " + std::to_string(kind) +
           ", lap " + std::to_string(lap) + ", lap time " + TimeText(lapTime) + ", time " +
           TimeText(time) + ", elapsed " + TimeText(elapsed) + ", flag " +
           std::to_string(FlagKind()) + "/" + std::to_string(FinishKind()) + ", photocell " +
           TimeText(photocellTime) + ")";
}

// Turns seconds of the race into microseconds on the case's clock: 1.5 gives kClockStart +
// 1500000. Rounding, not truncating, keeps a product that falls just under a whole microsecond
// from losing one.
int64_t RaceCaseText::Us(double seconds) {
    return kClockStart + std::llround(seconds * 1e6);
}

// Track, Run and Settings take a finished JSON value, which Json inserts unchanged; a second call
// replaces the first. Like the other builder calls they return the object, so calls can be
// chained.
RaceCaseText& RaceCaseText::Track(std::string json) {
    m_track = std::move(json);
    return *this;
}

RaceCaseText& RaceCaseText::Run(std::string json) {
    m_run = std::move(json);
    return *this;
}

RaceCaseText& RaceCaseText::Settings(std::string json) {
    m_settings = std::move(json);
    return *this;
}

RaceCaseText& RaceCaseText::Competitor(uint32_t id, const std::string& number, uint32_t transponder,
                                       const std::string& className, const std::string& firstName,
                                       const std::string& lastName,
                                       const std::string& registration) {
    // Puts a backslash before quote marks and backslashes, so that a name containing them stays
    // one JSON string.
    const auto quoted = [](const std::string& text) {
        std::string json = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                json += '\\';
            }
            json += c;
        }
        return json + "\"";
    };
    // Each optional name brings its own leading comma, so any subset of them can follow the class
    // without a stray separator; an empty one leaves its key out altogether.
    std::string names;
    if (!firstName.empty()) {
        names += ", \"firstName\": " + quoted(firstName);
    }
    if (!lastName.empty()) {
        names += ", \"lastName\": " + quoted(lastName);
    }
    if (!registration.empty()) {
        names += ", \"registration\": " + quoted(registration);
    }
    m_competitors.push_back("{\"id\": " + std::to_string(id) + ", \"number\": " + quoted(number) +
                            ", \"class\": " + quoted(className) + names + ", \"transponders\": [" +
                            std::to_string(transponder) + "]}");
    return *this;
}

// The arrival is the passing's time plus late: at 10 with late 0.5 it happened at second 10 and
// arrives at 10.5. The JSON kept here has no braces and no id, because Json can number the
// passings only once all of them are known and sorted.
RaceCaseText& RaceCaseText::Passing(double at, uint32_t transponder, uint32_t timeline,
                                    double late) {
    m_passings.push_back({at, at + late,
                          "\"time\": " + std::to_string(Us(at)) +
                              ", \"arrival\": " + std::to_string(Us(at + late)) +
                              ", \"timeline\": " + std::to_string(timeline) +
                              ", \"transponder\": " + std::to_string(transponder)});
    return *this;
}

// A photocell passing arrives at the moment it happens, so it needs no arrival key; the entry
// still holds an arrival for the sort and for LastArrival.
RaceCaseText& RaceCaseText::Photocell(double at, uint32_t timeline) {
    m_passings.push_back({at, at,
                          "\"kind\": \"photocell1\", \"time\": " + std::to_string(Us(at)) +
                              ", \"timeline\": " + std::to_string(timeline)});
    return *this;
}

RaceCaseText& RaceCaseText::Snapshot(double at) {
    m_snapshots.push_back(at);
    return *this;
}

// Without passings this is 0, which makes the case's clock end five seconds after its start.
double RaceCaseText::LastArrival() const {
    double last = 0;
    for (const Entry& entry : m_passings) {
        last = std::max(last, entry.arrival);
    }
    return last;
}

std::string RaceCaseText::Json() const {
    // Ids follow the order of arrival, not of the calls or the passing times: a passing at 10 that
    // is 5 late arrives at 15 and gets a higher id than one at 12 that is on time. The sort is
    // stable, so passings with equal arrivals keep the order in which they were added. It works on
    // a copy, so more passings can be added and Json called again.
    std::vector<Entry> ordered = m_passings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Entry& a, const Entry& b) { return a.arrival < b.arrival; });
    std::string passings;
    uint32_t id = 1;
    for (const Entry& entry : ordered) {
        passings += std::string(passings.empty() ? "" : ",\n  ") +
                    "{\"id\": " + std::to_string(id++) + ", " + entry.json + "}";
    }
    std::string snapshots;
    for (const double at : m_snapshots) {
        snapshots += std::string(snapshots.empty() ? "" : ", ") + std::to_string(Us(at));
    }
    std::string competitors;
    for (const std::string& competitor : m_competitors) {
        competitors += std::string(competitors.empty() ? "" : ", ") + competitor;
    }
    return "{\"format\": \"tramox-race-case/1\", \"name\": \"" + m_name +
           "\", \"track\": " + m_track + ", \"run\": " + m_run + ", \"settings\": " + m_settings +
           ", \"competitors\": [" + competitors + "], \"passings\": [\n  " + passings +
           "], \"snapshots\": [" + snapshots +
           "], \"clock\": {\"start\": " + std::to_string(kClockStart) +
           ", \"end\": " + std::to_string(Us(LastArrival() + 5)) + "}}";
}

// The limit for each wait on a process here, stretched by the test time scale for slow runs.
std::chrono::milliseconds RaceSession::Wait() {
    return ScaledTimeout(std::chrono::seconds(30));
}

RaceSession::RaceSession(std::filesystem::path serverData, std::filesystem::path consoleData,
                         uint16_t discoveryPort)
    : m_serverData(std::move(serverData)),
      m_consoleData(std::move(consoleData)),
      m_discoveryPort(discoveryPort),
      m_serverProgram(TRAMOX_SERVER),
      m_consoleProgram(RACE_CONSOLE) {}

RaceSession::~RaceSession() = default;

// The variables servers and consoles have in common. The shared discovery port is what lets them
// belong to one session, and the discovery address keeps the broadcasts on the loopback network.
// LaunchServer replaces the connection port given here with the one it wants.
std::map<std::string, std::string> RaceSession::Environment(
    const std::filesystem::path& data) const {
    // Universal time as local time: the case's times of day and the server's agree.
    return {{"TRAMOX_DATA", data.string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_PRACTICE_FEED_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discoveryPort)},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"},
            {"TZ", "UTC"}};
}

// Builds the simulator's scenario from the loops. Loop 3 becomes device 5003 with loop id 3,
// mapped to its timeline.
void RaceSession::WriteScenario(const std::string& caseJson, int64_t startUtc,
                                const std::vector<RaceLoop>& loops) {
    std::string devices;
    std::string loopList;
    std::string mapping;
    std::string inputs;
    for (const RaceLoop& loop : loops) {
        const std::string id = std::to_string(loop.loop);
        const std::string device = std::to_string(5000 + loop.loop);
        // Taken once, before devices grows, because the three lists get an element for each loop
        // and so need a comma at the same moments. The inputs list grows only for loops with a
        // photocell and works out its own separator.
        const std::string separator = devices.empty() ? "" : ", ";
        devices += separator + "{\"id\": " + device + ", \"loop\": " + id + ", \"ip\": \"10.0.0." +
                   id + "\"}";
        loopList += separator + "{\"id\": " + id + ", \"name\": \"Loop " + id + "\"}";
        mapping += separator + "{\"timeline\": " + std::to_string(loop.timeline) +
                   ", \"loop\": " + id + "}";
        // Inputs count from 1 in RaceLoop, where 0 means no photocell, and from 0 in the scenario:
        // photocellInput 2 is written as input 1.
        if (loop.photocellInput != 0) {
            inputs += std::string(inputs.empty() ? "" : ", ") +
                      "{\"timeline\": " + std::to_string(loop.timeline) +
                      ", \"device\": " + device +
                      ", \"input\": " + std::to_string(loop.photocellInput - 1) + "}";
        }
    }
    WriteScenario(caseJson, "{\"devices\": [" + devices + "], \"loops\": [" + loopList +
                                "], \"race\": {\"startUtc\": " + std::to_string(startUtc) +
                                ", \"corrections\": true, \"loops\": [" + mapping + "]" +
                                (inputs.empty() ? "" : ", \"photocells\": [" + inputs + "]") +
                                ", \"case\": " + caseJson + "}}");
}

// Writes the same case for both sides: inside the scenario for the server, and as a file of its
// own in the console's folder, whose path is kept in m_caseFile. Existing files are overwritten,
// so a second call replaces the scenario.
void RaceSession::WriteScenario(const std::string& caseJson, const std::string& scenarioJson) {
    std::ofstream(m_serverData / "race.json") << scenarioJson << "\n";
    m_caseFile = (m_consoleData / "race.case.json").string();
    std::ofstream(m_caseFile) << caseJson << "\n";

    std::filesystem::create_directories(m_serverData / "Config");
    std::ofstream settings(m_serverData / "Config" / "Module0003.xml");
    settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><KTX><Simulator>"
                "<Scenario>race.json</Scenario></Simulator></KTX></settings>\n";
}

void RaceSession::WritePassingFileSync(int sync) {
    std::filesystem::create_directories(m_serverData / "Config");
    std::ofstream settings(m_serverData / "Config" / "Module0004.xml");
    settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><PassingFileSync>" << sync
             << "</PassingFileSync></settings>\n";
}

// Takes effect at the next launch; a server already running keeps the environment it was started
// with.
void RaceSession::SetServerEnvironment(const std::string& name, const std::string& value) {
    m_serverEnvironment[name] = value;
}

bool RaceSession::StartServer(std::string& why) {
    return LaunchServer(std::to_string(m_serverPort.Port()), why);
}

// Brings a server back on the port of the one before, so that consoles which know that port can
// find it again. It does not stop anything itself: the earlier server has to be ended with
// StopServer first, or it still holds the port.
bool RaceSession::RestartServer(std::string& why) {
    if (m_port.empty()) {
        why = "no server ran before";
        return false;
    }
    // A copy is needed because LaunchServer overwrites m_port with the port the new server
    // reports, and the check below compares the two.
    const std::string port = m_port;
    if (!LaunchServer(port, why)) {
        return false;
    }
    if (m_port != port) {
        why = "the server came back on port " + m_port + ", not on " + port;
        return false;
    }
    return true;
}

// Gives 0 as long as no server has reported a port, since an empty m_port does not parse.
uint16_t RaceSession::Port() const {
    unsigned port = 0;
    ::Parse(m_port, port);
    return static_cast<uint16_t>(port);
}

// Adds a new process to m_servers and leaves earlier ones there, so their output remains
// available. It returns once the server says it takes connections, so a console may connect right
// after.
bool RaceSession::LaunchServer(const std::string& port, std::string& why) {
    std::map<std::string, std::string> environment = Environment(m_serverData);
    environment["TRAMOX_CONNECTION_PORT"] = port;
    // Applied last, so a value from SetServerEnvironment wins over the common variables and even
    // over the port chosen above.
    for (const auto& [name, value] : m_serverEnvironment) {
        environment[name] = value;
    }
    m_servers.push_back(std::make_unique<Subprocess>(
        m_serverProgram, std::vector<std::string>{"--no-tray"}, std::move(environment)));
    const auto ready = m_servers.back()->WaitForLine(Subprocess::Stream::kError, kReady, Wait());
    if (!ready) {
        why = "the server did not take connections";
        return false;
    }
    // Keeps the digits that follow kReady and drops whatever comes after them. If the line ends
    // with the port, find_first_not_of returns npos and substr takes the whole rest.
    const std::string rest = ready->substr(ready->find(kReady) + std::string(kReady).size());
    m_port = rest.substr(0, rest.find_first_not_of("0123456789"));
    return !m_port.empty();
}

std::optional<int> RaceSession::StopServer(int signal) {
    Server().Kill(signal);
    return Server().Wait(Wait());
}

// The processes are killed and waited for before the folders are emptied, as they could otherwise
// write files again during the removal. The folders themselves stay, ready for another
// WriteScenario, and the console moves to m_oldConsoles to keep its transcript.
void RaceSession::Clear() {
    if (m_console) {
        m_console->Process().Kill(SIGKILL);
        m_console->Process().Wait(Wait());
        m_oldConsoles.push_back(std::move(m_console));
    }
    if (!m_servers.empty()) {
        StopServer(SIGKILL);
    }
    for (const std::filesystem::path& folder : {m_serverData, m_consoleData}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove_all(entry.path());
        }
    }
}

// Hands the console back even when a step fails, so that the caller can keep it and its
// transcript. Success shows only in why staying empty, which is the reason both callers clear it
// first.
std::unique_ptr<PeerProcess> RaceSession::LaunchConsole(const std::filesystem::path& data,
                                                        std::string& why) const {
    auto console = std::make_unique<PeerProcess>(m_consoleProgram, "console", Environment(data));
    if (!console->Expect({"notify", "0"})) {
        why = "the race console's kernel did not start";
        return console;
    }
    // The mark is set before the command is sent, so an answer that comes at once is still found.
    // The later wait for data-ready searches from the same mark.
    const size_t from = console->Mark();
    console->Command("start");
    if (!console->Expect({"console-started"}, from)) {
        why = "the race console's module did not start";
        return console;
    }
    console->Command("connect 127.0.0.1 " + m_port);
    if (!console->Expect({"data-ready"}, from, Wait())) {
        why = "the race console got no data set from the server at port " + m_port;
    }
    return console;
}

bool RaceSession::StartConsole(std::string& why) {
    if (m_console) {
        // The console before is set aside, not ended, and its output still appears in Transcripts.
        m_oldConsoles.push_back(std::move(m_console));
    }
    why.clear();
    m_console = LaunchConsole(m_consoleData, why);
    return why.empty();
}

// Each watching console gets a folder of its own, watching-1, watching-2 and so on, so that they
// do not share data with the main console. The session owns the console; the returned pointer
// survives later calls because the vector holds unique pointers. On failure the result is null,
// but the console is kept for its transcript.
PeerProcess* RaceSession::StartWatchingConsole(std::string& why) {
    const std::filesystem::path data =
        m_consoleData / ("watching-" + std::to_string(m_watchingConsoles.size() + 1));
    std::filesystem::create_directories(data);
    why.clear();
    m_watchingConsoles.push_back(LaunchConsole(data, why));
    return why.empty() ? m_watchingConsoles.back().get() : nullptr;
}

// Speaks to the main console, so StartConsole must have run before.
std::optional<std::vector<std::string>> RaceSession::Tell(const std::string& command,
                                                          std::string& why,
                                                          std::chrono::milliseconds timeout) {
    return Tell(*m_console, command, why, timeout);
}

// The first word of the command decides which answer counts: "rows 12" waits for a line that
// starts with "rows-done" or "rows-failed". Lines from before the mark are passed over, so an old
// answer to the same command is not taken for the new one.
std::optional<std::vector<std::string>> RaceSession::Tell(PeerProcess& console,
                                                          const std::string& command,
                                                          std::string& why,
                                                          std::chrono::milliseconds timeout) {
    const std::string verb = command.substr(0, command.find(' '));
    const size_t from = console.Mark();
    // The console addresses modules by decimal number; 56 is the kModuleId 0x0038 of
    // CRaceConsoleModule.
    if (!console.Command(std::string("tell ") + kConsoleModule + " " + command)) {
        why = "the race console no longer reads commands";
        return std::nullopt;
    }
    // Only a line's first word is looked at: the lines before the answer may name a long run's
    // million rows.
    const std::string done = verb + "-done";
    const std::string failed = verb + "-failed";
    const auto line = console.Process().WaitForLine(
        Subprocess::Stream::kOutput,
        [&](const std::string& text) {
            const size_t start = text.find_first_not_of(' ');
            if (start == std::string::npos) {
                return false;
            }
            // For a line of a single word find returns npos, and the length that results is still
            // huge; substr cuts it to the end of the text.
            const std::string_view first =
                std::string_view(text).substr(start, text.find(' ', start) - start);
            return first == done || first == failed || first == "error";
        },
        timeout, from);
    const auto answer =
        line ? std::optional<std::vector<std::string>>(SplitWords(*line)) : std::nullopt;
    if (!answer) {
        why = "no answer to \"" + command + "\" within " + std::to_string(timeout.count()) + " ms";
        return std::nullopt;
    }
    // The wait ends on three kinds of line, so anything other than the done line is a refusal, and
    // its words go into why for the test's message.
    if ((*answer)[0] != verb + "-done") {
        why = "\"" + command + "\" failed:";
        for (const std::string& word : *answer) {
            why += " " + word;
        }
        return std::nullopt;
    }
    return answer;
}

// The console writes the rows first and their count last. The mark is therefore taken before Tell,
// and the rows are looked up afterwards by index: "dump-done 2" leads to a search for "row dump 0"
// and "row dump 1".
std::optional<std::vector<RaceRow>> RaceSession::Dump(std::string& why, bool held) {
    const std::string verb = held ? "held" : "dump";
    const size_t from = m_console->Mark();
    const auto done = Tell(verb, why);
    size_t count = 0;
    if (!done || done->size() != 2 || !::Parse((*done)[1], count)) {
        // Tell has already given a reason if the command itself failed; this text is for an answer
        // without a readable count.
        if (why.empty()) {
            why = "the dump did not say how many rows it wrote";
        }
        return std::nullopt;
    }
    std::vector<RaceRow> rows;
    for (size_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        // The three words matched here come before the row's own, hence the 3 passed to
        // RaceRow::Parse. One missing or unreadable row fails the whole dump, so a test never
        // compares a partial list.
        const auto line = m_console->Expect({"row", verb, index}, from, Wait());
        const auto row = line ? RaceRow::Parse(*line, 3) : std::nullopt;
        if (!row) {
            why = "row " + index + " of the dump is missing or does not read";
            return std::nullopt;
        }
        rows.push_back(*row);
    }
    return rows;
}

std::string RaceSession::Transcripts() const {
    std::string text;
    for (const auto& server : m_servers) {
        text += "--- tramox-server " + std::to_string(server->Pid()) + "\n" + server->Transcript();
    }
    for (const auto& console : m_oldConsoles) {
        text += "--- race console " + std::to_string(console->Pid()) + "\n" +
                console->Process().Transcript();
    }
    if (m_console) {
        text += "--- race console " + std::to_string(m_console->Pid()) + "\n" +
                m_console->Process().Transcript();
    }
    for (const auto& console : m_watchingConsoles) {
        text += "--- watching race console " + std::to_string(console->Pid()) + "\n" +
                console->Process().Transcript();
    }
    return text;
}

// Searches the output of every server started in this session, then the files in the server's log
// folder. A line that went to both is returned twice, so a test that counts lines has to allow for
// it.
std::vector<std::string> RaceSession::ServerLogLines(std::string_view text) const {
    std::vector<std::string> found;
    auto keep = [&](std::istream& in) {
        for (std::string line; std::getline(in, line);) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
    };
    for (const auto& server : m_servers) {
        std::istringstream transcript(server->Transcript());
        keep(transcript);
    }
    const std::filesystem::path logs = m_serverData / "Log";
    // The folder may not exist yet, and directory_iterator would throw on a missing one.
    if (std::filesystem::is_directory(logs)) {
        for (const auto& entry : std::filesystem::directory_iterator(logs)) {
            std::ifstream file(entry.path());
            keep(file);
        }
    }
    return found;
}
