/*
 * Plays a race case through the result table in simulated time and gathers the result document,
 * the final figures and, on request, a comparison with a full recalculation. Run picks the case or
 * its permuted copy, builds a Session on it and lets Play step from instant to instant. Changes
 * and passings enter through the store or the table; messages sent in return queue up in the
 * replay module, and Settle hands those for the data manager to the store until the queue is
 * empty. At must set the time before an instant's work begins, since clock, store and log share
 * it.
 */
#include "server/replay/RaceReplay.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/ManualClock.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/ResultsObserver.h"
#include "server/replay/JsonTextWriter.h"
#include "server/replay/RaceCaseValues.h"
#include "server/replay/RaceReplayStore.h"
#include "server/replay/RaceResultComparer.h"
#include "server/replay/RaceResultWriter.h"
#include "server/replay/ReplayModule.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <utility>

namespace {

constexpr int64_t kTickUs = 200'000;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
// More messages than this between the engine and the data manager in one instant is a loop
// that would never end.
constexpr size_t kMostMessagesPerInstant = 1'000'000;

// The table serves only those who watch it: the replay watches.
class Watcher : public CResultsObserver {};

// Restores the process-wide best-lap option when the replay ends.
class BestSkipSecondTime {
public:
    // The old value is read before the body overwrites it. The option is shared, so two replays
    // must not overlap: one would change the other's option midway.
    explicit BestSkipSecondTime(bool skip) : m_before(CResultTable::GetBestSkipSecondTime()) {
        CResultTable::SetBestSkipSecondTime(skip);
    }
    ~BestSkipSecondTime() { CResultTable::SetBestSkipSecondTime(m_before); }
    BestSkipSecondTime(const BestSkipSecondTime&) = delete;
    BestSkipSecondTime& operator=(const BestSkipSecondTime&) = delete;

private:
    bool m_before;
};

// Everything of one replay, torn down in the right order: the table goes before the store and
// the module it points to.
class Session {
public:
    // The case is held by reference and must outlive the session. Members are built in the order
    // of their declaration, so m_bestSkip can already ask the store, and the table comes after
    // both objects it is given.
    explicit Session(const RaceCase& raceCase)
        : m_case(raceCase),
          m_clock(raceCase.clockStart),
          m_store(raceCase),
          m_bestSkip(m_store.GetSettingInt64("best_skip_second_time") == 1),
          m_table(&m_module, &m_store) {
        // Defaults go in first, so a case table with fewer entries leaves the remaining rules at
        // their defaults.
        m_rules.SetDefaults();
        if (raceCase.ruleTable) {
            for (size_t i = 0; i < raceCase.ruleTable->size(); ++i) {
                m_rules.SetRule(i, (*raceCase.ruleTable)[i]);
            }
        }
        // The result manager's rules for the store's settings.
        m_rules.SetBestInPit(m_store.GetSettingInt64("set_best_in_pit") == 1 ? 1 : 0);
        // The table gets the address of m_rules, which is declared before it and therefore
        // destroyed after it.
        m_table.SetRuleTable(&m_rules);
        m_store.Connect(m_table);
        m_table.SetClassifiedTextSetting(m_store.GetSettingText("ClassifiedText"));
        m_table.SetTimeDecimals(raceCase.timeDecimals);
        m_table.SetTransponderUsageMode(TransponderUsage::GetMode(m_store));
        m_table.LoadPointsSchemes();
    }

