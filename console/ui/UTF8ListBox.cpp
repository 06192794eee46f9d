/*
 * Converts list texts between UTF-8 and Qt, and passes message boxes to the service from
 * ZServices.
 */
#include "console/ui/UTF8ListBox.h"

#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZText.h"

CUTF8ListBox::CUTF8ListBox(QWidget* parent) : QListWidget(parent), ZWnd(this) {}

int CUTF8ListBox::AddStringUtf8(const std::string& text) {
    addItem(ZText::ToQ(text));
    // addItem appends, so the new entry is the last one: the first string added gets index 0.
    return count() - 1;
}

std::string CUTF8ListBox::GetTextUtf8(int index) const {
    // item() gives null for an index out of range, which becomes an empty string.
    const QListWidgetItem* entry = item(index);
    return entry ? ZText::FromQ(entry->text()) : std::string();
}

int CUTF8ListBox::MessageBoxUtf8(const std::string& text, const std::string& caption,
                                 unsigned type) {
    return ZServices::MessageBox().Show(this, text, caption, type);
}
