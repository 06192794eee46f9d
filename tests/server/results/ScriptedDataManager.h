#pragma once

#include "core/kernel/BaseModule.h"
#include "server/results/RMRun.h"
#include "tests/fakes/CommKernelKit.h"

#include <cstdint>
#include <memory>

// The result manager's kernel tests: module 4 as a script and the run class of module 5's mirror.
namespace resultkernel {

constexpr uint32_t kRun = 0x40000001;
constexpr uint32_t kEvent = 0x80000001;

// A run that leaves results alone: these tests follow records, not results.
class CKernelTestRun : public CRMRun {
public:
    using CRMRun::CRMRun;
    void ScheduleRecalculation() override {}
    std::unique_ptr<CMessage> HandleResultRequest(CMessage&) override { return nullptr; }
};

// The data manager as a script: greeting, the full data set (the event kEvent "Club race", the
// started run kRun, one translation and one championship), run changes and new settings echoed
// with their request number, the event's one competitor. Every id it receives goes into the
// journal as "data manager <id>".
class ScriptedDataManager : public CBaseModule {
public:
    explicit ScriptedDataManager(commkernel::Journal& journal) : m_journal(journal) {}

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    commkernel::Journal& m_journal;
};

}  // namespace resultkernel
