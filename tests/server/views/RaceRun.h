#pragma once

#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "server/replay/RaceCase.h"
#include "server/replay/RaceReplayStore.h"
#include "server/replay/ReplayModule.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/TestViews.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBaseView;
class CVxView;
class CVxViewCell;
class CVxViewRow;

namespace racerun {

constexpr int64_t kTickUs = 200'000;
constexpr int64_t kSecond = 1'000'000;

inline int64_t At(int hours, int minutes, int seconds) {
    return ((hours * 60LL + minutes) * 60 + seconds) * kSecond;
}

// A case of the result engine's race cases folder by its name, or any case by its path without
// the ".case.json" ending.
RaceCase ReadCase(const std::string& name);

// A made-up race on the track of the given case: car i (from 0) has id, number and transponder
// 1 + i, 301 + i, one driver "Driver <id>" and the laps given in milliseconds. The green flag is
// the case's first passing; the cars first cross the line from 10:00:05 on, a tenth of a second
// apart, and then drive their laps; the clock ends ten seconds after the last crossing.
RaceCase RaceOfLaps(const RaceCase& onTrackOf, const std::vector<std::vector<int64_t>>& lapsMs);

// A cell's text by column key; "<no column>" when the view lacks the key.
std::string CellText(const CVxView& view, const CVxViewRow& row, const char* key);
const CVxViewCell* Cell(const CVxView& view, const CVxViewRow& row, const char* key);
// Row ids in the mirror's order.
std::vector<int32_t> RowIds(const CVxView& view);
// The mirror's rows in the order of the server's view (the mirror keeps the rows it holds where
// they stand when a whole set arrives).
std::vector<const CVxViewRow*> InServerOrder(const CBaseView& server, const CVxView& view);
// The column keys in order.
std::vector<std::string> ColumnKeys(const CVxView& view);

}  // namespace racerun

// One run's result table fed by the replay's data manager stand-in under a hand-moved clock,
// and the server's views over it through the loopback.
class RaceRun {
public:
    // Makes the data manager stand-in of the case: a test may hand in one that holds more.
    using StoreMaker = std::function<std::unique_ptr<CRaceReplayStore>(const RaceCase&)>;

    // The store's competitors of the ids are hidden before the table reads them.
    explicit RaceRun(RaceCase raceCase, std::vector<uint32_t> hidden = {4},
                     const StoreMaker& makeStore = nullptr);
    ~RaceRun();

    // A client's mirror of the view, subscribed; the table loads and the rows arrive.
    CVxView* Subscribe(const std::string& name, CParameters parameters);
    // Passings arrive and the table ticks until the time.
    void PlayUntil(int64_t end);
    // A full recalculation, as a late passing brings it, on the next tick.
    void Recalculate();
    // Hands the engine's requests to the stand-in until none is left.
    void Settle();

    CResultTable& Table() { return m_table; }
    CRaceReplayStore& Store() { return *m_store; }
    ViewLoopback& Loopback() { return m_loopback; }
    CountingObserver& Observer() { return m_observer; }
    CManualClock& Clock() { return m_clock; }
    // The lines the result engine wrote to the module's log since the last call.
    std::vector<CReplayModule::LogLine> TakeLog() { return m_module.TakeLog(); }
    const RaceCase& Case() const { return m_case; }
    CBaseCompetitor* TableCompetitor(uint32_t id);

private:
    RaceCase m_case;
    CManualClock m_clock;
    CReplayModule m_module;
    std::unique_ptr<CRaceReplayStore> m_store;
    CTheMatrix m_rules;
    CResultTable m_table;
    ViewLoopback m_loopback;
    ViewLoopback::Client* m_client = nullptr;
    CountingObserver m_observer;
    size_t m_next = 0;
    int64_t m_now = 0;
    int64_t m_nextTick = 0;
};
