/*
 * Polls a condition against a steady-clock deadline.
 */
#include "tests/support/WaitUntil.h"

#include "tests/support/TestTimeScale.h"

#include <thread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + ScaledTimeout(timeout);
    // Tested before the deadline, so a zero time-out still checks the condition once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
