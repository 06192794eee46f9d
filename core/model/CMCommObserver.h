#pragma once

#include "core/model/CMCommInterface.h"
#include "core/model/SubjectList.h"

#include <cstdint>
#include <vector>

class CBaseFrameData;

// A window that follows the camera server's client derives from it, implements the
// notifications it needs (the others do nothing) and attaches to the client. Frames handed to a
// notification belong to the message being handled and are freed after the call: an observer
// that wants to keep one copies it. It leaves every client when it is destroyed.
class CCMCommObserver {
public:
    CCMCommObserver() = default;
    CCMCommObserver(const CCMCommObserver&) = delete;
    CCMCommObserver& operator=(const CCMCommObserver&) = delete;
    virtual ~CCMCommObserver();

    // Records the client and attaches to it; each pair is kept once. A null client is ignored.
    void AttachComm(CCMCommInterface* comm);
    void DetachComm(CCMCommInterface* comm);
    // Called only by a dying client: forgets it.
    void SubjectDestroyed(CCMCommInterface* comm);
    bool IsAttachedTo(const CCMCommInterface* comm) const { return m_comms.Contains(comm); }

    // The camera server's hello was handled; its backup-camera word is known from here on.
    virtual void OnCameraConnected() {}
    // Its goodbye, or the connection went.
    virtual void OnCameraDisconnected() {}
    // The answer to a frame request: the request id it was asked with and the frames, none when
    // the server has no recording at that time.
    virtual void OnFramesReceived(uint64_t /*requestId*/,
                                  const std::vector<const CBaseFrameData*>& /*frames*/) {}

private:
    CSubjectList<CCMCommInterface> m_comms;
};

// Calls call(observer) for every observer of the client.
template <typename Call>
void NotifyCMCommObservers(CCMCommInterface& comm, Call call) {
    comm.ForEachObserver([&call](CCMCommObserver& observer) { call(observer); });
}
