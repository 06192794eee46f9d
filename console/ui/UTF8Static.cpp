/*
 * Passes the label's text to and from QLabel, converting between UTF-8 and Qt strings.
 */
#include "console/ui/UTF8Static.h"

#include "platform/ui/ZText.h"

CUTF8Static::CUTF8Static(QWidget* parent) : QLabel(parent), ZWnd(this) {}

void CUTF8Static::SetWindowTextUtf8(const std::string& text) {
    setText(ZText::ToQ(text));
}

std::string CUTF8Static::GetWindowTextUtf8() const {
    return ZText::FromQ(text());
}
