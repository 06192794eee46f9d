/*
 * Converts tab texts between UTF-8 and Qt; the control's own window text is kept apart from them,
 * in the Qt window title.
 */
#include "console/ui/UTF8TabCtrl.h"

#include "platform/ui/ZText.h"

CUTF8TabCtrl::CUTF8TabCtrl(QWidget* parent) : QTabBar(parent), ZWnd(this) {}

void CUTF8TabCtrl::SetWindowTextUtf8(const std::string& text) {
    setWindowTitle(ZText::ToQ(text));
}

std::string CUTF8TabCtrl::GetWindowTextUtf8() const {
    return ZText::FromQ(windowTitle());
}

int CUTF8TabCtrl::InsertItemUtf8(int index, const std::string& text) {
    return insertTab(index, ZText::ToQ(text));
}

std::string CUTF8TabCtrl::GetItemTextUtf8(int index) const {
    // tabText gives an empty string for an index out of range.
    return ZText::FromQ(tabText(index));
}
