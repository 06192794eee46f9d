#pragma once

#include <ucontext.h>

#include <cstdint>

class CReportText;

// What an error report needs from a processor context. The processor-specific part of the
// error report; CMake picks the source file for the target's processor. All of these are
// async-signal-safe.

uintptr_t ContextInstructionPointer(const ucontext_t& context);
uintptr_t ContextStackPointer(const ucontext_t& context);
unsigned ContextCodeSegment(const ucontext_t& context);

// One "<NAME value=\"0x...\"/>\r\n" line per register of the context.
void AppendContextRegisters(CReportText& text, const ucontext_t& context);

// The processor type number reported in the "system" element.
int ProcessorTypeNumber();

// Size of the user address space, for the "totalvirtual" line.
uint64_t UserAddressSpaceBytes();
