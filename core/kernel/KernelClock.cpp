#include "core/kernel/KernelClock.h"

#include "core/foundation/Package.h"

#include <chrono>

bool InitialiseSharedClock(CPackage& package) {
    if (!package.IsClockCreator())
        return false;
    using namespace std::chrono;
    const int64_t nowMs =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return package.SetSharedClock(nowMs * 1000 - package.GetCounterTimeUs(),
                                  package.GetTimeZoneBiasUs());
}
