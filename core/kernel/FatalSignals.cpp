/*
 * Turns a fatal signal into an error report on disk and then lets the same signal end the process.
 * InstallFatalSignalHandlers must run first; it registers OnFatalSignal, which maps the signal to
 * an exception code, fills four static text buffers from the interrupted thread's context, writes
 * the file and hands over to EndBySignal. The buffers belong to the first thread that sets
 * g_reporting, and the flag stays set until the process is gone.
 */
#include "core/kernel/FatalSignals.h"

#include "core/kernel/AlternateSignalStack.h"
#include "core/kernel/CallStack.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/MachineContext.h"
#include "core/kernel/ReportText.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// A fault this close to the stack pointer ran into the stack's guard page.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
// What abort() raises on the other platform; reported as an unknown exception type.
constexpr uint32_t kAbortCode = 0x40000015;

// Static because a handler may not allocate and the stack text alone takes 192 KiB, a lot to ask
// of an alternate signal stack.
char g_message[kReportMessageCapacity];
char g_system[kReportSystemCapacity];
char g_registers[kReportRegistersCapacity];
char g_stack[kReportStackCapacity];
std::atomic_flag g_reporting = ATOMIC_FLAG_INIT;

// The default action must be back before raise: if OnFatalSignal caught the signal again, it would
// find g_reporting set and wait in pause forever.
void EndBySignal(int signal) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // Blocked while the handler runs; delivered with its default action when it returns (a
    // fault also strikes again when its instruction is retried).
    raise(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* rawContext) {
    if (g_reporting.test_and_set()) {
        // Another thread is writing its report and will end the process.
        for (;;) {
            pause();
        }
    }
    const ucontext_t& context = *static_cast<const ucontext_t*>(rawContext);
    const uint32_t code =
        ExceptionCodeForSignal(signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr),
                               ContextStackPointer(context));

    CReportText message(g_message, sizeof g_message);
    AppendMessageText(message, code, {}, context);
    CReportText system(g_system, sizeof g_system);
    AppendSystemText(system);
    CReportText registers(g_registers, sizeof g_registers);
    AppendRegistersText(registers, context);
    CReportText stack(g_stack, sizeof g_stack);
    AppendStackText(stack, context, false);

    // Exactly enough for 8 digits of date, a dash, 6 digits of time and the terminating zero.
    char stamp[16];
    FormatReportStamp(stamp, CurrentLocalTimeUs());
    char fileName[64];
    WriteReportFile(ErrorReportLogFolder(), stamp, message.View(), system.View(), registers.View(),
                    stack.View(), fileName, sizeof fileName);
    EndBySignal(signal);
}

}  // namespace

uint32_t ExceptionCodeForSignal(int signal, int code, uintptr_t faultAddress,
                                uintptr_t stackPointer) {
    switch (signal) {
        case SIGSEGV: {
            // The distance counts in both directions. With the stack pointer at 0x7FFF0000, a
            // fault at 0x7FFEFFF8 is 8 bytes away and gives 0xC00000FD; a fault at address 0 is
            // far beyond 64 KiB and gives 0xC0000005.
            const uintptr_t distance = faultAddress > stackPointer ? faultAddress - stackPointer
                                                                   : stackPointer - faultAddress;
            return distance <= kStackOverflowReach ? 0xC00000FD : 0xC0000005;
        }
        case SIGBUS:
            return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return 0xC0000094;
                case FPE_INTOVF:
                    return 0xC0000095;
                case FPE_FLTDIV:
                    return 0xC000008E;
                case FPE_FLTOVF:
                    return 0xC0000091;
                case FPE_FLTUND:
                    return 0xC0000093;
                case FPE_FLTRES:
                    return 0xC000008F;
                case FPE_FLTSUB:
                    return 0xC000008C;
                default:
                    return 0xC0000090;
            }
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
        case SIGTRAP:
            return 0x80000003;
        default:
            return kAbortCode;
    }
}

bool InstallFatalSignalHandlers() {
    // The first walk loads the unwinder, which the handler must not do.
    dbg::call_stack::PrepareWalk();
    // Static, so the stack outlives this call. Without it a stack overflow would leave the handler
    // no room to run on.
    static CAlternateSignalStack s_installingThreadStack;

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // While the handler runs, all six signals are blocked in its thread, so a second one cannot
    // interrupt a report half written.
    for (int signal : kFatalSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    bool installed = true;
    for (int signal : kFatalSignals) {
        // The call stands before the && so that the remaining signals still get their handler
        // after one has failed.
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    }
    return installed;
}
