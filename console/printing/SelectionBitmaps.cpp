/*
 * Renders two picture resources into the bitmaps a selection frame is made of; a picture that does
 * not load leaves its own strip empty.
 */
#include "console/printing/SelectionBitmaps.h"

#include "console/ui/ZelPng.h"

namespace {

ZBitmap LoadStrip(int id, int width, int height) {
    CZelPng picture;
    if (!picture.LoadResource(id)) {
        return {};
    }
    return picture.Render(width, height);
}

}  // namespace

CSelectionBitmaps CSelectionBitmaps::Load() {
    CSelectionBitmaps bitmaps;
    bitmaps.horizontal = LoadStrip(kHorizontalId, kLength, kThickness);
    bitmaps.vertical = LoadStrip(kVerticalId, kThickness, kLength);
    return bitmaps;
}
