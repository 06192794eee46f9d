#pragma once

#include "platform/ui/ZWnd.h"

#include <QListWidget>

#include <string>

// A list box whose texts are UTF-8.
class CUTF8ListBox : public QListWidget, public ZWnd {
public:
    explicit CUTF8ListBox(QWidget* parent = nullptr);

    // Appends the text; its index.
    virtual int AddStringUtf8(const std::string& text);
    virtual std::string GetTextUtf8(int index) const;
    virtual int MessageBoxUtf8(const std::string& text, const std::string& caption, unsigned type);
};
