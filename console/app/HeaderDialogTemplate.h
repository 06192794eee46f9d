#pragma once

#include "platform/ui/ZDialogTemplate.h"

#include <string>

// The template of a small dialog with the console's header (white band, separator, icon, title
// and subtitle), OK and Cancel at the bottom right; the dialog's own controls go between.
class HeaderDialogTemplate {
public:
    enum ControlId : int { kBandId = 244, kSeparatorId = 246 };

    // Width and height in dialog units.
    static ZDialogTemplate Make(int id, std::string caption, int width, int height, int iconId,
                                int titleId, int subtitleId);
    // One button, Close: the kept one of OK and Cancel (its id and what it does stay) takes the
    // text "lgButton_Close", the other goes.
    static void KeepCloseButton(ZDialogTemplate& dialog, int keptId);
    // The same, the Close button placed at the rectangle (dialog units).
    static void KeepCloseButton(ZDialogTemplate& dialog, int keptId, const ZRect& rect);
};