    ~Session() {
        // m_watcher is declared after m_table and so is destroyed first; without this the table
        // would outlive an observer still attached to it.
        m_table.Detach(&m_watcher);
        while (m_module.TakeSent() != nullptr) {
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Play(const CRaceReplay::Options& options, CRaceResultWriter& writer);
    std::string Figures() const {
        CJsonTextWriter json;
        CRaceResultWriter::Figures(json, m_table, m_store);
        return json.Text();
    }
    void Recalculate() {
        // Settling is part of the recalculation: what it sends must reach the store before Figures
        // reads table and store.
        m_table.Recalculate(true);
        Settle();
    }
    void SetResumePassings(int64_t count) { m_table.SetResumePassings(count); }
    size_t ResumedRecalculations() const { return m_table.GetResumedRecalculationCount(); }

private:
    // Clock, store and m_now move together; m_now is the time stamped on log lines.
    void At(int64_t now) {
        m_clock.Set(now);
        m_store.SetNow(now);
        m_now = now;
    }
    // The engine's writes go to the data manager, whose answers may bring more.
    void Settle();
    void ApplyChange(const RaceCaseChange& change);

    const RaceCase& m_case;
    CManualClock m_clock;
    CReplayModule m_module;
    CRaceReplayStore m_store;
    BestSkipSecondTime m_bestSkip;
    CTheMatrix m_rules;
    CResultTable m_table;
    Watcher m_watcher;
    int64_t m_now = 0;
    std::vector<RaceReplayLogLine> m_log;
};

void Session::Settle() {
    size_t handled = 0;
    while (std::unique_ptr<CMessage> message = m_module.TakeSent()) {
        // The count starts anew with each call, so an instant with a tick has the allowance twice.
        // Past the limit the queue is emptied, so that leftovers do not surface in the next
        // instant.
        if (++handled > kMostMessagesPerInstant) {
            m_log.push_back({m_now, "replay",
                             "The engine and the data manager did not settle; the rest of this "
                             "instant's messages were dropped"});
            while (m_module.TakeSent() != nullptr) {
            }
            break;
        }
        // Messages for other modules are taken off the queue and dropped, but still count toward
        // the limit.
        if (message->GetDestinationModule() == CRaceReplayStore::kDataManagerModule) {
            m_store.HandleRequest(*message);
        }
    }
    // Collected after the messages, so that lines logged while they were handled get this
    // instant's time too.
    for (CReplayModule::LogLine& line : m_module.TakeLog()) {
        m_log.push_back({m_now, std::move(line.category), std::move(line.text)});
    }
}

// Nothing is settled here; Play does that once the passings of the instant are in as well. A
// recalculation is only scheduled, while a lap edit goes straight to the table.
void Session::ApplyChange(const RaceCaseChange& change) {
    switch (change.kind) {
        case RaceCaseChange::Kind::Passing:
        case RaceCaseChange::Kind::Competitor:
        case RaceCaseChange::Kind::Run:
            m_store.ApplyChange(change);
            break;
        case RaceCaseChange::Kind::LapEdit: {
            m_table.ApplyLapRowEdit(*CReplayModule::LapEditMessage(change.lapEdit));
            break;
        }
        case RaceCaseChange::Kind::Recalculate:
            m_table.ScheduleRecalculation();
            break;
        case RaceCaseChange::Kind::Reload:
            m_store.ReloadPassings();
            break;
    }
}

void Session::Play(const CRaceReplay::Options& options, CRaceResultWriter& writer) {
    const CRaceCasePassings& passings = m_case.passings;
    // Pointers into the case, which stays in file order; the stable sort keeps that order among
    // changes of the same time.
    std::vector<const RaceCaseChange*> changes;
    for (const RaceCaseChange& change : m_case.changes) {
        changes.push_back(&change);
    }
    std::stable_sort(
        changes.begin(), changes.end(),
        [](const RaceCaseChange* a, const RaceCaseChange* b) { return a->at < b->at; });
    std::vector<int64_t> snapshots = m_case.snapshots;
    std::stable_sort(snapshots.begin(), snapshots.end());

    const int64_t start = m_case.clockStart;
    const int64_t end = m_case.clockEnd;
    At(start);
    size_t nextPassing = 0;
    // The walk stops at the first passing not yet due, so it relies on passings ordered by
    // arrival. One arriving exactly at the start is left to the loop below.
    while (nextPassing < passings.size() && passings.Arrival(nextPassing) < start) {
        m_store.StorePassing(nextPassing++, false);
    }
    // Attached only after the earlier passings are stored, so that the table starts with them
    // present.
    m_table.Attach(&m_watcher);
    Settle();

    size_t nextChange = 0;
    size_t nextSnapshot = 0;
    int64_t nextTick = start + kTickUs;
    int64_t now = start;
    // With a start of 0, an end of 500,000 and one passing at 250,000, the rounds run at 0,
    // 200,000, 250,000, 400,000 and 500,000.
    for (;;) {
        // Comparing with <= lets the first round also take changes dated before the start.
        while (nextChange < changes.size() && changes[nextChange]->at <= now) {
            ApplyChange(*changes[nextChange++]);
        }
        while (nextPassing < passings.size() && passings.Arrival(nextPassing) <= now) {
            m_store.StorePassing(nextPassing++, true);
        }
        Settle();
        // Equality is enough, because no step goes beyond nextTick. Settling came first, so the
        // tick sees the answers to this instant's changes and passings.
        if (now == nextTick) {
            m_table.Tick();
            Settle();
            nextTick += kTickUs;
        }
        while (nextSnapshot < snapshots.size() && snapshots[nextSnapshot] <= now) {
            writer.Snapshot(now, m_table, m_store, m_log);
            ++nextSnapshot;
        }
        // The closing snapshot is written in addition to one requested for the same time; requests
        // later than the end are not reached.
        if (now >= end) {
            writer.Snapshot(now, m_table, m_store, m_log);
            break;
        }
        int64_t next = std::min(nextTick, end);
        if (nextChange < changes.size()) {
            next = std::min(next, changes[nextChange]->at);
        }
        if (nextPassing < passings.size()) {
            next = std::min(next, passings.Arrival(nextPassing));
        }
        if (nextSnapshot < snapshots.size()) {
            next = std::min(next, snapshots[nextSnapshot]);
        }
        // What is still pending lies after `now`; this bound makes each round advance by at least
        // a microsecond, so the loop cannot stall.
        next = std::max(next, now + 1);
        if (options.speed > 0) {
            // At speed 2 a step of 200,000 waits 100,000 microseconds. The time spent working is
            // not deducted, so the replay may run slower than asked.
            const auto wait = static_cast<int64_t>(static_cast<double>(next - now) / options.speed);
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        }
        now = next;
        At(now);
    }
}

}  // namespace

// Gives the first reason found, not a full list.
std::string CRaceReplay::TimeDependentStep(const RaceCase& raceCase) {
    if (!raceCase.changes.empty()) {
        return "operator changes";
    }
    switch (raceCase.run.finishMethod) {
        case CBaseRun::kFinishTime:
        case CBaseRun::kFinishTimeAndLaps:
        case CBaseRun::kFinishTimeOrLaps:
        case CBaseRun::kFinishIndividualOnTime:
            return "a finish on the race time";
        case CBaseRun::kFinishLaps:
            // With the flag set, a lap race can still be time dependent through its photocells, so
            // the check goes on below.
            if ((raceCase.run.flags & CResultTable::kFlagNoAutomaticFinish) == 0) {
                return "an automatic finish on the leader's laps";
            }
            break;
        default:
            break;
    }
    if (raceCase.track.photocellTimeoutMs != 0) {
        for (const RaceCasePassing& passing : raceCase.passings) {
            if (passing.kind == CBasePassing::kTypePhotocell1 ||
                passing.kind == CBasePassing::kTypePhotocell2 ||
                passing.kind == CBasePassing::kTypePhotocellCamera) {
                return "photocell pairing";
            }
        }
    }
    return {};
}

RaceCase CRaceReplay::Permuted(const RaceCase& raceCase, uint64_t seed) {
    RaceCase permuted = raceCase;
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    // kNever stands for "no passing seen yet". Without passings it remains, but then there is no
    // arrival to overwrite.
    int64_t last = kNever;
    for (const RaceCasePassing& passing : passings) {
        last = last == kNever ? passing.arrival : std::max(last, passing.arrival);
    }
    // Fisher-Yates over the engine's own draw, so that a seed gives one order everywhere.
    std::mt19937_64 draw(seed);
    for (size_t i = passings.size(); i > 1; --i) {
        // The standard fixes the output of mt19937_64 but not that of std::shuffle or its
        // distributions, hence the plain remainder. With i = 3, j is 0, 1 or 2 and the chosen
        // passing moves to index 2.
        const size_t j = static_cast<size_t>(draw() % i);
        std::swap(passings[i - 1], passings[j]);
    }
    for (RaceCasePassing& passing : passings) {
        // With equal arrivals, only the position in the list decides the order of delivery.
        // Arrivals 5, 9 and 7 all become 9.
        passing.arrival = last;
    }
    permuted.passings = passings;
    return permuted;
}

CRaceReplay::Result CRaceReplay::Run(const RaceCase& raceCase, const Options& options) {
    // Declared ahead of the session, which keeps a reference to it when it is the case being
    // played.
    RaceCase permuted;
    const RaceCase* playing = &raceCase;
    if (options.permuteSeed) {
        permuted = Permuted(raceCase, *options.permuteSeed);
        playing = &permuted;
    }
    Result result;
    CRaceResultWriter writer(raceCase.name, options.output);
    Session session(*playing);
    if (options.resumePassings) {
        // Set before Play, so that it applies to the recalculations during the replay.
        session.SetResumePassings(*options.resumePassings);
    }
    session.Play(options, writer);
    result.text = writer.Finish();
    // Read before the check below, so its full recalculation cannot affect the number.
    result.resumedRecalculations = session.ResumedRecalculations();
    std::string figures;
    if (options.keepFigures || options.checkRecalculation) {
        // Taken before Recalculate changes the table; this is the incremental result that the
        // check compares against.
        figures = session.Figures();
    }
    if (options.checkRecalculation) {
        session.Recalculate();
        const std::string recalculated = session.Figures();
        // Equal texts need no parsing; only a difference is broken down into single places.
        if (recalculated != figures) {
            Json::Value before;
            Json::Value after;
            std::string error;
            CRaceResultComparer::Parse(figures, before, error);
            CRaceResultComparer::Parse(recalculated, after, error);
            const int64_t days =
                racecase::DaysOfDate(raceCase.year, raceCase.month, raceCase.day).value_or(0);
            result.recalculationDifferences = CRaceResultComparer(days).Compare(before, after);
        }
    }
    if (options.keepFigures) {
        // Moved out last, since the comparison above still reads it. A replay run only for the
        // check leaves the result's figures empty.
        result.figures = std::move(figures);
    }
    return result;
}
