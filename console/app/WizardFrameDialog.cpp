/*
 * Gives wizard frames a common header bitmap and an empty page template, and lets a derived frame
 * set its caption and picture.
 */
#include "console/app/WizardFrameDialog.h"

#include "console/app/DialogLib.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"

CWizardFrameDialog::CWizardFrameDialog(QWidget* parent) : CZelWizardDialog(parent) {
    SetImageBitmapId(CDialogLib::kHeaderBitmap);
}

ZDialogTemplate CWizardFrameDialog::PageTemplate(unsigned templateId) {
    // Each call builds a new template, so a page can add controls without affecting other pages.
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    return page;
}

void CWizardFrameDialog::SetUp(const std::string& titleKey, int pictureId) {
    SetWindowTextUtf8(CLanguages::CurrentText(titleKey));
    HeaderPicture().SetPngImage(pictureId);
}
