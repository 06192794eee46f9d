/*
 * Fills the console's dialog factory by calling one registration function per subsystem; the
 * windows of a further subsystem become known only through a further call here.
 */
#include "console/program/ConsoleSubsystems.h"

#include "console/championship/ChampionshipDialogs.h"
#include "console/decoders/DecoderDialogs.h"
#include "console/events/EventDialogs.h"
#include "console/exchange/ExchangeDialogs.h"
#include "console/setup/SetupDialogs.h"
#include "console/timing/TimingDialogs.h"

void RegisterConsoleSubsystems() {
    RegisterDecoderDialogs();
    RegisterChampionshipDialogs();
    RegisterExchangeDialogs();
    RegisterTimingDialogs();
    RegisterEventDialogs();
    RegisterSetupDialogs();
}
