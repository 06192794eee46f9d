#pragma once

#include "server/views/BaseResultView.h"
#include "server/views/LapValuesMemo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class CResultRow;

// A result view that shows a snapshot of its run: its rows are built when it is defined (once the
// table has loaded) and built again, all of them, at each full recalculation of the table; the
// whole row set then goes to every subscriber. New laps between two recalculations leave it as
// it is.
//
// A recalculation changes few of a long run's laps, so a rebuild gives each competitor back the
// rows the last build made for it (BeginCompetitor), and a row whose cells would be written from
// the same values as at its last fill keeps the cells it has: only the rows of the laps that
// changed are written again. A competitor whose laps the table's lap memo read the same as when
// the view's rows of it were filled (the same version) keeps those rows' cells without their
// values being made and compared again, unless something of the view's own that the cells are
// written from changed since (its build key). Such a competitor's rows may even go into the
// order whole, as they stand, without one of them being looked at (TakeHeldRows): a long run's
// rows lie far apart in memory, and walking them all costs more than the recalculation.
//
// Used on the result manager's thread.
class CSnapshotResultView : public CBaseResultView {
public:
    CSnapshotResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CSnapshotResultView() override;

    // Kind 0 only: the rows again, sent whole.
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    // Builds the rows again; false when the rows stay as they were and nothing is to be sent.
    virtual bool Rebuild() = 0;

protected:
    // The first rows, once the table has loaded: called at the end of DefineColumns.
    void BuildFirstRows();
    // Rebuild, then the rows it did not take again go: what a notice of kind 0 does, before the
    // rows are sent.
    bool RebuildRows();
    // The rows replaced by a rebuild leave the view; row ids given out count again. They are
    // kept, in their order, for AddReusedRow until the rebuild ends, and then deleted.
    void ClearRows();
    // Adds the rebuild's next row: the next row the last build left, when it is a TRow, made
    // over with TRow::Reset(rowId, args...), else a new TRow(rowId, view, args...). A rebuild of
    // thousands of lap rows then keeps the rows it had and their cell blocks, and makes or
    // deletes only the rows it has more or fewer than the last.
    template <typename TRow, typename TView, typename... Args>
    TRow& AddReusedRow(TView& view, uint32_t rowId, const Args&... args) {
        NoteRowId(rowId, false, rowId);
        return PlaceRow<TRow>(view, TakeSpareRow(typeid(TRow)), rowId, args...);
    }
    // As AddReusedRow, under the id TakeRowId(natural) gives. A row the last build left that
    // had its natural id then, and still has it now, takes it back without looking it up.
    template <typename TRow, typename TView, typename... Args>
    TRow& AddReusedRowWithNaturalId(TView& view, int64_t natural, const Args&... args) {
        std::unique_ptr<CBaseViewRow> row = TakeSpareRow(typeid(TRow));
        const uint32_t rowId = NaturalRowId(row.get(), natural);
        NoteRowId(rowId, true, natural);
        return PlaceRow<TRow>(view, std::move(row), rowId, args...);
    }
    // The natural id (a passing id), unless it is -1 or another row of the view already has it;
    // then the next free id counting down from 0xFFFFFFFE.
    uint32_t TakeRowId(int64_t natural);
    // For views that add every row through AddReusedRow or AddReusedRowWithNaturalId: the id
    // map keeps the rows of a build for the next one, which enters only the rows whose id
    // changed, instead of emptying the map and entering thousands of rows again.
    void KeepRowIdsBetweenBuilds() { m_keepsRowIds = true; }
    // The rows the rebuild adds next, up to the next call, are the competitor's: AddReusedRow
    // takes them, in their order, from the rows the last build added for the same competitor,
    // and makes new ones once those run out. Views that never call it take the last build's
    // rows in their order.
    //
    // True when the rows the last build added for the competitor were filled from the memo entry
    // `laps` in the same version, at a build with the same build key, and nothing changed the
    // view's rows since: rows taken from them whose cells were written from their values alone
    // may then keep those cells as they are.
    //
    // `rowsKey` holds whatever else the competitor's rows are written from, outside the laps and
    // the build key (its number, driver names, heading key): TakeHeldRows takes the rows whole
    // only when it is the same as at the last build.
    bool BeginCompetitor(int32_t competitorId, const CLapValuesMemo::Laps* laps = nullptr,
                         std::string_view rowsKey = {}) {
        return BeginCompetitorRows(competitorId, laps != nullptr ? laps->GetVersion() : 0,
                                   rowsKey);
    }
    // BeginCompetitor with the version of what the rows are filled from (0 for none).
    bool BeginCompetitorRows(int32_t competitorId, uint64_t version, std::string_view rowsKey);
    // After BeginCompetitor said true: the rows the last build added for the competitor go into
    // the order as they are, none of them reset, filled or entered again, when they are what
    // adding them one by one would give, ids included; true then, and the caller adds none.
    // Only for views whose rows of a competitor are written from its laps, the build key and the
    // rows key alone, and with KeepRowIdsBetweenBuilds.
    bool TakeHeldRows();
    // The competitor's laps as read at the table's current notice of kind 0, shared with the
    // other views of the table; null outside such a notice (the rows then read the laps).
    const CLapValuesMemo::Laps* GetLapMemo(const CResultRow& row);
    // As GetLapMemo, but only when another view read the competitor's laps at this notice
    // already; null otherwise (nothing is read).
    const CLapValuesMemo::Laps* FindLapMemo(const CResultRow& row);
    // A build ended, and nothing changed the view's rows since.
    bool RowsAsBuilt() const { return m_build > 0 && GetRowEdits() == m_rowEditsAtBuild; }
    // Adds to `key` everything of the view's own, outside the table's laps, that a row's cells
    // are written from: its decimals, the sections of its lists, the server's time decimals. A
    // view whose rows read more (texts, the track) adds that too.
    virtual void AppendBuildKey(std::string& key) const;
    // Adds the value's bytes to a build key.
    template <typename T>
    static void AppendKey(std::string& key, const T& value) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

private:
    // A row the last build added whose id has gone to another row since.
    static constexpr uint32_t kEntryLost = 0xFFFFFFFF;

