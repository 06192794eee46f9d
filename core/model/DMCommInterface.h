#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CDMCommObserver;
class CDMDecoder;
class CMessage;

// What the decoder and port lists and the observers ask of the client of the server's virtual
// decoder manager (module 3): its messages, its observers and its decoders.
class CDMCommInterface {
public:
    CDMCommInterface() = default;
    CDMCommInterface(const CDMCommInterface&) = delete;
    CDMCommInterface& operator=(const CDMCommInterface&) = delete;
    virtual ~CDMCommInterface();

    // A new message with the id, addressed to module 3 of the connected server; null while the
    // client has no server, so that nothing is sent to a made-up address. The caller fills it
    // and sends it through its module.
    virtual std::unique_ptr<CMessage> NewMessage(uint16_t id) = 0;
    // Calls call(observer) for every observer. Observers may attach and detach from inside the
    // call: each one still attached when its turn comes is called once.
    virtual void ForEachObserver(const std::function<void(CDMCommObserver&)>& call) = 0;
    // The observer is kept once; neither owns the other.
    virtual void AddObserver(CDMCommObserver* observer) = 0;
    virtual void RemoveObserver(CDMCommObserver* observer) = 0;
    // The decoder of that id from the client's decoder list, or null.
    virtual CDMDecoder* FindDecoder(uint32_t decoderId) = 0;

    // The names the observer's list of clients calls.
    void Attach(CDMCommObserver* observer) { AddObserver(observer); }
    void Detach(CDMCommObserver* observer) { RemoveObserver(observer); }
};
