// The points calculation of a run of 1,000 competitors in 20 classes, one scheme per class: every
// class's points computed from the result view and sent, a commit per class, and the assignment
// stored (target under 10 ms to the last commit); beside a loop that only reads the same cells
// (class, row value, competitor status). Reported: the records written ("records") and the bytes
// of the commits ("commit_bytes") per calculation.
#include "console/championship/Points.h"

#include "console/championship/PointsScheme.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CPoints;
using Championship::CPointsScheme;

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int kCompetitors = 1000;
constexpr int kClasses = 20;

std::string ClassName(int competitor) {
    return "Class " + std::to_string(competitor % kClasses);
}

// The run's competitors and results at the client, the view opened by the calculation; nothing
// is answered afterwards, so every calculation starts from the same stored points.
class OpenResults : public CCompetitorsObserver {
public:
    OpenResults() {
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> competitors;
        std::vector<resultviews::ClassResultRow> rows;
        for (int i = 1; i <= kCompetitors; ++i) {
            ResultManagerEcho::Competitor c{static_cast<uint32_t>(i), std::to_string(i), "First",
                                            "Last"};
            c.className = ClassName(i);
            c.status = i % 50 == 0 ? 3 : 0;
            competitors.push_back(c);
            rows.push_back({i, i, std::to_string(i), ClassName(i), i % 40 == 0 ? 0 : 1});
        }
        m_echo.SetCompetitors(kRun, competitors);
        m_echo.SetClassResults(kRun, rows);
        Attach(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        points.SetComm(&m_echo.Comm());
        points.SetId(kRun);
        points.OpenView();
        m_echo.Answer();
        view = points.GetViews().empty() ? nullptr : points.GetViews()[0];
        // Assigned once the view is open, so that its opening computed nothing: the stored
        // points stay 0 and every calculation writes them all.
        std::vector<double> table;
        for (int position = 1; position <= 60; ++position) {
            table.push_back(std::max(0, 61 - position));
        }
        for (int c = 0; c < kClasses; ++c) {
            auto scheme = std::make_unique<CPointsScheme>();
            scheme->SetName("Scheme " + std::to_string(c));
            scheme->GetTable() = table;
            points.AddScheme(ClassName(c), scheme.get());
            m_schemes.push_back(std::move(scheme));
        }
        m_echo.ClearSent();
    }
    ~OpenResults() override { DetachFromAll(); }

    CRMComm& Comm() { return m_echo.Comm(); }
    // The competitor records and bytes sent since the last call.
    std::pair<size_t, size_t> TakeSent() {
        size_t records = 0;
        size_t bytes = 0;
        for (CMessage* message : m_echo.Sent()) {
            if (message->GetId() == DM_ModifyCompetitor) {
                message->Rewind();
                uint32_t owner = 0;
                int32_t count = 0;
                message->GetUInt32(owner).GetInt32(count);
                records += static_cast<size_t>(count);
            }
            bytes += message->GetLength();
        }
        m_echo.ClearSent();
        return {records, bytes};
    }

    CPoints points;
    CVxView* view = nullptr;

private:
    ResultManagerEcho m_echo;
    std::vector<std::unique_ptr<CPointsScheme>> m_schemes;
};

void BM_PointsToTheCommit(benchmark::State& state) {
    OpenResults open;
    if (open.view == nullptr) {
        state.SkipWithError("the result view did not open");
        return;
    }
    size_t records = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [key, scheme] : open.points.GetSchemes()) {
            open.points.AssignPoints(*open.view, key, *scheme);
        }
        open.points.StoreAssignment();
        state.PauseTiming();
        const auto [sentRecords, sentBytes] = open.TakeSent();
        records += sentRecords;
        bytes += sentBytes;
        state.ResumeTiming();
    }
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
    state.counters["commit_bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Only the reads: each class's rows found in the view, with their row value and status.
void BM_ReadTheSameCells(benchmark::State& state) {
    OpenResults open;
    if (open.view == nullptr) {
        state.SkipWithError("the result view did not open");
        return;
    }
    const int32_t classColumn = open.view->FindColumnIndex("lgHeader_Class");
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [key, scheme] : open.points.GetSchemes()) {
            for (const CVxViewRow* row : open.view->GetVisibleRows()) {
                if (row->GetCell(classColumn)->GetText() != key) {
                    continue;
                }
                const CBaseCompetitor* competitor =
                    open.Comm().FindCompetitor(kRun, static_cast<uint32_t>(row->GetId()));
                sum += row->GetGroup() + (competitor != nullptr ? competitor->GetStatus() : 0);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_PointsToTheCommit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTheSameCells)->Unit(benchmark::kMicrosecond);

}  // namespace
