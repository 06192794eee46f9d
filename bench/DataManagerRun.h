#pragma once

#include "core/kernel/Message.h"
#include "core/model/BaseRun.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class CDataManager;
class CVxBuffer;

// The data manager in this process on the data folder of the installed kernel environment
// (TRAMOX_DATA), with a running run of numbered competitors (transponders 1000 up) on the
// default track's one lap-counting timeline, and the passings of that run as the decoder
// manager reports them, stored through the data manager's own writer without syncing. What it
// stores stays in the data folder when it goes, for a server process to start on.
class DataManagerRun {
public:
    static constexpr uint32_t kTimeline = 1;
    static constexpr uint32_t kFirstTransponder = 1000;
    static constexpr uint16_t kConsole = 0x38;
    static constexpr uint16_t kDecoderManager = 3;

    // The event and the run both carry the name.
    DataManagerRun(const std::string& name, uint32_t competitors);
    ~DataManagerRun();
    DataManagerRun(const DataManagerRun&) = delete;
    DataManagerRun& operator=(const DataManagerRun&) = delete;

    // A message to the data manager from a console (or the module given), written by `write`;
    // its answer.
    std::unique_ptr<CMessage> Send(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                                   uint16_t module = kConsole);

    // The passings as the decoder manager reports them in batches, every competitor in turn,
    // one each `spacingUs` from `firstUs`; whether the passing file holds them all.
    bool Store(uint32_t count, int64_t firstUs = 0, int64_t spacingUs = 90'000);

    // The operator stops the run: its passings end with the last one stored.
    void StopRun();

    // Further runs of the run's event, neither started nor holding passings, each named after the
    // run with its number (2, 3, ...).
    void AddRuns(uint32_t count);

    uint32_t RunId() const { return m_runId; }
    CDataManager& Manager() { return *m_manager; }

private:
    std::deque<std::unique_ptr<CMessage>> m_notes;
    std::unique_ptr<CDataManager> m_manager;
    uint32_t m_competitors = 0;
    uint32_t m_runId = 0;
    // The run as the data manager holds it.
    CBaseRun m_run;
};
