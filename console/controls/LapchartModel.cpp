/*
 * Keeps the tiles of the lap chart, sorts them into columns and works out which part is in sight.
 * Adding, updating and removing rows only records the touched columns; Layout then places them,
 * shifts the columns behind them and scrolls. ScrollTo derives the range of visible columns, which
 * Draw and TileAt rely on, so a change of rows shows up properly only after a layout. The model
 * owns tiles and columns separately, and the columns refer to the tiles by plain pointers.
 */
#include "console/controls/LapchartModel.h"

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <algorithm>
#include <cstdio>

namespace {

using Style = CRMLapchartStyle;

bool Contains(const ZRect& rect, ZPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

std::string Framed(const std::string& text) {
    return " - " + text + " -";
}

}  // namespace

// Without a run the mode is kNotRace and the title empty. The layout bit comes from the single-car
// flag alone, whatever the type of run.
bool LapchartModel::UpdateMode(const CBaseRun* run) {
    uint32_t mode = 0;
    std::string title;
    if (run == nullptr || run->GetType() != CBaseRun::kTypeRace) {
        mode |= kNotRace;
    }
    if (run != nullptr && (run->GetFlags() & kSingleCarRun) != 0) {
        mode |= kRowsLayout | kSingleCar;
    }
    if (run != nullptr && run->GetType() == CBaseRun::kTypePractice) {
        title = Framed(CLanguages::CurrentText("lgLabel_Practice"));
    } else if (run != nullptr && run->GetType() == CBaseRun::kTypeQualifying) {
        title = (mode & kSingleCar) != 0 ? CLanguages::CurrentText("lgLabel_Single_Car_Qualifying")
                                         : Framed(CLanguages::CurrentText("lgLabel_Qualify"));
    }
    const bool changed = mode != m_mode || title != m_title;
    m_mode = mode;
    m_title = title;
    return changed;
}

// A new or reset column starts from this rectangle. It takes its size across the scrolling
// direction from the client area, so a change of that size calls for a full layout.
ZRect LapchartModel::InitialRect() const {
    if (IsRowsLayout()) {
        return {Style::kGap, Style::kGap, m_width + Style::kGap - 2 * Style::kMargin, m_height};
    }
    return {Style::kGap, Style::kGap, Style::kGap + Style::kTileWidth + 2 * Style::kMargin,
            m_height};
}

CRMLapchartColumn& LapchartModel::GetColumn(uint32_t lap) {
    // Outside a race the lap is ignored and one column takes the tiles.
    const size_t number = (m_mode & kNotRace) != 0 ? 0 : lap;
    // A column's index is its lap number, so gaps are filled with empty columns: with two columns
    // present, lap 5 creates the columns 2 to 5.
    while (m_columns.size() <= number) {
        m_columns.push_back(std::make_unique<CRMLapchartColumn>(
            static_cast<int>(m_columns.size()), m_style, IsRowsLayout(), InitialRect()));
        m_changedColumns.push_back(m_columns.size() - 1);
    }
    return *m_columns[number];
}

void LapchartModel::AddRow(const CRMLapViewRow* row) {
    if (row == nullptr) {
        return;
    }
    if (m_tiles.count(row->GetId()) != 0) {
        UpdateRow(row);
        return;
    }
    auto tile = std::make_unique<CRMLapchartEntry>(row);
    // The lap is read from the tile below, so the update has to come before the choice of column.
    tile->Update((m_mode & kNotRace) != 0);
    CRMLapchartColumn& column = GetColumn(tile->GetLap());
    column.Insert(tile.get());
    m_changedColumns.push_back(static_cast<size_t>(column.GetNumber()));
    m_tiles.emplace(row->GetId(), std::move(tile));
}

void LapchartModel::UpdateRow(const CRMLapViewRow* row) {
    CRMLapchartEntry* tile = row != nullptr ? FindTile(row->GetId()) : nullptr;
    if (tile == nullptr) {
        return;
    }
    // The old lap and time are saved first because Update overwrites them, and the comparison
    // decides whether the tile must move.
    const uint32_t lap = tile->GetLap();
    const int64_t time = tile->GetTime();
    tile->Update((m_mode & kNotRace) != 0);
    CRMLapchartColumn* column = tile->GetColumn();
    if (column != nullptr && (tile->GetLap() != lap || tile->GetTime() != time)) {
        // The tile leaves its column and is inserted again even if the column stays the same,
        // since a new time can change its place there. Both columns are recorded; Layout drops
        // duplicates.
        column->Remove(tile);
        m_changedColumns.push_back(static_cast<size_t>(column->GetNumber()));
        column = &GetColumn(tile->GetLap());
        column->Insert(tile);
    } else if (column != nullptr) {
        column->MarkChanged();
    }
    if (column != nullptr) {
        m_changedColumns.push_back(static_cast<size_t>(column->GetNumber()));
    }
}

void LapchartModel::RemoveRow(const CRMLapViewRow* row) {
    CRMLapchartEntry* tile = row != nullptr ? FindTile(row->GetId()) : nullptr;
    if (tile == nullptr) {
        return;
    }
    // The column must let go of its plain pointer before the erase below destroys the tile.
    if (CRMLapchartColumn* column = tile->GetColumn()) {
        column->Remove(tile);
        m_changedColumns.push_back(static_cast<size_t>(column->GetNumber()));
    }
    m_tiles.erase(row->GetId());
}

void LapchartModel::RemoveEmptyTrailingColumns() {
    // Only columns at the end may go. An empty one in the middle stays, because removing it would
    // shift the lap numbers of those behind it.
    while (!m_columns.empty() && m_columns.back()->GetTiles().empty()) {
        m_columns.pop_back();
    }
    // Layout uses these numbers as indexes into m_columns, so the ones past the new end have to
    // go.
    m_changedColumns.erase(std::remove_if(m_changedColumns.begin(), m_changedColumns.end(),
                                          [this](size_t i) { return i >= m_columns.size(); }),
                           m_changedColumns.end());
    UpdateExtent();
}

// The columns go before the tiles they point to. Mode, title and client size are kept for the next
// rows.
void LapchartModel::Clear() {
    m_columns.clear();
    m_tiles.clear();
    m_changedColumns.clear();
    m_firstVisible = m_lastVisible = -1;
    m_offset = 0;
    m_extent = 0;
}

CRMLapchartEntry* LapchartModel::FindTile(uint32_t rowId) const {
    const auto found = m_tiles.find(rowId);
    return found != m_tiles.end() ? found->second.get() : nullptr;
}

bool LapchartModel::SetClientSize(int width, int height) {
    // In the rows layout the chart scrolls down and the width lies across; otherwise it is the
    // height. A change along the scrolling direction is stored but returns false.
    const bool across = IsRowsLayout() ? width != m_width : height != m_height;
    m_width = width;
    m_height = height;
    return across;
}

// Columns before the given one must already be in place, as the first position is taken from the
// far edge of its predecessor.
void LapchartModel::PositionColumns(size_t from) {
    int position = from == 0 ? Style::kGap : m_columns[from - 1]->GetFarEdge() + Style::kGap;
    for (size_t i = from; i < m_columns.size(); ++i) {
        m_columns[i]->MoveNearEdgeTo(position);
        position = m_columns[i]->GetFarEdge() + Style::kGap;
    }
}

void LapchartModel::UpdateExtent() {
    m_extent = m_columns.empty() ? 0 : Style::kGap + m_columns.back()->GetFarEdge();
}

bool LapchartModel::Layout(bool full, bool changed) {
    // Measured on the extent before this layout: whether the operator was at the end must be known
    // before new tiles lengthen the chart.
    const int room = m_extent - GetClientSize();
    // With an extent of 1000 and a client size of 400 the room is 600, so offsets from 591 on
    // follow the end and 590 does not. A chart shorter than the window always follows.
    const bool follow = room < m_offset + kFollowDistance || (full && changed);
    // The size stands for "no column moved"; a smaller value is the first column from which
    // positions are worked out again.
    size_t start = m_columns.size();
    bool repaint = full;
    if (full) {
        for (const auto& column : m_columns) {
            column->Reset(InitialRect());
            column->ClearChanges();
        }
        start = 0;
    } else {
        // A column can be recorded several times between layouts; sorting brings the repeats
        // together for unique.
        std::sort(m_changedColumns.begin(), m_changedColumns.end());
        m_changedColumns.erase(std::unique(m_changedColumns.begin(), m_changedColumns.end()),
                               m_changedColumns.end());
        for (const size_t i : m_changedColumns) {
            CRMLapchartColumn& column = *m_columns[i];
            // A changed tile is painted even when nothing had to move.
            repaint = true;
            // PlaceTiles stands first in the condition so that it runs for each changed column,
            // also once a start has been found.
            if (column.PlaceTiles() && i < start) {
                start = i;
            }
            column.ClearChanges();
        }
    }
    m_changedColumns.clear();
    if (full || start < m_columns.size()) {
        if (start < m_columns.size()) {
            PositionColumns(start);
        }
        UpdateExtent();
        // Moved columns can change the visible range even when the offset stays, so the scrolling
        // step below must not be skipped.
        full = true;
    }
    int offset = m_offset;
    if (follow) {
        // This can be negative for a short chart; ScrollTo brings it back to 0.
        offset = m_extent - GetClientSize();
    } else if (!full) {
        return repaint;
    }
    ScrollTo(offset);
    return true;
}

void LapchartModel::ScrollTo(int offset) {
    const int client = GetClientSize();
    // The end limit comes before the limit at 0, so a short chart rests at its start: extent 300
    // and client 400 give -100, then 0.
    if (offset + client > m_extent) {
        offset = m_extent - client;
    }
    m_offset = std::max(0, offset);
    // Columns lie one after the other: the visible ones are a run found by halving.
    const auto firstVisible = std::partition_point(
        m_columns.begin(), m_columns.end(),
        [this](const auto& column) { return column->GetFarEdge() - m_offset < 0; });
    const auto endVisible = std::partition_point(
        firstVisible, m_columns.end(),
        [this, client](const auto& column) { return column->GetNearEdge() - m_offset <= client; });
    // Minus one in both marks an empty range; TileAt and Draw test the first one before they
    // index.
    if (firstVisible == endVisible) {
        m_firstVisible = m_lastVisible = -1;
    } else {
        m_firstVisible = static_cast<int>(firstVisible - m_columns.begin());
        // The search ends one past the last visible column, hence the minus one.
        m_lastVisible = static_cast<int>(endVisible - m_columns.begin()) - 1;
    }
}

ZRect LapchartModel::GetVisibleRect(const CRMLapchartColumn& column) const {
    ZRect rect = column.GetRect();
    if (IsRowsLayout()) {
        rect.top -= m_offset;
        rect.bottom -= m_offset;
    } else {
        rect.left -= m_offset;
        rect.right -= m_offset;
    }
    return rect;
}

ZRect LapchartModel::GetVisibleRect(const CRMLapchartEntry& tile) const {
    const ZRect& rect = tile.GetRect();
    if (tile.GetColumn() == nullptr) {
        return rect;
    }
    // A tile's rectangle is relative to its column, so only the column's rectangle needs the
    // scroll offset.
    const ZRect origin = GetVisibleRect(*tile.GetColumn());
    return {origin.left + rect.left, origin.top + rect.top, origin.left + rect.right,
            origin.top + rect.bottom};
}

CRMLapchartEntry* LapchartModel::TileAt(ZPoint point) const {
    if (m_firstVisible < 0) {
        return nullptr;
    }
    for (int i = m_firstVisible; i <= m_lastVisible; ++i) {
        const CRMLapchartColumn& column = *m_columns[static_cast<size_t>(i)];
        if (!Contains(GetVisibleRect(column), point)) {
            continue;
        }
        for (CRMLapchartEntry* tile : column.GetTiles()) {
            if (Contains(GetVisibleRect(*tile), point)) {
                return tile;
            }
        }
        // Columns are set apart by gaps, so once one contains the point no other can, and the
        // search ends.
        return nullptr;
    }
    return nullptr;
}

// Times count in microseconds: a target at 5000000 gives 4999000 for the upper mark and 5001000
// for any other.
int64_t LapchartModel::DropTime(const CRMLapchartEntry& target, int mark) {
    return mark == CRMLapchartEntry::kDropUpper ? target.GetTime() - kDropStep
                                                : target.GetTime() + kDropStep;
}

int LapchartModel::DropMarkAt(const CRMLapchartEntry& tile, ZPoint point) const {
    const ZRect visible = GetVisibleRect(tile);
    // The middle line belongs to the lower half: for a tile from 100 to 140, y 119 is upper and
    // 120 lower.
    return point.y < (visible.top + visible.bottom) / 2 ? CRMLapchartEntry::kDropUpper
                                                        : CRMLapchartEntry::kDropLower;
}

void LapchartModel::Draw(ZDC& dc, const ZRect& clipBox) const {
    // The background is filled before the early return, so an empty chart still clears what was
    // painted earlier.
    dc.FillSolidRect(clipBox, GetSysColor(COLOR_BTNFACE));
    if (m_firstVisible < 0) {
        return;
    }
    const bool notRace = (m_mode & kNotRace) != 0;
    const bool singleCar = (m_mode & kSingleCar) != 0;
    for (int i = m_firstVisible; i <= m_lastVisible; ++i) {
        const CRMLapchartColumn& column = *m_columns[static_cast<size_t>(i)];
        const ZRect visible = GetVisibleRect(column);
        if (visible.Intersects(clipBox)) {
            column.Draw(dc, visible, clipBox, m_title, notRace, singleCar);
        }
    }
}
