/*
 * Gives the caller an unopened ALSA player, so no device is touched yet.
 */
#include "platform/audio/DefaultBeepPlayer.h"

#include "platform/audio/AlsaBeepPlayer.h"

std::unique_ptr<IBeepPlayer> CreateDefaultBeepPlayer() {
    return std::make_unique<AlsaBeepPlayer>();
}
