#pragma once

#include <chrono>
#include <functional>

// Runs the user interface thread's events until the condition holds (true) or the time-out,
// scaled by TRAMOX_TEST_TIME_SCALE, passes (false). For widget tests that wait on timers and
// posted events; also usable inside a modal loop.
bool ProcessEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
