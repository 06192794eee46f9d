/*
 * Shows a frameless splash picture, cut to the shape of a mask image, and closes itself by timer.
 * Initialisation runs in a fixed order: picture, mask, texts, then text positions, because the
 * mask may change the window size that the text layout relies on. The template's sizes stay in
 * force when no usable mask is found.
 */
#include "console/app/SplashDlg.h"

#include "console/app/PictureDialogTexts.h"
#include "console/app/SplashRegion.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "platform/ui/ZResources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRegion>
#include <QScreen>

namespace {

// The picture is 215 units high and the texts start at 220 or below, so they lie under its lower
// edge until they are placed.
ZDialogTemplate SplashTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate splash;
    splash.id = static_cast<int>(CSplashDlg::kTemplateId);
    splash.rect = ZDialogTemplate::At(0, 0, 430, 215);
    // The texts start outside the picture; they are laid over it when the dialog starts.
    splash.controls = {
        {CSplashDlg::kPictureId, Kind::kCustom, "", ZDialogTemplate::At(0, 0, 430, 215), 0,
         "CZelStatic"},
        {PictureDialogTexts::kRightsId, Kind::kStatic, "Copyright \xC2\xA9 %s Tramox",
         ZDialogTemplate::At(0, 220, 200, 9)},
        {PictureDialogTexts::kNoticeId, Kind::kStatic, "", ZDialogTemplate::At(0, 230, 200, 36)},
        {PictureDialogTexts::kProductId, Kind::kStatic, "", ZDialogTemplate::At(220, 220, 120, 10)},
        {PictureDialogTexts::kVersionId, Kind::kStatic, "", ZDialogTemplate::At(220, 230, 120, 9)},
        {PictureDialogTexts::kBuildId, Kind::kStatic, "", ZDialogTemplate::At(220, 240, 120, 9)},
    };
    return splash;
}

}  // namespace

unsigned CSplashDlg::RegisterTemplate() {
    ZResources::Instance().RegisterDialog(SplashTemplate());
    return kTemplateId;
}

CSplashDlg::CSplashDlg(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The notice can be longer than one line, and a QLabel does not wrap plain text unless told
    // to.
    if (QWidget* notice = GetDlgItem(PictureDialogTexts::kNoticeId))
        dynamic_cast<QLabel*>(notice)->setWordWrap(true);
}

void CSplashDlg::OnInitDialog() {
    CZelDialog::OnInitDialog();
    SetTimer(kCloseTimerId, kShownMs);
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId)))
        picture->SetPngImage(kPicture);
    m_shaped = ApplyMask();
    update();
    PictureDialogTexts::Fill(*this);
    // Must follow both ApplyMask and Fill: it reads the final window size and the texts as filled
    // in.
    PictureDialogTexts::Place(*this, PictureTextLayout::LayoutSplash(
                                         PictureDialogTexts::Read(*this), {width(), height()}));
}

// Returns true only when the window was really shaped. On false, size and position are left
// untouched.
bool CSplashDlg::ApplyMask() {
    CZelPng mask;
    // A missing mask is logged by the resources and leaves the window rectangular.
    if (!mask.LoadResource(kMask))
        return false;
    // Rendered at its own size, so one mask pixel matches one window pixel and the runs can be
    // used as window coordinates.
    const std::vector<ZRect> runs =
        SplashRegion::FromMask(mask.Render(mask.GetWidth(), mask.GetHeight()));
    // A mask that yields no runs is treated like a missing one.
    if (runs.empty())
        return false;
    QRegion region;
    for (const ZRect& run : runs)
        region += QRect(run.left, run.top, run.Width(), run.Height());
    setMask(region);
    // Window and picture take the mask's pixel size, replacing the template's, so that outline and
    // image coincide.
    resize(mask.GetWidth(), mask.GetHeight());
    if (QWidget* picture = GetDlgItem(kPictureId))
        picture->setGeometry(0, 0, mask.GetWidth(), mask.GetHeight());
    if (const QScreen* shown = screen()) {
        const QRect area = shown->geometry();
        // Centring needs the new size, so it comes after resize. On a 1920 x 1080 screen a 640 x
        // 320 mask puts the corner at 960 - 320 = 640 and 540 - 160 = 380.
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    return true;
}

void CSplashDlg::OnTimer(uint32_t id) {
    if (id != kCloseTimerId) {
        CZelDialog::OnTimer(id);
        return;
    }
    // Stopped before closing, so that the timer cannot fire again and end the dialog twice.
    KillTimer(kCloseTimerId);
    EndDialog(IDOK);
}
