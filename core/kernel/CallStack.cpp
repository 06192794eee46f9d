#include "core/kernel/CallStack.h"

#include "core/kernel/MachineContext.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace dbg {

// Not inlined, so the walk's own frame is always the first one reported.
__attribute__((noinline)) call_stack::call_stack(const ucontext_t& context, size_t maxFrames) {
    // Room for the walk's own frames and the signal frame above the context's frame.
    void* pcs[kMaxFrames + 16];
    const int count = backtrace(pcs, static_cast<int>(sizeof pcs / sizeof pcs[0]));
    const uintptr_t contextPc = ContextInstructionPointer(context);

    // Frames up to and including the context's own are left out; when the context's frame is
    // not among them (a context taken by the caller itself), only the walk's frame is.
    int first = 1;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(pcs[i]) == contextPc) {
            first = i + 1;
            break;
        }
    }
    const size_t limit = maxFrames == 0 || maxFrames > kMaxFrames ? kMaxFrames : maxFrames;
    for (int i = first; i < count && m_count < limit; ++i) {
        call_frame& frame = m_frames[m_count++];
        frame.addr = reinterpret_cast<uintptr_t>(pcs[i]);
        // The same lookup the C library's own signal-safe symbol writer uses.
        Dl_info info{};
        if (dladdr(pcs[i], &info) != 0 && info.dli_sname != nullptr) {
            frame.function = info.dli_sname;
        }
    }
}

void call_stack::PrepareWalk() {
    void* pcs[2];
    backtrace(pcs, 2);
}

}  // namespace dbg
