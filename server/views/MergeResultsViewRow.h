#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <functional>
#include <string>

class CBaseMerge;
class CBaseMergeCell;
class CBaseMergeRow;

// One merged competitor of a merge result view: what the three kinds of merge share (position,
// position in class, the number of sources the competitor appeared in and its competitor cells);
// each kind's row class adds the merged result and the per-source cells. Neither the merge nor
// the merge row is owned; the view refills the row after every change of the merge.
//
// Used on the result manager's thread.
class CMergeResultsViewRow : public CBaseViewRow {
public:
    CMergeResultsViewRow(CBaseMerge& merge, CBaseMergeRow& mergeRow);
    ~CMergeResultsViewRow() override;

    CBaseMergeRow& GetMergeRow() const { return m_mergeRow; }
    void SetPositionInClass(int32_t position, bool shown) {
        m_positionInClass = position;
        m_showPositionInClass = shown;
    }

    // Number, names, class, points, comment, marker, the competitor fields, registration and
    // transponders.
    void PutMergeCompetitorCells(CBaseDataCommInterface* data, CBaseMergeRow& mergeRow);
    // A merge's name for an id with bit 29, else a run's; empty when the store has no such
    // record.
    static std::string GetSourceName(CBaseDataCommInterface* data, uint32_t sourceId);

protected:
    // Clears the cells and writes the cells every kind begins with.
    void PutLeadingCells(CBaseDataCommInterface* data);
    // The merge row's cell of the source, null when the competitor has none.
    CBaseMergeCell* FindSourceCell(uint32_t sourceId) const;
    // The name of the first source, in the merge's order, whose cell matches; `none` without.
    std::string FirstSourceName(CBaseDataCommInterface* data,
                                const std::function<bool(const CBaseMergeCell&)>& matches,
                                const char* none) const;
    CBaseMerge& GetMerge() const { return m_merge; }
    // Each source's total time; no time where the competitor has no result.
    void PutSourceTotalTimeCells();
    // A time as the per-source texts show it: compact, with the server's default decimals.
    static std::string CompactTime(int64_t time);

private:
    CBaseMerge& m_merge;
    CBaseMergeRow& m_mergeRow;
    int32_t m_positionInClass = 0;
    bool m_showPositionInClass = false;
};
