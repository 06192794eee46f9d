#pragma once

class CData;
class CMessage;

// What the result model's tracks, events and runs need of the module that keeps them: sending
// the changes they apply on to the module's clients, resetting the clients, and the data store
// they live in. The result manager is the one host; tests give the model their own.
//
// Used on the host module's thread.
class CResultModelHost {
public:
    virtual ~CResultModelHost() = default;

    // A copy to every full client and, unless fullOnly, to every light client; the caller keeps
    // the message.
    virtual void Broadcast(const CMessage& message, bool fullOnly) = 0;
    // Every view is deleted, every client told (message 1) and dropped.
    virtual void ResetClients() = 0;
};
