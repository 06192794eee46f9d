#pragma once

#include <cstdint>
#include <functional>

class CCMCommObserver;

// What the timing windows ask of the console's client of the camera server (module 521): whether
// the server is connected and runs a backup finish camera, the frames around a passing, and the
// observers that hear the answers. User interface thread.
class CCMCommInterface {
public:
    // The camera in the top byte of a frame request's count word.
    static constexpr uint32_t kFinishCamera = 0;
    static constexpr uint32_t kBackupCamera = 1;
    static constexpr uint32_t kCameraShift = 24;
    // The time kind of a frame request.
    static constexpr uint32_t kRtcTime = 0;
    static constexpr uint32_t kUtcTime = 1;

    CCMCommInterface() = default;
    CCMCommInterface(const CCMCommInterface&) = delete;
    CCMCommInterface& operator=(const CCMCommInterface&) = delete;
    virtual ~CCMCommInterface();

    // Set by the camera server's hello, cleared by its goodbye or a lost connection.
    virtual bool IsConnected() const = 0;
    // The hello's word: the server also runs a backup finish camera.
    virtual bool HasBackupCamera() const = 0;
    // Message 544 to the camera server: the request id comes back with the frames; the count word
    // holds the frame count in its low bits and the camera in its top byte; the time (UTC or the
    // decoder clock's, by the time kind) in microseconds.
    virtual void RequestFrames(uint64_t requestId, uint32_t countWord, uint32_t timeKind,
                               int64_t time) = 0;
    // Calls call(observer) for every observer. Observers may attach and detach from inside the
    // call: each one still attached when its turn comes is called once.
    virtual void ForEachObserver(const std::function<void(CCMCommObserver&)>& call) = 0;
    // The observer is kept once; neither owns the other.
    virtual void AddObserver(CCMCommObserver* observer) = 0;
    virtual void RemoveObserver(CCMCommObserver* observer) = 0;

    // The names the observer's list of clients calls.
    void Attach(CCMCommObserver* observer) { AddObserver(observer); }
    void Detach(CCMCommObserver* observer) { RemoveObserver(observer); }

    // The count word of a request for that many frames of that camera.
    static constexpr uint32_t CountWord(uint32_t camera, uint32_t frames) {
        return (camera << kCameraShift) | (frames & ((1u << kCameraShift) - 1));
    }
};
