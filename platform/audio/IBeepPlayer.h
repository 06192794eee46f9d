#pragma once

#include <cstddef>
#include <cstdint>

// What a sound output does for the console's short signal tones: open the default output for
// 16-bit interleaved samples, play a block of frames to its end, close. Open may be called on any
// thread and never waits for a busy device; Play and Close belong to the one thread that plays
// (the sound thread), which must not share the player with another.
class IBeepPlayer {
public:
    struct Format {
        uint32_t sampleRate = 44100;
        uint16_t channels = 2;
    };

    // The outcome of a call: code 0 is success, anything else the back-end's error number, with
    // the step that failed as a text of its own (never null).
    struct Status {
        int code = 0;
        const char* step = "";
        bool Ok() const { return code == 0; }
    };

    virtual ~IBeepPlayer() = default;

    virtual Status Open(const Format& format) = 0;
    // Plays frameCount frames of interleaved signed 16-bit samples (channels per frame as opened)
    // and returns once they have been played; a failure leaves the player ready for the next
    // block.
    virtual Status Play(const int16_t* samples, size_t frameCount) = 0;
    // Lets the device go; a player that is not open does nothing.
    virtual void Close() = 0;
};
