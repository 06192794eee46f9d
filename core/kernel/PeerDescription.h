#pragma once

#include "core/kernel/PeerIdentity.h"

#include <memory>

class CLinkDelivery;
class CZelMessageQueue;

// The process at the other end of a kernel link, as far as it is known when the link is made,
// and the kernel the link reports to.
struct PeerDescription : PeerIdentity {
    // The own kernel thread: receives the link's messages, notifications and log items.
    CZelMessageQueue* kernel = nullptr;
    // Where the link hands messages for the own modules straight to them; none sends every
    // message through the kernel thread.
    std::shared_ptr<CLinkDelivery> delivery = nullptr;
};
