/*
 * Fills the picture dialogs' texts from the current package, and reads and moves their controls as
 * plain rectangles. Read and Place are the two ends of a layout pass: the rectangles go out to
 * PictureTextLayout and come back changed. A control the dialog lacks is skipped throughout, which
 * lets dialogs with different sets of controls share this code.
 */
#include "console/app/PictureDialogTexts.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelDialog.h"
#include "core/foundation/Package.h"
#include "core/foundation/SafeFormat.h"

#include <QWidget>

#include <cstdio>

namespace {

constexpr const char* kNotice =
    "This program is protected by copyright law. Unauthorised copying or distribution of it, "
    "or of any part of it, is not permitted.";

// Right and bottom are computed from the size because QRect's own right() and bottom() lie one
// pixel short of the exclusive edge: left 10 and width 50 give right 60. A missing control gives
// an empty rectangle.
ZRect RectOf(const CZelDialog& dialog, int id) {
    const QWidget* control = dialog.GetDlgItem(id);
    if (!control)
        return {};
    const QRect r = control->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void Move(CZelDialog& dialog, int id, const ZRect& rect) {
    if (QWidget* control = dialog.GetDlgItem(id))
        control->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void SetText(CZelDialog& dialog, int id, const std::string& text, ConsoleDialogLook::FontOf font) {
    // The cast also yields null for a control of another type, which then keeps its text and font.
    auto* control = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(id));
    if (!control)
        return;
    control->SetWindowTextUtf8(text);
    ConsoleDialogLook::SetStyleFont(control, font);
    ConsoleDialogLook::SetPictureText(control);
}

}  // namespace

void PictureDialogTexts::Fill(CZelDialog& dialog) {
    const CPackage* package = CPackage::Current();
    const std::string product = package ? package->GetProductName() : std::string();
    const std::string version = package ? package->GetVersionText() : std::string();
    char build[32];
    // The number is written in hexadecimal, so 255 shows as "Build ff". Sixteen digits at most,
    // the prefix and the end mark take 23 of the 32 bytes.
    std::snprintf(build, sizeof(build), "Build %llx",
                  static_cast<unsigned long long>(package ? package->GetBuildNumber() : 0));
    const std::string release = "Release " + (package ? package->GetReleaseName() : std::string());
    std::string rights;
    // The control's own text is the format that takes the year, so it has to be read before
    // SetText below overwrites it.
    if (auto* control = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(kRightsId))) {
        const CFormatArg year[] = {CFormatArg(kRightsYear)};
        rights = SafeFormat(control->GetWindowTextUtf8(), year);
    }
    SetText(dialog, kRightsId, rights, &CZelStyleTable::GetBoldFont);
    SetText(dialog, kNoticeId, kNotice, &CZelStyleTable::GetNormalFont);
    SetText(dialog, kProductId, product, &CZelStyleTable::GetBoldFont);
    SetText(dialog, kVersionId, version, &CZelStyleTable::GetBoldFont);
    SetText(dialog, kBuildId, build, &CZelStyleTable::GetNormalFont);
    SetText(dialog, kReleaseId, release, &CZelStyleTable::GetNormalFont);
}

PictureTextLayout::Controls PictureDialogTexts::Read(const CZelDialog& dialog) {
    // The values fill Controls by position, so their order must match the order of its members.
    return {RectOf(dialog, kRightsId),  RectOf(dialog, kNoticeId), RectOf(dialog, kProductId),
            RectOf(dialog, kVersionId), RectOf(dialog, kBuildId),  RectOf(dialog, kReleaseId),
            RectOf(dialog, kTitleId),   RectOf(dialog, IDOK)};
}

void PictureDialogTexts::Place(CZelDialog& dialog, const PictureTextLayout::Controls& c) {
    Move(dialog, kRightsId, c.rights);
    Move(dialog, kNoticeId, c.notice);
    Move(dialog, kProductId, c.product);
    Move(dialog, kVersionId, c.version);
    Move(dialog, kBuildId, c.build);
    Move(dialog, kReleaseId, c.release);
    Move(dialog, kTitleId, c.title);
    Move(dialog, IDOK, c.ok);
}
