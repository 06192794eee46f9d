#include "core/kernel/AlternateSignalStack.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {
// The report handler keeps a 12 KiB copy of the stack and the walk's frames on this stack.
constexpr size_t kHandlerBytes = 128 * 1024;
}  // namespace

CAlternateSignalStack::CAlternateSignalStack() {
    const long minimum = sysconf(_SC_SIGSTKSZ);
    m_size = kHandlerBytes + (minimum > 0 ? static_cast<size_t>(minimum) : SIGSTKSZ);
    m_memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_memory == MAP_FAILED) {
        m_memory = nullptr;
        return;
    }
    stack_t stack{};
    stack.ss_sp = m_memory;
    stack.ss_size = m_size;
    m_installed = sigaltstack(&stack, &m_previous) == 0;
}

CAlternateSignalStack::~CAlternateSignalStack() {
    if (m_installed) {
        sigaltstack(&m_previous, nullptr);
    }
    if (m_memory != nullptr) {
        munmap(m_memory, m_size);
    }
}
