/*
 * Keeps the tiles of one column in time order and works out where each lies within the column.
 * Insert, Remove and Reset note the first position whose placement is out of date, and PlaceTiles
 * lays out from there to the end, moving the column's far edge whenever it starts another line.
 * Tile rectangles are relative to the column's corner, so moving the column leaves them valid;
 * Draw adds the corner back. The change flags build up until ClearChanges is called.
 */
#include "console/controls/RMLapchartColumn.h"

#include "console/controls/RMLapchartEntry.h"
#include "console/controls/RMLapchartStyle.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"

#include <algorithm>

namespace {

using Style = CRMLapchartStyle;

// The row id settles equal times, so the order does not depend on which row arrived first.
bool Earlier(const CRMLapchartEntry* a, const CRMLapchartEntry* b) {
    return a->GetTime() != b->GetTime() ? a->GetTime() < b->GetTime()
                                        : a->GetRowId() < b->GetRowId();
}

}  // namespace

CRMLapchartColumn::CRMLapchartColumn(int number, const CRMLapchartStyle& style, bool rowsLayout,
                                     const ZRect& rect)
    : m_number(number), m_style(style), m_rowsLayout(rowsLayout), m_rect(rect) {}

void CRMLapchartColumn::Insert(CRMLapchartEntry* tile) {
    tile->SetColumn(this);
    m_changed = true;
    // Decided before the tile joins the list: a line-start tile opens a new line only behind
    // others, as the first tile already stands on a fresh line.
    if ((tile->GetBits() & CRMLapchartEntry::kLineStart) != 0) {
        tile->SetBits(CRMLapchartEntry::kNewLine, !m_tiles.empty());
    }
    size_t position = m_tiles.size();
    bool sortAgain = false;
    // The search runs from the end, so a newest tile is placed after one comparison. With times
    // 10, 20 and 30, a tile of 25 passes 30, stops at 20 and takes position 2.
    while (position > 0) {
        const CRMLapchartEntry* before = m_tiles[position - 1];
        if (before->GetTime() < tile->GetTime()) {
            break;
        }
        if (before->GetTime() == tile->GetTime()) {
            sortAgain = true;
            break;
        }
        m_sizeChanged = true;
        --position;
    }
    m_tiles.insert(m_tiles.begin() + static_cast<ptrdiff_t>(position), tile);
    // The search stops behind the first equal time without looking at ids, so the sort finishes
    // the job: id 5 put behind ids 7 and 9 of the same time moves in front of both. The position
    // is then looked up again.
    if (sortAgain) {
        std::stable_sort(m_tiles.begin(), m_tiles.end(), Earlier);
        position = static_cast<size_t>(std::find(m_tiles.begin(), m_tiles.end(), tile) -
                                       m_tiles.begin());
    }
    // Several inserts before a placement place again from the earliest of them.
    m_pending = m_pending == kNothingPending ? position : std::min(m_pending, position);
    if ((tile->GetBits() & CRMLapchartEntry::kShowsNumber) != 0) {
        ++m_count;
    }
}

// The tile's bits must still be those it was inserted with, since they decide whether the count
// goes down. A tile that is not in this column changes nothing.
void CRMLapchartColumn::Remove(CRMLapchartEntry* tile) {
    const auto found = std::find(m_tiles.begin(), m_tiles.end(), tile);
    if (found == m_tiles.end()) {
        return;
    }
    m_tiles.erase(found);
    tile->SetColumn(nullptr);
    // The far edge is set only by further lines, so it goes back to one line and the full
    // placement that follows sets it again. An emptied column simply stays at one line.
    ShrinkToOneLine();
    m_pending = 0;
    if ((tile->GetBits() & CRMLapchartEntry::kShowsNumber) != 0 && m_count > 0) {
        --m_count;
    }
    m_changed = true;
    m_sizeChanged = true;
}

void CRMLapchartColumn::ShrinkToOneLine() {
    if (m_rowsLayout) {
        m_rect.bottom = m_rect.top + Style::kGap + Style::kTileHeight + 2 * Style::kMargin;
    } else {
        m_rect.right = m_rect.left + Style::kGap + Style::kTileWidth + 2 * Style::kMargin;
    }
}

void CRMLapchartColumn::Reset(const ZRect& rect) {
    m_rect = rect;
    m_pending = 0;
    PlaceTiles();
}

// Both edges move by the same amount, so the length is kept: 100 to 180 moved to 150 becomes 150
// to 230.
void CRMLapchartColumn::MoveNearEdgeTo(int position) {
    const int delta = position - GetNearEdge();
    if (m_rowsLayout) {
        m_rect.top += delta;
        m_rect.bottom += delta;
    } else {
        m_rect.left += delta;
        m_rect.right += delta;
    }
}

void CRMLapchartColumn::Start(int& x, int& y) const {
    if (m_rowsLayout) {
        x = Style::kMargin + Style::kHeaderWidth;
        y = Style::kMargin;
    } else {
        x = Style::kMargin;
        y = Style::kMargin + Style::kHeaderLength;
    }
}

