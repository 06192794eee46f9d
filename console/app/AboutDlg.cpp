/*
 * Builds the about box from a template made in code and lays its texts over the picture once the
 * dialog starts. The constructor registers the template, from which the base class gets its
 * controls, and OnInitDialog then fills the texts, reads them back for the layout and resizes the
 * dialog to the result. Filling has to come before reading, since the layout works from the texts
 * the controls hold at that moment. Key presses and a right click end in OnOK.
 */
#include "console/app/AboutDlg.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/PictureDialogTexts.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResourcePixmap.h"
#include "platform/ui/ZResources.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

ZDialogTemplate AboutTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate about;
    about.id = static_cast<int>(CAboutDlg::kTemplateId);
    about.caption = "About";
    about.rect = ZDialogTemplate::At(0, 0, 430, 241);
    // The texts start outside the picture; they are laid over it when the dialog starts.
    about.controls = {
        {CAboutDlg::kPictureId, Kind::kCustom, "", ZDialogTemplate::At(0, 0, 430, 215), 0,
         "CZelStatic"},
        {PictureDialogTexts::kTitleId, Kind::kStatic, "", ZDialogTemplate::At(250, 250, 170, 14)},
        {PictureDialogTexts::kRightsId, Kind::kStatic, "Copyright \xC2\xA9 %s Tramox",
         ZDialogTemplate::At(0, 250, 200, 9)},
        {PictureDialogTexts::kNoticeId, Kind::kStatic, "", ZDialogTemplate::At(0, 260, 200, 36)},
        {PictureDialogTexts::kProductId, Kind::kStatic, "", ZDialogTemplate::At(250, 270, 120, 10)},
        {PictureDialogTexts::kVersionId, Kind::kStatic, "", ZDialogTemplate::At(250, 280, 120, 9)},
        {PictureDialogTexts::kBuildId, Kind::kStatic, "", ZDialogTemplate::At(250, 290, 120, 9)},
        {PictureDialogTexts::kReleaseId, Kind::kStatic, "", ZDialogTemplate::At(250, 300, 120, 9)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(370, 222, 50, 14)},
    };
    return about;
}

}  // namespace

// Runs as an argument of the base constructor, so the template is registered before CZelDialog
// receives its id.
unsigned CAboutDlg::RegisterTemplate() {
    ZResources::Instance().RegisterDialog(AboutTemplate());
    return kTemplateId;
}

CAboutDlg::CAboutDlg(std::string title, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_title(std::move(title)) {
    if (auto* notice = dynamic_cast<QLabel*>(GetDlgItem(PictureDialogTexts::kNoticeId)))
        notice->setWordWrap(true);
}

void CAboutDlg::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (QPixmap icon; LoadResourcePixmap(kIcon, icon))
        setWindowIcon(QIcon(icon));
    auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(kPictureId));
    if (picture) {
        picture->SetPngImage(kPicture);
        // An empty picture leaves the control at its template size, which the layout below then
        // uses as its reference.
        if (!picture->Picture().IsEmpty())
            picture->resize(picture->Picture().GetWidth(), picture->Picture().GetHeight());
    }
    PictureDialogTexts::Fill(*this);
    // The title is set after Fill and before Read, so the layout sees the running function's name.
    if (auto* title = dynamic_cast<CUTF8Static*>(GetDlgItem(PictureDialogTexts::kTitleId))) {
        title->SetWindowTextUtf8(m_title);
        title->setAlignment(Qt::AlignRight | Qt::AlignTop);
        ConsoleDialogLook::SetStyleFont(title, &CZelStyleTable::GetLargeBoldFont);
        ConsoleDialogLook::SetPictureText(title);
    }
    if (auto* ok = dynamic_cast<CUTF8Button*>(GetDlgItem(IDOK)))
        ok->SetWindowTextUtf8(CLanguages::CurrentText("lgButton_OK"));
    // Without the picture control there is nothing to lay the texts over, and the dialog keeps its
    // template size.
    if (picture) {
        const QRect shown = picture->geometry();
        ZSize client{width(), height()};
        // Right and bottom are left plus width and top plus height, because QRect::right() and
        // bottom() give one less: left 0 and width 430 make 430 here, not 429.
        const ZRect reference{shown.left(), shown.top(), shown.left() + shown.width(),
                              shown.top() + shown.height()};
        const auto placed =
            PictureTextLayout::LayoutAbout(PictureDialogTexts::Read(*this), reference, client);
        resize(client.cx, client.cy);
        PictureDialogTexts::Place(*this, placed);
    }
}

void CAboutDlg::keyPressEvent(QKeyEvent*) {
    OnOK();
}

// Other mouse buttons do nothing here, and the base class is not called for them.
void CAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        OnOK();
}
