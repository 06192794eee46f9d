/*
 * Stores text in a QLineEdit as UTF-8 and builds the number forms on the same text functions, so
 * an override of those also affects the numbers.
 */
#include "console/ui/UTF8Edit.h"

#include "platform/ui/ZText.h"

#include <cstdlib>

CUTF8Edit::CUTF8Edit(QWidget* parent) : QLineEdit(parent), ZWnd(this) {}

void CUTF8Edit::SetWindowTextUtf8(const std::string& text) {
    setText(ZText::ToQ(text));
}

std::string CUTF8Edit::GetWindowTextUtf8() const {
    return ZText::FromQ(text());
}

void CUTF8Edit::SetUInt64Text(uint64_t value) {
    SetWindowTextUtf8(std::to_string(value));
}

int64_t CUTF8Edit::GetInt64Text() const {
    const std::string text = GetWindowTextUtf8();
    // strtoll stops at the int64_t limits when the number is out of range; "12ab" gives 12.
    return std::strtoll(text.c_str(), nullptr, 10);
}

void CUTF8Edit::SetCueBannerUtf8(const std::string& text) {
    setPlaceholderText(ZText::ToQ(text));
}
