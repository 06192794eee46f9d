/*
 * Draws the sequencer in layers, later fills covering earlier ones. Paint whitens the clip box,
 * then draws the header if it is touched, then the rows if there is a run and a sequencer view.
 * Positions come from the model's widths and shown timelines, so these must be set before
 * painting. MeasureWidest measures in the small font that PaintRows draws with. The painter keeps
 * references to the model and the image list, and both must outlive it.
 */
#include "console/controls/SequencerPainter.h"

#include "console/controls/SequencerModel.h"
#include "console/ui/UTF8DC.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZImageList.h"

#include <algorithm>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightGrey = RGB(235, 235, 235);
// One pixel less than the 15 pixel step, so the black behind the squares shows as a line between
// them.
constexpr int kSquareSize = 14;
// Where the first competitor line would lie; line i (from 1) starts 15 × i below it.
constexpr int kFirstRowTop = 66;

const std::string& CellText(const CVxViewRow& row, int32_t column) {
    // The function returns a reference, so a missing cell needs an empty string that outlives the
    // call.
    static const std::string empty;
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : empty;
}

int32_t CellNumber(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInteger() : 0;
}

// The colours of one square: its inside and the two edge pairs. A lighter top left makes a passed
// square look raised, a darker one makes an open square look sunken.
struct SquareLook {
    COLORREF fill;
    COLORREF topLeft;
    COLORREF bottomRight;
};

// The state decides first: 1 is green on any timeline, 2 is red on a lap counter and yellow
// elsewhere. The timeline's kind and the odd position shade the remaining state, 0, where a pit
// lane is blue and the others grey.
SquareLook LookOf(int state, const SequencerModel::Timeline& timeline, bool oddPosition) {
    if (state == 1) {
        return {RGB(0, 225, 0), RGB(0, 255, 0), RGB(50, 155, 50)};
    }
    if (state == 2) {
        if (timeline.IsLapCounter()) {
            return {RGB(225, 0, 0), RGB(255, 0, 0), RGB(155, 50, 50)};
        }
        return {RGB(225, 225, 0), RGB(255, 255, 0), RGB(155, 155, 50)};
    }
    if (timeline.IsPitLane()) {
        return {oddPosition ? RGB(50, 60, 150) : RGB(50, 60, 180), RGB(40, 50, 100),
                RGB(60, 70, 200)};
    }
    return {oddPosition ? RGB(128, 128, 128) : RGB(140, 140, 140), RGB(100, 100, 100),
            RGB(150, 150, 150)};
}

}  // namespace

void SequencerPainter::Paint(ZDC& dc, const CBaseRun* run, const CVxView* sequencer,
                             const CVxView* results, int width, int scrollOffset) const {
    const ZRect clip = dc.GetClipBox();
    dc.FillSolidRect(clip, kWhite);
    dc.SetBkColor(kWhite);
    if (ZRect{0, 0, width, kHeaderHeight}.Intersects(clip)) {
        PaintHeader(dc, run);
    }
    if (run != nullptr && sequencer != nullptr) {
        PaintRows(dc, *sequencer, results, scrollOffset);
    }
}

void SequencerPainter::PaintHeader(ZDC& dc, const CBaseRun* run) const {
    CUTF8DC utf8(dc);
    if (run == nullptr) {
        dc.SelectFont(m_fonts.bold);
        utf8.TextOutUtf8(15, 0, CLanguages::CurrentText("lgHeader_No_Active_Run"));
        return;
    }
    const int left = m_model.GetAreaLeft();
    const int width = m_model.GetAreaWidth();
    dc.SetBkMode(TRANSPARENT);
    // The black block reaches from y 19 to 80 and the label cells from 20 to 79, which leaves a
    // one pixel frame above and below. It has to be filled before the cells.
    dc.FillSolidRect({left - 1, 19, left + width, kHeaderHeight}, kBlack);

    dc.SelectFont(m_fonts.turned);
    const auto& timelines = m_model.GetShownTimelines();
    const int firstPit = m_model.GetFirstPitLaneIndex();
    int x = left;
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (static_cast<int>(i) == firstPit) {
            x += 14;
        }
        // The cells touch each other, so alternating grey and white, starting with grey, tells
        // them apart.
        const bool odd = (i + 1) % 2 == 1;
        dc.FillSolidRect({x, 20, x + 15, 79}, odd ? kLightGrey : kWhite);
        dc.SetTextColor(timelines[i].IsLapCounter() ? RGB(255, 0, 0) : kBlack);
        // The turned font writes upwards, so y 75 is where the label starts, near the bottom of
        // its cell.
        utf8.TextOutUtf8(x, 75, timelines[i].label);
        x += 15;
    }

    dc.SetTextColor(kBlack);
    dc.SelectFont(m_fonts.small);
    utf8.TextOutUtf8(left, 5, "Track");
    if (firstPit >= 0) {
        // With five other timelines ahead of the pit lane the caption starts at left + 90, where
        // PaintRows puts the first pit square.
        utf8.TextOutUtf8(left + 15 * m_model.GetOtherTimelineCount() + 15, 5, "Pit");
    }
}

