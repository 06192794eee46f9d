// A burst of 1,000 competitor changes from a console to the timing server, as the operator sees
// it: the console (the kernel peer program) sends them in one go to a running run of 200
// competitors it has open, and the time runs until the echo of the last one arrives back. The
// server is this build's; when TRAMOX_BASELINE_SERVER names another build's server program, the
// same burst runs against it too, in the same run, as the baseline.
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "tests/integration/PeerProcess.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Upper limit of each wait that is given it: for the ready line, a reply, the last echo and the
// server's exit.
constexpr auto kWait = std::chrono::seconds(60);
// The port number follows directly after this text, so Start cuts the line at its end.
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr uint32_t kCompetitors = 200;
constexpr uint32_t kBurst = 1000;

// Two lowercase digits per byte, high half first: 0x3A becomes "3a". Burst searches the console's
// lines for such text, so the digits' case matters.
std::string Hex(const uint8_t* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    }
    return hex;
}

std::string Hex(const CVxBuffer& buffer) {
    return Hex(buffer.GetData(), buffer.GetLength());
}

// The bare characters, with no length or terminator, so that the result can be found inside a
// longer payload.
std::string Hex(const std::string& text) {
    return Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Everything but the name follows from the id: id 0 gives number "1", registration "R1" and
// transponder 1000. Two calls with the same id thus differ in the name alone.
CBaseCompetitor Competitor(uint32_t id, const std::string& name) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetNumber(std::to_string(id + 1));
    competitor.SetRegistration("R" + std::to_string(id + 1));
    competitor.SetFirstName(name);
    competitor.SetTransponders({1000 + id});
    return competitor;
}

// A server on a fresh data folder and a console linked to its data manager, with a running run
// of 200 competitors that the console has open.
class Session {
public:
    explicit Session(const std::string& serverProgram) : m_program(serverProgram) {}

    bool Start() {
        m_server = std::make_unique<Subprocess>(m_program, std::vector<std::string>{"--no-tray"},
                                                Environment(m_serverData));
        const auto ready = m_server->WaitForLine(Subprocess::Stream::kError, kReady, kWait);
        if (!ready) {
            return false;
        }
        std::string port = ready->substr(ready->find(kReady) + std::string(kReady).size());
        // Cuts whatever follows the digits. If the line ends with them, the search gives npos and
        // substr keeps it all.
        port = port.substr(0, port.find_first_not_of("0123456789"));
        m_console =
            std::make_unique<PeerProcess>(KERNEL_PEER, "console", Environment(m_consoleData));
        if (!m_console->Expect({"notify", "0"})) {
            return false;
        }
        // Marked before the commands go out, so that a notice arriving before Expect is called
        // still counts.
        const size_t from = m_console->Mark();
        m_console->Command("start");
        m_console->Command("connect 127.0.0.1 " + port);
        const auto linked = m_console->Expect({"notify", "9"}, from);
        if (!linked || linked->size() != 4) {
            return false;
        }
        // The notice gives the computer before the process; the module-info line and the requests
        // take the process first.
        m_computer = (*linked)[2];
        m_process = (*linked)[3];
        if (!m_console->Expect({"module-info", "0x0004", m_process, m_computer, "1"}, from)) {
            return false;
        }
        return MakeRun();
    }

    // Runs before the members are destroyed, so the server has been killed and waited for when its
    // data folder goes. After a Start that failed early the console may be missing, but the server
    // is still ended here.
    ~Session() {
        if (m_server) {
            m_server->Kill(SIGKILL);
            m_server->Wait(kWait);
        }
    }

