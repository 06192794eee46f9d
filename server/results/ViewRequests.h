#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>

class CMessage;

// The result manager's door to its named views: the clients' view requests (list, subscribe,
// unsubscribe) go in and the answer comes back; the subscriptions of one client, or all views,
// can be dropped. The view generator of server/views is the one implementation; the result
// manager knows only this, so that the views may read the result tables.
//
// Used on the result manager's thread.
class CViewRequests {
public:
    // The handle that stands for every subscription of an address. Handles are 32-bit, so no
    // client's own handle can be mistaken for it.
    static constexpr int64_t kAnyHandle = -1;

    virtual ~CViewRequests() = default;

    // Messages 0x8020-0x8022 of the module: the reply to a view list, null for the others,
    // which send their own answers.
    virtual std::unique_ptr<CMessage> OnMessage(CMessage& message) = 0;
    // Ends the subscriptions of the address with that handle (every one with kAnyHandle); views
    // left without subscribers go.
    virtual void RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                                  int64_t handle) = 0;
    // Every view goes, without a word to its subscribers.
    virtual void DeleteAllViews() = 0;
};
