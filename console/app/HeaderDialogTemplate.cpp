/*
 * Builds the shared layout of dialogs with the console's header, and can reduce its two buttons to
 * one. Make comes first and the other calls edit the template it returned. Positions follow from
 * the width and height given, in dialog units.
 */
#include "console/app/HeaderDialogTemplate.h"

#include "platform/ui/ZTypes.h"

#include <vector>

ZDialogTemplate HeaderDialogTemplate::Make(int id, std::string caption, int width, int height,
                                           int iconId, int titleId, int subtitleId) {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = id;
    dialog.caption = std::move(caption);
    dialog.rect = ZDialogTemplate::At(0, 0, width, height);
    // This assigns the whole list, so a dialog adds its own controls after Make. For a size of 200
    // by 100, OK spans 82 to 136 and Cancel 140 to 194, both from 80 to 94 down, which leaves a
    // margin of 6.
    dialog.controls = {
        {kBandId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, width, 34)},
        {kSeparatorId, Kind::kStatic, "", ZDialogTemplate::At(0, 34, width, 1), SS_ETCHEDHORZ},
        // The header pictures are drawn 48 pixels square: the slot holds one whole at the
        // console's dialog font, and the texts start to the right of it.
        {iconId, Kind::kCustom, "", ZDialogTemplate::At(5, 2, 35, 30), 0, "CZelStatic"},
        {titleId, Kind::kStatic, "", ZDialogTemplate::At(42, 5, width - 48, 10)},
        {subtitleId, Kind::kStatic, "", ZDialogTemplate::At(45, 15, width - 51, 17)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK",
         ZDialogTemplate::At(width - 118, height - 20, 54, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel",
         ZDialogTemplate::At(width - 60, height - 20, 54, 14)},
    };
    return dialog;
}

void HeaderDialogTemplate::KeepCloseButton(ZDialogTemplate& dialog, int keptId) {
    // The kept id must be IDOK or IDCANCEL: any other value drops OK and renames neither button.
    const int dropped = keptId == IDOK ? IDCANCEL : IDOK;
    std::erase_if(dialog.controls,
                  [dropped](const ZDialogTemplate::Control& c) { return c.id == dropped; });
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == keptId) {
            // Only the text changes, so a kept Cancel remains a plain button and does not become
            // the default one.
            control.text = "lgButton_Close";
        }
    }
}

void HeaderDialogTemplate::KeepCloseButton(ZDialogTemplate& dialog, int keptId, const ZRect& rect) {
    KeepCloseButton(dialog, keptId);
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == keptId) {
            control.rect = rect;
        }
    }
}
