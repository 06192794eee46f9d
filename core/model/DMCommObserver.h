#pragma once

#include "core/model/DMCommInterface.h"

#include <cstdint>

class CDMDecoder;
class CDMPort;

// A class that shows the ports and decoders of the server's virtual decoder manager derives
// from it and implements the notifications it needs; the others do nothing. The decoder
// manager's client walks its observers for the port and decoder lists. Records handed to a
// notification belong to the lists: an observer that wants to keep one copies it.
class CDMCommObserver {
public:
    CDMCommObserver() = default;
    CDMCommObserver(const CDMCommObserver&) = delete;
    CDMCommObserver& operator=(const CDMCommObserver&) = delete;
    virtual ~CDMCommObserver();

    // The whole port list arrived.
    virtual void OnPortsRefreshed() {}
    virtual void OnPortAdded(CDMPort* /*port*/) {}
    virtual void OnPortChanged(CDMPort* /*port*/) {}
    // The port is freed after the call.
    virtual void OnPortRemoved(CDMPort* /*port*/) {}
    virtual void OnDecoderAdded(CDMDecoder* /*decoder*/) {}
    virtual void OnDecoderChanged(CDMDecoder* /*decoder*/) {}
    // The decoder reports to another timeline (or moved to another link).
    virtual void OnDecoderTimelineChanged(CDMDecoder* /*decoder*/, uint32_t /*oldTimelineId*/) {}
    virtual void OnDecoderSecondTimelineChanged(CDMDecoder* /*decoder*/,
                                                uint32_t /*oldSecondTimelineId*/) {}
    // The decoder's clock values changed.
    virtual void OnDecoderStateChanged(CDMDecoder* /*decoder*/) {}
};

// Calls call(observer) for every observer of the client, walking with the client's cursor.
template <typename Call>
void NotifyDMCommObservers(CDMCommInterface& comm, Call call) {
    for (CDMCommObserver* observer = comm.GetFirstObserver(); observer != nullptr;
         observer = comm.GetNextObserver()) {
        call(*observer);
    }
}
