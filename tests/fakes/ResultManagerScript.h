#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CMessage;

// The result manager (module 5 of process kProcess) as a client of it sees it, for tests that
// give a result-manager client runs: its greeting, a full data set with the runs given, and
// changes of a run. Each message goes to `deliver` (the client's own HandleMessage, or its host
// module's), from module 5 of the computer given, not over a link. The test first tells the
// client that module 5 is there.
class ResultManagerScript {
public:
    static constexpr uint32_t kProcess = 77;
    using Deliver = std::function<void(CMessage&)>;
    // Run id and flag word; each run is named "Run <id>".
    using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

    ResultManagerScript(ComputerId computer, Deliver deliver)
        : m_computer(computer), m_deliver(std::move(deliver)) {}

    // The greeting's answer, then the full data set with the runs.
    void Connect(const Runs& runs);
    // The full data set again, as after a reload: the runs are new records.
    void SendDataSet(const Runs& runs);
    void ModifyRun(uint32_t id, uint32_t flags);

private:
    ComputerId m_computer;
    Deliver m_deliver;
};
