#pragma once

#include "platform/ui/ZWnd.h"

#include <QDialog>

#include <string>

// A dialog whose caption and message boxes take UTF-8.
class CUTF8Dialog : public QDialog, public ZWnd {
public:
    explicit CUTF8Dialog(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
    // The message box of the dialog; the button pressed.
    virtual int MessageBoxUtf8(const std::string& text, const std::string& caption, unsigned type);
};
