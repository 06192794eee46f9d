#include "console/program/ConsoleSubsystems.h"

#include "console/championship/ChampionshipDialogs.h"
#include "console/timing/TimingDialogs.h"

void RegisterConsoleSubsystems() {
    RegisterChampionshipDialogs();
    RegisterTimingDialogs();
}
