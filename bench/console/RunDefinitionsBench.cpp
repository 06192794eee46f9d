// Run definitions carried between events, with the data manager in this process:
// - BM_RunDefinitionsRoundTrip: an event of 20 groups of 10 runs, each group and run with 200
//   competitors, exported by the data manager, saved to a file by the console's exporter, checked
//   and read by the console's importer and imported by the data manager into another event.
//   "document_MB" is the document's size; the target is a round trip under 2 s.
// - BM_DataManagerExportAlone: the baseline, the data manager's export of the same event.
// - BM_FederationHeats: a federation file of 100 heats of two competitors imported into a new
//   group against the result manager stand-in, from the operator's confirmation to the last
//   heat's commit.
#include "bench/DataManagerRun.h"
#include "console/exchange/FederationImport.h"
#include "console/exchange/RunExport.h"
#include "console/exchange/RunImport.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The sizes multiply: each of the 20 groups carries its list once for itself and once for each of
// its 10 runs, so the document holds 20 * 11 * 200 = 44,000 competitor elements.
constexpr int kGroups = 20;
constexpr int kRunsPerGroup = 10;
constexpr int kCompetitors = 200;
constexpr double kMb = 1024.0 * 1024.0;

// Numbers start at group * 1000, so groups cannot share one as long as kCompetitors stays at or
// below 1000. Competitor 5 of group 3 gets number 3005 and transponder 103005.
std::string Competitors(int group) {
    std::string text = "<competitors>";
    for (int i = 0; i < kCompetitors; ++i) {
        const std::string number = std::to_string(group * 1000 + i);
        text += "<competitor no=\"" + number + "\" firstname=\"First" + number +
                "\" lastname=\"Last" + number + "\" registration=\"R" + number +
                "\" transponders=\"" + std::to_string(100000 + group * 1000 + i) + "\"/>";
    }
    return text + "</competitors>";
}

// The document the data manager reads into the source event.
std::string SourceDocument() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><groups>";
    for (int g = 0; g < kGroups; ++g) {
        // Built once per group and inserted eleven times, so a group and its runs name the same
        // competitors.
        const std::string competitors = Competitors(g);
        text += "<group name=\"Group " + std::to_string(g) + "\">" + competitors + "<runs>";
        for (int r = 0; r < kRunsPerGroup; ++r) {
            // The day offset cycles through 0, 1 and 2, so the runs of a group do not all fall on
            // one day.
            text += "<run name=\"Run " + std::to_string(r) + "\" type=\"race\" eventdatediff=\"" +
                    std::to_string(r % 3) + "\">" + competitors + "</run>";
        }
        text += "</runs></group>";
    }
    return text + "</groups>";
}

