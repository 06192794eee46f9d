#pragma once

#include "core/foundation/XmlDocument.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ResultsObserver.h"
#include "server/results/MergeDefinition.h"
#include "server/results/MergeRowList.h"
#include "server/results/RMMerge.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CResultTable;

// A merge of the result manager with its calculation: the operator's definition (the merge's
// "XML" parameter) names the sources, runs or other merges; the table collects one row per
// competitor and source, joins the rows of one competitor, reduces each competitor's results
// with the merge method, ranks the rows, computes the gaps, applies the qualification filters
// and publishes the merge (calculated) and its rows through the data store.
//
// A source run whose results are not ready yet (its passings are being loaded) pauses the walk;
// the run's rebuilt rows resume it through the module's own message queue, never inside the
// run's own calculation.
//
// Used on the result manager's thread.
class CMergeTable : public CRMMerge, public CResultsObserver, public CMergeRowsObserver {
public:
    // Merge types: how results compare.
    static constexpr uint8_t kTypeBestTime = 1;
    static constexpr uint8_t kTypeRace = 2;
    static constexpr uint8_t kTypePoints = 3;
    // Merge methods.
    static constexpr int32_t kMethodMin = 0;
    static constexpr int32_t kMethodMax = 1;
    static constexpr int32_t kMethodAverage = 2;
    static constexpr int32_t kMethodSum = 3;
    static constexpr int32_t kMethodTeam = 4;
    // The merge flag a finished calculation sets.
    static constexpr uint8_t kCalculated = 0x04;

    // Neither is owned.
    CMergeTable(CBaseModule* module, CBaseDataCommInterface* data);
    ~CMergeTable() override;

    // A full calculation from the definition; nothing is published for a definition that is
    // not XML or has no MERGE element.
    void Calculate() override;
    // Walks the sources from the document's cursor, then joins, ranks and publishes; resumes a
    // paused walk.
    void CollectResults();
    // Non-zero when the run's results are not ready and the walk must wait for them.
    int32_t CollectFromRun(uint32_t sourceId);
    void CollectFromMerge(uint32_t sourceId);
    // Kind 0 (a source run's rows were rebuilt as a whole) collects that run's rows for a walk
    // that waits on it, or asks for a new calculation of a published merge.
    void OnResultsChanged(int32_t kind, CResultsSubject* subject, int64_t requestNumber) override;
    // The module's RM_MergeSourceRebuilt for this merge, with the id of the rebuilt run: resumes
    // a walk that waits on that run, or asks the data manager for a new calculation of a
    // published merge.
    void RecollectAfterRunChange(uint32_t runId);
    void ApplyCollector();
    // The FILTER children of the element at the cursor, in order; the last description is
    // kept for the merge's "NotQualifiedDescription".
    void ApplyFilters(MergeRowList& rows);

    bool IsPaused() const { return m_paused; }
    const std::vector<uint32_t>& GetSourceIds() const { return m_sourceIds; }
    // The rows gathered by the walk so far.
    const MergeRowList& GetWorkingRows() const { return m_rows; }

    // The calculation's steps on a list of rows, apart from the table.
    // Rows with an equal value of the named competitor field become one row holding every
    // row's cells. False (nothing joined) for an empty or unknown field name.
    static bool MergeDuplicates(const std::string& field, MergeRowList& rows);
    // Reduces the cells of every row with at least two cells to the row's total cell.
    static void ApplyMethod(uint8_t type, int32_t method, MergeRowList& rows, uint16_t bestX,
                            bool keepBest, bool ascending);
    // Sorts the rows and numbers them 1, 2, 3 ...; the source ids are the definition's order.
    static void SortRows(uint8_t type, bool ascending, MergeRowList& rows, int32_t tieSolver,
                         const std::vector<uint32_t>& sourceIds);
    // Out rows (DNF, DQ, DNS) keep no times, laps or speeds in any cell.
    static void ResetOutRows(MergeRowList& rows);
    static void ComputeGaps(uint8_t type, MergeRowList& rows);
    // Whether the status leaves a competitor out of the classified rows.
    static bool IsOutStatus(uint8_t status) { return status >= 4 && status <= 7; }

private:
    // The rows of a run's result table, one per competitor, with the FILTER children of the
    // element at the cursor applied.
    void CollectRunRows(CResultTable& run);
    // Publishes the merge as calculated with the working rows.
    void Publish();
    // Asks the data manager for a calculation of this published merge.
    void RequestCalculation();
    void ClearWork();
    void LogOnce(const std::string& line);

    // 0 only while a source run is collected directly.
    uint32_t m_notifyOnRebuild = 1;
    CXmlDocument m_document;
    std::vector<uint32_t> m_sourceIds;
    MergeRowList m_rows;
    bool m_paused = false;
    uint32_t m_waitingRunId = 0xFFFFFFFF;
    // The description of the last FILTER applied in this calculation.
    std::string m_description;
    bool m_filtered = false;
    // Log lines that are written once per merge until the next good calculation.
    std::set<std::string> m_logged;
};
