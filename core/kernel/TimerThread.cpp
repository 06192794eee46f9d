/*
 * Keeps a list of timer subscriptions and posts a tick whenever a subscriber's interval number
 * changes. Run alternates between taking one message from its own queue, which may add, change or
 * cancel a subscription, and checking the whole list against the counter. Since both happen on the
 * service thread, the list needs no lock.
 */
#include "core/kernel/TimerThread.h"

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
// The polling period, and so the resolution of every timer.
constexpr std::chrono::milliseconds kPollPeriod{5};
}  // namespace

CTimerThread::CTimerThread(CZelMessageQueue* kernel, uint32_t ownProcess, ComputerId ownComputer)
    : m_kernel(kernel), m_ownProcess(ownProcess), m_ownComputer(ownComputer) {}

// Stops while m_subscriptions and the overrides of this class still exist, since the thread uses
// both.
CTimerThread::~CTimerThread() {
    Stop();
}

void CTimerThread::OnThreadStart() {
    DebugPrint("   - Timer service started.\r\n");
}

void CTimerThread::OnThreadEnd() {
    DebugPrint("   - Timer service stopped.\r\n");
    m_subscriptions.clear();
}

void CTimerThread::Run() {
    while (IsRunning()) {
        if (std::unique_ptr<CMessage> message = GetMessage(false)) {
            // Tested again because a stop may have come in the meantime; the message is then
            // dropped unhandled.
            if (IsRunning()) {
                message->Rewind();
                HandleMessage(std::move(message));
            }
        }
        SendDueTicks();
        std::this_thread::sleep_for(kPollPeriod);
    }
}

void CTimerThread::HandleMessage(std::unique_ptr<CMessage> message) {
    if (message->GetId() != kSubscribe) {
        return;
    }
    int64_t token = 0;
    int32_t interval = 0;
    message->GetInt64(token).GetInt32(interval);
    if (message->Failed()) {
        return;
    }
    // Module, process, computer and token must all match, so one module can hold several timers
    // under different tokens. Subscribing again changes the interval of the existing entry instead
    // of adding a second one.
    auto it = std::find_if(
        m_subscriptions.begin(), m_subscriptions.end(), [&](const CTimerClient& client) {
            return client.module == message->GetSourceModule() &&
                   client.process == message->GetSourceProcess() &&
                   client.computer == message->GetSourceComputer() && client.token == token;
        });
    if (interval < 1) {
        if (it != m_subscriptions.end()) {
            m_subscriptions.erase(it);
        }
        return;
    }
    if (it == m_subscriptions.end()) {
        CTimerClient client;
        client.module = message->GetSourceModule();
        client.process = message->GetSourceProcess();
        client.computer = message->GetSourceComputer();
        client.token = token;
        // Inserting may move the vector's storage, so the iterator is taken from the result.
        it = m_subscriptions.insert(m_subscriptions.end(), client);
    }
    // A request for 30 ms becomes 100. The lower bound also keeps the division in SendDueTicks
    // from dividing by zero.
    it->intervalMs = std::max(interval, kMinimumIntervalMs);
}

void CTimerThread::SendDueTicks() {
    const int64_t counter = CClock::Current().GetCounterTimeUs();
    for (CTimerClient& client : m_subscriptions) {
        // 64 bits: intervals above 4,294,967 ms must not wrap.
        const int64_t index = counter / (int64_t{client.intervalMs} * 1000);
        // With 250 ms, counters from 1,000,000 to 1,249,999 us give index 4 and 1,250,000 gives 5,
        // which sends a tick. A late pass that jumps from 4 to 7 still sends just one.
        if (index == client.lastTickIndex) {
            continue;
        }
        auto tick =
            std::make_unique<CMessage>(kTick, client.module, client.process, client.computer);
        tick->SetSource(0, m_ownProcess, m_ownComputer);
        tick->PutInt64(client.token);
        m_kernel->PostMessage(std::move(tick));
        client.lastTickIndex = index;
    }
}
