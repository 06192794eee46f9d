#pragma once

#include <cstdint>
#include <memory>

class CDMCommObserver;
class CDMDecoder;
class CMessage;

// What the decoder and port lists ask of the client of the server's virtual decoder manager
// (module 3): its messages, its observers and its decoders.
class CDMCommInterface {
public:
    CDMCommInterface() = default;
    CDMCommInterface(const CDMCommInterface&) = delete;
    CDMCommInterface& operator=(const CDMCommInterface&) = delete;
    virtual ~CDMCommInterface();

    // A new message with the id, addressed to module 3 of the connected server; the caller
    // fills it and sends it through its module.
    virtual std::unique_ptr<CMessage> NewMessage(uint16_t id) = 0;
    // Walk the client's observers with the client's own cursor; null at the end.
    virtual CDMCommObserver* GetFirstObserver() = 0;
    virtual CDMCommObserver* GetNextObserver() = 0;
    // The decoder of that id from the client's decoder list, or null.
    virtual CDMDecoder* FindDecoder(uint32_t decoderId) = 0;
};
