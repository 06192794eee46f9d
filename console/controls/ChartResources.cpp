/*
 * Loads the charts' cursors and picture strips by resource id; the cursor starts out as the
 * fallback shape, and a negative picture id is turned away before loading.
 */
#include "console/controls/ChartResources.h"

#include "console/ui/ZelPng.h"
#include "platform/ui/ZResourceCursor.h"

QCursor LoadChartCursor(int resourceId, Qt::CursorShape fallback) {
    QCursor cursor(fallback);
    LoadResourceCursor(resourceId, cursor);
    return cursor;
}

ZImageList LoadChartImages(int resourceId) {
    CZelPng png;
    if (resourceId < 0 || !png.LoadResource(resourceId)) {
        return ZImageList(16, 16);
    }
    return ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                 RGB(255, 0, 255));
}
