#pragma once

#include "core/kernel/PeerIdentity.h"

class CZelMessageQueue;

// The process at the other end of a kernel link, as far as it is known when the link is made,
// and the kernel the link reports to.
struct PeerDescription : PeerIdentity {
    // The own kernel thread: receives the link's messages, notifications and log items.
    CZelMessageQueue* kernel = nullptr;
};