void SequencerPainter::PaintRows(ZDC& dc, const CVxView& sequencer, const CVxView* results,
                                 int scrollOffset) const {
    CUTF8DC utf8(dc);
    const ZRect clip = dc.GetClipBox();
    const SequencerModel::Columns& columns = m_model.GetColumns();
    const int areaLeft = m_model.GetAreaLeft();
    const int areaWidth = m_model.GetAreaWidth();
    const int nameWidth = m_model.GetNameWidth();
    const int gapWidth = m_model.GetGapWidth();
    const auto& timelines = m_model.GetShownTimelines();
    const int firstPit = m_model.GetFirstPitLaneIndex();

    dc.SelectFont(m_fonts.small);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    for (size_t index = 0; index < sequencer.GetVisibleRowCount(); ++index) {
        const CVxViewRow* row = sequencer.GetVisibleRow(index);
        const int line = static_cast<int>(index) + 1;
        const int top = kFirstRowTop + kRowHeight * line - scrollOffset;
        const int bottom = top + kRowHeight;
        // A null row is skipped but keeps its line, since the line comes from the index, and
        // leaves a blank strip.
        if (row == nullptr || !ZRect{0, top, areaLeft + areaWidth, bottom}.Intersects(clip)) {
            continue;
        }
        const int x = 2;
        // The stripe follows the position the server sent, not the line on screen, so position 3
        // is grey wherever it stands. Even positions keep the white from Paint.
        const bool oddPosition = CellNumber(*row, columns.position) % 2 != 0;
        if (oddPosition) {
            dc.FillSolidRect({x, top, areaLeft, bottom}, kLightGrey);
        }
        ZRect position{x, top, x + 12, top + kRowHeight};
        utf8.DrawTextUtf8(CellText(*row, columns.position), position, DT_RIGHT | DT_SINGLELINE);
        // Without an image for the marker's number the place stays blank; otherwise the bitmap is
        // drawn unscaled, one pixel below the row's top.
        if (const ZBitmap* marker = m_images.GetImage(CellNumber(*row, columns.marker))) {
            dc.DrawBitmap(*marker,
                          {x + 22, top + 1, x + 22 + marker->width, top + 1 + marker->height},
                          {0, 0, marker->width, marker->height});
        }
        ZRect number{x + 48, top, x + 83, top + kRowHeight};
        utf8.DrawTextUtf8(CellText(*row, columns.number), number, DT_RIGHT | DT_SINGLELINE);
        ZRect name{x + 93, top, x + 93 + nameWidth, top + kRowHeight};
        utf8.DrawTextUtf8(CellText(*row, columns.name), name, DT_LEFT | DT_SINGLELINE);
        // The gap is looked up by row id, because it lies in another view whose rows need not be
        // in the same order. Without that view or row the gap stays blank.
        if (const CVxViewRow* result =
                results != nullptr ? results->FindRow(row->GetId()) : nullptr) {
            ZRect gap{x + 103 + nameWidth, top, x + 103 + nameWidth + gapWidth, top + kRowHeight};
            utf8.DrawTextUtf8(CellText(*result, columns.gap), gap, DT_RIGHT | DT_SINGLELINE);
        }

        // Starting one pixel above the row gives the first line its upper border and, on later
        // lines, repaints the black pixel row under the squares before. The squares go on top, so
        // this fill must come first.
        dc.FillSolidRect({areaLeft - 1, top - 1, areaLeft + areaWidth, bottom}, kBlack);
        int squareLeft = areaLeft;
        for (size_t i = 0; i < timelines.size(); ++i) {
            if (static_cast<int>(i) == firstPit) {
                // This gap of one step is the extra kSquareStep that GetAreaWidth adds to the
                // squares.
                squareLeft += 15;
            }
            const SquareLook look =
                LookOf(m_model.GetState(*row, timelines[i]), timelines[i], oddPosition);
            const ZRect square{squareLeft, top, squareLeft + kSquareSize, top + kSquareSize};
            dc.FillSolidRect(square, look.fill);
            dc.Draw3dRect(square, look.topLeft, look.bottomRight);
            squareLeft += 15;
        }
    }
}

int SequencerPainter::MeasureWidest(ZDC& dc, const CVxView& view, int32_t column) {
    CUTF8DC utf8(dc);
    // The font must be selected before measuring, as the extents depend on it, and it stays
    // selected in the caller's ZDC. A static method has no m_fonts, so the default set is used.
    dc.SelectFont(Fonts().small);
    // A view without rows, or with empty cells only, gives 0.
    int widest = 0;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        if (row != nullptr) {
            widest = std::max(widest, utf8.GetTextExtentUtf8(CellText(*row, column)).cx);
        }
    }
    return widest;
}
