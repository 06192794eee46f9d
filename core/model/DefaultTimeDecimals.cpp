/*
 * Holds one process-wide number per index in relaxed atomics, each independent of the others.
 */
#include "core/model/DefaultTimeDecimals.h"

#include <array>
#include <atomic>

namespace {

constexpr int kStartDecimals = 3;

std::array<std::atomic<int>, 4> g_decimals{kStartDecimals, kStartDecimals, kStartDecimals,
                                            kStartDecimals};

}  // namespace

// An index of 4 or more gives 3, even after SetDefaultTimeDecimals(4) has changed the four
// entries.
int GetDefaultTimeDecimals(size_t index) {
    return index < g_decimals.size() ? g_decimals[index].load(std::memory_order_relaxed)
                                     : kStartDecimals;
}

void SetDefaultTimeDecimals(int decimals) {
    for (std::atomic<int>& entry : g_decimals) {
        entry.store(decimals, std::memory_order_relaxed);
    }
}
