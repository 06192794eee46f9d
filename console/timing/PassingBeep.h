#pragma once

#include "platform/audio/IBeepPlayer.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CVxLogWriter;

// The passing counter's beep: a 2000 Hz tone of about 40 ms, played by a sound thread of its own
// so that a burst of passings never stalls the window. The window thread asks for beeps with
// Play, which only posts a request to the sound thread's mailbox; the sound thread takes them one
// at a time and spaces them 85 ms apart, start to start. At most kMaxPending requests wait; more
// are dropped. Destruction posts the stop, which the sound thread takes before any waiting beep,
// and joins it; the device is closed after the join, so nothing touches it afterwards.
// Initialize, Play, IsReady and the destructor belong to one thread (the window's).
class CPassingBeep {
public:
    static constexpr uint32_t kSampleRate = 44100;
    static constexpr uint16_t kChannels = 2;
    // One second of tone is made; a beep plays its first 1764 frames (40 ms).
    static constexpr size_t kToneFrames = 44100;
    static constexpr size_t kBeepFrames = 1764;
    static constexpr double kFrequencyHz = 2000.0;
    // From the start of one beep to the start of the next.
    static constexpr int kPeriodMs = 85;
    static constexpr uint32_t kMaxPending = 100000;
    static constexpr const char* kLogCategory = "passingbeep";
    static constexpr uint8_t kLogLevel = 100;

    // Null: the build's default player.
    explicit CPassingBeep(std::unique_ptr<IBeepPlayer> player = nullptr);
    ~CPassingBeep();
    CPassingBeep(const CPassingBeep&) = delete;
    CPassingBeep& operator=(const CPassingBeep&) = delete;

    // Opens the player and starts the sound thread; true when the beep can play. A failure is
    // written to the log (category "passingbeep", with the player's error number) and leaves the
    // beep not ready. A second call after success returns true at once.
    bool Initialize(CVxLogWriter* log);
    // When ready, posts one beep and returns true at once; otherwise logs "Trying to play beep
    // while not initialized" and returns false.
    bool Play();
    bool IsReady() const { return m_ready; }
    // Beeps asked for and not yet started.
    uint32_t GetPending() const;

    // The whole tone: frame i holds the same sample in both channels.
    static std::vector<int16_t> MakeTone();

private:
    void Run();
    void Log(const char* text, int code) const;

    std::unique_ptr<IBeepPlayer> m_player;  // the sound thread's alone while it runs
    CVxLogWriter* m_log = nullptr;
    std::vector<int16_t> m_tone;
    bool m_ready = false;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    uint32_t m_pending = 0;  // guarded by m_mutex
    bool m_stop = false;     // guarded by m_mutex
};
