#pragma once

#include "platform/ui/ZBitmap.h"

// The hatched strips a selected drawing object is framed with: a horizontal strip of 64 × 4
// pixels and a vertical one of 4 × 64, stretched along the object's sides. One pair serves every
// object of a screen.
struct CSelectionBitmaps {
    static constexpr int kHorizontalId = 17703;
    static constexpr int kVerticalId = 17705;
    static constexpr int kLength = 64;
    static constexpr int kThickness = 4;

    ZBitmap horizontal;
    ZBitmap vertical;

    // The two strips from the console's pictures (empty, logged, when they are missing).
    static CSelectionBitmaps Load();
    bool IsEmpty() const { return horizontal.IsEmpty() || vertical.IsEmpty(); }
};
