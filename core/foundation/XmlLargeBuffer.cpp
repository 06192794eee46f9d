#include "core/foundation/XmlLargeBuffer.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
// Below this the advice could cover at most one large page and would not pay for the call.
constexpr size_t kAdviceThreshold = size_t{4} << 20;

}  // namespace

void AdviseLargeBuffer(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (data == nullptr || bytes < kAdviceThreshold) {
        return;
    }
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (last > first) {
        // A refusal leaves small pages, which work as before.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

std::u16string ReserveLargeText(size_t capacity) {
    std::u16string text;
    text.reserve(capacity);
    AdviseLargeBuffer(text.data(), text.capacity() * sizeof(char16_t));
    return text;
}
