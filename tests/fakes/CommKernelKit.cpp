/*
 * Lets a test drive a kernel from its own thread. Other threads add journal lines or post
 * notifications, and a condition variable wakes the test waiting for them. SetUp makes the
 * package, starts the kernel and waits until it reports ready. TearDown asks for the shutdown,
 * waits until the modules have stopped and only then destroys the kernel.
 */
#include "tests/fakes/CommKernelKit.h"

#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelServiceSettings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace commkernel {

void Journal::Add(const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(line);
    m_changed.notify_all();
}

// Looks at the lines already there before it sleeps, so a line added before the call counts too. A
// repeat of an earlier line cannot be awaited this way; Count tells how many there are.
bool Journal::WaitFor(const std::string& line, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    });
}

size_t Journal::Count(const std::string& line) {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

std::vector<std::string> Journal::Lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

void DrainingObserver::OnMessagePosted() {
    std::lock_guard lock(m_mutex);
    ++m_posted;
    m_changed.notify_all();
}

// Ids stay in seen across calls, so an id met earlier returns true at once. The queue is drained
// without the lock. A message posted meanwhile leaves m_posted different from m_taken, so the wait
// ends immediately and the queue is drained again.
bool DrainingObserver::WaitFor(uint16_t id, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        while (std::unique_ptr<CMessage> message = GetMessage(false)) {
            seen.push_back(message->GetId());
            Dispatch(*message);
        }
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            return true;
        }
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_until(lock, deadline, [&] { return m_posted != m_taken; })) {
            return false;
        }
        m_taken = m_posted;
    }
}

void KernelTest::SetUp() {
    setenv("TRAMOX_DATA", m_data.Path().c_str(), 1);
    m_package = std::make_unique<CTestPackage>();
    CPackage::SetCurrent(m_package.get());
    m_package->SetProcessKind(CKernelThread::kServerKind);
    KernelServiceSettings services = KernelServiceSettings::FromEnvironment(*m_package);
    services.connectionPort = 0;
    services.timeServicePort = 0;
    services.discovery.port = 0;
    // Sends discovery broadcasts to the loopback address, so they stay on this machine.
    services.discovery.broadcastAddress = htonl(INADDR_LOOPBACK);
    m_kernel = std::make_unique<CKernelThread>(m_observer, services);
    m_observer.SetKernelQueue(m_kernel.get());
    ASSERT_TRUE(m_observer.WaitFor(NotificationId(KernelNotification::kKernelReady)));
}

void KernelTest::TearDown() {
    // The kernel is missing if SetUp stopped before making it.
    if (m_kernel) {
        m_observer.RequestShutdown(true);
        m_observer.WaitFor(NotificationId(KernelNotification::kAllModulesStopped));
        // The observer lets go of the kernel before it is destroyed, so it holds no dangling
        // pointer.
        m_observer.SetKernelQueue(nullptr);
        m_kernel.reset();
    }
    CPackage::SetCurrent(nullptr);
    unsetenv("TRAMOX_DATA");
}

void KernelTest::Command(uint16_t moduleId, uint16_t id) {
    auto message = std::make_unique<CMessage>(id, moduleId, 0, 0);
    message->SetSource(moduleId, 0, 0);
    m_kernel->PostMessage(std::move(message));
}

}  // namespace commkernel
