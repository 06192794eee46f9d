/*
 * Keeps the link's markup, unparsed, in the Qt window title and converts it on both ways.
 */
#include "console/ui/UTF8Link.h"

#include "platform/ui/ZText.h"

CUTF8Link::CUTF8Link(QWidget* parent) : QWidget(parent), ZWnd(this) {}

void CUTF8Link::SetWindowTextUtf8(const std::string& text) {
    setWindowTitle(ZText::ToQ(text));
}

std::string CUTF8Link::GetWindowTextUtf8() const {
    return ZText::FromQ(windowTitle());
}
