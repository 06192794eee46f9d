#pragma once

#include "platform/ui/ZWnd.h"

#include <QPushButton>

#include <string>

// A push button (check box, radio button) whose text is UTF-8.
class CUTF8Button : public QPushButton, public ZWnd {
public:
    explicit CUTF8Button(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
};
