/*
 * Decodes a picture's bytes from ZResources into a local pixmap first, because loading straight
 * into the caller's could lose its old picture on failure.
 */
#include "platform/ui/ZResourcePixmap.h"

#include "platform/ui/ZResources.h"

bool LoadResourcePixmap(int id, QPixmap& picture) {
    const std::string png = ZResources::Instance().GetPicture(id);
    QPixmap loaded;
    if (png.empty() || !loaded.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                            static_cast<uint>(png.size()), "PNG")) {
        return false;
    }
    picture = loaded;
    return true;
}
