#pragma once

#include <QCursor>

// The cursor of the resource id (ZResources::GetCursor) with its hot spot; false, and the cursor
// left as it was, when the console has no such cursor or its picture cannot be read. User
// interface thread.
bool LoadResourceCursor(int id, QCursor& cursor);
