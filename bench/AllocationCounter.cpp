/*
 * Replaces the global operator new and delete, single and array forms, so that blocks taken
 * through them pass Allocate and Release. Both count what malloc_usable_size reports, which can
 * exceed the size asked for, in two shared atomics that AllocationCounter reads.
 */
#include "bench/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_allocated{0};
std::atomic<size_t> g_peak{0};

void* Allocate(size_t size) {
    // malloc(0) may return null, which the check below would take for a failed allocation.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const size_t now = g_allocated.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    size_t peak = g_peak.load();
    // A failed exchange loads the current peak into peak, so the loop ends once this total is
    // stored or another at least as high is found.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void Release(void* block) {
    if (block != nullptr) {
        g_allocated.fetch_sub(malloc_usable_size(block));
        std::free(block);
    }
}

}  // namespace

size_t AllocationCounter::Allocated() {
    return g_allocated.load();
}

size_t AllocationCounter::Peak() {
    return g_peak.load();
}

size_t AllocationCounter::ResetPeak() {
    const size_t now = g_allocated.load();
    g_peak.store(now);
    return now;
}

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}
