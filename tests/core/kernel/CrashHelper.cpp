// A program that crashes on purpose, so that tests can see the error report a fatal signal
// leaves behind. Usage: kernel_crash_helper <log folder> <segv|abort|fpe|stack|thread-stack>
#include "core/kernel/ErrorReport.h"
#include "core/kernel/FatalSignals.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Volatile forces these to be read at run time, so the compiler can neither fold the division or
// the null write away nor see that the recursion has no end.
volatile int g_zero = 0;
volatile int g_seven = 7;
volatile bool g_never = false;
int* volatile g_nowhere = nullptr;

__attribute__((no_sanitize("undefined"), noinline)) void WriteToNowhere() {
    *g_nowhere = 1;
}

__attribute__((no_sanitize("undefined"), noinline)) int DivideByZero() {
    return g_seven / g_zero;
}

// Each level holds at least 512 bytes of stack, and adding pad[0] after the call keeps it from
// becoming a tail call, which would loop without using up the stack.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_never) {
        return 0;
    }
    return Recurse(depth + 1) + pad[0];
}

class CRecursingThread : public CZelMessageThread {
public:
    // Stopped here because HandleMessage of this class can no longer be reached once this
    // destructor has finished.
    ~CRecursingThread() override { Stop(); }

protected:
    void HandleMessage(std::unique_ptr<CMessage>) override { Recurse(0); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // No core file from the crashes this program is for.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    SetErrorReportSetup({"Tramox", "timer <&> \"one\"", argv[1]});
    if (!InstallFatalSignalHandlers()) {
        return 4;
    }
    const char* kind = argv[2];
    if (std::strcmp(kind, "segv") == 0) {
        WriteToNowhere();
    } else if (std::strcmp(kind, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(kind, "fpe") == 0) {
        return DivideByZero();
    } else if (std::strcmp(kind, "stack") == 0) {
        return Recurse(0);
    } else if (std::strcmp(kind, "thread-stack") == 0) {
        CRecursingThread thread;
        thread.Start();
        thread.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
        // Waits for the signal raised on the other thread to end the process; leaving this block
        // would destroy the thread object in mid-recursion.
        for (;;) {
            pause();
        }
    }
    return 3;
}
