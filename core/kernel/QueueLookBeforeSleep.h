#pragma once

#include <chrono>

// How long the owner of a kernel message queue (CZelMessageQueue) with nothing to take looks for
// new posts before it sleeps: the look while its posts come within that time of its starting to
// wait, the glance otherwise.
inline constexpr std::chrono::microseconds kQueueLookBeforeSleep{200};
inline constexpr std::chrono::microseconds kQueueGlanceBeforeSleep{5};
