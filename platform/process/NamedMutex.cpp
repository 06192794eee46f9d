/*
 * Takes two locks in a fixed order, first the in-process mutex and then the file lock. The file
 * lock belongs to the open file, which all threads here share, so alone it would let a second
 * thread through.
 */
#include "platform/process/NamedMutex.h"

#include <algorithm>
#include <thread>

int CNamedMutex::Open(const std::string& path) {
    return m_file.Open(path);
}

bool CNamedMutex::Lock(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polled like the file lock below (a timed wait on the mutex itself would hide the lock from
    // the thread sanitizer).
    while (!m_threads.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One deadline covers both waits. Rounding up keeps a remainder of 0.4 ms as 1 ms, and a spent
    // one becomes 0, which still allows one try.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!m_file.Lock(CLockFile::Mode::kExclusive, std::max(left, std::chrono::milliseconds(0)))) {
        m_threads.unlock();
        return false;
    }
    return true;
}

bool CNamedMutex::TryLock() {
    if (!m_threads.try_lock()) {
        return false;
    }
    if (!m_file.TryLock(CLockFile::Mode::kExclusive)) {
        m_threads.unlock();
        return false;
    }
    return true;
}

void CNamedMutex::Unlock() {
    // The file goes first: in the reverse order the next thread could take both locks and then
    // lose the file lock here.
    m_file.Unlock();
    m_threads.unlock();
}
