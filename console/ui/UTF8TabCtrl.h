#pragma once

#include "platform/ui/ZWnd.h"

#include <QTabBar>

#include <string>

// A tab control whose texts are UTF-8.
class CUTF8TabCtrl : public QTabBar, public ZWnd {
public:
    explicit CUTF8TabCtrl(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
    // Inserts a tab before the index (past the end: at the end); its index.
    virtual int InsertItemUtf8(int index, const std::string& text);
    virtual std::string GetItemTextUtf8(int index) const;
};
