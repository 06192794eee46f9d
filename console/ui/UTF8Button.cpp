/*
 * Converts a button's text between the program's UTF-8 strings and Qt's strings through ZText.
 */
#include "console/ui/UTF8Button.h"

#include "platform/ui/ZText.h"

CUTF8Button::CUTF8Button(QWidget* parent) : QPushButton(parent), ZWnd(this) {}

void CUTF8Button::SetWindowTextUtf8(const std::string& text) {
    setText(ZText::ToQ(text));
}

std::string CUTF8Button::GetWindowTextUtf8() const {
    return ZText::FromQ(text());
}
