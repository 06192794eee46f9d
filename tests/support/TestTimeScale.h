#pragma once

#include <chrono>

// The time-outs of tests that wait on threads and processes, stretched for a slow or busy
// machine: each test kit keeps its time-outs in one place and passes them through here, which
// multiplies them by TRAMOX_TEST_TIME_SCALE (a positive number; 1 when unset or unreadable).
// A time-out only bounds a wait for a condition, so a larger one costs time only when a test
// fails.
double TestTimeScale();
std::chrono::milliseconds ScaledTimeout(std::chrono::milliseconds timeout);
