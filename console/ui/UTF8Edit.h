#pragma once

#include "platform/ui/ZWnd.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

// A one-line edit control whose texts are UTF-8, with its number forms.
class CUTF8Edit : public QLineEdit, public ZWnd {
public:
    explicit CUTF8Edit(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
    // The value as an unsigned decimal.
    virtual void SetUInt64Text(uint64_t value);
    // The text read as a signed decimal from its start (leading blanks and a sign allowed,
    // stopping at the first other character); 0 when it starts with no number.
    virtual int64_t GetInt64Text() const;
    // The grey hint shown while the control is empty.
    virtual void SetCueBannerUtf8(const std::string& text);
};
