#pragma once

#include "console/controls/ChartScrollBar.h"
#include "console/controls/CompetitorChartColumns.h"
#include "console/controls/RMCompetitorTile.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBaseCompetitor;
class CVxView;
class ZDC;

// What the competitor chart shows, without its window: one tile per competitor of the run, the
// order the operator chose, the tiles placed in rows that wrap at the window's width, and the
// scrolled part of them. The window feeds it the competitors, the view rows, its size and the
// operator's scrolling, and paints what it says. User interface thread.
class CompetitorChartModel {
public:
    static constexpr int kTileHeight = 30;
    static constexpr int kMaxTileWidth = 120;

    enum SortMethod : int32_t {
        kSortNumber = 0,
        kSortExpectedTime = 1,
        kSortTrackPosition = 2,
        kSortResult = 3,
    };

    CompetitorChartModel() = default;
    CompetitorChartModel(const CompetitorChartModel&) = delete;
    CompetitorChartModel& operator=(const CompetitorChartModel&) = delete;

    // The view whose rows the tiles show (null for none); its columns are looked up again.
    void SetView(const CVxView* view);
    const CVxView* GetView() const { return m_view; }
    const CompetitorChartColumns& GetColumns() const { return m_columns; }
    void SetImages(ZImageList markers, ZImageList passings);
    const ZImageList& GetMarkerImages() const { return m_markerImages; }
    const ZImageList& GetPassingImages() const { return m_passingImages; }

    int32_t GetSortMethod() const { return m_sortMethod; }
    // Methods outside 0-3 are refused.
    bool SetSortMethod(int32_t method);

    // A competitor marked deleted is removed instead; a competitor with a tile keeps it. The
    // new tile gets the view's row of the competitor. With sort the tiles are sorted again.
    void AddCompetitor(CBaseCompetitor* competitor, bool sort);
    void RemoveCompetitor(CBaseCompetitor* competitor);
    CRMCompetitorTile* FindTile(uint32_t competitorId) const;
    // Every tile gone, offset and content height 0.
    void Clear();

    void SortTiles();
    void PlaceTiles(int clientWidth);
    // Clamps the offset to the content, moves the tiles and finds the visible ones.
    void ScrollTo(int offset, int clientHeight);

    const std::vector<std::unique_ptr<CRMCompetitorTile>>& GetTiles() const { return m_tiles; }
    int GetOffset() const { return m_offset; }
    int GetContentHeight() const { return m_contentHeight; }
    // The visible tiles are [first, end) of the tile vector.
    size_t GetFirstVisible() const { return m_firstVisible; }
    size_t GetEndVisible() const { return m_endVisible; }
    ChartScrollBar GetScrollBar(int clientHeight) const {
        return ChartScrollBar::For(m_offset, m_contentHeight, clientHeight);
    }

    // The first tile whose drawn rectangle holds the point, or null.
    CRMCompetitorTile* TileAt(ZPoint point) const;

    // The visible tiles that meet the clip box.
    void Draw(ZDC& dc, const ZRect& clipBox) const;
    // The rectangles of the progress bars of the visible tiles, which the window repaints four
    // times a second.
    std::vector<ZRect> GetProgressRects() const;

private:
    struct SortKey;

    const CVxView* m_view = nullptr;
    CompetitorChartColumns m_columns;
    ZImageList m_markerImages;
    ZImageList m_passingImages;
    int32_t m_sortMethod = kSortTrackPosition;
    std::vector<std::unique_ptr<CRMCompetitorTile>> m_tiles;
    std::map<uint32_t, CRMCompetitorTile*> m_tileMap;
    int m_offset = 0;
    int m_contentHeight = 0;
    size_t m_firstVisible = 0;
    size_t m_endVisible = 0;
};
