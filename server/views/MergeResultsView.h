#pragma once

#include "core/model/MergeRowsObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CBaseMerge;
class CBaseMergeRow;

// The results of a merge (the parameter UniqueID): one row per merged competitor in position
// order, with the merged result and one or two columns per source, by the merge's kind
// (practice, race or points). With SortByClass present (any value) or a class filter the rows
// stand under class headings and show their position in class; without, competitors the
// merge's filter did not qualify stand under its NotQualifiedDescription.
//
// Used on the result manager's thread, which also delivers the merge's row notifications.
class CMergeResultsView : public CBaseView, public CMergeRowsObserver {
public:
    static constexpr uint8_t kPractice = 1;
    static constexpr uint8_t kRace = 2;
    static constexpr uint8_t kPoints = 3;

    CMergeResultsView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CMergeResultsView() override;

    // False when no merge has the UniqueID; a merge of another kind gets no columns.
    bool DefineColumns() override;
    // 0 all rows (the merge's rows arrived), 1 added, 2 changed, 3 removed.
    void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject,
                            int64_t requestNumber) override;

    void UpdateRows(int kind);
    void OrderRows();
    bool IsRowShown(const CBaseMergeRow& row) const;

    uint8_t GetMergeKind() const { return m_mergeKind; }
    bool HasClassGrouping() const { return m_classGrouping; }

private:
    void AddMergeCompetitorColumns();
    // One column per source: key "lgHeader_RunName" + suffix + n, titled by the run's short
    // name, or "R<n>." / "M<n>.", and the language text of the title key.
    void AddSourceColumns(uint8_t type, const char* suffix, const char* titleKey, int32_t width);
    void CreateRow(CBaseMergeRow& mergeRow);
    // The kind-0 walk also drops rows whose merge row the merge no longer holds.
    void DropVanishedRows();

    int32_t m_mergeId = -1;
    CBaseMerge* m_merge = nullptr;
    uint8_t m_mergeKind = 0;
    bool m_classGrouping = false;
    std::string m_classFilter;
    CPendingRows m_changes;
    std::map<std::string, int32_t> m_classCounts;
    std::map<std::string, uint32_t> m_classNumbers;
};
