#pragma once

#include <cstdint>

// What the kernel tells the application: the id of a notification message (to module 0) that the
// kernel and the containers post to the kernel observer's queue. A vocabulary of its own, apart
// from the message ids, so that no notification is taken for a message of the same number.
enum class KernelNotification : uint16_t {
    kKernelReady = 0,              // the services started
    kKernelInfo = 1,               // discovery found a kernel (its description)
    kModuleMessages = 2,           // a module without a thread of its own has messages waiting
    kProcessConnected = 3,         // a link to another process came up (ProcessNotification)
    kConnectionAttemptFailed = 4,  // an outgoing link could not be opened (ConnectionFailure)
    kProcessDisconnected = 5,      // a link to another process ended (ProcessNotification)
    kTimeSynchronised = 6,         // the server's clock was followed (its seconds)
    kModuleStartFinished = 7,      // a module of the own process finished its start (its id)
    kAllModulesStopped = 8,        // the shutdown stopped every module
    kConnectionReady = 9,          // the peer described itself (ProcessAddress)
    kVersionMismatch = 10,         // a peer answered with another package word
    kLanguageSelected = 11,        // the language changed (its number)
};

// The message id that carries the notification.
constexpr uint16_t NotificationId(KernelNotification notification) {
    return static_cast<uint16_t>(notification);
}
