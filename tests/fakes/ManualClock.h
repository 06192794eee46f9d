#pragma once

// The manual clock is the race replay's clock as well; the tests keep reaching it here.
#include "core/foundation/ManualClock.h"
