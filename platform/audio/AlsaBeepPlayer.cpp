#include "platform/audio/AlsaBeepPlayer.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

// ALSA writes its own complaints to the standard error stream (a machine without a sound card
// gives several lines for each open); the caller gets the error number and logs it instead.
void QuietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
               const char* /*format*/, ...) {}

void SilenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsa); });
}

}  // namespace

AlsaBeepPlayer::AlsaBeepPlayer(std::string device) : m_device(std::move(device)) {}

AlsaBeepPlayer::~AlsaBeepPlayer() {
    Close();
}

IBeepPlayer::Status AlsaBeepPlayer::Open(const Format& format) {
    Close();
    if (format.channels == 0 || format.sampleRate == 0) {
        return {-EINVAL, "bad sample format"};
    }
    SilenceAlsaOnce();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking while opening: a device another program holds must not stall the caller.
    int result = snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        return {result, "open sound device"};
    }
    result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                format.channels, format.sampleRate, 1, kLatencyUs);
    if (result < 0) {
        snd_pcm_close(pcm);
        return {result, "set sample format"};
    }
    // Playing waits for the device: the sound thread is there to wait.
    result = snd_pcm_nonblock(pcm, 0);
    if (result < 0) {
        snd_pcm_close(pcm);
        return {result, "switch to blocking writes"};
    }
    m_pcm = pcm;
    m_channels = format.channels;
    return {};
}

IBeepPlayer::Status AlsaBeepPlayer::Play(const int16_t* samples, size_t frameCount) {
    if (m_pcm == nullptr) {
        return {-ENODEV, "device not open"};
    }
    int result = snd_pcm_prepare(m_pcm);
    if (result < 0) {
        return {result, "prepare device"};
    }
    size_t done = 0;
    while (done < frameCount) {
        const snd_pcm_sframes_t written =
            snd_pcm_writei(m_pcm, samples + done * m_channels, frameCount - done);
        if (written < 0) {
            // An underrun or a suspended device is recovered once; anything else ends the block.
            result = snd_pcm_recover(m_pcm, static_cast<int>(written), 1);
            if (result < 0) {
                snd_pcm_drop(m_pcm);
                return {result, "write samples"};
            }
            continue;
        }
        done += static_cast<size_t>(written);
    }
    result = snd_pcm_drain(m_pcm);
    if (result < 0) {
        snd_pcm_drop(m_pcm);
        return {result, "drain device"};
    }
    return {};
}

void AlsaBeepPlayer::Close() {
    if (m_pcm != nullptr) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
}
