// The points export's detailed document of a merge of 20 runs of 500 competitors: the round, 20
// result elements and 500 competitors with a result row per run, built from the merge rows and
// the runs' competitors at the client (target under 100 ms), beside the championship reading the
// same document as a round (CRound::ReadXml). Reported: the document's bytes ("document_bytes").
#include "console/exchange/ExportPoints.h"

#include "console/championship/Round.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/Message.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr int kCompetitors = 500;
constexpr uint32_t kMerge = 0x20000001;

// The runs, their competitors and the merge's rows at the client, kept loaded.
class MergeOfRuns : public CCompetitorsObserver, public CMergeRowsObserver {
public:
    // The steps build on each other: the runs are created, each gets its competitors and an
    // observer, the merge is committed with a definition naming those runs, and the merge's rows
    // are delivered last. The Answer calls between them let the echo reply before the next step
    // looks anything up.
    MergeOfRuns() {
        m_echo.Load();
        CRMComm& comm = m_echo.Comm();
        std::vector<uint32_t> runs = {RMCommFixture::kRun, RMCommFixture::kOtherRun};
        // Starts at 2 because the list already holds the fixture's two runs; 18 more make 20.
        for (int i = 2; i < kRuns; ++i) {
            CModifyRun* run = comm.NewRun();
            run->SetEventId(RMCommFixture::kEvent);
            run->SetRunName("Heat " + std::to_string(i + 1));
            comm.CommitChanges(0, 0);
            m_echo.Answer();
            // The new run's id is computed, not read back: the first one created is expected as
            // 0x40000100 and the last, at i = 19, as 0x40000111. The FindRun calls below depend on
            // these matching the ids the echo assigns.
            runs.push_back(0x40000100u + static_cast<uint32_t>(i - 2));
        }
        std::string definition = "<MERGE>";
        for (size_t r = 0; r < runs.size(); ++r) {
            std::vector<ResultManagerEcho::Competitor> competitors;
            for (int c = 1; c <= kCompetitors; ++c) {
                ResultManagerEcho::Competitor rider{static_cast<uint32_t>(c), std::to_string(c),
                                                    "First " + std::to_string(c), "Last"};
                rider.className = "Class " + std::to_string(c % 8);
                // The run index shifts which competitors get status 3: 60, 120 and so on to 480 in
                // the first run, 59 to 479 in the second. That makes 8 of the 500 in each run, at
                // different places.
                rider.status = (c + static_cast<int>(r)) % 60 == 0 ? 3 : 0;
                competitors.push_back(rider);
            }
            m_echo.SetCompetitors(runs[r], competitors);
            // The base has to be named here, because both observer bases have an Attach and an
            // unqualified call would be ambiguous.
            CCompetitorsObserver::Attach(comm.FindRun(runs[r]));
            char hex[16];
            // The definition carries run ids as hexadecimal without a prefix, for example
            // 40000100. A 32-bit id needs at most eight digits and the terminator, so 16
            // characters are enough.
            std::snprintf(hex, sizeof hex, "%x", runs[r]);
            definition += std::string("<RESULTS id=\"") + hex + "\"/>";
        }
        definition += "</MERGE>";
        CModifyMerge* merge = comm.ModifyMerge(kMerge);
        merge->SetEventId(RMCommFixture::kEvent);
        merge->GetParameters().SetString("XML", definition);
        comm.CommitChanges(0, 0);
        m_echo.Answer();
        // Scripted before the observer attaches and the next Answer runs, so that the rows are
        // ready for the opening of the merge. The run list is captured by value because the
        // constructor's local is gone once the constructor returns, while the script stays with
        // the echo.
        m_echo.ScriptAnswer(DM_OpenMerge, [this, runs](CMessage&) {
            m_echo.Deliver(DM_OpenMerge, [&](CVxBuffer& b) {
                // The count written here must equal the number of rows serialized in the loop
                // below.
                b.PutUInt32(kMerge).PutInt32(kCompetitors);
                for (int c = 1; c <= kCompetitors; ++c) {
                    CBaseMergeRow row;
                    row.SetRowKey(static_cast<uint32_t>(c));
                    row.SetPosition(static_cast<int16_t>(c));
                    row.SetNumber(std::to_string(c));
                    row.SetFirstName("First " + std::to_string(c));
                    row.SetLastName("Last");
                    row.SetClass("Class " + std::to_string(c % 8));
                    for (size_t r = 0; r < runs.size(); ++r) {
                        auto* cell = new CBaseMergeCell;
                        cell->SetRunId(runs[r]);
                        cell->SetSecondId(static_cast<uint32_t>(c));
                        cell->SetRank(static_cast<int16_t>(c));
                        // Points fall by one per place: row 1 gets 60, row 60 gets 1, and from row
                        // 61 on the cell holds 0. A competitor has the same rank and points in all
                        // 20 runs.
                        cell->SetValueC(c <= 60 ? 61.0 - c : 0.0);
                        row.GetCells().Add(cell);
                    }
                    row.Serialize(b, false);
                }
                b.PutInt32(0);
            });
        });
        CMergeRowsObserver::Attach(comm.FindMerge(kMerge));
        m_echo.Answer();
        exporter.SetComm(&comm);
        exporter.SetId(kMerge);
    }
    // The destructor's body runs before the members are destroyed, so both observers detach while
    // the echo and its model still exist.
    ~MergeOfRuns() override {
        CCompetitorsObserver::DetachFromAll();
        CMergeRowsObserver::DetachFromAll();
    }

    CMerge* Merge() { return m_echo.Comm().FindMerge(kMerge); }

    CExportPoints exporter;

private:
    ResultManagerEcho m_echo;
};

void BM_MergeDocument(benchmark::State& state) {
    MergeOfRuns merge;
    // Without this check a merge that never opened, or came with too few rows, would be reported
    // as a fast time for a small document.
    if (merge.Merge() == nullptr || merge.Merge()->GetRowCount() != kCompetitors) {
        state.SkipWithError("the merge rows did not arrive");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = merge.exporter.BuildMergeDocument(*merge.Merge());
        // Assigned, not summed: each pass builds the document from the same rows, so the last size
        // is reported as it is, without averaging over the iterations.
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}

// The baseline: the same document read as the championship reads a round.
void BM_ReadTheRound(benchmark::State& state) {
    MergeOfRuns merge;
    if (merge.Merge() == nullptr || merge.Merge()->GetRowCount() != kCompetitors) {
        state.SkipWithError("the merge rows did not arrive");
        return;
    }
    // The export runs once, before the loop; the loop times the parsing of the text, the search
    // for the round element and the reading of the round.
    const std::string document = merge.exporter.BuildMergeDocument(*merge.Merge());
    for (auto _ : state) {
        CXmlDocument xml;
        xml.SetDocumentUtf8(document);
        xml.FindElement(u"round");
        // A new round and a new XML document in each pass, so nothing read earlier is carried
        // over.
        Championship::CRound round;
        round.ReadXml(xml);
        benchmark::DoNotOptimize(round.GetCompetitors().GetCount());
    }
    state.counters["document_bytes"] = static_cast<double>(document.size());
}

BENCHMARK(BM_MergeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTheRound)->Unit(benchmark::kMillisecond);

}  // namespace
