#pragma once

#include <QPixmap>

// The PNG picture of the resource id (ZResources::GetPicture); false, and the pixmap left as it
// was, when the console has no such picture or it cannot be read. User interface thread.
bool LoadResourcePixmap(int id, QPixmap& picture);