    // The changes sent at once; true when the last one's echo came back.
    bool Burst(uint32_t round) {
        std::string last;
        for (uint32_t i = 0; i < kBurst; ++i) {
            // Round and index make each name unique, so an echo left over from an earlier round
            // cannot pass for this round's last one.
            const std::string name = "Round" + std::to_string(round) + "-" + std::to_string(i);
            CVxBuffer payload(256);
            // Run id, number of competitors, then the competitors: the layout MakeRun uses to add
            // all 200 at once.
            payload.PutUInt32(m_runId).PutUInt32(1);
            // The 1,000 changes go round the 200 competitors five times; the last, i = 999,
            // changes id 199.
            Competitor(i % kCompetitors, name).Serialize(payload, false);
            if (!Send(0x0063, Hex(payload))) {
                return false;
            }
            last = Hex(name);
        }
        return m_console
            ->Expect(
                [&](const std::vector<std::string>& words) {
                    return words.size() == 5 && words[0] == "unexpected" && words[1] == "0x0063" &&
                           words[4].find(last) != std::string::npos;
                },
                m_mark, kWait)
            .has_value();
    }
    // To be called before each Burst, which looks for its echo from this mark on.
    void MarkNow() { m_mark = m_console->Mark(); }

private:
    // Each process gets its own data folder. With connection port 0 the port in use is known only
    // from the server's ready line.
    static std::map<std::string, std::string> Environment(const TempDir& data) {
        return {{"TRAMOX_DATA", data.Path().string()},
                {"TRAMOX_CONNECTION_PORT", "0"},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", "0"},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    // Returns once the command is handed to the console, without waiting for a reply; Burst relies
    // on this to send its changes back to back. Id 0x63 is written "0x0063", the form in which the
    // console's lines are matched.
    bool Send(uint16_t id, const std::string& payloadHex) {
        char idText[8];
        std::snprintf(idText, sizeof idText, "0x%04X", id);
        return m_console->Command("request 4 " + m_process + " " + m_computer + " " + idText + " " +
                                  payloadHex);
    }
    // The first word of the reply to the request.
    std::optional<uint32_t> Ask(uint16_t id, const std::string& payloadHex) {
        char idText[8];
        std::snprintf(idText, sizeof idText, "0x%04X", id);
        // Taken before the request is sent, so that a quick reply is not missed.
        const size_t from = m_console->Mark();
        if (!Send(id, payloadHex)) {
            return std::nullopt;
        }
        const auto answer = m_console->Expect(
            [&](const std::vector<std::string>& words) {
                // A reply is known by its message id and process alone, so requests with the same
                // id must not overlap.
                return words.size() == 5 && words[0] == "unexpected" && words[1] == idText &&
                       words[3] == m_process;
            },
            from, kWait);
        // Eight hex digits are the four bytes of the word; a shorter payload counts as no answer.
        if (!answer || (*answer)[4].size() < 8) {
            return std::nullopt;
        }
        uint32_t word = 0;
        // The lowest byte comes first in the payload, so it is read from the back: "01020000"
        // gives 0, 0, 2, then 2 * 256 + 1 = 513.
        for (int i = 3; i >= 0; --i) {
            word = (word << 8) |
                   static_cast<uint32_t>(std::stoul((*answer)[4].substr(i * 2, 2), nullptr, 16));
        }
        return word;
    }

    // Each step waits for its reply, as the run needs the event's id and the later requests the
    // run's id.
    bool MakeRun() {
        CBaseEvent event;
        event.SetEventName("Burst meeting");
        event.SetParentId(0xFFFFFFFF);
        CVxBuffer eventPayload(256);
        WriteVxObject(eventPayload, event);
        const auto eventId = Ask(0x0031, Hex(eventPayload));
        if (!eventId) {
            return false;
        }
        CBaseRun run;
        run.SetRunName("Burst heat");
        run.SetEventId(*eventId);
        CVxBuffer runPayload(512);
        WriteVxObject(runPayload, run);
        const auto runId = Ask(0x0041, Hex(runPayload));
        if (!runId) {
            return false;
        }
        m_runId = *runId;
        // The whole run is sent again with the started flag, so it must carry the id the server
        // gave it.
        run.SetId(m_runId);
        run.SetFlags(run.GetFlags() | CBaseRun::kFlagStarted);
        CVxBuffer started(512);
        WriteVxObject(started, run);
        CVxBuffer open(4);
        open.PutUInt32(m_runId);
        if (!Ask(0x0042, Hex(started)) || !Ask(0x0049, Hex(open))) {
            return false;
        }
        CVxBuffer add(64 * 1024);
        add.PutUInt32(m_runId).PutUInt32(kCompetitors);
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            Competitor(i, "First").Serialize(add, false);
        }
        return Ask(0x0062, Hex(add)).has_value();
    }

    std::string m_program;
    TempDir m_serverData;
    TempDir m_consoleData;
    std::unique_ptr<Subprocess> m_server;
    std::unique_ptr<PeerProcess> m_console;
    std::string m_process;
    std::string m_computer;
    uint32_t m_runId = 0;
    size_t m_mark = 0;
};

// One session serves all iterations, so its start stays out of the times and later bursts meet
// competitors renamed by earlier ones.
void Run(benchmark::State& state, const std::string& program, const char* label) {
    Session session(program);
    if (!session.Start()) {
        state.SkipWithError("the server, the console or the run did not come up");
        return;
    }
    uint32_t round = 0;
    for (auto _ : state) {
        session.MarkNow();
        const Clock::time_point start = Clock::now();
        if (!session.Burst(round++)) {
            state.SkipWithError("the last change's echo did not arrive");
            return;
        }
        // The time covers building and sending the changes as well as the wait for the echo.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Five iterations of 1,000 changes count as 5,000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
    state.SetLabel(label);
}

void BM_ServerCompetitorBurst(benchmark::State& state) {
    Run(state, TRAMOX_SERVER, "this build");
}
BENCHMARK(BM_ServerCompetitorBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ServerCompetitorBurstBaseline(benchmark::State& state) {
    const char* baseline = std::getenv("TRAMOX_BASELINE_SERVER");
    // An unset and an empty variable are treated alike: the baseline is skipped with a message.
    if (baseline == nullptr || *baseline == '\0') {
        state.SkipWithError("TRAMOX_BASELINE_SERVER names no server program");
        return;
    }
    Run(state, baseline, "baseline server");
}
// Same unit and iteration count as for this build, so that the two results compare directly.
BENCHMARK(BM_ServerCompetitorBurstBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
