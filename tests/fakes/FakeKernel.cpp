/*
 * Plays the kernel's message routing for tests. HandleMessage copies each message into a Seen
 * entry, then posts it to a registered module or the timer queue where one applies, and answers a
 * module's start report with a confirmation. Tests wait on, copy or count the entries.
 * m_routeMutex guards the module table and the timer pointer, m_mutex the entries; where both are
 * needed, m_routeMutex is taken first.
 */
#include "tests/fakes/FakeKernel.h"

#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "tests/support/BufferContent.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint16_t kStartConfirmed = 0x03;
constexpr uint16_t kSetTimer = 0x30;
constexpr uint16_t kLogItem = 0x3A;
constexpr uint16_t kOwnModuleState = 0x1016;

// A payload shorter than four bytes gives -1, so a truncated state report is not taken for a
// start, which needs 1.
int32_t FirstInt32(const std::vector<uint8_t>& payload) {
    int32_t value = -1;
    if (payload.size() >= sizeof value) {
        std::memcpy(&value, payload.data(), sizeof value);
    }
    return value;
}

}  // namespace

CFakeKernel::CFakeKernel() {
    Start();
}

CFakeKernel::~CFakeKernel() {
    // Stop is called here because the members that HandleMessage uses are destroyed right after
    // this body.
    Stop();
}

void CFakeKernel::AddModule(uint16_t moduleId, CZelMessageQueue* queue) {
    std::lock_guard lock(m_routeMutex);
    m_modules[moduleId] = queue;
}

void CFakeKernel::RemoveModule(uint16_t moduleId) {
    std::lock_guard lock(m_routeMutex);
    m_modules.erase(moduleId);
}

void CFakeKernel::SetTimerService(CZelMessageQueue* timer) {
    std::lock_guard lock(m_routeMutex);
    m_timer = timer;
}

// The caller must hold m_routeMutex, as HandleMessage does.
CZelMessageQueue* CFakeKernel::FindModule(uint16_t moduleId) {
    const auto found = m_modules.find(moduleId);
    return found != m_modules.end() ? found->second : nullptr;
}

void CFakeKernel::HandleMessage(std::unique_ptr<CMessage> message) {
    Seen seen;
    seen.id = message->GetId();
    seen.sourceModule = message->GetSourceModule();
    seen.sourceProcess = message->GetSourceProcess();
    seen.sourceComputer = message->GetSourceComputer();
    seen.destinationModule = message->GetDestinationModule();
    seen.destinationProcess = message->GetDestinationProcess();
    seen.query = message->GetQuery();
    seen.emptyAnswer = message->GetEmptyAnswer();
    // The payload is copied now because the message itself may be moved away below.
    seen.payload = Content(*message);
    if (seen.destinationModule == 0 && seen.id == kLogItem) {
        CLogItem item;
        item.Serialize(*message, true);
        seen.category = item.GetCategory();
        seen.text = item.GetText();
        seen.level = item.GetPriority();
        message->Rewind();
    }

    // Held until the message has been posted, so RemoveModule cannot return while its queue is
    // still being used here.
    std::unique_lock route(m_routeMutex);
    CZelMessageQueue* target = nullptr;
    std::unique_ptr<CMessage> forward;
    if (seen.destinationModule != 0) {
        // Process 0 is this process; other processes are not reachable here.
        if (seen.destinationProcess == 0 || seen.destinationProcess == kProcessId) {
            // A message for another process, or for a module that is not registered, leaves target
            // null: it is recorded with delivered false and then dropped.
            target = FindModule(seen.destinationModule);
        }
        forward = std::move(message);
    } else if (seen.id == kOwnModuleState && FirstInt32(seen.payload) == 1) {
        // The kernel's confirmation carries the module's descriptor.
        target = FindModule(seen.sourceModule);
        // The cast gives null for an unregistered module and for a queue that is not a module
        // container; neither gets a confirmation.
        auto* container = dynamic_cast<CModuleContainer*>(target);
        if (container != nullptr) {
            forward = std::make_unique<CMessage>(kStartConfirmed, seen.sourceModule, kProcessId,
                                                 kComputerId);
            forward->SetSource(0, kProcessId, kComputerId);
            container->Serialize(*forward, false);
        }
    } else if (seen.id == kSetTimer) {
        // With no timer service set the request is still recorded, as not delivered.
        target = m_timer;
        forward = std::move(message);
    }
    // Must be worked out before the entry is moved into m_received and forward is moved into the
    // queue.
    seen.delivered = target != nullptr && forward;
    {
        // Recorded before it is passed on, so that the test sees a message before its effects.
        std::lock_guard lock(m_mutex);
        m_received.push_back(std::move(seen));
        m_changed.notify_all();
    }
    if (target != nullptr && forward) {
        target->PostMessage(std::move(forward));
    }
}

bool CFakeKernel::WaitFor(const std::function<bool(const Seen&)>& match, Seen* found,
                          std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The entries are searched before any waiting, so a message that came earlier also counts, and
    // repeated calls find the same first match. On a timeout found stays unchanged. The match runs
    // under m_mutex and must not call Received, Count or WaitFor.
    return m_changed.wait_for(lock, timeout, [&] {
        for (const Seen& seen : m_received) {
            if (match(seen)) {
                if (found != nullptr) {
                    *found = seen;
                }
                return true;
            }
        }
        return false;
    });
}

bool CFakeKernel::WaitForLog(const std::string& prefix, Seen* found,
                             std::chrono::milliseconds timeout) {
    return WaitFor(
        [&](const Seen& seen) {
            // Searching backwards from position 0 can only match at the start of the text; an
            // empty prefix accepts any log item.
            return seen.id == kLogItem && seen.destinationModule == 0 &&
                   seen.text.rfind(prefix, 0) == 0;
        },
        found, timeout);
}

std::vector<CFakeKernel::Seen> CFakeKernel::Received() {
    std::lock_guard lock(m_mutex);
    return m_received;
}

size_t CFakeKernel::Count(const std::function<bool(const Seen&)>& match) {
    size_t count = 0;
    // Works on a copy, so match runs without m_mutex held.
    for (const Seen& seen : Received()) {
        count += match(seen) ? 1 : 0;
    }
    return count;
}

std::function<bool(const CFakeKernel::Seen&)> IdFrom(uint16_t id, uint16_t sourceModule) {
    // Captures by value, so the predicate can outlive this call.
    return [=](const CFakeKernel::Seen& seen) {
        return seen.id == id && seen.sourceModule == sourceModule && seen.destinationModule == 0;
    };
}

// Matches a state report by its first four payload bytes, with started 1 for the report that
// HandleMessage confirms. The destination module is not checked, unlike in IdFrom.
std::function<bool(const CFakeKernel::Seen&)> StateReport(uint16_t sourceModule, int32_t started) {
    return [=](const CFakeKernel::Seen& seen) {
        return seen.id == kOwnModuleState && seen.sourceModule == sourceModule &&
               FirstInt32(seen.payload) == started;
    };
}
