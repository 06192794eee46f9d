/*
 * Both calls answer with the nonzero kNoDevice, so Ok() is false and the arguments are never read.
 */
#include "platform/audio/NullBeepPlayer.h"

IBeepPlayer::Status NullBeepPlayer::Open(const Format& /*format*/) {
    return {kNoDevice, "no sound output in this build"};
}

IBeepPlayer::Status NullBeepPlayer::Play(const int16_t* /*samples*/, size_t /*frameCount*/) {
    return {kNoDevice, "no sound output in this build"};
}
