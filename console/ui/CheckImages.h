#pragma once

#include "platform/ui/ZImageList.h"

// The two 16 x 16 pictures of a list whose rows are ticked: image 0 an empty box, image 1 a
// ticked one.
ZImageList CheckImages();
