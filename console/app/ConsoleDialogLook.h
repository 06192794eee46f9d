#pragma once

#include "console/ui/ZelStyleTable.h"

#include <string>

class CZelDialog;
class QWidget;

// The looks the console's small dialogs share: the white header band with its picture, bold
// title and subtitle, the style table's fonts, and grey texts standing on a picture.
class ConsoleDialogLook {
public:
    using FontOf = const ZFontSpec& (CZelStyleTable::*)() const;

    // Gives the control the style table's font (bold when no table is installed and a bold one
    // is asked for).
    static void SetStyleFont(QWidget* control, FontOf font);
    // The header of the language, appliance and password dialogs.
    static void SetHeader(CZelDialog& dialog, int band, int icon, int picture, int title,
                          const std::string& titleText, int subtitle,
                          const std::string& subtitleText);
    // A text drawn straight on a picture, in grey.
    static void SetPictureText(QWidget* control);
};
