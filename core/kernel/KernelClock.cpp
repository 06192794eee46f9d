#include "core/kernel/KernelClock.h"

#include "core/foundation/Package.h"

#include <chrono>

bool InitialiseSharedClock(CPackage& package) {
    if (!package.IsClockCreator())
        return false;
    using namespace std::chrono;
    // To the microsecond: a clock cut to the millisecond would run up to a millisecond behind
    // the computer's, and whatever this process times on it (the simulated appliance's
    // passings) would happen that much later than the computer says.
    const int64_t nowUs =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return package.SetSharedClock(nowUs - package.GetCounterTimeUs(), package.GetTimeZoneBiasUs());
}
