#pragma once

#include <cstdint>

// Reports of faults that end the process. Resuming after a segmentation fault or a bad
// instruction is undefined, so the process is not kept alive: the handler writes the error
// report straight into the log folder (async-signal-safe calls only) and the process then ends
// by the same signal, for its supervisor to restart it.

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT, and gives the
// calling thread an alternate signal stack for the rest of the process. Call once at start-up,
// after SetErrorReportSetup (ErrorReport.h). Other threads get their alternate stack from
// CAlternateSignalStack (message threads create one themselves). False when a handler could
// not be installed.
bool InstallFatalSignalHandlers();

// The exception code under which a fatal signal is reported (the codes of ErrorReport.h's
// table; a segmentation fault next to the stack pointer is a stack overflow).
uint32_t ExceptionCodeForSignal(int signal, int code, uintptr_t faultAddress,
                                uintptr_t stackPointer);
