#pragma once

#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

class CRMLapchartEntry;
class CRMLapchartStyle;
class ZDC;

// One column of the lap chart: a lap of a race, or the whole run in practice and qualifying. Its
// tiles are kept in time order (equal times by row id) and placed top to bottom, wrapping into
// further lines (columns layout), or left to right wrapping into further rows (rows layout of a
// single-car run). Placement starts again only from the first tile that changed. User interface
// thread.
class CRMLapchartColumn {
public:
    static constexpr size_t kNothingPending = std::numeric_limits<size_t>::max();

    CRMLapchartColumn(int number, const CRMLapchartStyle& style, bool rowsLayout,
                      const ZRect& rect);

    int GetNumber() const { return m_number; }
    bool IsRowsLayout() const { return m_rowsLayout; }
    const std::vector<CRMLapchartEntry*>& GetTiles() const { return m_tiles; }
    size_t GetCount() const { return m_count; }
    const ZRect& GetRect() const { return m_rect; }
    bool IsChanged() const { return m_changed; }
    bool IsSizeChanged() const { return m_sizeChanged; }
    // The look of a tile changed: the column is painted again.
    void MarkChanged() { m_changed = true; }
    void ClearChanges() {
        m_changed = false;
        m_sizeChanged = false;
    }

    void Insert(CRMLapchartEntry* tile);
    void Remove(CRMLapchartEntry* tile);

    // Sets the rectangle and places every tile again.
    void Reset(const ZRect& rect);
    // Places the tiles from the pending position; true when the column's length in the scrolling
    // direction changed, or had changed before.
    bool PlaceTiles();
    // The edges in the scrolling direction (left and right in columns layout, top and bottom in
    // rows layout), and moving the column so that its near edge lies at the position.
    int GetNearEdge() const { return m_rowsLayout ? m_rect.top : m_rect.left; }
    int GetFarEdge() const { return m_rowsLayout ? m_rect.bottom : m_rect.right; }
    void MoveNearEdgeTo(int position);

    // Draws the column at its visible rectangle; header is the title or the column number.
    void Draw(ZDC& dc, const ZRect& visible, const ZRect& paint, const std::string& header,
              bool notRace, bool singleCar) const;

private:
    void Start(int& x, int& y) const;
    void Wrap(int& x, int& y);
    void Advance(int& x, int& y);
    // The column shrunk back to one line across its scrolling direction.
    void ShrinkToOneLine();

    int m_number;
    const CRMLapchartStyle& m_style;
    bool m_rowsLayout;
    std::vector<CRMLapchartEntry*> m_tiles;  // not owned
    size_t m_pending = kNothingPending;
    size_t m_count = 0;
    ZRect m_rect;
    bool m_changed = false;
    bool m_sizeChanged = true;
};
