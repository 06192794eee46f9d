#pragma once

#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <optional>
#include <string>

class CBaseTimeline;
class CBaseTrack;
class CConnectionObserver;
class CDMComm;
class CDMDecoder;
class CDMPort;

// One attempt to bring a device into service for a timeline: a decoder loop of the timing
// appliance, a controller or a Quarnet. It decides what to send for the chosen device (the
// assignment of a known decoder, a loop for a decoder without one, a Quarnet, a network port to
// the decoder's address), follows the decoder manager's answers, counts a time-out down on the
// caller's one-second tick, and tells its listener of every change. It holds ids of the records
// it follows, never the records, which belong to the client. User interface thread.
class CDecoderConnection : public CDMCommObserver {
public:
    enum Kind : uint8_t { kDecoder = 0, kController = 1, kQuarnet = 2 };
    enum State : int32_t { kIdle = 0, kOpening = 1, kSearching = 2, kConnected = 3, kFailed = 4 };
    static constexpr int32_t kNoMethod = -1;
    static constexpr int32_t kNetworkMethod = 1;
    static constexpr int64_t kChosenNone = -1;
    static constexpr int64_t kChosenHost = -2;
    // Seconds an attempt waits for a port after Start, and for its device after a port opened.
    static constexpr uint32_t kStartSeconds = 10;
    static constexpr uint32_t kPortSeconds = 20;

    // The client and the listener are not owned; the timeline is null for a Quarnet.
    CDecoderConnection(CDMComm* comm, uint8_t kind, CBaseTrack* track,
                       const CBaseTimeline* timeline);
    // A port the attempt opened stays open.
    ~CDecoderConnection() override;

    void SetListener(CConnectionObserver* listener) { m_listener = listener; }

    // The operator chose a device: true when the wizard may go on. False for a decoder the
    // client doesn't hold and when the operator declines to take a decoder from another
    // timeline (then nothing is sent).
    bool SelectDevice(uint32_t decoderId);
    // The operator typed the decoder's host: the server is asked to find it there.
    bool ConnectByHost(const std::string& host);
    // The progress page became active: a new attempt, unless the device is connected already.
    void Start();
    // Once a second while the progress page shows.
    void Tick();

    bool IsConnected() const { return m_state == kConnected; }
    // The device's id when connected; -1 otherwise.
    int64_t GetConnectedDecoderId() const;
    std::string GetKindName() const { return m_kindName; }
    int32_t GetState() const { return m_state; }
    uint32_t GetCountdown() const { return m_countdown; }
    CBaseTrack* GetTrack() const { return m_track; }
    const CBaseTimeline* GetTimeline() const { return m_timeline; }
    uint8_t GetKind() const { return m_kind; }
    // kNoMethod until a device is chosen or a host given.
    int32_t GetMethod() const { return m_method; }
    // The decoder chosen, kChosenNone or kChosenHost.
    int64_t GetChosenId() const { return m_chosenId; }
    // The device record the attempt follows, chosen or found on its port; none before.
    std::optional<uint32_t> GetDeviceId() const { return m_deviceId; }

    // CDMCommObserver
    void OnPortAdded(CDMPort* port) override { OnPortChanged(port); }
    void OnPortChanged(CDMPort* port) override;
    void OnPortRemoved(CDMPort* port) override;
    void OnDecoderAdded(CDMDecoder* decoder) override { OnDecoderChanged(decoder); }
    void OnDecoderChanged(CDMDecoder* decoder) override;

private:
    // Moves the decoder to the timeline (a decoder loop) or puts the Quarnet in use; nothing for
    // a decoder loop without a timeline, nor for any other pairing of connection kind and device
    // class.
    void AssignToTimeline(const CDMDecoder& decoder);
    // Asks whether to take the decoder from the timeline it serves; true on Yes.
    bool ConfirmTakeOver(const CDMDecoder& decoder) const;
    // A port that belongs to this attempt: its host, and its TCP port when the attempt has one.
    bool IsAttemptPort(const CDMPort& port) const;
    // The port is the attempt's from now on: searching for the device when it is open, failed
    // otherwise.
    void HoldPort(const CDMPort& port);
    void ForgetPort();
    void SetState(int32_t state);
    void Tell();

    CDMComm* m_comm;
    CConnectionObserver* m_listener = nullptr;
    CBaseTrack* m_track;
    const CBaseTimeline* m_timeline;
    int32_t m_method = kNoMethod;
    std::string m_host;
    // 0 while the attempt has none of its own (a host typed by the operator).
    int32_t m_portNumber = 0;
    uint32_t m_countdown = 0;
    uint8_t m_kind;
    std::string m_kindName;
    int64_t m_chosenId = kChosenNone;
    std::optional<uint32_t> m_deviceId;
    std::optional<uint32_t> m_portId;
    int32_t m_state = kIdle;
    // The chosen device is reached through a network port the attempt opens or adopts (not a
    // device the server is asked to create).
    bool m_needsPort = false;
    // The timeline assignment that follows the device found on the attempt's port went out.
    bool m_assignedOnPort = false;
};
