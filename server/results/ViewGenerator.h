#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>

class CMessage;

// The named views of the result manager as the module sees them: the client's view requests
// (list, subscription, release) go in, the answer comes back, and the views of a client, or all
// of them, can be dropped. The server's views implement it.
//
// Used on the result manager's thread.
class CViewGenerator {
public:
    virtual ~CViewGenerator() = default;

    // The answer to a view request, or null.
    virtual std::unique_ptr<CMessage> HandleMessage(CMessage& message) = 0;
    virtual void DeleteAllViews() = 0;
    virtual void DeleteViewsFor(uint16_t module, uint32_t process, ComputerId computer) = 0;
};
