#pragma once

#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <vector>

// The launchpad's tiles without the window: where each console function's tile lies, which tile
// a point hits, which one the pointer is over and what a release starts. Three tiles fit in a
// row; a tile is (width - 20) / 3 wide and 80 high, rows lie 90 apart from (10, 10). Only an
// active grid (the console is connected) shows the hand and starts a function.
class PresetTiles {
public:
    static constexpr int kMargin = 10;
    static constexpr int kTileHeight = 80;
    static constexpr int kRowStep = 90;
    static constexpr int kColumns = 3;
    // The launchpad gives each row this much height, and this much below the last.
    static constexpr int kWindowRowHeight = 100;
    static constexpr int kWindowBottom = 20;

    // The launchpad's height for the tiles of that many presets below the top of the tile area.
    static int WindowHeight(int tileAreaTop, int presetCount);

    // Places that many tiles in a window that wide; nothing is hovered afterwards.
    void Layout(int count, int width);
    int GetCount() const { return static_cast<int>(m_tiles.size()); }
    const ZRect& GetTile(int index) const { return m_tiles[static_cast<size_t>(index)]; }

    // The tile under the point, the last placed first; -1 for none.
    int HitTest(ZPoint point) const;

    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    int GetHovered() const { return m_hovered; }

    // The pointer moved: true when the hovered tile changed (the grid is drawn again).
    bool OnMouseMove(ZPoint point);
    // Whether the pointer shows the hand: active and over a tile.
    bool ShowsHand() const { return m_active && m_hovered >= 0; }
    // The button was released there: the tile whose function starts, or -1.
    int OnButtonUp(ZPoint point);

private:
    std::vector<ZRect> m_tiles;
    int m_hovered = -1;
    bool m_active = false;
};
