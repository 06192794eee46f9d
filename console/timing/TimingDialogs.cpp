#include "console/timing/TimingDialogs.h"

void RegisterTimingDialogs() {
    // The timing tab's windows open one another directly; none of them is asked for by name yet.
}
