/*
 * Turns the facts about a group or run into a title, a picture and captioned columns, and paints
 * them. ForGroup and ForRun fill a Content whose texts are ready for display, so Paint needs no
 * model objects and only places what it is given. Column positions are offsets from the panel's
 * left edge, chosen separately for the two layouts.
 */
#include "console/events/RegistrationHeaderModel.h"

#include "console/controls/RMCommImages.h"
#include "console/ui/HeaderFonts.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZDC.h"

#include <ctime>

namespace {

// Without DT_NOPREFIX an "&" in a name would be taken as a shortcut mark and vanish from the text.
constexpr unsigned kLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The value sits this far below its caption.
constexpr int kValueOffset = 14;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

void Draw(ZDC& dc, const ZFontSpec& font, const std::string& text, ZRect rect) {
    dc.SelectFont(font);
    dc.DrawText(text, rect, kLine);
}

}  // namespace

// A notice of kind 0 asks for no repaint, nor does any notice while no owner is shown.
bool RegistrationHeaderModel::RepaintsFor(int32_t kind, uint32_t changedId, uint32_t shownId) {
    return kind != 0 && shownId != kNoOwner && changedId == shownId;
}

// A negative count means unknown and shows as blank, while an empty list shows "0".
std::string RegistrationHeaderModel::CountText(int64_t count) {
    return count < 0 ? std::string() : std::to_string(count);
}

std::string RegistrationHeaderModel::StartTimeText(int64_t secondsSince1970, bool twelveHour) {
    const auto seconds = static_cast<time_t>(secondsSince1970);
    tm local{};
    // Fails when the year does not fit the tm structure; the time is then left blank.
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    char buffer[32] = {};
    // The C library's AM/PM follow the process's time locale, as the clock choice does.
    if (std::strftime(buffer, sizeof buffer, twelveHour ? "%I:%M %p" : "%H:%M", &local) == 0) {
        return {};
    }
    return buffer;
}

std::string RegistrationHeaderModel::TypeText(int32_t type) {
    switch (type) {
        case 1:
            return Text("lgLabel_Qualify");
        case 2:
            return Text("lgLabel_Race");
        // Any type other than 1 and 2 is named practice.
        default:
            return Text("lgLabel_Practice");
    }
}

RegistrationHeaderModel::Content RegistrationHeaderModel::ForGroup(const std::string& name,
                                                                   const std::string& description,
                                                                   int64_t count) {
    Content content;
    content.imageIndex = kGroupImage;
    content.title = name;
    content.columns = {{40, Text("lgLabel_Competitors"), CountText(count)},
                       {120, Text("lgLabel_Description"), description}};
    return content;
}

RegistrationHeaderModel::Content RegistrationHeaderModel::ForRun(const std::string& groupName,
                                                                 const std::string& runName,
                                                                 int imageIndex,
                                                                 int64_t startSeconds, int32_t type,
                                                                 int64_t count, bool twelveHour) {
    Content content;
    content.imageIndex = imageIndex;
    content.title = groupName + " - " + runName;
    content.columns = {{40, Text("lgHeader_Time"), StartTimeText(startSeconds, twelveHour)},
                       {200, Text("lgLabel_Type"), TypeText(type)},
                       {300, Text("lgLabel_Competitors"), CountText(count)}};
    return content;
}

void RegistrationHeaderModel::Paint(ZDC& dc, const ZRect& client, const Content* content) {
    const HeaderFonts fonts;
    // The fill must cover the whole client area and come before the null test: the control paints
    // opaquely, so nothing else clears old content.
    dc.FillSolidRect(client, kWhite);
    dc.Draw3dRect(client, CZelStyleTable::kListBoxBorder, CZelStyleTable::kListBoxBorder);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    if (content == nullptr) {
        return;
    }
    const int l = client.left;
    const int t = client.top;
    const int r = client.right;
    // A negative index means no picture; the title keeps its indent of 40 all the same.
    if (content->imageIndex >= 0) {
        CRMCommImages::Instance().Draw(dc, l + 4, t + 2, content->imageIndex);
    }
    Draw(dc, fonts.title, content->title, {l + 40, t + 4, r - 10, t + 35});
    // With the client at 0,0 a column at 120 has its caption between y 24 and 44 and its value
    // between 38 and 58, both starting at x 120.
    for (const Column& column : content->columns) {
        Draw(dc, fonts.normal, column.caption, {l + column.left, t + 24, r - 10, t + 44});
        Draw(dc, fonts.bold, column.value,
             {l + column.left, t + 24 + kValueOffset, r - 10, t + 44 + kValueOffset});
    }
}
