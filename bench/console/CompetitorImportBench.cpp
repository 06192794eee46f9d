// A club's entry list of 10,000 competitors in 27 quoted UTF-8 columns, read from its file and
// imported into an event as the result manager stand-in serves it (one commit, whose size is
// reported); and 10,000 competitors written as a competitor text file. Beside them the baseline:
// the same file read into memory and split by libcsv alone, without the import's rules.
#include "console/exchange/ExportCompetitorData.h"
#include "console/exchange/ImportColumnKeys.h"
#include "console/exchange/ImportCompetitor.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <csv.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr int kCompetitors = 10'000;

// The file: a header of the 27 keys, then one line per competitor, every text quoted.
std::string EntryList() {
    // The text opens with the UTF-8 byte order mark. In the baseline libcsv takes these three
    // bytes as part of the first header cell, which changes that cell's text but not the number of
    // cells.
    std::string text = "\xEF\xBB\xBF";
    for (size_t i = 0; i < CImportColumnKeys.size(); ++i) {
        // The std::string around the separator makes each + a string concatenation, since two
        // plain literals can't be added. Keys go in without doubling of quotes, so a key must not
        // hold a quote itself.
        text += std::string(i == 0 ? "" : ",") + "\"" + CImportColumnKeys[i] + "\"";
    }
    text += "\r\n";
    for (int n = 1; n <= kCompetitors; ++n) {
        const std::string id = std::to_string(n);
        // The cells stand in the order of the keys, so cell i falls under key i and the list must
        // stay 27 long; an empty text still takes its place. The last name holds a comma that only
        // the quotes keep inside its cell. The two transponder columns run from 100001 to 110000
        // and from 200001 to 210000, so they never overlap, and the last cell repeats the first of
        // them.
        const std::vector<std::string> cells = {id,
                                                "Junior",
                                                "J\xC3\xBCrgen",
                                                "M\xC3\xBCller, " + id,
                                                "R" + id,
                                                "D" + id,
                                                std::to_string(100000 + n),
                                                std::to_string(200000 + n),
                                                "",
                                                "",
                                                "",
                                                "",
                                                "Club \"" + id + "\"",
                                                "Blue",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "Driver " + id,
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                std::to_string(100000 + n)};
        for (size_t i = 0; i < cells.size(); ++i) {
            text += (i == 0 ? "\"" : ",\"");
            for (const char c : cells[i]) {
                // A quote inside a cell is doubled, as CSV requires: the club of competitor 5 is
                // written as "Club ""5""" and reads back with single quotes.
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            text += "\"";
        }
        text += "\r\n";
    }
    return text;
}

// Keeps the entry list on disk for as long as the object lives. The folder is declared before the
// path because members are initialised in that order and the path is built from the folder.
class Files {
public:
    Files() : m_path((m_folder.Path() / "entries.csv").string()) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a reader can open it. Binary mode keeps the line ends as written.
        std::ofstream(m_path, std::ios::binary) << EntryList();
    }
    const std::string& Path() const { return m_path; }

private:
    TempDir m_folder;
    std::string m_path;
};

// The file is written on the first call and kept until the program ends, so the import and the
// baseline read the very same bytes.
Files& EntryFile() {
    static Files files;
    return files;
}

