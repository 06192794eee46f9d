/*
 * Converts between UTF-8 strings and Qt's own at the border of a QDateTimeEdit.
 */
#include "console/ui/UTF8DateTimeCtrl.h"

#include "platform/ui/ZText.h"

#include <QLineEdit>

CUTF8DateTimeCtrl::CUTF8DateTimeCtrl(QWidget* parent) : QDateTimeEdit(parent), ZWnd(this) {}

void CUTF8DateTimeCtrl::SetWindowTextUtf8(const std::string& text) {
    // The text goes straight into the embedded line edit, not through setDateTime.
    lineEdit()->setText(ZText::ToQ(text));
}

std::string CUTF8DateTimeCtrl::GetWindowTextUtf8() const {
    return ZText::FromQ(lineEdit()->text());
}

void CUTF8DateTimeCtrl::SetFormatUtf8(const std::string& format) {
    setDisplayFormat(ZText::ToQ(format));
}