uint32_t AddEvent(DataManagerRun& manager, const std::string& name) {
    CBaseEvent event;
    event.SetEventName(name);
    event.SetTrackId(0);
    event.SetStartDate(1'800'000'000);
    auto added = manager.Send(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    uint32_t id = 0;
    added->Rewind();
    added->GetUInt32(id);
    return id;
}

// Returns 0 for success. No answer and an unreadable answer both give -1, so callers need only
// compare with 0.
int32_t Import(DataManagerRun& manager, uint32_t eventId, const std::string& document) {
    auto answer = manager.Send(DM_ImportRunData, [&](CVxBuffer& b) {
        DMImportRunData{eventId, document}.WriteTo(b);
    });
    DMImportRunDataAnswer read;
    if (answer == nullptr) {
        return -1;
    }
    answer->Rewind();
    // An answer that can be read but carries no status counts as 0, that is as success.
    return read.ReadFrom(*answer) ? read.status.status.value_or(0) : -1;
}

// Gives an empty document when the answer is missing or unreadable; a document_MB of 0 is then the
// visible sign.
std::string Export(DataManagerRun& manager, uint32_t eventId) {
    auto answer =
        manager.Send(DM_ExportRunData, [&](CVxBuffer& b) { DMRecordId{eventId}.WriteTo(b); });
    DMExportRunDataAnswer read;
    if (answer == nullptr) {
        return {};
    }
    answer->Rewind();
    return read.ReadFrom(*answer) ? read.document : std::string();
}

// The members initialise in the order they are declared, and each step needs the one before: the
// manager sends the request that yields eventId, and the import into that event sets filled.
// Reordering them would use a member before it exists.
struct Source {
    CKernelTestEnvironment environment;
    DataManagerRun manager{"Bench", 1};
    uint32_t eventId = AddEvent(manager, "Source");
    bool filled = Import(manager, eventId, SourceDocument()) == 0;
};

void BM_RunDefinitionsRoundTrip(benchmark::State& state) {
    Source source;
    if (!source.filled) {
        state.SkipWithError("the source event was not filled");
        return;
    }
    ResultManagerEcho echo;
    echo.Load();
    std::string carried;
    echo.ScriptAnswer(DM_ImportRunData, [&carried](CMessage& message) {
        DMImportRunData request;
        request.ReadFrom(message);
        carried = std::move(request.document);
    });
    // The exporter's request stays unanswered here, because the document comes from the real data
    // manager and is handed over through OnRunDataExported.
    echo.ScriptAnswer(DM_ExportRunData, [](CMessage&) {});
    // The process id in the name keeps two benchmark processes running at once from writing the
    // same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("run-definitions-" + std::to_string(getpid()) + ".xml"))
                                 .string();
    size_t size = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round imports into a new, empty event with its own name, made while the clock is
        // stopped, so no round meets the groups of an earlier one.
        const uint32_t target = AddEvent(source.manager, "Target " + std::to_string(++round));
        state.ResumeTiming();
        const std::string document = Export(source.manager, source.eventId);
        CRunExport exporter(&echo.Comm(), source.eventId);
        // The exporter is given the path first and the document second; the file must be complete
        // before the importer opens it.
        exporter.Export(path);
        exporter.OnRunDataExported(source.eventId, document, 0);
        CRunImport importer(&echo.Comm(), target);
        if (!exporter.GetAnswer().IsDone() || !importer.Import(path)) {
            state.SkipWithError("the document did not go through the file");
            break;
        }
        echo.Answer();
        // Reads carried, which the handler above has filled by the time echo.Answer() returns.
        if (Import(source.manager, target, carried) != 0) {
            state.SkipWithError("the target event did not take the document");
            break;
        }
        size = document.size();
    }
    // Reached after a break as well, so a failed round leaves no file behind.
    std::filesystem::remove(path);
    state.counters["document_MB"] = static_cast<double>(size) / kMb;
}
// Each iteration leaves one more filled event in the data manager, so the fixed count limits it to
// three targets beside the source.
BENCHMARK(BM_RunDefinitionsRoundTrip)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DataManagerExportAlone(benchmark::State& state) {
    Source source;
    if (!source.filled) {
        state.SkipWithError("the source event was not filled");
        return;
    }
    size_t size = 0;
    for (auto _ : state) {
        size = Export(source.manager, source.eventId).size();
    }
    state.counters["document_MB"] = static_cast<double>(size) / kMb;
}
BENCHMARK(BM_DataManagerExportAlone)->Iterations(3)->Unit(benchmark::kMillisecond);

// Builds a fixed-width line: fields overwrite blanks in place, so it stays 84 characters before
// the line end. Heat 12 with number 24 puts "12" at column 0, "24" at 6, "Skater Number24" at 10
// and "R24" at 48. A number may have at most four digits before it runs into the name.
std::string FederationLine(int heat, int number) {
    std::string line(84, ' ');
    const std::string key = std::to_string(heat);
    line.replace(0, key.size(), key);
    const std::string no = std::to_string(number);
    line.replace(6, no.size(), no);
    const std::string name = "Skater Number" + no;
    line.replace(10, name.size(), name);
    // The replaced length counts the "R" too; otherwise the line would grow by one character.
    line.replace(48, no.size() + 1, "R" + no);
    return line + "\r\n";
}

void BM_FederationHeats(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("federation-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string competitors = "KNSB 2026-12-18Winter Cup\r\n";
    std::string companion = "header\r\n";
    // Keys 1 to 98 are heats; the rest of the hundred reuse keys, as a second round would.
    for (int heat = 0; heat < 100; ++heat) {
        for (int lane = 0; lane < 2; ++lane) {
            // Numbers run from 1 to 200 without gaps: heat 0 has 1 and 2, heat 99 has 199 and 200.
            const int number = heat * 2 + lane + 1;
            // Heat 97 gets key 98, then heats 98 and 99 get keys 1 and 2 again with new
            // competitors.
            competitors += FederationLine(heat % 98 + 1, number);
            // The companion line repeats the competitor's number at column 0 and puts the
            // transponder code at 13, so number 24 has code 200024.
            std::string tags(31, ' ');
            const std::string no = std::to_string(number);
            tags.replace(0, no.size(), no);
            const std::string code = std::to_string(200000 + number);
            tags.replace(13, code.size(), code);
            companion += tags + "\r\n";
        }
    }
    // Binary mode keeps the line ends exactly as built. Each stream is a temporary that closes at
    // the end of its statement, so both files are complete before they are read.
    std::ofstream(folder / "C1500M.txt", std::ios::binary) << competitors;
    std::ofstream(folder / "A1500M.txt", std::ios::binary) << companion;
    size_t heats = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResultManagerEcho echo;
        echo.Load();
        echo.Answer();
        FederationImport import(echo.Comm(), RMCommFixture::kEvent);
        if (import.ReadFiles((folder / "C1500M.txt").string()) != FederationImport::Check::kReady) {
            state.SkipWithError("the files were not read");
            break;
        }
        state.ResumeTiming();
        import.Start(1'800'000'000);
        // One pass is not enough when an answer leads the import to send its next request, so this
        // repeats until nothing is left to answer.
        while (echo.Answer() > 0) {
        }
        if (import.GetState() != FederationImport::State::kDone) {
            state.SkipWithError("the import did not end");
            break;
        }
        heats = import.GetImportedCount();
    }
    std::filesystem::remove_all(folder);
    state.counters["heats"] = static_cast<double>(heats);
}
BENCHMARK(BM_FederationHeats)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
