/*
 * Turns a lap-view row into the look of its tile. Update translates the row's flags and fields
 * into bits, colours and a picture number, and Draw paints from these, reading just the competitor
 * number from the row itself. The row is held by pointer and must outlive the tile. Some of the
 * bits also steer the column, which starts lines and counts tiles by them, while others belong to
 * the mouse and outlast an Update.
 */
#include "console/controls/RMLapchartEntry.h"

#include "console/controls/RMLapchartStyle.h"
#include "core/comm/RMLapViewRow.h"
#include "platform/ui/ZDC.h"

namespace {

constexpr uint32_t kRowCross = 0x1;
constexpr uint32_t kRowInvalid = 0x2;
constexpr uint32_t kRowLowBattery = 0x100;
constexpr uint32_t kRowInPit = 0x800;
constexpr uint32_t kRowHighlighted = 0x40000000;
constexpr uint32_t kRowLowSignal = 0x80000000;
constexpr uint32_t kGreen = 1;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Colour and kind are two neighbouring fields of 3 bits: flags of 0x130000 give 0x13 after the
// shift, so colour 3 here and kind 2 below.
uint32_t FlagColourBits(uint32_t flags) {
    return (flags >> 16) & 0x7;
}

uint32_t FlagKindBits(uint32_t flags) {
    return (flags >> 19) & 0x7;
}

}  // namespace

CRMLapchartEntry::CRMLapchartEntry(const CRMLapViewRow* row) : m_row(row) {}

uint32_t CRMLapchartEntry::GetRowId() const {
    return m_row->GetId();
}

// The charted lap is leadLaps, not the row's own lap: a row with lap 8 and leadLaps 10 is charted
// at 10, and in a race Update gives it the lap mark if it is a decoder or manual row.
uint32_t CRMLapchartEntry::ChartedLap(const CRMLapViewRow& row) {
    return row.GetFields().leadLaps;
}

bool CRMLapchartEntry::HasRedMark(const CRMLapViewRow& row) {
    return row.GetFields().value2 != 0;
}

// The kind is looked at first, and the colour field counts just for kind 0. Values without a
// colour of their own come out white.
COLORREF CRMLapchartEntry::FlagColour(uint32_t flags) {
    switch (FlagKindBits(flags)) {
        case 0:
            switch (FlagColourBits(flags)) {
                case 0:
                    return RGB(128, 39, 197);
                case 1:
                    return RGB(84, 177, 39);
                case 2:
                    return RGB(255, 231, 15);
                case 3:
                    return RGB(226, 199, 0);
                case 4:
                    return RGB(222, 50, 50);
                default:
                    return kWhite;
            }
        case 2:
            return kBlack;
        case 3:
            return RGB(128, 128, 128);
        default:
            return kWhite;
    }
}

bool CRMLapchartEntry::CanDrag(const CRMLapViewRow& row) {
    const uint32_t kind = row.GetFlags() & kKindMask;
    if (kind == kKindManual) {
        return true;
    }
    if (kind != kKindFlag) {
        return false;
    }
    // A green flag is moved only while its two times agree.
    return FlagColourBits(row.GetFlags()) != kGreen || row.GetFields().time4 == row.GetFields().time5;
}

void CRMLapchartEntry::Update(bool notRace) {
    const CRMLapViewRow& row = *m_row;
    const uint32_t flags = row.GetFlags();
    const uint32_t kind = flags & kKindMask;
    // These three bits come from the column and the mouse, not from the row, so they survive; the
    // rest is built anew, and a bit not set below stays off.
    m_bits &= kNewLine | kHovered | kPressed;
    m_image = -1;

    const bool lapMarked = !notRace && (kind == kKindDecoder || kind == kKindManual) &&
                           row.GetFields().lap != row.GetFields().leadLaps;
    // The bit is stored the other way round: set means that no lap mark is drawn.
    SetBits(kNoLapMark, !lapMarked);
    m_time = row.GetPassingTime();
    m_lap = ChartedLap(row);
    SetBits(kCross, (flags & kRowCross) != 0);
    SetBits(kInvalid, (flags & kRowInvalid) != 0);

    const COLORREF flagColour = FlagColour(flags);
    // The border takes the flag colour for rows of every kind, while the fill does so just for
    // flag rows.
    m_border = flagColour;
    m_fill = kind == kKindFlag ? flagColour : CRMLapchartStyle::kTileFill;
    m_text = row.LacksRegistration() ? RGB(169, 14, 10) : kBlack;

    // The checks run from weakest to strongest, each overwriting the one before: a highlighted row
    // in the pit ends up blue with white text, and a low battery wins over all. Low signal changes
    // the fill alone and keeps the text colour.
    if ((flags & kRowLowSignal) != 0) {
        m_fill = RGB(222, 60, 60);
    }
    if ((flags & kRowHighlighted) != 0) {
        m_fill = RGB(255, 230, 15);
        m_text = kBlack;
    }
    if ((flags & kRowInPit) != 0) {
        m_fill = RGB(23, 145, 217);
        m_text = kWhite;
    }
    if ((m_bits & kInvalid) != 0) {
        m_fill = RGB(192, 192, 192);
        m_text = RGB(222, 50, 50);
    }
    if ((flags & kRowLowBattery) != 0) {
        m_fill = RGB(222, 60, 60);
        m_text = kWhite;
    }

    // Manual rows end here, so they get neither the yellow mark nor a line start.
    if (kind == kKindManual) {
        m_image = 1;
        SetBits(kRedMark, HasRedMark(row));
        SetBits(kShowsNumber, true);
        return;
    }
    if (kind == kKindPhotocell || kind == kKindPhotocell2) {
        m_image = 2;
    } else if (row.GetFields().time3 != RMLapRow::kNoTime) {
        SetBits(kYellowMark, true);
    }
    SetBits(kRedMark, HasRedMark(row));
    if (kind == kKindFlag) {
        // The mask covers the colour and kind fields together, so only a flag with both at zero
        // starts a line.
        SetBits(kLineStart, ((flags >> 16) & 0x3F) == 0);
    } else {
        SetBits(kShowsNumber, true);
    }
}

