#pragma once

#include "platform/ui/ZWnd.h"

#include <QWidget>

#include <string>

// A link control: its window text is UTF-8 ("<a>...</a>"); derived controls draw it.
class CUTF8Link : public QWidget, public ZWnd {
public:
    explicit CUTF8Link(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
};
