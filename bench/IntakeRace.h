#pragma once

#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ResultsObserver.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ManualClock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

// A run with its result table, track and competitors, fed as the data manager feeds it, and a
// generator of the race's crossings: a race on a track of four timelines (the line and three
// splits) and three sections, with a green flag before the start; or a practice on a track of
// the line alone, every crossing a lap. The store finds the run, so that views can be bound to
// it.
class CMessage;

class IntakeRace {
public:
    static constexpr uint32_t kRun = 0x40000009;
    static constexpr uint32_t kEvent = 0x80000009;
    static constexpr uint32_t kTrack = 9;
    static constexpr uint32_t kFirstTimeline = 257;
    static constexpr uint32_t kTimelines = 4;
    static constexpr int64_t kSecond = 1'000'000;
    static constexpr int64_t kStart = 8 * 3600 * kSecond;

    enum class Kind { kRace, kPractice };

    IntakeRace(uint32_t competitors, int64_t lapTime, Kind kind = Kind::kRace);
    ~IntakeRace();
    IntakeRace(const IntakeRace&) = delete;
    IntakeRace& operator=(const IntakeRace&) = delete;

    // The race's crossings in time order: a green flag, then every competitor round the
    // track's timelines, each a little slower than the one before.
    void Generate(size_t count);
    // The data manager's answer to the table's request: all generated passings; the table
    // recalculates.
    void LoadAll();
    // LoadAll in two steps: the answer made, and given to the table.
    std::unique_ptr<CMessage> MakeAnswer();
    void Load(CMessage& answer);
    // The next generated passing as the data manager's new-passing message.
    void FeedNext();
    // The passing as the data manager's new-passing message, the clock at `now`.
    void Feed(const CBasePassing& passing, int64_t now);

    CResultTable& Table() { return m_table; }
    FakeModule& Module() { return m_module; }
    CBaseDataCommInterface& Store() { return m_store; }
    std::vector<CBasePassing>& Generated() { return m_generated; }

private:
    // A results observer keeps the table active.
    class Watcher : public CResultsObserver {};
    // The store knows the one run: the table.
    class RunStore : public FakeDataStore {
    public:
        CBaseRun* FindRun(uint32_t runId) override { return runId == kRun ? m_run : nullptr; }
        CBaseRun* m_run = nullptr;
    };

    // The practice's laps in time order: the competitor whose next crossing comes first
    // crosses.
    void GenerateLaps(size_t count);
    uint32_t NextId() { return static_cast<uint32_t>(m_generated.size() + 1); }
    template <typename Write>
    void Deliver(uint16_t id, Write write);

    CManualClock m_clock;
    FakeModule m_module;
    RunStore m_store;
    CTheMatrix m_rules;
    CBaseTrack m_track;
    std::vector<std::unique_ptr<CBaseTimeline>> m_timelines;
    std::vector<std::unique_ptr<CBaseSection>> m_sections;
    CBaseEvent m_event;
    CResultTable m_table;
    Watcher m_watcher;
    uint32_t m_competitors = 0;
    int64_t m_lapTime;
    uint32_t m_trackTimelines;
    // The practice's next crossing of each competitor (time, competitor id), and the laps made.
    std::priority_queue<std::pair<int64_t, uint32_t>, std::vector<std::pair<int64_t, uint32_t>>,
                        std::greater<>>
        m_nextCrossings;
    std::vector<uint32_t> m_laps;
    int64_t m_step = 0;
    std::vector<CBasePassing> m_generated;
    size_t m_fed = 0;
};
