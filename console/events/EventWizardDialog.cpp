/*
 * Gives wizards a common header bitmap, title and picture, and their pages a blank template of one
 * size and font.
 */
#include "console/events/EventWizardDialog.h"

#include "console/app/DialogLib.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"

CEventWizardDialog::CEventWizardDialog(QWidget* parent) : CZelWizardDialog(parent) {
    SetImageBitmapId(CDialogLib::kHeaderBitmap);
}

// The page comes without controls; the caller adds them before registering it.
ZDialogTemplate CEventWizardDialog::PageTemplate(unsigned templateId) {
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    return page;
}

// Takes a language key, not finished text.
void CEventWizardDialog::SetUp(const std::string& titleKey, int pictureId) {
    SetWindowTextUtf8(CLanguages::CurrentText(titleKey));
    HeaderPicture().SetPngImage(pictureId);
}
