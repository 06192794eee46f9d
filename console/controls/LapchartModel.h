#pragma once

#include "console/controls/ChartScrollBar.h"
#include "console/controls/RMLapchartColumn.h"
#include "console/controls/RMLapchartEntry.h"
#include "console/controls/RMLapchartStyle.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CBaseRun;
class CRMLapViewRow;
class ZDC;

// What the lap chart shows, without its window: one tile per row of the run's lap view, in one
// column per lap of a race or in one running column in practice and qualifying (laid out in rows
// for a single-car run), placed incrementally as rows come and go, and the scrolled part of it.
// The chart follows the newest laps while it is within 10 pixels of the end. The window feeds it
// the rows, its size and the operator's scrolling, and paints what it says. User interface
// thread.
class LapchartModel {
public:
    // Mode bits.
    static constexpr uint32_t kRowsLayout = 0x1;
    static constexpr uint32_t kNotRace = 0x2;
    static constexpr uint32_t kSingleCar = 0x4;
    static constexpr uint32_t kSingleCarRun = 0x80;
    static constexpr int kFollowDistance = 10;
    static constexpr int64_t kDropStep = 1000;

    LapchartModel() = default;
    LapchartModel(const LapchartModel&) = delete;
    LapchartModel& operator=(const LapchartModel&) = delete;

    CRMLapchartStyle& GetStyle() { return m_style; }
    const CRMLapchartStyle& GetStyle() const { return m_style; }

    // The mode and title of the run (null: none); whether they changed.
    bool UpdateMode(const CBaseRun* run);
    uint32_t GetMode() const { return m_mode; }
    const std::string& GetTitle() const { return m_title; }
    bool IsRowsLayout() const { return (m_mode & kRowsLayout) != 0; }

    // A tile for the row (a row that has one is updated instead).
    void AddRow(const CRMLapViewRow* row);
    // The row's tile takes its new look and moves when its lap or time changed.
    void UpdateRow(const CRMLapViewRow* row);
    void RemoveRow(const CRMLapViewRow* row);
    void RemoveEmptyTrailingColumns();
    void Clear();

    CRMLapchartEntry* FindTile(uint32_t rowId) const;
    size_t GetTileCount() const { return m_tiles.size(); }
    const std::vector<std::unique_ptr<CRMLapchartColumn>>& GetColumns() const { return m_columns; }

    // The client area's size; true when a full layout is due (the size across the scrolling
    // direction changed).
    bool SetClientSize(int width, int height);
    int GetClientSize() const { return IsRowsLayout() ? m_height : m_width; }

    // Places what changed (everything when full) and scrolls; true when the window needs
    // repainting.
    bool Layout(bool full, bool changed);
    void ScrollTo(int offset);
    int GetOffset() const { return m_offset; }
    int GetExtent() const { return m_extent; }
    ChartScrollBar GetScrollBar() const {
        return ChartScrollBar::For(m_offset, m_extent, GetClientSize());
    }

    ZRect GetVisibleRect(const CRMLapchartColumn& column) const;
    ZRect GetVisibleRect(const CRMLapchartEntry& tile) const;
    int GetFirstVisibleColumn() const { return m_firstVisible; }
    int GetLastVisibleColumn() const { return m_lastVisible; }
    CRMLapchartEntry* TileAt(ZPoint point) const;

    // The passing time a row dropped on the target gets: 1 ms before it on its upper half, after
    // it on its lower half.
    static int64_t DropTime(const CRMLapchartEntry& target, int mark);
    // The drop mark of a point on the tile.
    int DropMarkAt(const CRMLapchartEntry& tile, ZPoint point) const;

    void Draw(ZDC& dc, const ZRect& clipBox) const;

private:
    CRMLapchartColumn& GetColumn(uint32_t lap);
    ZRect InitialRect() const;
    void PositionColumns(size_t from);
    void UpdateExtent();

    CRMLapchartStyle m_style;
    uint32_t m_mode = kNotRace;
    std::string m_title;
    std::vector<std::unique_ptr<CRMLapchartColumn>> m_columns;
    std::unordered_map<uint32_t, std::unique_ptr<CRMLapchartEntry>> m_tiles;
    // Columns whose tiles changed since the last layout, by number.
    std::vector<size_t> m_changedColumns;
    int m_width = 0;
    int m_height = 0;
    int m_offset = 0;
    int m_extent = 0;
    int m_firstVisible = -1;
    int m_lastVisible = -1;
};
