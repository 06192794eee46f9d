/*
 * Plays short beeps on a separate thread, so that the caller only counts up a request and returns.
 * Initialize opens the device, builds the tone and starts Run; Play raises m_pending and wakes the
 * thread, which takes one request per period. The mutex guards m_pending and m_stop, while the
 * tone is written before the thread starts and only read afterwards.
 */
#include "console/timing/PassingBeep.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "platform/audio/DefaultBeepPlayer.h"

#include <chrono>
#include <cmath>
#include <string>
#include <system_error>

CPassingBeep::CPassingBeep(std::unique_ptr<IBeepPlayer> player)
    : m_player(player != nullptr ? std::move(player) : CreateDefaultBeepPlayer()) {}

CPassingBeep::~CPassingBeep() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so that the thread cannot miss it between testing its condition
            // and going to sleep.
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // A failed Initialize leaves this false, and the device is then not closed a second time.
    if (m_ready) {
        m_player->Close();
        Log("Passing beep thread stopped", 0);
        DebugPrint("#*#*Passing beep thread stopped\r\n");
    }
}

std::vector<int16_t> CPassingBeep::MakeTone() {
    std::vector<int16_t> tone(kToneFrames * kChannels);
    // One period is 44100 / 2000 = 22.05 frames, so the 1764 frames of a beep hold 80 whole
    // periods and end close to a zero crossing.
    const float step = static_cast<float>(2.0 * 3.14159265358979 * kFrequencyHz);
    for (size_t i = 0; i < kToneFrames; ++i) {
        // The phase in single precision and the sine in double, rounded to single precision, so
        // the samples are the same on every computer.
        const float x = (static_cast<float>(i) / static_cast<float>(kSampleRate)) * step;
        const auto s = static_cast<float>(std::sin(static_cast<double>(x)));
        // The factor 32767 keeps the range from -1 to 1 within 16 bits.
        const auto v = static_cast<int16_t>(s * 32767.0F);
        tone[i * kChannels] = v;
        tone[i * kChannels + 1] = v;
    }
    return tone;
}

void CPassingBeep::Log(const char* text, int code) const {
    if (m_log != nullptr) {
        m_log->WriteLog(kLogCategory, text, kLogLevel, static_cast<uint32_t>(code));
    }
}

bool CPassingBeep::Initialize(CVxLogWriter* log) {
    if (m_ready) {
        return true;
    }
    // Stored before the device is opened so that a failure can be logged.
    m_log = log;
    DebugPrint("#*#*Initializing passing beep class\r\n");
    const IBeepPlayer::Status opened = m_player->Open({kSampleRate, kChannels});
    if (!opened.Ok()) {
        Log((std::string("Failed to initialize sound device: ") + opened.step).c_str(),
            opened.code);
        return false;
    }
    m_tone = MakeTone();
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_pending = 0;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        // std::thread throws when no thread can be started; closing the device here lets a later
        // Initialize begin afresh.
        m_player->Close();
        Log("Error starting passing beep thread", error.code().value());
        return false;
    }
    Log("Passing beep thread started", 0);
    DebugPrint("#*#*Passing beep thread started\r\n");
    m_ready = true;
    return true;
}

bool CPassingBeep::Play() {
    if (!m_ready) {
        Log("Trying to play beep while not initialized", 0);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_pending >= kMaxPending) {
            // The queue is full: this beep is dropped, as a full semaphore would.
            return true;
        }
        ++m_pending;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    m_wake.notify_one();
    return true;
}

uint32_t CPassingBeep::GetPending() const {
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void CPassingBeep::Run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending > 0; });
        // Checked before the count, so requests still waiting at the stop are abandoned.
        if (m_stop) {
            return;
        }
        --m_pending;
        const Clock::time_point started = Clock::now();
        // Released while the device plays, so that Play and GetPending do not wait for the sound.
        lock.unlock();
        // A failed block is not retried: the next passing asks again.
        m_player->Play(m_tone.data(), kBeepFrames);
        lock.lock();
        // The rest of the period, cut short only by the stop.
        const Clock::time_point next = started + std::chrono::milliseconds(kPeriodMs);
        // A new request wakes this wait but does not end it. If playing took 40 ms, 45 ms remain;
        // if it took more than 85 ms, the next beep starts at once.
        if (m_wake.wait_until(lock, next, [this] { return m_stop; })) {
            return;
        }
    }
}
