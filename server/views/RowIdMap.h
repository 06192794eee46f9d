#pragma once

#include "core/foundation/IdMap.h"

class CBaseViewRow;

// A view's rows by row id. A rebuild empties and refills it with thousands of rows; emptying
// keeps the array, so the next rebuild allocates nothing.
//
// Used on the thread of its view.
using CRowIdMap = CIdMap<CBaseViewRow*, nullptr>;
