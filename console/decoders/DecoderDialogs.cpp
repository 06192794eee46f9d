#include "console/decoders/DecoderDialogs.h"

void RegisterDecoderDialogs() {
    // The decoder windows built so far open each other directly: nothing is asked for by name.
}
