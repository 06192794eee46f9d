/*
 * Alternates between testing the condition and processing events, with a sleep of 1 ms so that the
 * wait does not spin.
 */
#include "tests/console/kit/EventWait.h"

#include "tests/support/TestTimeScale.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + ScaledTimeout(timeout);
    // Tested before the deadline, so a condition that already holds gives true even with no time
    // left.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
