/*
 * Keeps the dialog's caption in the Qt window title, converting from and to UTF-8, and hands
 * message boxes to the service that ZServices supplies, with this dialog as the first argument.
 */
#include "console/ui/UTF8Dialog.h"

#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZText.h"

CUTF8Dialog::CUTF8Dialog(QWidget* parent) : QDialog(parent), ZWnd(this) {}

void CUTF8Dialog::SetWindowTextUtf8(const std::string& text) {
    setWindowTitle(ZText::ToQ(text));
}

std::string CUTF8Dialog::GetWindowTextUtf8() const {
    return ZText::FromQ(windowTitle());
}

int CUTF8Dialog::MessageBoxUtf8(const std::string& text, const std::string& caption,
                                unsigned type) {
    return ZServices::MessageBox().Show(this, text, caption, type);
}
