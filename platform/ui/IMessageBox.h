#pragma once

#include <string>

class QWidget;

// Shows a message to the operator and returns the button pressed (IDOK ...). The style holds the
// MB_* buttons, icon and default button. Texts come translated. User interface thread.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual int Show(QWidget* owner, const std::string& text, const std::string& caption,
                     unsigned style) = 0;
};