// Goes to the start of the next line and sets the far edge to end just behind it, turning the
// relative position into the column's own coordinates.
void CRMLapchartColumn::Wrap(int& x, int& y) {
    if (m_rowsLayout) {
        y += Style::kTileHeight + Style::kMargin;
        x = Style::kMargin + Style::kHeaderWidth;
        m_rect.bottom = m_rect.top + y + Style::kTileHeight + Style::kMargin;
    } else {
        x += Style::kTileWidth + Style::kMargin;
        y = Style::kMargin + Style::kHeaderLength;
        m_rect.right = m_rect.left + x + Style::kTileWidth + Style::kMargin;
    }
}

void CRMLapchartColumn::Advance(int& x, int& y) {
    if (m_rowsLayout) {
        if (m_rect.right < Style::kMargin + x + 2 * Style::kTileWidth) {
            Wrap(x, y);
        } else {
            x += Style::kTileWidth;
        }
    } else if (y + Style::kMargin + 2 * Style::kTileHeight < m_rect.Height()) {
        // Two tile heights are needed, for the tile at y and the one after it. With tiles 20 high,
        // a margin of 2 and a column height of 100, y 50 goes on to 70 because 92 is below 100,
        // while y 60 wraps.
        y += Style::kTileHeight;
    } else {
        Wrap(x, y);
    }
}

bool CRMLapchartColumn::PlaceTiles() {
    const int farBefore = GetFarEdge();
    // Nothing to place, as after the last tile was removed; a size change noted earlier is still
    // reported.
    if (m_pending == kNothingPending || m_pending >= m_tiles.size()) {
        m_pending = kNothingPending;
        return m_sizeChanged || GetFarEdge() != farBefore;
    }
    int x = 0;
    int y = 0;
    if (m_pending > 0) {
        // The tiles before the pending one have not moved, so placement resumes one step behind
        // the last of them.
        const ZRect& before = m_tiles[m_pending - 1]->GetRect();
        x = before.left;
        y = before.top;
        Advance(x, y);
    } else {
        Start(x, y);
    }
    for (size_t i = m_pending; i < m_tiles.size(); ++i) {
        CRMLapchartEntry* tile = m_tiles[i];
        if ((tile->GetBits() & CRMLapchartEntry::kNewLine) != 0) {
            Wrap(x, y);
        }
        tile->SetRect({x, y, x + Style::kTileWidth, y + Style::kTileHeight});
        // No step after the last tile, as it could wrap and lengthen the column by an empty line.
        if (i + 1 < m_tiles.size()) {
            Advance(x, y);
        }
    }
    m_pending = kNothingPending;
    if (GetFarEdge() != farBefore) {
        m_sizeChanged = true;
    }
    return m_sizeChanged;
}

void CRMLapchartColumn::Draw(ZDC& dc, const ZRect& visible, const ZRect& paint,
                             const std::string& header, bool notRace, bool singleCar) const {
    ZRect r = visible;
    dc.Draw3dRect(r, RGB(255, 255, 255), RGB(0, 0, 0));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.FillSolidRect(r, Style::kColumnBackground);

    ZRect band = r;
    if (m_rowsLayout) {
        band = {r.left - 1, r.top + 1, r.left + Style::kHeaderWidth, r.bottom - 1};
    } else {
        band.bottom = r.top + Style::kHeaderLength;
    }
    band.top -= 1;
    band.bottom += 1;
    CZelStyleTable::DrawGradientRect(dc, band.left, band.top, band.right, band.bottom,
                                     Style::kHeaderStart, Style::kHeaderEnd, !m_rowsLayout);

    // The title is drawn 3 pixels higher than the band, which is moved back below for the count in
    // its bottom right corner.
    band.top -= 3;
    band.bottom -= 3;
    dc.SetBkMode(TRANSPARENT);
    const std::string text = notRace ? header : std::to_string(m_number);
    if (singleCar) {
        ZRect textRect{band.left + 5, band.top + 5, band.right, band.bottom};
        dc.SelectFont(m_style.GetSingleCarHeaderFont());
        dc.SetTextColor(Style::kSingleCarHeaderText);
        // The single-car title is longer than the band is wide: it wraps in the tall band
        // rather than being cut on one line.
        dc.DrawText(text, textRect, DT_WORDBREAK);
    } else {
        ZRect textRect{band.left, band.top + 2, band.right, band.bottom};
        dc.SelectFont(m_style.GetHeaderFont());
        dc.SetTextColor(Style::kHeaderText);
        dc.DrawText(text, textRect, DT_SINGLELINE | (notRace ? 0u : unsigned{DT_CENTER}));
    }
    band.top += 3;
    band.bottom += 3;
    dc.SelectFont(m_style.GetCountFont());
    dc.SetTextColor(Style::kCountText);
    dc.DrawText(std::to_string(m_count), band, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);

    // Selected once for the whole loop; the tiles set their text colour but rely on this font.
    dc.SelectFont(m_style.GetTileFont());
    for (const CRMLapchartEntry* tile : m_tiles) {
        const ZRect& rect = tile->GetRect();
        const ZRect tileVisible{visible.left + rect.left, visible.top + rect.top,
                                visible.left + rect.right, visible.top + rect.bottom};
        // Tiles outside the area being painted are skipped, which keeps small repaints of a long
        // column cheap.
        if (tileVisible.Intersects(paint)) {
            tile->Draw(dc, m_style, tileVisible);
        }
    }
}
