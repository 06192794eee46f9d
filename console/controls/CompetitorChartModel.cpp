/*
 * Keeps the competitor tiles in order, lays them out and works out which of them the window has to
 * paint. The tile vector owns the tiles, and a map by competitor id points to the same objects for
 * lookup. After tiles are added, removed or sorted, PlaceTiles must set their rectangles and the
 * content height, and then ScrollTo must move them and find the visible range. Drawing and the
 * progress rectangles rely on that range, which sorting and removing leave empty until ScrollTo
 * runs again.
 */
#include "console/controls/CompetitorChartModel.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/ZDC.h"

#include <algorithm>
#include <utility>

namespace {

// The decimal digits of a number text read as one integer ("12a3" is 123); very long texts stop
// growing instead of overflowing.
uint64_t NumberValue(const std::string& number) {
    // Below this limit value * 10 + 9 stays under 10^18, which fits in 64 bits. Digits after the
    // 18th significant one are ignored, so longer numbers that agree up to there compare equal.
    constexpr uint64_t kLimit = 100000000000000000ULL;
    uint64_t value = 0;
    for (const char c : number) {
        if (c >= '0' && c <= '9' && value < kLimit) {
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    return value;
}

}  // namespace

// The values a sort compares, read once per sort so that the order holds still while the clock
// moves.
struct CompetitorChartModel::SortKey {
    std::unique_ptr<CRMCompetitorTile> tile;
    uint64_t number;
    uint32_t id;
    int32_t position;
    bool onTrack;
    int64_t time;

    // Equal numbers fall back to the competitor id. The tile map holds each id once, so two
    // different tiles never tie and the order is definite.
    bool NumberLess(const SortKey& other) const {
        return number != other.number ? number < other.number : id < other.id;
    }
    bool ResultLess(const SortKey& other) const {
        return position != other.position ? position < other.position : NumberLess(other);
    }
    // Tiles on track come before the others, which are ordered by result. On track, the smaller
    // time comes first, a tile without a time follows those with one, and equal or missing times
    // are decided by number.
    bool TimeLess(const SortKey& other) const {
        if (onTrack != other.onTrack) {
            return onTrack;
        }
        if (!onTrack) {
            return ResultLess(other);
        }
        if (time != other.time && time != CRMCompetitorTile::kNoTime &&
            other.time != CRMCompetitorTile::kNoTime) {
            return time < other.time;
        }
        if ((time == CRMCompetitorTile::kNoTime) != (other.time == CRMCompetitorTile::kNoTime)) {
            return time != CRMCompetitorTile::kNoTime;
        }
        return NumberLess(other);
    }
};

// Tiles already held keep the row they were given; this call refreshes only the column indices.
void CompetitorChartModel::SetView(const CVxView* view) {
    m_view = view;
    m_columns = CompetitorChartColumns::Of(view);
}

void CompetitorChartModel::SetImages(ZImageList markers, ZImageList passings) {
    m_markerImages = std::move(markers);
    m_passingImages = std::move(passings);
}

// Only stores the method; the tiles keep their order until SortTiles runs.
bool CompetitorChartModel::SetSortMethod(int32_t method) {
    if (method < kSortNumber || method > kSortResult) {
        return false;
    }
    m_sortMethod = method;
    return true;
}

void CompetitorChartModel::AddCompetitor(CBaseCompetitor* competitor, bool sort) {
    if (competitor == nullptr) {
        return;
    }
    if ((competitor->GetHidden() & 0x1) != 0) {
        RemoveCompetitor(competitor);
        return;
    }
    if (m_tileMap.count(competitor->GetId()) != 0) {
        return;
    }
    auto tile = std::make_unique<CRMCompetitorTile>();
    tile->Bind(this, competitor);
    if (m_view != nullptr) {
        tile->SetRow(m_view->FindRow(static_cast<int32_t>(competitor->GetId())));
    }
    // The map's plain pointer stays valid while sorting moves the owning pointers around, since
    // the tile itself does not move. Both containers must gain and lose a tile together.
    m_tileMap[competitor->GetId()] = tile.get();
    m_tiles.push_back(std::move(tile));
    if (sort) {
        SortTiles();
    }
}

void CompetitorChartModel::RemoveCompetitor(CBaseCompetitor* competitor) {
    if (competitor == nullptr) {
        return;
    }
    const auto found = m_tileMap.find(competitor->GetId());
    if (found == m_tileMap.end()) {
        return;
    }
    CRMCompetitorTile* tile = found->second;
    m_tileMap.erase(found);
    m_tiles.erase(std::find_if(m_tiles.begin(), m_tiles.end(),
                               [tile](const auto& held) { return held.get() == tile; }));
    // Removal shifts the indices, so the visible range is emptied: first equal to end means that
    // nothing is drawn.
    m_firstVisible = m_endVisible = m_tiles.size();
}

CRMCompetitorTile* CompetitorChartModel::FindTile(uint32_t competitorId) const {
    const auto found = m_tileMap.find(competitorId);
    return found != m_tileMap.end() ? found->second : nullptr;
}

// The view, the images and the sort method survive, so the chart can be filled again straight
// away.
void CompetitorChartModel::Clear() {
    m_tiles.clear();
    m_tileMap.clear();
    m_firstVisible = m_endVisible = 0;
    m_offset = 0;
    m_contentHeight = 0;
}

void CompetitorChartModel::SortTiles() {
    const bool byTime = m_sortMethod == kSortExpectedTime || m_sortMethod == kSortTrackPosition;
    const bool expected = m_sortMethod == kSortExpectedTime;
    std::vector<SortKey> keys;
    keys.reserve(m_tiles.size());
    for (auto& tile : m_tiles) {
        // Fetched before the next statement moves the tile into its key, which leaves this vector
        // slot null until the sorted tiles are written back.
        const CBaseCompetitor* competitor = tile->GetCompetitor();
        keys.push_back({std::move(tile), NumberValue(competitor->GetNumber()), competitor->GetId(),
                        0, false, CRMCompetitorTile::kNoTime});
        SortKey& key = keys.back();
        key.position = key.tile->GetPosition();
        // The track state and time are read only for the two methods that compare them.
        if (byTime) {
            key.onTrack = key.tile->IsOnTrack(false);
            key.time = expected ? key.tile->GetExpectedTime() : key.tile->GetLastTime();
        }
    }
    const int32_t method = m_sortMethod;
    std::sort(keys.begin(), keys.end(), [method](const SortKey& a, const SortKey& b) {
        switch (method) {
            case kSortNumber:
                return a.NumberLess(b);
            case kSortResult:
                return a.ResultLess(b);
            default:
                return a.TimeLess(b);
        }
    });
    for (size_t i = 0; i < keys.size(); ++i) {
        m_tiles[i] = std::move(keys[i].tile);
    }
    m_firstVisible = m_endVisible = m_tiles.size();
    if (m_sortMethod != kSortTrackPosition || m_view == nullptr) {
        return;
    }
    // The leader's tile starts the run of tiles on track; those that passed before it follow.
    const CVxViewRow* leaderRow = nullptr;
    // The first visible row that is not a group heading is taken as the leader's.
    for (const CVxViewRow* row : m_view->GetVisibleRows()) {
        if (!row->IsGroupRow()) {
            leaderRow = row;
            break;
        }
    }
    if (leaderRow == nullptr) {
        return;
    }
    CRMCompetitorTile* leader = FindTile(static_cast<uint32_t>(leaderRow->GetId()));
    size_t runEnd = m_tiles.size();
    // The sort put the tiles off track last, so walking back from the end finds where the run on
    // track stops.
    while (runEnd > 0 && !m_tiles[runEnd - 1]->IsOnTrack(false)) {
        --runEnd;
    }
    const auto begin = m_tiles.begin();
    const auto found = std::find_if(begin, begin + static_cast<ptrdiff_t>(runEnd),
                                    [leader](const auto& tile) { return tile.get() == leader; });
    if (leader != nullptr && found != begin && found != begin + static_cast<ptrdiff_t>(runEnd)) {
        // With A, B, C, D on track, E off track and C leading, the order becomes C, D, A, B, E.
        // Tiles off track are left where they are.
        std::rotate(begin, found, begin + static_cast<ptrdiff_t>(runEnd));
    }
}

void CompetitorChartModel::PlaceTiles(int clientWidth) {
    const int width = std::min(clientWidth - 2, kMaxTileWidth);
    int x = 1;
    int y = 1;
    for (const auto& tile : m_tiles) {
        tile->SetRect(x, y, x + width, y + kTileHeight);
        // The next tile would end at x + 2 * width + 1. At client width 300 tiles are 120 wide:
        // the second starts at 122, and a third would need 363, so the row wraps after two.
        if (clientWidth < x + 2 * width + 1) {
            x = 1;
            y += kTileHeight;
        } else {
            x += width + 1;
        }
    }
    // Without tiles there is nothing to scroll.
    m_contentHeight = m_tiles.empty() ? 0 : y + kTileHeight + 1;
}

void CompetitorChartModel::ScrollTo(int offset, int clientHeight) {
    // The outer maximum comes last so that content shorter than the window gives 0, not a negative
    // offset. Content 211 in a window of 100 limits the offset to 111.
    m_offset = std::max(0, std::min(offset, m_contentHeight - clientHeight));
    m_firstVisible = m_endVisible = m_tiles.size();
    bool inRun = false;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        CRMCompetitorTile& tile = *m_tiles[i];
        // Passes the whole offset, not the change since the last call.
        tile.Scroll(-m_offset);
        const ZRect& drawn = tile.GetDrawnRect();
        const bool visible = drawn.bottom > 0 && drawn.top < clientHeight;
        // Only the first unbroken run of visible tiles is recorded; m_firstVisible equal to the
        // tile count means that none has been found yet.
        if (visible && !inRun && m_firstVisible == m_tiles.size()) {
            m_firstVisible = i;
            inRun = true;
        }
        if (visible && inRun) {
            m_endVisible = i + 1;
        }
        if (!visible && inRun) {
            inRun = false;
        }
    }
}

CRMCompetitorTile* CompetitorChartModel::TileAt(ZPoint point) const {
    for (const auto& tile : m_tiles) {
        const ZRect& r = tile->GetDrawnRect();
        // Right and bottom edges are excluded, so a point on a border shared by two rows belongs
        // to the lower tile.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            return tile.get();
        }
    }
    return nullptr;
}

void CompetitorChartModel::Draw(ZDC& dc, const ZRect& clipBox) const {
    for (size_t i = m_firstVisible; i < m_endVisible && i < m_tiles.size(); ++i) {
        if (m_tiles[i]->GetDrawnRect().Intersects(clipBox)) {
            m_tiles[i]->Draw(dc);
        }
    }
}

std::vector<ZRect> CompetitorChartModel::GetProgressRects() const {
    std::vector<ZRect> rects;
    for (size_t i = m_firstVisible; i < m_endVisible && i < m_tiles.size(); ++i) {
        rects.push_back(m_tiles[i]->GetProgressRect());
    }
    return rects;
}
