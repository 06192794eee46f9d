#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

namespace dbg {

// One frame of a stack walk: its program counter and the name of the function it lies in
// (a symbol of the program or of a shared library; null when there is none).
struct call_frame {
    uintptr_t addr = 0;
    const char* function = nullptr;
};

// The frames of the calling thread's stack, innermost first, that lie below the frame the
// given context stands for. Holds no heap memory and takes no lock of its own, so a
// fatal-signal handler can walk with it once PrepareWalk has run.
class call_stack {
public:
    static constexpr size_t kMaxFrames = 128;

    // maxFrames 0: as many as fit.
    call_stack(const ucontext_t& context, size_t maxFrames);

    // Loads the unwinder before the first walk, which a signal handler must not do.
    static void PrepareWalk();

    size_t size() const { return m_count; }
    const call_frame& operator[](size_t index) const { return m_frames[index]; }

private:
    call_frame m_frames[kMaxFrames];
    size_t m_count = 0;
};

}  // namespace dbg
