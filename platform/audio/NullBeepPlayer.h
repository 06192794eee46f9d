#pragma once

#include "platform/audio/IBeepPlayer.h"

// The player of a build without a sound back-end: there is no device, so Open always fails and
// nothing is ever played.
class NullBeepPlayer : public IBeepPlayer {
public:
    static constexpr int kNoDevice = -1;

    Status Open(const Format& format) override;
    Status Play(const int16_t* samples, size_t frameCount) override;
    void Close() override {}
};
