#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>

class CRMLapViewRow;
class CRMLapchartColumn;
class CRMLapchartStyle;
class ZDC;

// One tile of the lap chart: a passing or flag record of the run's lap view, with the colours,
// marks and picture that tell its kind, quality and flag. Its rectangle is relative to its
// column. User interface thread.
class CRMLapchartEntry {
public:
    // Tile bits.
    static constexpr uint32_t kNoLapMark = 0x1;
    static constexpr uint32_t kNewLine = 0x2;
    static constexpr uint32_t kCross = 0x20;
    static constexpr uint32_t kInvalid = 0x40;
    static constexpr uint32_t kHovered = 0x80;
    static constexpr uint32_t kPressed = 0x100;
    static constexpr uint32_t kShowsNumber = 0x200;
    static constexpr uint32_t kLineStart = 0x400;
    static constexpr uint32_t kYellowMark = 0x800;
    static constexpr uint32_t kRedMark = 0x2000;

    // Row kinds (flag word & 0x1C) and bits the tile reads.
    static constexpr uint32_t kKindMask = 0x1C;
    static constexpr uint32_t kKindDecoder = 0;
    static constexpr uint32_t kKindPhotocell = 4;
    static constexpr uint32_t kKindPhotocell2 = 8;
    static constexpr uint32_t kKindManual = 12;
    static constexpr uint32_t kKindFlag = 16;

    enum DropMark : int { kNoDrop = 0, kDropUpper = 1, kDropLower = 2 };

    explicit CRMLapchartEntry(const CRMLapViewRow* row);

    // The look from the row; notRace is the chart's "not a race" mode.
    void Update(bool notRace);

    // Whether the operator may drag the row onto another tile.
    static bool CanDrag(const CRMLapViewRow& row);
    // The lap the row is charted under, and whether it carries the red mark.
    static uint32_t ChartedLap(const CRMLapViewRow& row);
    static bool HasRedMark(const CRMLapViewRow& row);
    // The flag colour of the row's flag kind and colour bits.
    static COLORREF FlagColour(uint32_t flags);

    const CRMLapViewRow* GetRow() const { return m_row; }
    uint32_t GetRowId() const;
    uint32_t GetBits() const { return m_bits; }
    void SetBits(uint32_t bits, bool on) { m_bits = on ? (m_bits | bits) : (m_bits & ~bits); }
    int64_t GetTime() const { return m_time; }
    uint32_t GetLap() const { return m_lap; }
    int GetImage() const { return m_image; }
    COLORREF GetBorderColour() const { return m_border; }
    COLORREF GetFillColour() const { return m_fill; }
    COLORREF GetTextColour() const { return m_text; }
    int GetDropMark() const { return m_dropMark; }
    void SetDropMark(int mark) { m_dropMark = mark; }

    CRMLapchartColumn* GetColumn() const { return m_column; }
    void SetColumn(CRMLapchartColumn* column) { m_column = column; }
    const ZRect& GetRect() const { return m_rect; }
    void SetRect(const ZRect& rect) { m_rect = rect; }

    // Draws the tile at its visible rectangle.
    void Draw(ZDC& dc, const CRMLapchartStyle& style, const ZRect& visible) const;

private:
    const CRMLapViewRow* m_row;
    uint32_t m_bits = 0;
    int64_t m_time = 0;
    uint32_t m_lap = 0;
    int m_image = -1;
    CRMLapchartColumn* m_column = nullptr;
    ZRect m_rect;
    COLORREF m_border = RGB(255, 255, 255);
    COLORREF m_fill = RGB(230, 230, 230);
    COLORREF m_text = RGB(0, 0, 0);
    int m_dropMark = kNoDrop;
};
