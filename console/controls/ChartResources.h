#pragma once

#include "platform/ui/ZImageList.h"

#include <QCursor>

// The cursor of the resource id, or the standard shape when the console has no such cursor.
QCursor LoadChartCursor(int resourceId, Qt::CursorShape fallback);
// The 16 x 16 pictures cut from the picture strip of the resource id, magenta transparent; an
// empty list when the console has no such picture.
ZImageList LoadChartImages(int resourceId);
