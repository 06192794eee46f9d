#pragma once

#include "console/app/PictureTextLayout.h"

class CZelDialog;

// The texts the splash window and the about box show over their picture: rights line, notice,
// product name, version, build and (about box) release, with their fonts and the grey of texts
// standing on the picture, and moving them where PictureTextLayout puts them.
class PictureDialogTexts {
public:
    enum ControlId : int {
        kProductId = 180,
        kVersionId = 181,
        kRightsId = 214,
        kNoticeId = 215,
        kBuildId = 233,
        kTitleId = 252,
        kReleaseId = 261,
    };
    static constexpr const char* kRightsYear = "2022";

    // Fills the texts from the product package.
    static void Fill(CZelDialog& dialog);
    static PictureTextLayout::Controls Read(const CZelDialog& dialog);
    static void Place(CZelDialog& dialog, const PictureTextLayout::Controls& controls);
};
