#pragma once

#include "platform/ui/ZTypes.h"

// The colour of a passing's signal quality, from red through yellow to green (0x00BBGGRR).
// Modes: 0 strength and 2 hits, on the scale from low to high with yellow at its middle
// (low + (high - low) / 2); 1 strength minus noise, on the fixed points 40, 50 and 60 (low and
// high are not used).
enum class SignalMode : int { kStrength = 0, kStrengthNoise = 1, kHits = 2 };
COLORREF SignalColour(SignalMode mode, int value, int low, int high);
