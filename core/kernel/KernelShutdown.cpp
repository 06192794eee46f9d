/*
 * Runs the shutdown in two phases: first the active modules are asked whether they may stop, then
 * they are told to stop and waited for. Request starts the first phase and OnAnswer moves on to
 * BeginStop after the last answer. From then on HandleWhileStopping takes the kernel's messages,
 * until the list of stopping modules is empty or the deadline passes.
 */
#include "core/kernel/KernelShutdown.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"

#include <algorithm>
#include <cstdio>

using namespace KernelMessageId;

void CKernelShutdown::Request(bool forced, std::chrono::steady_clock::time_point now) {
    // A new request starts the question over, so answers still open from an earlier one no longer
    // count.
    m_answersAwaited.clear();
    if (!forced) {
        for (const Module& module : m_host.GetActiveModules()) {
            m_answersAwaited.push_back(module.id);
            m_host.SendToModule(kMayStop, module.id);
            DebugPrint("     + Request for shutdown: 0x%04X (%s)\r\n", module.id,
                       module.name.c_str());
        }
    }
    // True for a forced shutdown and when no module is active: no answer will come, so the stop
    // begins here.
    if (m_answersAwaited.empty())
        BeginStop(now);
    m_host.StopListening();
}

void CKernelShutdown::OnAnswer(uint16_t module, std::chrono::steady_clock::time_point now) {
    if (m_stopping)
        return;
    auto found = std::find(m_answersAwaited.begin(), m_answersAwaited.end(), module);
    // An answer nobody waits for (a module that answered twice, or a question started over)
    // must not begin the stop on its own.
    if (found == m_answersAwaited.end())
        return;
    m_answersAwaited.erase(found);
    if (m_answersAwaited.empty())
        BeginStop(now);
}

void CKernelShutdown::BeginStop(std::chrono::steady_clock::time_point now) {
    m_stopping = true;
    m_stopStarted = now;
    DebugPrint("   - Stopping modules:\r\n");
    for (const Module& module : m_host.GetActiveModules()) {
        m_modulesStopping.push_back(module.id);
        m_host.SendToModule(kStopModule, module.id);
        DebugPrint("     + Request for stop: 0x%04X (%s)\r\n", module.id, module.name.c_str());
    }
    // The ticks drive CheckDeadline; with no module to wait for, CheckCompletion below reports at
    // once and none are needed.
    if (!m_modulesStopping.empty())
        m_host.RequestTicks();
    CheckCompletion();
}

void CKernelShutdown::HandleWhileStopping(std::unique_ptr<CMessage> message,
                                          std::chrono::steady_clock::time_point now) {
    // Messages for modules are discarded from here on; the unique_ptr frees them.
    if (message->GetDestinationModule() != 0)
        return;
    switch (message->GetId()) {
        case kLogItem:
            m_host.ForwardLogItem(std::move(message));
            return;
        case kOwnModuleState: {
            const uint16_t module = message->GetSourceModule();
            // Removing an id that is not in the list changes nothing, so a repeated report does no
            // harm.
            std::erase(m_modulesStopping, module);
            DebugPrint("     + Module stopped : 0x%04X\r\n", module);
            CheckCompletion();
            return;
        }
        case kTimerTick:
            CheckDeadline(now);
            return;
        default:
            return;
    }
}

void CKernelShutdown::CheckCompletion() {
    if (m_stopReported || !m_modulesStopping.empty())
        return;
    // Set before the report, so that later calls return early and the host is told only once.
    m_stopReported = true;
    DebugPrint("   - All modules have stopped, shutting down.\r\n");
    m_host.ReportAllStopped();
}

void CKernelShutdown::CheckDeadline(std::chrono::steady_clock::time_point now) {
    if (m_stopReported || now - m_stopStarted < kStopDeadline)
        return;
    std::string text = "Modules did not stop in time:";
    for (uint16_t module : m_modulesStopping) {
        char id[16];
        std::snprintf(id, sizeof(id), " 0x%04X", static_cast<unsigned>(module));
        text += id;
    }
    m_host.WriteLog("shutdown", text, 10);
    for (uint16_t module : m_modulesStopping)
        m_host.ForceStopModule(module);
    // Forced modules are not waited for: emptying the list lets CheckCompletion report right away.
    // The log text and the forced stops need the ids, so this comes after both.
    m_modulesStopping.clear();
    CheckCompletion();
}
