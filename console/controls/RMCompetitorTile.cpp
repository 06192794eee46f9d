/*
 * Turns a competitor's row of the results view into a drawn tile, a lap estimate and a tooltip
 * text. Bind has to come before SetRow, because the chart's column numbers decide which cells are
 * read. SetRow derives the last passing, the expected next one and the pit state; IsOnTrack and
 * GetProgress compare these with the clock, so a redraw shows new progress without a new row.
 * Position, marker and flags are read from the row on each call, so the row must stay alive while
 * the tile holds it.
 */
#include "console/controls/RMCompetitorTile.h"

#include "console/controls/CompetitorChartModel.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/ZDC.h"

#include <algorithm>
#include <cstdio>

namespace {

// Values of the flag word under kKindMask (0x1C), left unshifted so that they compare directly
// with the masked word. FlagKind reads a different field of the same word.
constexpr uint32_t kKindPhotocell = 4;
constexpr uint32_t kKindPhotocell2 = 8;
constexpr uint32_t kKindManual = 12;
constexpr uint32_t kKindCameraPhotocell = 24;
// Stands for a missing flag word. It has to be ruled out before single bits are tested, since all
// bits are set in it and low battery and low signal would both seem to be reported.
constexpr uint32_t kNoFlags = 0xFFFFFFFF;
constexpr int kTooltipCharacters = 511;

// Without a current style table the colour is 0, which is black, so the drawing code needs no
// check of its own.
COLORREF Style(uint32_t id) {
    CZelStyleTable* table = CZelStyleTable::Current();
    return table != nullptr ? table->GetStyle(id) : 0;
}

// Bits 19 to 21 as a number from 0 to 7: a flag word of 0x100000 gives 2, one of the two values
// for which SetRow makes no estimate.
uint32_t FlagKind(uint32_t flags) {
    return (flags >> 19) & 0x7;
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

void CRMCompetitorTile::Bind(CompetitorChartModel* chart, CBaseCompetitor* competitor) {
    m_chart = chart;
    m_competitor = competitor;
}

// Needs a row; the callers check that first. A missing cell reads as kNoTime, the same as a cell
// that holds no time.
int64_t CRMCompetitorTile::CellTime(int32_t column) const {
    const CVxViewCell* cell = m_row->GetCell(column);
    return cell != nullptr ? cell->GetInt64() : kNoTime;
}

void CRMCompetitorTile::SetRow(const CVxViewRow* row) {
    m_row = row;
    if (row == nullptr || m_chart == nullptr) {
        return;
    }
    const CompetitorChartColumns& columns = m_chart->GetColumns();
    const CVxViewCell* timeCell = row->GetCell(columns.timeOfDay);
    const CVxViewCell* lapCell = row->GetCell(columns.lastTime);
    const CVxViewCell* flagCell = row->GetCell(columns.flags);
    if (timeCell == nullptr || lapCell == nullptr || flagCell == nullptr) {
        m_expected = kNoTime;
        m_last = kNoTime;
        m_inPit = false;
        return;
    }
    const int64_t time = timeCell->GetInt64();
    const int64_t lap = lapCell->GetInt64();
    const uint32_t flags = flagCell->GetDWord();
    const uint32_t kind = FlagKind(flags);
    // Without a usable passing and lap there is nothing to estimate from. Clearing the expected
    // time is enough to stop the progress bar; the last time and pit state stay as they were.
    if (time == kNoTime || lap == kNoTime || kind == 2 || kind == 3) {
        m_expected = kNoTime;
        return;
    }
    m_inPit = (flags & kInPit) != 0;
    // A competitor in the pit is given a fifth more time: a lap of 60,000,000 is then expected
    // 72,000,000 after the last passing instead of 60,000,000.
    const int64_t extra = m_inPit ? static_cast<int64_t>(static_cast<double>(lap) * 0.2) : 0;
    m_expected = time + lap + extra;
    m_last = time;
}

// Puts the drawn rectangle back to the unscrolled place, so a scrolled chart has to call Scroll
// again after a new layout.
void CRMCompetitorTile::SetRect(int x, int y, int right, int bottom) {
    m_layout = {x, y, right, bottom};
    m_drawn = m_layout;
}

// Works from the layout rectangle, so dy is the whole offset and not a step: with a layout top of
// 100, Scroll(-30) and then Scroll(-50) leave the tile at 50, not at 20.
void CRMCompetitorTile::Scroll(int dy) {
    m_drawn = {m_layout.left, m_layout.top + dy, m_layout.right, m_layout.bottom + dy};
}

int32_t CRMCompetitorTile::GetPosition() const {
    if (m_row == nullptr || m_chart == nullptr) {
        return -1;
    }
    const CVxViewCell* cell = m_row->GetCell(m_chart->GetColumns().position);
    return cell != nullptr ? cell->GetInteger() : -1;
}

int32_t CRMCompetitorTile::GetMarker() const {
    if (m_row == nullptr || m_chart == nullptr) {
        return -1;
    }
    const CVxViewCell* cell = m_row->GetCell(m_chart->GetColumns().marker);
    return cell != nullptr ? cell->GetInteger() : -1;
}

uint32_t CRMCompetitorTile::GetFlags() const {
    if (m_row == nullptr || m_chart == nullptr) {
        return kNoFlags;
    }
    const CVxViewCell* cell = m_row->GetCell(m_chart->GetColumns().flags);
    return cell != nullptr ? cell->GetDWord() : kNoFlags;
}

bool CRMCompetitorTile::HasTimeOfDay() const {
    return m_chart != nullptr && CellTime(m_chart->GetColumns().timeOfDay) != kNoTime;
}

// Markers 2 and 3 rule a competitor out whatever the times say. Otherwise the clock decides, and
// withTimeOfDay also lets in a competitor that has passed but has no estimate yet.
bool CRMCompetitorTile::IsOnTrack(bool withTimeOfDay) const {
    if (m_row == nullptr) {
        return false;
    }
    const int32_t marker = GetMarker();
    if (marker == 2 || marker == 3) {
        return false;
    }
    // A time of day without an expected time means there is no lap to measure with, so the marker
    // alone decides; a missing marker (-1) counts as not on the track.
    if (withTimeOfDay && HasTimeOfDay() && m_expected == kNoTime) {
        return marker == 0 || marker == 1 || marker == 4 || marker == 5;
    }
    if (m_expected == kNoTime) {
        return false;
    }
    // Allows half an expected lap of delay: last passing at 0 and expected at 60 s keeps the
    // competitor on the track until just before 90 s.
    return GetCurrentTimeUs() < m_expected + (m_expected - m_last) / 2;
}

// Both outputs are set before the first return, so a caller gets defined values even when the
// result is false. The check that the expected time lies after the last one also keeps the
// division below from dividing by zero.
bool CRMCompetitorTile::GetProgress(double& fraction, uint32_t& style) const {
    fraction = 0;
    style = 0x10000501;
    // A last lap of no time leaves nothing to measure the lap against.
    if (m_expected == kNoTime || m_last == kNoTime || m_expected <= m_last || !IsOnTrack(false)) {
        return false;
    }
    // A last passing ahead of the clock would give a negative share, so it counts as 0. With the
    // last passing at 10 s and the next expected at 70 s, 40 s gives 0.5.
    const double f = std::max(0.0, static_cast<double>(GetCurrentTimeUs() - m_last) /
                                       static_cast<double>(m_expected - m_last));
    fraction = f;
    // Up to a tenth over the expected lap the bar stays full in its normal style; beyond that the
    // style changes. In the example above, 79 s gives 1.15, a full bar in style 0x10000502.
    if (f > 1 && f < 1.1) {
        fraction = 1;
    } else if (f >= 1.1 && f < 1.5) {
        fraction = 1;
        style = 0x10000502;
    } else if (f >= 1.5 && f < 2) {
        fraction = 1;
        style = 0x10000503;
    } else if (f >= 2) {
        fraction = 0;
        style = 0x10000504;
    }
    return true;
}

int CRMCompetitorTile::GetPassingImage() const {
    const uint32_t flags = GetFlags();
    if (flags == kNoFlags) {
        return -1;
    }
    int image = -1;
    switch (flags & kKindMask) {
        case kKindPhotocell:
        case kKindPhotocell2:
        case kKindCameraPhotocell:
            image = 2;
            break;
        case kKindManual:
            image = 1;
            break;
        default:
            break;
    }
    // Warnings replace the picture of the passing kind, and low battery wins when both bits are
    // set. GetTooltipText uses the same order, so picture and text agree.
    if ((flags & kLowBattery) != 0) {
        image = 5;
    } else if ((flags & kLowSignal) != 0) {
        image = 6;
    }
    return image;
}

std::string CRMCompetitorTile::GetText() const {
    const std::string number = m_competitor != nullptr ? m_competitor->GetNumber() : std::string();
    return number.empty() ? "- ?? -" : number;
}

void CRMCompetitorTile::Draw(ZDC& dc) const {
    const ZRect& r = m_drawn;
    const bool onTrackNow = IsOnTrack(true);
    const bool leader = GetPosition() == 1;
    uint32_t background = 0x500;
    // The order sets the priority: off the track hides the pit state, and both hide the lead.
    if (!onTrackNow) {
        background = 0x502;
    } else if (m_inPit) {
        background = 0x503;
    } else if (leader) {
        background = 0x501;
    }
    dc.FillSolidRect(r, Style(background));
    dc.FrameRect(r, Style(0x20000501));

    int textLeft = r.left + 4;
    const int image = GetPassingImage();
    if (image != -1 && m_chart != nullptr) {
        if (const ZBitmap* picture = m_chart->GetPassingImages().GetImage(image)) {
            dc.DrawBitmap(*picture, {r.left + 3, r.top + 4, r.left + 19, r.top + 20},
                          {0, 0, picture->width, picture->height});
        }
        // The number moves aside even when the image list has no picture for the index; the marker
        // side below does the same.
        textLeft = r.left + 20;
    }
    int textEnd = r.right - 2;
    const int32_t marker = GetMarker();
    if (marker != -1) {
        if (m_chart != nullptr) {
            if (const ZBitmap* picture = m_chart->GetMarkerImages().GetImage(marker)) {
                dc.DrawBitmap(*picture, {r.right - 20, r.top + 4, r.right - 4, r.top + 20},
                              {0, 0, picture->width, picture->height});
            }
        }
        textEnd = r.right - 20;
    }
    // A leader in the pit or off the track has lost the leader background to another one, so its
    // number takes the leader colour, 0x501, instead.
    const bool quiet = leader && (m_inPit || !onTrackNow);
    dc.SetTextColor(Style(quiet ? 0x501 : 0x10000500));
    if (CZelStyleTable* table = CZelStyleTable::Current()) {
        dc.SelectFont(table->GetBoldFont());
    }
    dc.SetBkMode(TRANSPARENT);
    ZRect textRect{textLeft, r.top + 3, textEnd, r.bottom};
    dc.DrawText(GetText(), textRect, DT_SINGLELINE | DT_END_ELLIPSIS);
    DrawProgress(dc);
}

void CRMCompetitorTile::DrawProgress(ZDC& dc) const {
    double fraction = 0;
    uint32_t style = 0;
    if (!GetProgress(fraction, style)) {
        return;
    }
    const ZRect bar = GetProgressRect();
    dc.FillSolidRect(bar, Style(0x504));
    // Rounds down to whole pixels: a tile 100 wide has a bar of 92, and a fraction of 0.5 fills
    // 46.
    const int filled = static_cast<int>(fraction * bar.Width());
    if (filled > 0) {
        dc.FillSolidRect({bar.left, bar.top, bar.left + filled, bar.bottom}, Style(style));
    }
    dc.FrameRect(bar, Style(0x20000502));
}

ZRect CRMCompetitorTile::GetProgressRect() const {
    return {m_drawn.left + 4, m_drawn.bottom - 9, m_drawn.right - 4, m_drawn.bottom - 3};
}

// The passing line holds either the kind or the warning that replaces it, and the pit state goes
// on a line of its own below.
std::string CRMCompetitorTile::GetTooltipText() const {
    if (m_row == nullptr || m_competitor == nullptr) {
        return {};
    }
    const uint32_t flags = GetFlags();
    std::string passing;
    if (flags != kNoFlags) {
        switch (flags & kKindMask) {
            case kKindPhotocell:
            case kKindPhotocell2:
                passing = Text("lgLabel_PhotocellPassing");
                break;
            case kKindManual:
                passing = Text("lgLabel_Manual_Passing");
                break;
            case kKindCameraPhotocell:
                passing = Text("lgLabel_CameraPhotocellPassing");
                break;
            default:
                break;
        }
        if ((flags & kLowBattery) != 0) {
            passing = Text("lgLabel_Low_Battery");
        } else if ((flags & kLowSignal) != 0) {
            passing = Text("lgLabel_Low_Signal");
        }
    }
    if (m_inPit) {
        if (!passing.empty()) {
            passing += "\r\n";
        }
        passing += Text("lgHeader_InPit");
    }
    const std::string text = Text("lgHeader_Pos") + ":\t" + std::to_string(GetPosition()) + "\r\n" +
                             Text("lgLabel_No") + ":\t" + m_competitor->GetNumber() + "\r\n" +
                             Text("lgLabel_Name") + ":\t" +
                             m_competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName) +
                             "\r\n\r\n" + passing + "\r\n";
    // The passing text stands last, so a very long name costs that text first and not the position
    // or number.
    return Utf8Substring(text, 0, kTooltipCharacters);
}
