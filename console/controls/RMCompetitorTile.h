#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <limits>
#include <string>

class CBaseCompetitor;
class CVxViewRow;
class CompetitorChartModel;
class ZDC;

// One competitor of the competitor chart: its number, the kind of its last passing, its marker,
// whether it is out on the track, in the pit or leading, and a bar that fills while it drives its
// lap, estimated from its last passing and last lap time. The tile also gives the values the
// chart sorts by and the text of the chart's tooltip. The row values are read when the row is
// given (the chart gives it again whenever the view changes it); the time comes from the process
// clock. User interface thread.
class CRMCompetitorTile {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    // Row kinds and bits of the flag word.
    static constexpr uint32_t kKindMask = 0x1C;
    static constexpr uint32_t kLowBattery = 0x100;
    static constexpr uint32_t kInPit = 0x800;
    static constexpr uint32_t kLowSignal = 0x80000000;

    CRMCompetitorTile() = default;

    void Bind(CompetitorChartModel* chart, CBaseCompetitor* competitor);
    // Keeps the row (null for none) and reads its expected and last passing time and pit state.
    void SetRow(const CVxViewRow* row);
    void SetRect(int x, int y, int right, int bottom);
    // The drawn rectangle becomes the layout rectangle moved down by dy.
    void Scroll(int dy);

    CBaseCompetitor* GetCompetitor() const { return m_competitor; }
    const CVxViewRow* GetRow() const { return m_row; }
    const ZRect& GetLayoutRect() const { return m_layout; }
    const ZRect& GetDrawnRect() const { return m_drawn; }
    bool IsInPit() const { return m_inPit; }
    int64_t GetExpectedTime() const { return m_expected; }
    int64_t GetLastTime() const { return m_last; }

    // The row's position; -1 without a row.
    int32_t GetPosition() const;
    // The row's marker; -1 without one.
    int32_t GetMarker() const;
    // The flag word of the row; 0xFFFFFFFF without one.
    uint32_t GetFlags() const;
    bool IsOnTrack(bool withTimeOfDay) const;
    // How far into its lap the competitor is (0 to 1) and the style of the bar's colour; false
    // when no bar is drawn.
    bool GetProgress(double& fraction, uint32_t& style) const;
    // The index of the passing picture (-1 none).
    int GetPassingImage() const;
    // The number shown: the competitor's, or "- ?? -".
    std::string GetText() const;

    void Draw(ZDC& dc) const;
    void DrawProgress(ZDC& dc) const;
    // Where the progress bar lies in the drawn rectangle.
    ZRect GetProgressRect() const;
    std::string GetTooltipText() const;

private:
    bool HasTimeOfDay() const;
    int64_t CellTime(int32_t column) const;

    CompetitorChartModel* m_chart = nullptr;
    CBaseCompetitor* m_competitor = nullptr;
    const CVxViewRow* m_row = nullptr;
    ZRect m_layout;
    ZRect m_drawn;
    bool m_inPit = false;
    int64_t m_expected = kNoTime;
    int64_t m_last = kNoTime;
};
