#include "server/results/MergeTable.h"

#include "core/comm/Data.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyMerge.h"
#include "server/results/MergeCellFields.h"
#include "server/results/MergeFilter.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

#include <utility>

using namespace MergeCellFields;

namespace {

constexpr const char* kLogCategory = "resultmanager";
constexpr uint8_t kLevelError = 10;
// The competitor's hidden flag of a deleted competitor.
constexpr uint8_t kCompetitorDeleted = 0x01;
constexpr uint8_t kRunTypeRace = 2;

// The short status text of an out or disqualified competitor; empty for the others.
std::string StatusText(uint8_t status) {
    switch (status) {
        case 3:
        case 7:
            return CLanguages::CurrentText("lgLabel_DQ");
        case 4:
        case 5:
            return CLanguages::CurrentText("lgLabel_DNF");
        case 6:
            return CLanguages::CurrentText("lgLabel_DNS");
        default:
            return {};
    }
}

void CopyCompetitor(CModifyMergeRow& row, const CBaseCompetitor& competitor) {
    static_cast<CBaseCompetitor&>(row) = competitor;
}

}  // namespace

CMergeTable::CMergeTable(CBaseModule* module, CBaseDataCommInterface* data)
    : CRMMerge(module, data) {}

CMergeTable::~CMergeTable() {
    CResultsObserver::DetachFromAll();
    CMergeRowsObserver::DetachFromAll();
}

void CMergeTable::LogOnce(const std::string& line) {
    if (GetModule() != nullptr && m_logged.insert(line).second) {
        GetModule()->WriteLog(kLogCategory, line, kLevelError, 0);
    }
}

void CMergeTable::ClearWork() {
    m_rows.clear();
    DiscardPendingRows();
    m_sourceIds.clear();
    m_paused = false;
    m_waitingRunId = 0xFFFFFFFF;
    m_description.clear();
    m_filtered = false;
}

void CMergeTable::Calculate() {
    ClearWork();
    const std::string text = GetParameters().GetStringValue("XML");
    m_document.SetDocumentUtf8(text);
    if (!m_document.IsDocumentWellFormed() || !m_document.FindElement(u"MERGE")) {
        // The request stays pending (flag bit 1 is not cleared) until a good definition comes.
        LogOnce("The definition of merge '" + GetName() + "' [" + std::to_string(GetId()) +
                "] is not a merge definition; nothing is calculated.");
        return;
    }
    m_document.EnterElement();
    CollectResults();
}

void CMergeTable::CollectResults() {
    while (m_document.FindElement(u"RESULTS")) {
        const uint32_t id = CMergeDefinition::ReadSourceId(m_document.GetAttributeUtf8("id"));
        m_sourceIds.push_back(id);
        if ((id & CMergeDefinition::kMergeIdBit) != 0) {
            CollectFromMerge(id);
        } else if (CollectFromRun(id) != 0) {
            // The cursor stays on this RESULTS element: its filters apply when the rows come.
            m_paused = true;
            m_waitingRunId = id;
            return;
        }
    }
    m_paused = false;
    m_waitingRunId = 0xFFFFFFFF;
    ApplyCollector();
    Publish();
}

int32_t CMergeTable::CollectFromRun(uint32_t sourceId) {
    CBaseDataCommInterface* data = GetDataStore();
    auto* run = data != nullptr ? dynamic_cast<CResultTable*>(data->FindRun(sourceId)) : nullptr;
    if (run == nullptr || (run->GetFlags() & CBaseRun::kFlagDeleted) != 0) {
        return 0;
    }
    // Attaching wakes a table that nobody used: it starts loading the run's passings.
    CResultsObserver::Attach(run);
    if (run->IsInitializing()) {
        return 1;
    }
    m_notifyOnRebuild = 0;
    OnResultsChanged(0, run, 0);
    m_notifyOnRebuild = 1;
    return 0;
}

