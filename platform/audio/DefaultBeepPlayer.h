#pragma once

#include "platform/audio/IBeepPlayer.h"

#include <memory>

// The player of this build: the ALSA player on the default device where the build found ALSA,
// else the null player. The file that defines it is chosen by the build.
std::unique_ptr<IBeepPlayer> CreateDefaultBeepPlayer();
