#pragma once

#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/TimerClient.h"
#include "core/kernel/ZelMessageThread.h"

#include <cstdint>
#include <memory>
#include <vector>

// The process's timer service. Modules subscribe with message 0x30 (token, interval in ms; an
// interval below 1 cancels) and receive 0x31 (token) each time the performance counter crosses
// a multiple of their interval. Ticks that the subscriber misses are not made up.
//
// Threads: the list belongs to the service's own thread; other threads reach it only by posting
// 0x30. Ticks leave through the kernel thread's queue.
class CTimerThread : public CZelMessageThread {
public:
    static constexpr uint16_t kSubscribe = KernelMessageId::kSetTimer;
    static constexpr uint16_t kTick = KernelMessageId::kTimerTick;
    static constexpr int32_t kMinimumIntervalMs = 100;

    // Ticks are posted to the kernel queue with module 0 of the own process and computer as
    // their source.
    CTimerThread(CZelMessageQueue* kernel, uint32_t ownProcess, ComputerId ownComputer);
    ~CTimerThread() override;

protected:
    void OnThreadStart() override;
    void OnThreadEnd() override;
    void Run() override;
    void HandleMessage(std::unique_ptr<CMessage> message) override;

private:
    void SendDueTicks();

    CZelMessageQueue* m_kernel;
    uint32_t m_ownProcess;
    ComputerId m_ownComputer;
    std::vector<CTimerClient> m_subscriptions;  // service thread only; in subscription order
};