void BM_ReadAndImport(benchmark::State& state) {
    size_t commitBytes = 0;
    size_t commits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Echo and importer are made anew each round, inside a block that closes while the
            // timer is paused, so neither their setup nor their destruction is timed. The importer
            // is declared later and therefore goes first, while the Comm it is attached to still
            // exists.
            ResultManagerEcho echo;
            echo.Load();
            echo.SetCompetitors(kEvent, {});
            CImportCompetitor importer;
            importer.Attach(&echo.Comm(), nullptr);
            importer.SetTargetId(kEvent);
            echo.Answer();
            // Messages below this index belong to the setup; the count after the import starts
            // here.
            const size_t before = echo.Sent().size();
            importer.SetSourceKind(CImportCompetitor::kUnicodeFile);
            state.ResumeTiming();

            // ReadFile comes first, and the || skips Import when the reading fails. Both report
            // success as 1.
            if (importer.ReadFile(EntryFile().Path()) != 1 || importer.Import() != 1) {
                state.SkipWithError("not imported");
                break;
            }

            state.PauseTiming();
            // Reset in each round, so the counters show one import, that of the last round, and
            // not a sum over all rounds.
            commits = 0;
            commitBytes = 0;
            const std::vector<CMessage*> sent = echo.Sent();
            for (size_t i = before; i < sent.size(); ++i) {
                // Only the messages that add competitors count as commits; other traffic of the
                // import is passed over.
                if (sent[i]->GetId() == DM_AddCompetitor) {
                    ++commits;
                    commitBytes += sent[i]->GetLength();
                }
            }
        }
        state.ResumeTiming();
    }
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["commit_bytes"] = static_cast<double>(commitBytes);
}
BENCHMARK(BM_ReadAndImport)->Unit(benchmark::kMillisecond);

// The event and the list are built once, before the loop, so only Write is timed. Each round
// writes to the same path.
void BM_WriteFile(benchmark::State& state) {
    ResultManagerEcho echo;
    echo.Load();
    std::vector<ResultManagerEcho::Competitor> competitors;
    std::vector<CExportCompetitorData::ListRow> rows;
    for (int n = 1; n <= kCompetitors; ++n) {
        ResultManagerEcho::Competitor c{static_cast<uint32_t>(n), std::to_string(n),
                                        "J\xC3\xBCrgen", "M\xC3\xBCller, " + std::to_string(n)};
        c.className = "Junior";
        c.registration = "R" + std::to_string(n);
        c.transponders = {static_cast<uint32_t>(100000 + n), static_cast<uint32_t>(200000 + n)};
        c.texts = {"Club \"" + std::to_string(n) + "\"", "Blue"};
        competitors.push_back(c);
        // The row carries the id given to the competitor above, which is how a row of the list
        // finds its competitor.
        rows.push_back({static_cast<uint32_t>(n), true});
    }
    echo.SetCompetitors(kEvent, competitors);
    CCompetitorsObserver list;
    // The observer is attached before the echo answers and stays attached through the loop, since
    // it lives until the function ends.
    list.Attach(echo.Comm().FindEvent(kEvent));
    echo.Answer();
    TempDir folder;
    CExportCompetitorData data;
    data.SetDataStore(&echo.Comm());
    data.SetList(rows, kEvent);
    data.SetPath((folder.Path() / "export.csv").string());
    for (auto _ : state) {
        if (data.Write(true, false) != 1) {
            state.SkipWithError("not written");
            break;
        }
    }
    // Read from the model instead of taken from kCompetitors, so the figure shows how many
    // competitors really arrived.
    state.counters["competitors"] = static_cast<double>(echo.Comm().GetCompetitorCount(kEvent));
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

// The baseline: the file read into memory and cut into cells by libcsv, nothing else.
void BM_Baseline_ReadAndSplit(benchmark::State& state) {
    size_t cells = 0;
    for (auto _ : state) {
        std::ifstream in(EntryFile().Path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        csv_parser parser;
        csv_init(&parser, 0);
        cells = 0;
        // A lambda without captures converts to the plain function pointer libcsv wants, so the
        // counter travels through the user data pointer.
        const auto onCell = [](void*, size_t, void* count) { ++*static_cast<size_t*>(count); };
        csv_parse(&parser, bytes.data(), bytes.size(), onCell, nullptr, &cells);
        // Hands over a last cell that no line end has closed. This file ends in one, so nothing is
        // added: 10,001 lines of 27 cells make 270,027.
        csv_fini(&parser, onCell, nullptr, &cells);
        csv_free(&parser);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_Baseline_ReadAndSplit)->Unit(benchmark::kMillisecond);

}  // namespace
