/*
 * Paints the header band straight from its arguments and keeps nothing between calls. Paint works
 * in stages, each needing more input: the background, then the prompt or the run's picture and
 * title, then the values of the first row. Elapsed and Remaining turn the times into text, both by
 * way of Clock.
 */
#include "console/timing/TimingHeaderModel.h"

#include "console/controls/RMCommImages.h"
#include "console/ui/HeaderFonts.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

namespace {

// DT_NOPREFIX keeps an ampersand in an event or run name as a plain character instead of
// underlining the next letter.
constexpr unsigned kLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// A time as h:mm:ss without decimals; empty for none.
std::string Clock(int64_t timeUs) {
    // The marker is caught before formatting, or it would be printed as if it were a time. Each
    // caller decides what the empty text means.
    if (timeUs == ResultInfoText::kNoTime) {
        return std::string();
    }
    char buffer[64];
    FormatTimeSpan(buffer, sizeof buffer, timeUs, 0, 0, false);
    return buffer;
}

void Draw(ZDC& dc, const ZFontSpec& font, const std::string& text, ZRect rect, unsigned format) {
    dc.SelectFont(font);
    dc.DrawText(text, rect, format);
}

}  // namespace

std::string TimingHeaderModel::Elapsed(const ResultInfoText::Values& values) {
    const std::string elapsed = Clock(values.elapsedUs);
    return elapsed.empty() ? "-" : elapsed;
}

std::string TimingHeaderModel::Remaining(const ResultInfoText::Values& values) {
    return ResultInfoText::Remaining(values, Clock(values.timeToGoUs), true);
}

void TimingHeaderModel::Paint(ZDC& dc, const ZRect& client, const RunTitle* run,
                              const ResultInfoText::Values* row) {
    const HeaderFonts fonts;
    // The whole client goes first, as the white band is laid over its top 52 pixels.
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    const ZRect band{client.left, client.top, client.right, client.top + kHeight};
    dc.FillSolidRect(band, kWhite);
    dc.Draw3dRect(band, CZelStyleTable::kListBoxBorder, CZelStyleTable::kListBoxBorder);
    dc.SetTextColor(kBlack);
    // The title's rectangle (top + 4 to top + 35) and the best lap's (top + 20 to top + 45)
    // overlap, so text must not fill its background.
    dc.SetBkMode(TRANSPARENT);
    const int left = band.left;
    const int top = band.top;
    if (run == nullptr) {
        Draw(dc, fonts.title, Text("lgLabel_Select_a_Run_To_Time"),
             {left + 45, top + 17, left + 850, 35}, kLine);
        return;
    }
    CRMCommImages::Instance().Draw(dc, 5, top + 4, run->imageIndex);
    // The text ends at left + 390, ten pixels before the elapsed column; a longer title is cut
    // with an ellipsis.
    Draw(dc, fonts.title, run->eventName + " - " + run->runName,
         {left + 50, top + 4, left + 390, top + 35}, kLine | DT_END_ELLIPSIS);
    if (row == nullptr) {
        return;
    }
    Draw(dc, fonts.normal, Text("lgLabel_Elapsed"), {left + 400, top + 5, left + 600, top + 20},
         kLine);
    Draw(dc, fonts.large, Elapsed(*row), {left + 400, top + 17, left + 600, top + 45}, kLine);
    // Empty text drops the label together with the value.
    const std::string remaining = Remaining(*row);
    if (!remaining.empty()) {
        Draw(dc, fonts.normal, Text("lgLabel_ToGo"), {left + 600, top + 5, left + 800, top + 20},
             kLine);
        Draw(dc, fonts.large, remaining, {left + 600, top + 17, left + 800, top + 45}, kLine);
    }
    if (!row->notQualified.empty()) {
        Draw(dc, fonts.normal,
             Text("lgLabel_Qualification_Requirements") + ": " + row->notQualified,
             {left + 50, top + 35, band.right, top + 50}, kLine);
    }
    Draw(dc, fonts.normal,
         Text("lgHeader_BestTm") + ": " + row->bestLapText + " " + Text("lgLabel_by") + " " +
             row->bestLapBy,
         {left + 50, top + 20, left + 390, top + 45}, kLine | DT_END_ELLIPSIS);
}
