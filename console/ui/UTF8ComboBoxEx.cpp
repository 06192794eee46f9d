#include "console/ui/UTF8ComboBoxEx.h"

CUTF8ComboBoxEx::CUTF8ComboBoxEx(QWidget* parent) : CUTF8ComboBox(parent) {}
