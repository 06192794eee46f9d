#pragma once

#include "server/views/CompetitorFilter.h"
#include "server/views/SnapshotResultView.h"

#include <cstdint>
#include <string>

class CLapRow;
class CResultRow;

// The laps of the listed competitors as ready-made texts, grouped by competitor: each
// competitor's rows stand under a heading of its own (keys 3, 5, 7 ... in list order) that
// names it by number and name.
//
// Used on the result manager's thread.
class CLapsOfCompetitorView : public CSnapshotResultView {
public:
    static constexpr uint32_t kFirstGroupKey = 3;

    CLapsOfCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLapsOfCompetitorView() override;

    bool DefineColumns() override;
    bool Rebuild() override;

    // An ignored lap, one without a passing, one that does not count and lap 0 are not listed.
    static bool IsListed(const CLapRow& lap);
    // The same of the lap's fields as the lap memo read them.
    static bool IsListed(const CLapValuesMemo::Laps::LapFields& lap);
    // "(number) name".
    static std::string GroupTitle(const CResultRow& row);

    const CCompetitorFilter& GetFilter() const { return m_filter; }

protected:
    // FilterCompetitors; the class orders have no list to show.
    void ReadFilter();
    // The ranking list of the order kind, unless the laps of competitors have nothing to show:
    // null when the list is missing or empty, and the rows then stay as they are.
    const std::vector<CResultRow*>* RankingToShow() const;
    // The rows of one listed competitor, under its heading; `memo` its laps as the table's lap
    // memo read them (null for none), `keep` what BeginCompetitor said.
    virtual void AddCompetitorRows(CResultRow& resultRow, uint32_t groupKey,
                                   const CLapValuesMemo::Laps* memo, bool keep);
    // Adds to `key` what the competitor's rows are written from beside its laps and the build
    // key (BeginCompetitor's rows key): the heading key they stand under.
    virtual void AppendRowsKey(std::string& key, const CResultRow& row, uint32_t groupKey) const;

private:
    CCompetitorFilter m_filter;
    // Made again for each competitor; kept for its room.
    std::string m_rowsKey;
};