void CMergeTable::OnResultsChanged(int32_t kind, CResultsSubject* subject, int64_t) {
    if (kind != 0) {
        return;
    }
    auto* run = dynamic_cast<CResultTable*>(subject);
    if (run == nullptr) {
        return;
    }
    if (m_notifyOnRebuild == 0 || (m_paused && run->GetId() == m_waitingRunId)) {
        CollectRunRows(*run);
    }
    if (m_notifyOnRebuild != 0 && GetModule() != nullptr) {
        // Queued, so that the merge never recalculates inside the run's own calculation; the
        // run goes by its id, as it may be gone when the message is read.
        auto message = std::make_unique<CMessage>(RM_MergeSourceRebuilt, GetModule()->GetModuleId(), 0, 0);
        RMMergeSourceRebuilt rebuilt;
        rebuilt.mergeId = GetId();
        rebuilt.runId = run->GetId();
        rebuilt.WriteTo(*message);
        GetModule()->ThreadSendMessage(message);
    }
}

void CMergeTable::RecollectAfterRunChange(uint32_t runId) {
    if (!m_paused) {
        // A source run rebuilt its rows after the merge was published: the other sources' rows
        // are needed as much as this run's, so the merge is calculated again as a whole.
        RequestCalculation();
        return;
    }
    if (runId != m_waitingRunId) {
        return;
    }
    CBaseDataCommInterface* data = GetDataStore();
    if (auto* run = data != nullptr ? dynamic_cast<CResultTable*>(data->FindRun(runId)) : nullptr) {
        // Lets the run's table go idle again when nobody else uses it.
        CResultsObserver::Detach(run);
    }
    CollectResults();
}

void CMergeTable::CollectRunRows(CResultTable& run) {
    const uint8_t type = GetType();
    const int kind = run.GetType() == kRunTypeRace ? CResultRow::kOverall
                                                   : CResultRow::kOverallBestLap;
    const CResultTable::RowList* list = run.GetResultRows(kind);
    MergeRowList rows;
    if (list != nullptr) {
        rows.reserve(list->size());
        for (const CResultRow* result : *list) {
            const CBaseCompetitor* competitor = result->GetCompetitor();
            if (competitor == nullptr || (competitor->GetHidden() & kCompetitorDeleted) != 0) {
                continue;
            }
            auto row = std::make_unique<CModifyMergeRow>();
            CopyCompetitor(*row, *competitor);
            row->SetPoints(0.0);
            const uint16_t position = result->GetPosition(kind);
            SetRowPosition(*row, position);
            CBaseMergeCell& cell = *row->AddCell();
            SetSourceId(cell, run.GetId());
            SetCompetitorId(cell, competitor->GetId());
            SetPosition(cell, position);
            SetBestLap(cell, result->GetBestLap());
            SetBestLapNumber(cell, static_cast<uint16_t>(result->GetBestLapNumber()));
            SetSecondBestLap(cell, result->GetSecondBestLap());
            SetBestSpeed(cell, result->GetBestSpeed());
            SetSecondBestLapNumber(cell, static_cast<uint16_t>(result->GetSecondBestLapNumber()));
            SetSecondBestSpeed(cell, result->GetSecondBestSpeed());
            SetLaps(cell, static_cast<uint16_t>(result->GetLaps()));
            SetElapsedTime(cell, result->GetElapsedTime());
            SetPoints(cell, competitor->GetPoints() + competitor->GetCorrectionPoints());
            const uint8_t status = competitor->GetStatus();
            if (type != kTypePoints && status >= 3 && status <= 7) {
                cell.SetText(StatusText(status));
            }
            row->GetMainCell() = cell;
            rows.push_back(std::move(row));
        }
    }
    if (m_document.EnterElement()) {
        ApplyFilters(rows);
        m_document.LeaveElement();
    }
    for (auto& row : rows) {
        m_rows.push_back(std::move(row));
    }
}