void CRMLapchartEntry::Draw(ZDC& dc, const CRMLapchartStyle& style, const ZRect& visible) const {
    ZRect t = visible;
    const COLORREF border = (m_bits & kHovered) != 0 ? CRMLapchartStyle::kHoverBorder : m_border;
    for (int i = 0; i < CRMLapchartStyle::kBorderWidth; ++i) {
        dc.FrameRect(t, border);
        t = {t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
    }
    if (style.HasSprites()) {
        // The sprites lie side by side in one picture, so the index for the fill colour times the
        // width gives the left edge to copy from.
        const int x = CRMLapchartStyle::SpriteFor(m_fill) * CRMLapchartStyle::kSpriteWidth;
        dc.DrawBitmap(style.GetSprites(),
                      {t.left + 2, t.top + 2, t.left + 2 + CRMLapchartStyle::kSpriteWidth,
                       t.top + 2 + CRMLapchartStyle::kSpriteHeight},
                      {x, 0, x + CRMLapchartStyle::kSpriteWidth, CRMLapchartStyle::kSpriteHeight});
        t = {t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
    } else {
        const bool pressed = (m_bits & kPressed) != 0;
        // Swapping light and dark edges makes the tile look pushed in.
        dc.Draw3dRect(t, pressed ? kBlack : kWhite, pressed ? kWhite : kBlack);
        t = {t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
        dc.FillSolidRect(t, m_fill);
    }
    if (m_image != -1) {
        // A missing picture is skipped, and a found one is scaled to 16 by 16 pixels.
        if (const ZBitmap* picture = style.GetImages().GetImage(m_image)) {
            dc.DrawBitmap(*picture, {visible.left + 2, visible.top + 3, visible.left + 18, visible.top + 19},
                          {0, 0, picture->width, picture->height});
        }
    }
    // The small marks share one column 10 pixels in from the right edge: with the edge at 50 they
    // cover 40 to 44.
    const int markLeft = visible.right - 10;
    if ((m_bits & kYellowMark) != 0) {
        dc.FillSolidRect({markLeft, visible.top + 5, markLeft + 4, visible.top + 9}, RGB(255, 231, 15));
    }
    if ((m_bits & kRedMark) != 0) {
        dc.FillSolidRect({markLeft, visible.top + 10, markLeft + 4, visible.top + 14},
                         RGB(222, 50, 50));
    }
    if ((m_bits & kNoLapMark) == 0) {
        dc.FillSolidRect({markLeft, visible.bottom - 8, markLeft + 4, visible.bottom - 4}, kBlack);
    }
    // Drawn before the number and the cross, which therefore stay readable on top. A tile from 100
    // to 121 has its middle at 110, where the two halves meet.
    if (m_dropMark != kNoDrop) {
        const int middle = (visible.top + visible.bottom) / 2;
        const ZRect half = m_dropMark == kDropUpper
                               ? ZRect{visible.left + 2, visible.top + 1, visible.right - 2, middle}
                               : ZRect{visible.left + 2, middle, visible.right - 2, visible.bottom - 1};
        dc.FillSolidRect(half, CRMLapchartStyle::kDropMark);
    }
    if ((m_bits & kShowsNumber) != 0) {
        ZRect textRect = t;
        if (m_image != -1) {
            // The number moves right to make room for the picture.
            textRect.left += 10;
        }
        dc.SetTextColor(m_text);
        dc.DrawText(m_row->GetCompetitorNumber(), textRect,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if ((m_bits & kCross) != 0) {
        // The former pen is kept and selected again at the end, so that later drawing is not done
        // with the cross's pen.
        const ZPen pen = dc.SelectPen({PS_SOLID, 2, CRMLapchartStyle::kCross});
        const int cx = (visible.left + visible.right) / 2;
        const int cy = (visible.top + visible.bottom) / 2;
        dc.MoveTo(cx - 6, cy - 6);
        dc.LineTo(cx + 6, cy + 6);
        dc.MoveTo(cx + 6, cy - 6);
        dc.LineTo(cx - 6, cy + 6);
        dc.SelectPen(pen);
    }
}
