#pragma once

#include "console/ui/UTF8ComboBox.h"

// The combo box whose entries carry pictures; its texts are UTF-8 as the plain one's.
class CUTF8ComboBoxEx : public CUTF8ComboBox {
public:
    explicit CUTF8ComboBoxEx(QWidget* parent = nullptr);
};