    template <typename TRow, typename TView, typename... Args>
    TRow& PlaceRow(TView& view, std::unique_ptr<CBaseViewRow> row, uint32_t rowId,
                   const Args&... args) {
        const bool spare = row != nullptr;
        const uint32_t previousId = spare ? static_cast<TRow&>(*row).GetRowId() : 0;
        if (spare) {
            static_cast<TRow&>(*row).Reset(rowId, args...);
        } else {
            row = std::make_unique<TRow>(rowId, view, args...);
        }
        return static_cast<TRow&>(*AddBuiltRow(std::move(row), spare, previousId));
    }
    // Appends the row to the order and enters its id, unless the row the last build left is
    // still entered under it; a row whose entry it takes loses its claim on it.
    CBaseViewRow* AddBuiltRow(std::unique_ptr<CBaseViewRow> row, bool spare, uint32_t previousId);
    // The spare row's id when the last build gave it `natural` and it is entered under it still,
    // else TakeRowId(natural).
    uint32_t NaturalRowId(const CBaseViewRow* spare, int64_t natural);
    // The row, left by the last build, is entered under its id still.
    bool HoldsEntry(const CBaseViewRow& row) const;
    // Another row of the build under way has the id.
    bool IsIdTaken(uint32_t id) const;
    // The spare rows go, and the id map's entries of them.
    void DropSpareRows();

    // The rows a build added for one competitor: [first, end) of its row order.
    struct CompetitorRows {
        int32_t competitorId = 0;
        size_t first = 0;
        size_t end = 0;
        // The version of the memo entry the rows were filled from; 0 for none.
        uint64_t version = 0;
        // The competitor's group (GetBuildGroup of its rows).
        uint32_t group = 0;
        // Every row has the natural id it was asked for, or a free id for a natural id of -1;
        // every row's id is its place in the order.
        bool idsNatural = true;
        bool idsAtPlace = true;
        // The free ids the rows were given, in their order: [freeFirst, freeEnd) of the build's
        // free ids.
        size_t freeFirst = 0;
        size_t freeEnd = 0;
        std::string rowsKey;
    };
    // Per group, by group - 1: the last build that took its rows whole, and the last build in
    // which a row of it lost its entry in the id map.
    struct Group {
        uint32_t takenWhole = 0;
        uint32_t disturbed = 0;
    };
    // The held rows' free ids are those TakeRowId(-1) would give them now, in their order; it
    // then gave them.
    bool RetakeFreeIds(const CompetitorRows& held);
    // The row's build mark, or the last build that took its group's rows whole when later.
    uint32_t MarkOf(const CBaseViewRow& row) const;
    // The id AddReusedRow or AddReusedRowWithNaturalId gives the next row, beside the one it was
    // asked for: the competitor's rows under way keep ids that a build may take whole only while
    // each is the one asked for.
    void NoteRowId(uint32_t rowId, bool natural, int64_t asked);

    // The next spare row when it is of that class, else null.
    std::unique_ptr<CBaseViewRow> TakeSpareRow(const std::type_info& type);

    // The rebuild under way: it has forgotten the rows of the last one.
    void CloseCompetitorRows();

    std::vector<std::unique_ptr<CBaseViewRow>> m_spareRows;
    size_t m_nextSpare = 0;
    // Where the rows that AddReusedRow may take end.
    size_t m_spareEnd = 0;
    // The competitors' rows of the build under way, in build order, and those of the last build
    // (the spare rows), by competitor id.
    std::vector<CompetitorRows> m_builtRows;
    std::vector<CompetitorRows> m_spareRowsOf;
    // The free ids of the competitors' rows of the build under way and of the last build.
    std::vector<uint32_t> m_builtFreeIds;
    std::vector<uint32_t> m_spareFreeIds;
    // The row count the last build ended with: its competitors' rows hold only while the view
    // still has that many rows when the next build starts.
    size_t m_builtRowCount = 0;
    // The rebuild runs at a notice of kind 0 from the table.
    bool m_atTableNotice = false;
    bool m_keepsRowIds = false;
    // The build key of the last build and of the build under way, and whether they are the
    // same: competitors' rows may keep their cells only then.
    std::string m_buildKey;
    bool m_buildKeyKept = false;
    // The length of the last whole set sent; 0 before the first.
    size_t m_wholeSetBytes = 0;
    // The build under way keeps the last build's entries in the id map (m_keepsRowIds, and
    // nothing else changed the rows since).
    bool m_idsKept = false;
    // Counts the builds; a row holds the number of the build that last added it, unless a later
    // build took its group's rows whole.
    uint32_t m_build = 0;
    // The groups, and each competitor's; the group of the competitor under way (0 for none).
    std::vector<Group> m_groups;
    std::unordered_map<int32_t, uint32_t> m_groupOf;
    uint32_t m_group = 0;
    // The rows of the last build that BeginCompetitor found for the competitor under way, when
    // it said they may keep their cells; null otherwise.
    const CompetitorRows* m_heldRows = nullptr;
    // The view's row edits when the last build ended.
    uint64_t m_rowEditsAtBuild = 0;
    uint32_t m_nextFreeId = kFirstFreeId;
    static constexpr uint32_t kFirstFreeId = 0xFFFFFFFE;
};
