#include "console/championship/ChampionshipDialogs.h"

void RegisterChampionshipDialogs() {
    // The championship folder has no window yet: nothing is asked for by name.
}
