#include "console/app/HeaderDialogTemplate.h"

#include "platform/ui/ZTypes.h"

ZDialogTemplate HeaderDialogTemplate::Make(int id, std::string caption, int width, int height,
                                           int iconId, int titleId, int subtitleId) {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = id;
    dialog.caption = std::move(caption);
    dialog.rect = ZDialogTemplate::At(0, 0, width, height);
    dialog.controls = {
        {kBandId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, width, 34)},
        {kSeparatorId, Kind::kStatic, "", ZDialogTemplate::At(0, 34, width, 1), SS_ETCHEDHORZ},
        {iconId, Kind::kCustom, "", ZDialogTemplate::At(6, 6, 24, 22), 0, "CZelStatic"},
        {titleId, Kind::kStatic, "", ZDialogTemplate::At(36, 6, width - 42, 10)},
        {subtitleId, Kind::kStatic, "", ZDialogTemplate::At(36, 18, width - 42, 14)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK",
         ZDialogTemplate::At(width - 118, height - 20, 54, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel",
         ZDialogTemplate::At(width - 60, height - 20, 54, 14)},
    };
    return dialog;
}
