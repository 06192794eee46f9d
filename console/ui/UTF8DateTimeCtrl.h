#pragma once

#include "platform/ui/ZWnd.h"

#include <QDateTimeEdit>

#include <string>

// A date and time control whose texts (shown text and format) are UTF-8.
class CUTF8DateTimeCtrl : public QDateTimeEdit, public ZWnd {
public:
    explicit CUTF8DateTimeCtrl(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;

    // The display format, in Qt's date-time format letters.
    virtual void SetFormatUtf8(const std::string& format);
};
