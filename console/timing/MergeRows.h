#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBaseMerge;
class CRMComm;
class ZImageList;

// The rules of the merge result list without widgets: its column sets and print templates by
// merge type, the states of a merge, the renumbering of the merge rows when rows are deleted or
// one is moved, the colours of its cells and its context menu. A change of rows is queued and
// sent in one commit; when a row's change cannot be queued, everything queued is dropped, so
// that no later commit sends half of it. User interface thread.
class MergeRows {
public:
    // The list's commands (its context menu, its keys and the page's).
    static constexpr uint32_t kModify = 34000;
    static constexpr uint32_t kRemove = 34001;
    static constexpr uint32_t kPrint = 34003;
    static constexpr uint32_t kColumns = 34012;
    static constexpr uint32_t kExport = 34014;
    static constexpr uint32_t kKeyDelete = 35001;
    static constexpr uint32_t kKeyEdit = 35002;
    static constexpr uint32_t kKeySelectAll = 35003;

    static constexpr uint8_t kTypePracticeQualify = 1;
    static constexpr uint8_t kTypeRace = 2;
    static constexpr uint8_t kTypePoints = 3;
    static constexpr uint8_t kCalculating = 0x02;
    static constexpr uint8_t kCalculated = 0x04;

    static constexpr COLORREF kOddBackground = RGB(0xE6, 0xE6, 0xE6);
    static constexpr COLORREF kNoDataText = RGB(0x80, 0x80, 0x80);
    static constexpr COLORREF kTieBackground = 0x3232DE;

    // A merge row's place.
    struct RowPosition {
        uint32_t rowId;
        uint16_t position;
        friend bool operator==(const RowPosition&, const RowPosition&) = default;
    };

    // The saved column choice of a merge type; empty for a type that keeps none.
    static std::string ColumnSetName(uint8_t mergeType);
    // The print template of a merge type; empty for other types.
    static std::string PrintTemplate(uint8_t mergeType);
    // Calculated, with no calculation pending: only then are there rows to show.
    static bool IsCalculated(uint8_t flags);
    static bool IsLive(const CBaseMerge& merge);

    // The merge's rows by position (as an unsigned number), equal positions by row id.
    static std::vector<RowPosition> Sorted(CBaseMerge& merge);
    // The places after the row moves to the target position: the rows between the two places
    // shift by one towards the old place, the moved row takes the target. Only the rows whose
    // place changes are listed; nothing when the row is not among the rows.
    static std::vector<RowPosition> MovePlan(const std::vector<RowPosition>& rows, uint32_t movedId,
                                             uint16_t target);
    // The places after the rows are deleted: the rest, in their order, numbered from 1.
    static std::vector<RowPosition> RenumberPlan(const std::vector<RowPosition>& sorted,
                                                 const std::vector<uint32_t>& deleted);

    // Queues the deletions and the places, and sends them in one commit. When a row's
    // modification record cannot be had, drops everything queued and returns false.
    static bool Apply(CRMComm& comm, uint32_t mergeId, const std::vector<uint32_t>& deleted,
                      const std::vector<RowPosition>& positions);
    // Deletes the rows (those the merge holds) and numbers the rest 1, 2, 3 ... in one commit.
    static bool Delete(CRMComm& comm, uint32_t mergeId, const std::vector<uint32_t>& rowIds);
    // Moves the row to the place of the target row, in one commit. False, sending nothing,
    // when the merge or either row is missing.
    static bool Move(CRMComm& comm, uint32_t mergeId, uint32_t rowId, uint32_t targetRowId);

    // Equal points of neighbours stand out, unless they are 0. A neighbour outside the list is
    // absent.
    static bool IsTied(double points, std::optional<double> above, std::optional<double> below);
    // The colours of a cell: rows alternate grey and white, rows without cell data are grey,
    // tied points are white on red.
    static void CellColors(int item, bool hasCells, bool tiedPoints, COLORREF& text,
                           COLORREF& background);

    // The context menu: the competitor commands with a selection (named after the one
    // competitor when one row is selected, greyed while the merge is live), then print, export
    // and the column choice, greyed until the merge is calculated.
    static std::vector<ZMenuItem> ContextMenu(size_t selectedCount, const std::string& singleName,
                                              bool live, bool calculated, const ZImageList* images);
};
