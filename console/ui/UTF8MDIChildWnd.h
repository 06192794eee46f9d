#pragma once

#include "platform/ui/ZWnd.h"

#include <QMdiSubWindow>

#include <string>

// A child frame of the main window whose title is UTF-8.
class CUTF8MDIChildWnd : public QMdiSubWindow, public ZWnd {
public:
    explicit CUTF8MDIChildWnd(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
};
