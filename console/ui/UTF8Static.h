#pragma once

#include "platform/ui/ZWnd.h"

#include <QLabel>

#include <string>

// A static text control whose text is UTF-8.
class CUTF8Static : public QLabel, public ZWnd {
public:
    explicit CUTF8Static(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
};
