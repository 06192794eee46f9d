#pragma once

#include "platform/audio/IBeepPlayer.h"

#include <string>

typedef struct _snd_pcm snd_pcm_t;

// The ALSA back-end: a playback handle on a PCM device ("default" unless told), signed 16-bit
// little-endian interleaved samples, resampled by ALSA where the device wants another rate.
// Opening never waits for a busy device: it fails instead. On a machine without a sound card
// Open fails with ALSA's error number. Thread use as IBeepPlayer says.
class AlsaBeepPlayer : public IBeepPlayer {
public:
    // About two beeps of device buffer: short enough that a beep ends when it should.
    static constexpr unsigned kLatencyUs = 100000;

    explicit AlsaBeepPlayer(std::string device = "default");
    ~AlsaBeepPlayer() override;
    AlsaBeepPlayer(const AlsaBeepPlayer&) = delete;
    AlsaBeepPlayer& operator=(const AlsaBeepPlayer&) = delete;

    Status Open(const Format& format) override;
    Status Play(const int16_t* samples, size_t frameCount) override;
    void Close() override;

    bool IsOpen() const { return m_pcm != nullptr; }

private:
    std::string m_device;
    snd_pcm_t* m_pcm = nullptr;  // owned; closed by Close
    uint16_t m_channels = 0;
};
