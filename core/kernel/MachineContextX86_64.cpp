/*
 * Reads the x86-64 registers that a Linux signal context holds and writes them as report elements.
 * The accessors pick single values out of the saved register array, while AppendContextRegisters
 * walks through it in a fixed order and formats each value with AppendRegister. The remaining
 * functions give constants for this processor.
 */
#include "core/kernel/MachineContext.h"

#include "core/kernel/ReportText.h"

#include <string_view>

namespace {
// The kernel stores the stack segment in the upper half of the segment word when it says so.
constexpr unsigned long kContextHasStackSegment = 0x2;

// digits follows the register's width: 16 for 64-bit registers, 8 for the flags and 4 for segment
// selectors.
void AppendRegister(CReportText& text, std::string_view name, uint64_t value, int digits) {
    text.Append("<").Append(name).Append(" value=\"0x").AppendHex(value, digits, false);
    text.Append("\"/>\r\n");
}
}  // namespace

uintptr_t ContextInstructionPointer(const ucontext_t& context) {
    return static_cast<uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
}

uintptr_t ContextStackPointer(const ucontext_t& context) {
    return static_cast<uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
}

unsigned ContextCodeSegment(const ucontext_t& context) {
    // This word packs four 16-bit selectors, with CS lowest, then GS, FS and SS. From
    // 0x002B000000000033 the mask takes 0x33.
    return static_cast<unsigned>(context.uc_mcontext.gregs[REG_CSGSFS] & 0xFFFF);
}

void AppendContextRegisters(CReportText& text, const ucontext_t& context) {
    const greg_t* r = context.uc_mcontext.gregs;
    const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
    // The top 16 bits count as SS only when the flag is set: 0x002B000000000033 then gives 0x2B.
    // Otherwise 0 is reported rather than a meaningless value.
    const uint64_t stackSegment =
        (context.uc_flags & kContextHasStackSegment) != 0 ? (segments >> 48) & 0xFFFF : 0;
    // The 32-bit element order, with the 64-bit registers, then the registers x86-64 adds.
    AppendRegister(text, "RDI", static_cast<uint64_t>(r[REG_RDI]), 16);
    AppendRegister(text, "RSI", static_cast<uint64_t>(r[REG_RSI]), 16);
    AppendRegister(text, "RAX", static_cast<uint64_t>(r[REG_RAX]), 16);
    AppendRegister(text, "RBX", static_cast<uint64_t>(r[REG_RBX]), 16);
    AppendRegister(text, "RCX", static_cast<uint64_t>(r[REG_RCX]), 16);
    AppendRegister(text, "RDX", static_cast<uint64_t>(r[REG_RDX]), 16);
    AppendRegister(text, "RIP", static_cast<uint64_t>(r[REG_RIP]), 16);
    AppendRegister(text, "RBP", static_cast<uint64_t>(r[REG_RBP]), 16);
    AppendRegister(text, "SegCs", segments & 0xFFFF, 4);
    // Eight digits are enough, as the upper half of RFLAGS is reserved.
    AppendRegister(text, "EFlags", static_cast<uint64_t>(r[REG_EFL]), 8);
    AppendRegister(text, "RSP", static_cast<uint64_t>(r[REG_RSP]), 16);
    AppendRegister(text, "SegSs", stackSegment, 4);
    AppendRegister(text, "R8", static_cast<uint64_t>(r[REG_R8]), 16);
    AppendRegister(text, "R9", static_cast<uint64_t>(r[REG_R9]), 16);
    AppendRegister(text, "R10", static_cast<uint64_t>(r[REG_R10]), 16);
    AppendRegister(text, "R11", static_cast<uint64_t>(r[REG_R11]), 16);
    AppendRegister(text, "R12", static_cast<uint64_t>(r[REG_R12]), 16);
    AppendRegister(text, "R13", static_cast<uint64_t>(r[REG_R13]), 16);
    AppendRegister(text, "R14", static_cast<uint64_t>(r[REG_R14]), 16);
    AppendRegister(text, "R15", static_cast<uint64_t>(r[REG_R15]), 16);
}

int ProcessorTypeNumber() {
    // The number the other platform reports for this processor family.
    return 8664;
}

uint64_t UserAddressSpaceBytes() {
    // 2^47 bytes are 128 TiB, the lower half of a 48-bit address space. The 1 must be a 64-bit
    // value, since shifting a 32-bit int this far is undefined.
    return uint64_t{1} << 47;
}
