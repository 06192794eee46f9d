/*
 * Applies shared fonts, colours and header contents to the controls of console dialogs. Controls
 * that are not found are skipped, so a dialog may lack parts of the header.
 */
#include "console/app/ConsoleDialogLook.h"

#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStatic.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace {

// All three channels are 127, so the byte order of COLORREF makes no difference.
constexpr COLORREF kPictureTextColor = 0x7F7F7F;

}  // namespace

void ConsoleDialogLook::SetStyleFont(QWidget* control, FontOf font) {
    if (!control)
        return;
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        control->setFont((styles->*font)().ToQFont());
        return;
    }
    QFont fallback = control->font();
    // The getter itself is compared, not the font it returns: anything but GetNormalFont comes out
    // bold, with the control's own family and size kept.
    fallback.setBold(font != &CZelStyleTable::GetNormalFont);
    control->setFont(fallback);
}

void ConsoleDialogLook::SetHeader(CZelDialog& dialog, int band, int icon, int picture, int title,
                                  const std::string& titleText, int subtitle,
                                  const std::string& subtitleText) {
    if (QWidget* white = dialog.GetDlgItem(band)) {
        // A child widget does not fill its background by default, so the white set below would not
        // show without this.
        white->setAutoFillBackground(true);
        QPalette palette = white->palette();
        palette.setColor(QPalette::Window, Qt::white);
        white->setPalette(palette);
    }
    // The cast gives null for a missing control and for one of another class; both are passed
    // over.
    if (auto* image = dynamic_cast<CZelStatic*>(dialog.GetDlgItem(icon)))
        image->SetPngImage(picture);
    if (auto* heading = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(title))) {
        heading->SetWindowTextUtf8(titleText);
        SetStyleFont(heading, &CZelStyleTable::GetBoldFont);
    }
    if (auto* below = dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(subtitle)))
        below->SetWindowTextUtf8(subtitleText);
}

void ConsoleDialogLook::SetPictureText(QWidget* control) {
    if (!control)
        return;
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(GetRValue(kPictureTextColor), GetGValue(kPictureTextColor),
                            GetBValue(kPictureTextColor)));
    control->setPalette(palette);
    // No background is filled, so the picture behind the text stays visible.
    control->setAutoFillBackground(false);
}
