#include "console/program/ConsoleSubsystems.h"

#include "console/timing/TimingDialogs.h"

void RegisterConsoleSubsystems() {
    RegisterTimingDialogs();
}
