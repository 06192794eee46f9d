/*
 * Supplies what the settings pages share: a template of one fixed size and font, registered under
 * the page's id, and helpers that find a control by its id to set its text or font.
 */
#include "console/setup/SettingsPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include <utility>

SettingsPage::SettingsPage(unsigned templateId, QWidget* parent) : CZelDialog(templateId, parent) {}

void SettingsPage::RegisterPage(unsigned templateId,
                                std::vector<ZDialogTemplate::Control> controls) {
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kWidth, kHeight);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    page.controls = std::move(controls);
    ZResources::Instance().RegisterDialog(std::move(page));
}

// Button, group box and label each take their text through a different setter, so the casts pick
// the one that fits; a control of another class, or an id without a control, is left as it is.
void SettingsPage::SetKeyText(int id, const char* key) {
    QWidget* control = GetDlgItem(id);
    const QString text = ZText::ToQ(CLanguages::CurrentText(key));
    if (auto* button = dynamic_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = dynamic_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* label = dynamic_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

void SettingsPage::SetBold(int id) {
    ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
}
