/*
 * Keeps the child frame's title in the Qt window title and converts it between UTF-8 and Qt
 * strings.
 */
#include "console/ui/UTF8MDIChildWnd.h"

#include "platform/ui/ZText.h"

CUTF8MDIChildWnd::CUTF8MDIChildWnd(QWidget* parent) : QMdiSubWindow(parent), ZWnd(this) {}

void CUTF8MDIChildWnd::SetWindowTextUtf8(const std::string& text) {
    setWindowTitle(ZText::ToQ(text));
}

std::string CUTF8MDIChildWnd::GetWindowTextUtf8() const {
    return ZText::FromQ(windowTitle());
}
