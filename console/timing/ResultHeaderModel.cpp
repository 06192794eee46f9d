/*
 * Decides when the header repaints and how it is drawn, keeping no state of its own. Paint works
 * in stages, each needing more data: the frame, then picture and title, then the values of the
 * information row. The caller supplies the title and row, and null for either ends the drawing at
 * that stage.
 */
#include "console/timing/ResultHeaderModel.h"

#include "console/controls/RMCommImages.h"
#include "console/ui/HeaderFonts.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeSpan.h"
#include "platform/ui/ZDC.h"

namespace {

constexpr unsigned kLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

void Draw(ZDC& dc, const ZFontSpec& font, const std::string& text, ZRect rect) {
    dc.SelectFont(font);
    dc.DrawText(text, rect, kLine);
}

}  // namespace

// The kNoRecord test keeps an empty header from matching a record reported with that same id.
bool ResultHeaderModel::RepaintsFor(int32_t kind, uint32_t changedId, uint32_t shownId) {
    return kind != 0 && shownId != kNoRecord && changedId == shownId;
}

// An empty filter is left out altogether, not sent as an empty string.
void ResultHeaderModel::RunInfoParameters(uint32_t id, const std::string& classFilter,
                                          CParameters& parameters) {
    parameters.SetUInt("UniqueID", id);
    if (!classFilter.empty()) {
        parameters.SetString("ClassFilter", classFilter);
    }
}

// Zero is a time like any other and is formatted; kNoTime alone gives the dash.
std::string ResultHeaderModel::Elapsed(int64_t elapsedUs) {
    if (elapsedUs == ResultInfoText::kNoTime) {
        return "-";
    }
    char buffer[64];
    FormatTimeSpan(buffer, sizeof buffer, elapsedUs, 0, 1, false);
    return buffer;
}

void ResultHeaderModel::Paint(ZDC& dc, const ZRect& client, const Title* title,
                              const ResultInfoText::Values* row) {
    const HeaderFonts fonts;
    dc.FillSolidRect(client, kWhite);
    dc.Draw3dRect(client, CZelStyleTable::kListBoxBorder, CZelStyleTable::kListBoxBorder);
    // The text boxes overlap: the title reaches down to t + 35 while the labels start at t + 24. A
    // transparent background keeps later text from wiping out what is already drawn.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    if (title == nullptr) {
        return;
    }
    const int l = client.left;
    const int t = client.top;
    const int r = client.right;
    CRMCommImages::Instance().Draw(dc, l + 4, t + 2, title->imageIndex);
    Draw(dc, fonts.title, ResultInfoText::Title(title->eventName, title->name),
         {l + 40, t + 4, r - 10, t + 35});
    if (row == nullptr) {
        return;
    }
    Draw(dc, fonts.normal, Text("lgLabel_Elapsed"), {l + 40, t + 24, l + 360, t + 44});
    Draw(dc, fonts.bold, Elapsed(row->elapsedUs), {l + 40, t + 38, l + 150, t + 58});
    // Label and value appear together or not at all. This column starts at l + 400, right of the
    // best lap at l + 170.
    if (!row->notQualified.empty()) {
        Draw(dc, fonts.normal, Text("lgLabel_Qualification_Requirements"),
             {l + 400, t + 24, r, t + 44});
        Draw(dc, fonts.bold, row->notQualified, {l + 400, t + 38, r, t + 58});
    }
    // Drawn for every row, even when the holder or the lap text is empty.
    Draw(dc, fonts.normal,
         Text("lgHeader_BestTm") + " " + Text("lgLabel_by") + " " + row->bestLapBy,
         {l + 170, t + 24, r, t + 44});
    Draw(dc, fonts.bold, row->bestLapText, {l + 170, t + 38, r, t + 58});
}
