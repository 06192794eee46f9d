// The timing server as a process starting on a data folder whose Passings.data holds 1,000,000
// passings, from its start to its data manager's answer of the newest 10,000 to a console;
// beside it the same on an empty data folder. The server's peak resident memory is read when
// the answer has come.
#include "core/foundation/VxBuffer.h"
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "tests/integration/PeerProcess.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
// One limit for three waits: the server's ready line, the data manager's answer, and the server's
// exit.
constexpr auto kWait = std::chrono::seconds(30);
constexpr uint32_t kStoredPassings = 1000000;
// DM_GetPassings for the whole file, ids 0 to the newest.
constexpr const char* kFileRequest = "ffffffff00000000ffffffff";

// Console and server are started with this same map. Port 0 leaves the choice of a free port to
// the system, so the connection port has to be read from the server's ready line afterwards.
std::map<std::string, std::string> Environment(const TempDir& data) {
    return {{"TRAMOX_DATA", data.Path().string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", "0"},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
}

// The file is the version followed by records with ids 0 to passings - 1, built in memory and
// written a block at a time: 1,000,000 passings make 100 writes. Ids rise with file order, so the
// newest passings stand at the end.
void WritePassingFile(const std::filesystem::path& folder, uint32_t passings) {
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / CDMPassingList::kFileName, std::ios::binary);
    const uint32_t version = CDMPassingList::kVersion;
    file.write(reinterpret_cast<const char*>(&version), sizeof version);
    constexpr uint32_t kBlockRecords = 10000;
    for (uint32_t first = 0; first < passings; first += kBlockRecords) {
        CVxBuffer block(CDMPassing::kRecordSize * kBlockRecords);
        // The second condition cuts the last block short when the count is no multiple of 10,000:
        // 25,000 passings give blocks of 10,000, 10,000 and 5,000.
        for (uint32_t id = first; id < first + kBlockRecords && id < passings; ++id) {
            CDMPassing p(id);
            p.SetTransponderCode(1000 + id % 50);
            // Widened before the multiplication: the last of 1,000,000 ids gives 999,999 * 250,000
            // = 249,999,750,000, which does not fit in 32 bits.
            p.SetRtcTime(int64_t{id} * 250000);
            p.Write(block);
        }
        file.write(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
    }
}

// The stored file is written once and serves every round. With an argument of 0 no file is written
// at all, not even one with a bare version, so that run shows what the start costs without stored
// passings.
void BM_ServerStartToFileAnswer(benchmark::State& state) {
    const auto passings = static_cast<uint32_t>(state.range(0));
    TempDir data;
    if (passings != 0) {
        WritePassingFile(data.Path() / "Data", passings);
    }
    // The answer's count: the newest 10,000, or none.
    const std::string count = passings != 0 ? "10270000" : "00000000";
    long peakKb = 0;
    for (auto _ : state) {
        // The console is up before the clock starts, so its own start is not part of the measured
        // time.
        PeerProcess console(KERNEL_PEER, "console", Environment(data));
        if (!console.Expect({"notify", "0"}) || !console.Command("start") ||
            !console.Expect({"module-start"})) {
            state.SkipWithError("the console did not start");
            return;
        }
        // Taken before the server process is created, so that process creation and everything up
        // to the ready line count.
        const Clock::time_point started = Clock::now();
        Subprocess server(TRAMOX_SERVER, {"--no-tray"}, Environment(data));
        constexpr const char* kReady = "The kernel is ready; connections on port ";
        const auto ready = server.WaitForLine(Subprocess::Stream::kError, kReady, kWait);
        if (!ready) {
            state.SkipWithError("the server did not start");
            return;
        }
        // Cuts the port out of the ready line: what follows the phrase, up to the first character
        // that is not a digit. A line that ends with the digits is kept whole, since substr
        // accepts npos as a length.
        std::string port = ready->substr(ready->find(kReady) + std::string(kReady).size());
        port = port.substr(0, port.find_first_not_of("0123456789"));
        // The mark is set before the command is sent, so the lines it causes are searched even
        // when they arrive before Expect is called.
        size_t from = console.Mark();
        console.Command("connect 127.0.0.1 " + port);
        const auto linked = console.Expect({"notify", "9"}, from);
        const std::string pid = std::to_string(server.Pid());
        // The word count is checked first because the third word is used right after, here and in
        // the request below. The data manager must have shown up at this console before it can be
        // asked for passings.
        if (!linked || linked->size() != 4 ||
            !console.Expect({"module-info", "0x0004", pid, (*linked)[2], "1"}, from)) {
            state.SkipWithError("the console did not reach the data manager");
            return;
        }
        from = console.Mark();
        console.Command("request 4 " + pid + " " + (*linked)[2] + " 0x0070 " + kFileRequest);
        const auto answer = console.Expect(
            [&](const std::vector<std::string>& words) {
                // The fifth word is the payload in hex, eight characters to a 32-bit field; the
                // second field is the count, low byte first. 10,000 is 0x2710 and so reads
                // 10270000. An answer with another count does not match, and the wait then runs
                // out.
                return words.size() == 5 && words[0] == "unexpected" && words[1] == "0x0070" &&
                       words[3] == pid && words[4].compare(8, 8, count) == 0;
            },
            from, kWait);
        // Taken at once, so that neither the check nor the memory reading below adds to the time.
        const Clock::time_point answered = Clock::now();
        if (!answer) {
            state.SkipWithError("the data manager did not answer with the stored passings");
            return;
        }
        // Read while the server still runs, as its process figures are gone once it has ended.
        // Each round overwrites the value, so the counter shows the last round's peak.
        peakKb = StatusFigure(server.Pid(), "VmHWM");
        // The server must have ended before the next round starts another one on the same data
        // folder.
        server.Kill(SIGTERM);
        server.Wait(kWait);
        state.SetIterationTime(std::chrono::duration<double>(answered - started).count());
    }
    state.counters["server_peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
}
// Manual time makes the benchmark use the span set by each round, leaving out the console's start
// and the server's shutdown.
BENCHMARK(BM_ServerStartToFileAnswer)
    ->Arg(kStoredPassings)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