void CMergeTable::CollectFromMerge(uint32_t sourceId) {
    CBaseDataCommInterface* data = GetDataStore();
    auto* source = data != nullptr ? dynamic_cast<CMerge*>(data->FindMerge(sourceId)) : nullptr;
    if (source == nullptr) {
        return;
    }
    // Observing opens the source at the data manager and brings its rows for the reading.
    CMergeRowsObserver::Attach(source);
    CObjectVector<CBaseMergeRow>& order = source->GetRowOrder();
    const size_t count = order.GetCount();
    const auto pointsOf = [](CBaseMergeRow& row) {
        return row.GetPoints() + row.GetCorrectionPoints();
    };
    const bool noPoints = count == 1 || (count > 0 && pointsOf(*order.GetAt(0)) == 0.0 &&
                                         pointsOf(*order.GetAt(count - 1)) == 0.0);
    MergeRowList rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CBaseMergeRow& sourceRow = *order.GetAt(i);
        auto row = std::make_unique<CModifyMergeRow>();
        CopyCompetitor(*row, sourceRow);
        row->SetPosition(sourceRow.GetPosition());
        CBaseMergeCell& cell = *row->AddCell();
        cell = sourceRow.GetMainCell();
        SetSourceId(cell, sourceId);
        SetExtra(cell, 0.0);
        if (!noPoints) {
            SetPoints(cell, pointsOf(sourceRow));
        }
        row->GetMainCell() = cell;
        rows.push_back(std::move(row));
    }
    CMergeRowsObserver::Detach(source);
    if (m_document.EnterElement()) {
        ApplyFilters(rows);
        m_document.LeaveElement();
    }
    for (auto& row : rows) {
        m_rows.push_back(std::move(row));
    }
}

void CMergeTable::ApplyFilters(MergeRowList& rows) {
    while (m_document.FindElement(u"FILTER")) {
        CMergeFilter filter(m_document, GetDataStore());
        m_description = filter.Apply(rows);
        m_filtered = true;
    }
}

void CMergeTable::ApplyCollector() {
    MergeRowList rows = std::move(m_rows);
    m_rows.clear();
    // Read from the element at the cursor either way: after RESULTS without a COLLECTOR its
    // attributes are absent and the defaults hold.
    m_document.FindElement(u"COLLECTOR");
    const MergeCollector collector = CMergeDefinition::ReadCollector(m_document);
    if (!MergeDuplicates(collector.duplicate, rows) && !collector.duplicate.empty()) {
        LogOnce("Merge '" + GetName() + "' [" + std::to_string(GetId()) +
                "] joins rows by the unknown field '" + collector.duplicate +
                "'; every row stays its own competitor.");
    }
    const uint8_t type = GetType();
    ApplyMethod(type, collector.method, rows, collector.bestX, collector.keepBest,
                collector.ascending);
    SortRows(type, collector.ascending, rows, collector.tieSolver, m_sourceIds);
    ResetOutRows(rows);
    ComputeGaps(type, rows);
    if (m_document.EnterElement()) {
        ApplyFilters(rows);
        m_document.LeaveElement();
    }
    m_rows = std::move(rows);
}

void CMergeTable::RequestCalculation() {
    // The data manager keeps the rows it was given and numbers every added row anew, so a second
    // publication straight away would list each competitor twice. Asked the way a console asks
    // (calculation requested, calculated cleared), it drops the published rows first, and its
    // answer starts the calculation (OnMergeModified).
    auto* store = dynamic_cast<CData*>(GetDataStore());
    if (store == nullptr) {
        return;
    }
    CModifyMerge* modification = store->ModifyMerge(*this);
    modification->SetFlags(static_cast<uint8_t>((GetFlags() | kCalculate) & ~kCalculated));
    store->CommitChanges(0, 0);
}

void CMergeTable::Publish() {
    CBaseDataCommInterface* data = GetDataStore();
    auto* store = dynamic_cast<CData*>(data);
    if (store == nullptr) {
        return;
    }
    CModifyMerge* modification = store->ModifyMerge(*this);
    modification->SetFlags(static_cast<uint8_t>((GetFlags() & ~kCalculate) | kCalculated));
    modification->SetRunIds(m_sourceIds);
    if (m_filtered) {
        modification->GetParameters().SetString("NotQualifiedDescription", m_description);
    }
    for (auto& row : m_rows) {
        QueueNewRow(std::move(row));
    }
    m_rows.clear();
    m_logged.clear();
    store->CommitChanges(0, 0);
}
