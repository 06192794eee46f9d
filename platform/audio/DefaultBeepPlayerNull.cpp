/*
 * Gives the caller a player whose Open and Play report kNoDevice.
 */
#include "platform/audio/DefaultBeepPlayer.h"

#include "platform/audio/NullBeepPlayer.h"

std::unique_ptr<IBeepPlayer> CreateDefaultBeepPlayer() {
    return std::make_unique<NullBeepPlayer>();
}
