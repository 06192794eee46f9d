/*
 * Places the tiles, finds the one under a point and keeps the hover and active state. Layout must
 * run before hit tests can find anything, and it resets the hover because old indices may no
 * longer fit.
 */
#include "console/app/PresetTiles.h"

int PresetTiles::WindowHeight(int tileAreaTop, int presetCount) {
    // Rounds up to whole rows: 7 presets give 9 / 3 = 3 rows, none give 0.
    const int rows = (presetCount + kColumns - 1) / kColumns;
    return tileAreaTop + rows * kWindowRowHeight + kWindowBottom;
}

void PresetTiles::Layout(int count, int width) {
    m_tiles.clear();
    m_hovered = -1;
    const int tileWidth = (width - 2 * kMargin) / kColumns;
    ZRect tile{kMargin, kMargin, kMargin + tileWidth, kMargin + kTileHeight};
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const ZRect& previous = m_tiles.back();
            // At width 620 tiles are 200 wide; the third ends at 610, and 610 + 200 passes 620, so
            // the fourth starts a row at top 100.
            if (previous.right + tileWidth > width) {
                tile = {kMargin, previous.top + kRowStep, kMargin + tileWidth,
                        previous.top + kRowStep + kTileHeight};
            } else {
                tile = {previous.right, previous.top, previous.right + tileWidth, previous.bottom};
            }
        }
        m_tiles.push_back(tile);
    }
}

int PresetTiles::HitTest(ZPoint point) const {
    for (int i = GetCount() - 1; i >= 0; --i) {
        const ZRect& tile = m_tiles[static_cast<size_t>(i)];
        // Right and bottom edges are excluded, so neighbours that touch never share a point.
        if (point.x >= tile.left && point.x < tile.right && point.y >= tile.top &&
            point.y < tile.bottom) {
            return i;
        }
    }
    return -1;
}

bool PresetTiles::OnMouseMove(ZPoint point) {
    const int hovered = HitTest(point);
    const bool changed = hovered != m_hovered;
    // Kept up to date while inactive too, so activation finds the right tile.
    m_hovered = hovered;
    return changed;
}

int PresetTiles::OnButtonUp(ZPoint point) {
    // Tested afresh, since the release may come at another place than the last move.
    m_hovered = HitTest(point);
    return m_active ? m_hovered : -1;
}
