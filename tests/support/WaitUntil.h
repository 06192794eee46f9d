#pragma once

#include <chrono>
#include <functional>

// Polls the condition every 2 ms until it holds (true) or the time-out, scaled by
// TRAMOX_TEST_TIME_SCALE, passes (false).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
