#include "console/controls/ChartResources.h"

#include "console/ui/ZelPng.h"
#include "platform/ui/ZResources.h"

#include <QPixmap>

QCursor LoadChartCursor(int resourceId, Qt::CursorShape fallback) {
    const ZResources::Cursor found = ZResources::Instance().GetCursor(resourceId);
    QPixmap picture;
    if (!found.png.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(found.png.data()),
                                                   static_cast<uint>(found.png.size()), "PNG")) {
        return QCursor(picture, found.hotSpot.x, found.hotSpot.y);
    }
    return QCursor(fallback);
}

ZImageList LoadChartImages(int resourceId) {
    CZelPng png;
    if (resourceId < 0 || !png.LoadResource(resourceId)) {
        return ZImageList(16, 16);
    }
    return ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                 RGB(255, 0, 255));
}
