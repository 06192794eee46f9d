#pragma once

#include "platform/ui/IMessageBox.h"

// The message box as a QMessageBox, modal to its owner.
class QtMessageBox : public IMessageBox {
public:
    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override;
};
