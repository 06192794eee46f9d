/*
 * Decodes a cursor's bytes from ZResources into a local pixmap and assigns the caller's cursor
 * last, which is why a failed load cannot disturb it.
 */
#include "platform/ui/ZResourceCursor.h"

#include "platform/ui/ZResources.h"

#include <QPixmap>

bool LoadResourceCursor(int id, QCursor& cursor) {
    const ZResources::Cursor found = ZResources::Instance().GetCursor(id);
    QPixmap picture;
    if (found.png.empty() ||
        !picture.loadFromData(reinterpret_cast<const uchar*>(found.png.data()),
                              static_cast<uint>(found.png.size()), "PNG")) {
        return false;
    }
    cursor = QCursor(picture, found.hotSpot.x, found.hotSpot.y);
    return true;
}
