#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CRMLapView;
class CRMLapViewRow;
class CRun;

// The rules of the operator passing list, without widgets: which lap-view row stands at which
// index, the text, picture and styles of each cell, the competitor filter and the list's own
// sort order.
//
// Without a filter and in time order the list is the lap view's own sorted rows: it holds no
// copy of them. A competitor filter or a sort by another column keeps the row ids in the list's
// order (four bytes a row); every row is found again by id in the lap view, so a row the view
// frees leaves nothing behind here. The lap view's own order is never changed from here: the lap
// chart and the operator dialogs read it as time order.
//
// User interface thread, like the lap view.
class PassingListModel {
public:
    static constexpr const char* kColumnSetName = "OperatorLapViewListCtrl";
    static constexpr uint32_t kNoRow = 0xFFFFFFFFu;

    enum Column : int {
        kRowNumber = 0,
        kNumber = 1,
        kName = 2,
        kLaps = 3,
        kLead = 4,
        kLapTime = 5,
        kSpeed = 6,
        kElapsed = 7,
        kPassingTime = 8,
        kHits = 9,
        kStrength = 10,
        kNoise = 11,
        kPhotocellTime = 12,
        kTransponder = 13,
        kBackupTransponder = 14,
        kBackupPassingTime = 15,
        kClass = 16,
        kDeleted = 17,
    };
    struct ColumnDef {
        int id;
        const char* captionKey;  // "#" is shown as it stands
        int width;
        bool rightAligned;
    };
    // In the order the list adds them.
    static const std::array<ColumnDef, 18>& Columns();

    // Pictures of the row image strip.
    enum Image : int {
        kImageNone = 0,
        kImageManual = 1,
        kImagePhotocell = 2,
        kImageDeleted = 4,
        kImageLowBattery = 5,
        kImageSignal3 = 9,
        kImageSignal2 = 10,
        kImageSignal1 = 11,
        kImageSignal0 = 12,
        kImageUnregistered = 14,
        kImageCorrected = 15,
        kImageGreenFlag = 16,
        kImageInvalid = 17,
    };

    // Row flag bits this list reads.
    static constexpr uint32_t kDeletedBit = 0x1;
    static constexpr uint32_t kInvalidBit = 0x2;
    static constexpr uint32_t kValidatedBit = 0x40;
    static constexpr uint32_t kLowBatteryBit = 0x100;
    static constexpr uint32_t kInPitBit = 0x800;
    static constexpr uint32_t kNameHighlightBit = 0x400000;
    static constexpr uint32_t kHitsWarningLow = 0x1000000;
    static constexpr uint32_t kHitsWarningHigh = 0x2000000;
    static constexpr uint32_t kStrengthWarningLow = 0x40000000;
    static constexpr uint32_t kStrengthWarningHigh = 0x80000000;
    // Run flag that lets a yellow flag count.
    static constexpr uint32_t kRunYellowCounts = 0x10;

    // A background and a text style of the style table (text styles carry 0x10000000).
    struct CellStyle {
        uint32_t background;
        uint32_t text;
        friend bool operator==(const CellStyle&, const CellStyle&) = default;
    };

    // What the run's results tell of a competitor: its best lap and its position.
    struct Standing {
        int64_t bestLap = 0;
        int32_t position = 0;
    };
    using StandingLookup = std::function<bool(uint32_t competitorId, Standing& standing)>;
    // The text a transponder number is known by, or empty for none.
    using TranslationLookup = std::function<std::string(uint32_t number)>;

    // What the list must do after a change of the view, the filter or the order.
    enum class Change {
        kNothing,
        // Rows came at the end; every row before them kept its index.
        kAppended,
        // Rows came, went or moved: the count is new and indexes changed.
        kMoved,
        // The rows stay where they are; their cells changed.
        kRepaint,
    };

    PassingListModel();

    // The run whose type, flags and track the cells follow, and its lap view (both not owned,
    // either may be null).
    void SetRun(CRun* run, CRMLapView* view);
    CRun* GetRun() const { return m_run; }
    CRMLapView* GetLapView() const { return m_view; }
    void SetStandingLookup(StandingLookup lookup) { m_standings = std::move(lookup); }
    void SetTranslationLookup(TranslationLookup lookup) { m_translations = std::move(lookup); }
    // The length of the run's track, for the speed column; 0 or below: no track length.
    void SetTrackLength(double length) { m_trackLength = length; }

    size_t GetRowCount() const;
    // Null outside the list.
    const CRMLapViewRow* GetRowAt(size_t index) const;
    uint32_t GetRowIdAt(size_t index) const;
    // The indexes of the rows of these ids, ascending, in one walk of the list; ids not listed
    // are left out.
    std::vector<int> IndexesOf(const std::vector<uint32_t>& rowIds) const;

    // Competitor filter: flag rows always pass, other rows when their competitor is listed.
    Change SetCompetitorFilter(const std::vector<uint32_t>& competitorIds);
    Change ClearCompetitorFilter();
    bool HasFilter() const { return !m_filter.empty(); }
    const std::vector<uint32_t>& GetCompetitorFilter() const { return m_filter; }
    bool Passes(const CRMLapViewRow& row) const;

    // The list's own order by a column; the passing time ascending (or the row number ascending)
    // is the lap view's order and needs no list of its own.
    Change SortBy(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }
    bool HasOwnOrder() const { return m_ownOrder; }

    // The lap view's notifications.
    Change OnRowsRefreshed();
    Change OnRowsAdded(const std::vector<CRMLapViewRow*>& rows);
    Change OnRowsChanged(const std::vector<CRMLapViewRow*>& rows);
    // Called while the removed rows still live; they are in no list after it.
    Change OnRowsRemoved(const std::vector<CRMLapViewRow*>& rows);
    Change OnViewCleared();
    Change OnLapViewGone();

    // Cells of the row at the index (list columns by their ids).
    std::string CellText(size_t index, int column) const;
    int CellImage(size_t index, int column) const;
    CellStyle CellStyleOf(size_t index, int column) const;
    // The same for a row shown at that index.
    std::string CellText(const CRMLapViewRow& row, size_t index, int column) const;
    int CellImage(const CRMLapViewRow& row, int column) const;
    CellStyle CellStyleOf(const CRMLapViewRow& row, int column) const;
    // Race runs shade the rows of even leader laps.
    bool IsShaded(const CRMLapViewRow& row) const;
    // In a race run, a row whose leader lap differs from the row above it starts a lap group.
    bool StartsLapGroup(size_t index) const;

    // Bytes the list keeps beside the lap view.
    size_t GetHeldBytes() const { return m_order.capacity() * sizeof(uint32_t); }

private:
    bool UsesOrder() const { return m_ownOrder || !m_filter.empty(); }
    // The list order's "a before b".
    bool Before(const CRMLapViewRow& a, const CRMLapViewRow& b) const;
    // Fills the order again from the view; nothing is kept without filter and own order.
    void Rebuild();
    bool IsOrderSorted() const;

    CRun* m_run = nullptr;
    CRMLapView* m_view = nullptr;
    StandingLookup m_standings;
    TranslationLookup m_translations;
    double m_trackLength = 0.0;
    std::vector<uint32_t> m_filter;  // sorted
    std::vector<uint32_t> m_order;   // row ids, only while a filter or own order is on
    int m_sortColumn = kPassingTime;
    bool m_ascending = true;
    bool m_ownOrder = false;
};
