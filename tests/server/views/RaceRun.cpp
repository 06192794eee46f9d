/*
 * Builds race cases and replays one through a result table, its store and the views' loopback, all
 * in one thread under a clock moved by hand. A run starts at the case's clock start; subscribing
 * creates mirrors, and playing stores passings and ticks the table in time order. Requests the
 * table sends wait in the module's queue until they are settled, so each step that may cause some
 * drains the queue before going on. The free functions read the mirrors back for comparison.
 */
#include "tests/server/views/RaceRun.h"

#include "core/comm/TransponderUsage.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "server/replay/RaceCaseReader.h"
#include "server/results/ResultRow.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace racerun {

RaceCase ReadCase(const std::string& name) {
    RaceCase raceCase;
    std::string error;
    const std::string path = name.find('/') == std::string::npos
                                 ? std::string(TestLocation("TRAMOX_RACE_CASES")) + "/" + name
                                 : name;
    // A failed read marks the test as failed but does not stop it: the caller still gets the case
    // as the reader left it.
    const bool read = CRaceCaseReader::ReadFile(path + ".case.json", raceCase, error);
    EXPECT_TRUE(read) << error;
    return raceCase;
}

// Whatever is not replaced here, such as the run and the track, stays as in the given case, which
// needs at least one passing and one timeline.
RaceCase RaceOfLaps(const RaceCase& onTrackOf, const std::vector<std::vector<int64_t>>& lapsMs) {
    RaceCase raceCase = onTrackOf;
    raceCase.competitors.clear();
    std::vector<RaceCasePassing> passings = {raceCase.passings.front()};
    raceCase.changes.clear();
    raceCase.transponderUsage = 2;
    uint32_t id = passings.front().id + 1;
    int64_t last = 0;
    for (size_t car = 0; car < lapsMs.size(); ++car) {
        RaceCaseCompetitor competitor;
        competitor.id = static_cast<uint32_t>(car + 1);
        competitor.number = std::to_string(competitor.id);
        competitor.lastName = "Car " + competitor.number;
        competitor.transponders = {static_cast<uint32_t>(301 + car)};
        competitor.drivers = {"Driver " + competitor.number};
        raceCase.competitors.push_back(competitor);
        int64_t at = At(10, 0, 5) + static_cast<int64_t>(car) * kSecond / 10;
        // One crossing more than laps: two laps of 61,000 ms give car 0 crossings at 10:00:05,
        // 10:01:06 and 10:02:07.
        for (size_t lap = 0; lap <= lapsMs[car].size(); ++lap) {
            if (lap > 0) {
                at += lapsMs[car][lap - 1] * 1000;
            }
            RaceCasePassing passing;
            passing.id = id++;
            passing.time = at;
            passing.arrival = at;
            passing.timeline = onTrackOf.track.timelines.front().id;
            passing.transponder = competitor.transponders.front();
            passings.push_back(passing);
        }
        last = std::max(last, at);
    }
    // The passings were made car by car, but the replay takes them by arrival. Ids therefore need
    // not rise with time, and equal arrivals keep the cars' order.
    std::stable_sort(passings.begin(), passings.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    raceCase.passings = passings;
    raceCase.clockEnd = last + 10 * kSecond;
    return raceCase;
}

std::string CellText(const CVxView& view, const CVxViewRow& row, const char* key) {
    const int32_t column = view.FindColumnIndex(key);
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : std::string("<no column>");
}

const CVxViewCell* Cell(const CVxView& view, const CVxViewRow& row, const char* key) {
    return row.GetCell(view.FindColumnIndex(key));
}

std::vector<const CVxViewRow*> InServerOrder(const CBaseView& server, const CVxView& view) {
    std::vector<const CVxViewRow*> rows;
    for (const CBaseViewRow* row : server.GetRowOrder()) {
        // An id the mirror lacks leaves a null entry, so callers check each row before using it.
        rows.push_back(view.FindRow(static_cast<int32_t>(row->GetRowId())));
    }
    return rows;
}

std::vector<int32_t> RowIds(const CVxView& view) {
    std::vector<int32_t> ids;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        ids.push_back(row->GetId());
    }
    return ids;
}

std::vector<std::string> ColumnKeys(const CVxView& view) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < view.GetColumnCount(); ++i) {
        keys.push_back(view.GetColumn(i)->GetKey());
    }
    return keys;
}

}  // namespace racerun

// The case is moved in first because the clock and the store are built from it; the table and the
// loopback then keep pointers to the store.
RaceRun::RaceRun(RaceCase raceCase, std::vector<uint32_t> hidden, const StoreMaker& makeStore)
    : m_case(std::move(raceCase)),
      m_clock(m_case.clockStart),
      m_store(makeStore ? makeStore(m_case) : std::make_unique<CRaceReplayStore>(m_case)),
      m_table(&m_module, m_store.get()),
      m_loopback(CViewGenerator::MakeRegistry(nullptr), m_store.get()) {
    m_rules.SetDefaults();
    m_rules.SetBestInPit(m_store->GetSettingInt64("set_best_in_pit") == 1 ? 1 : 0);
    m_table.SetRuleTable(&m_rules);
    m_store->Connect(m_table);
    m_table.SetClassifiedTextSetting(m_store->GetSettingText("ClassifiedText"));
    m_table.SetTimeDecimals(m_case.timeDecimals);
    m_table.SetTransponderUsageMode(TransponderUsage::GetMode(*m_store));
    m_now = m_case.clockStart;
    m_nextTick = m_now + racerun::kTickUs;
    // Passings from before the start are stored with false, those played later with true. One
    // arriving exactly at the start is left for PlayUntil.
    while (m_next < m_case.passings.size() && m_case.passings.Arrival(m_next) < m_now) {
        m_store->StorePassing(m_next++, false);
    }
    for (const uint32_t id : hidden) {
        // Ids without a competitor are skipped, so the default of 4 does nothing in a case of
        // three cars.
        if (const CBaseCompetitor* competitor = m_store->GetCompetitor(id)) {
            const_cast<CBaseCompetitor*>(competitor)->SetHidden(1);
        }
    }
}

RaceRun::~RaceRun() {
    m_client = nullptr;
    while (m_module.TakeSent() != nullptr) {
    }
}

CVxView* RaceRun::Subscribe(const std::string& name, CParameters parameters) {
    // The first call makes the client; later views share it and the observer.
    if (m_client == nullptr) {
        m_client = &m_loopback.AddClient();
    }
    parameters.SetUInt("UniqueID", m_case.run.id);
    CVxView* view = m_client->Subscribe(name, parameters, &m_observer);
    Settle();
    return view;
}

void RaceRun::PlayUntil(int64_t end) {
    while (m_now < end) {
        // Steps to whichever comes first: tick, end or next arrival. From 0 with a passing at
        // 150,000, the stops are 150,000 and then 200,000.
        int64_t next = std::min(m_nextTick, end);
        if (m_next < m_case.passings.size()) {
            next = std::min(next, m_case.passings.Arrival(m_next));
        }
        // Moves at least one microsecond, so a passing due at the current time cannot stall the
        // loop.
        m_now = std::max(next, m_now + 1);
        m_clock.Set(m_now);
        m_store->SetNow(m_now);
        while (m_next < m_case.passings.size() && m_case.passings.Arrival(m_next) <= m_now) {
            m_store->StorePassing(m_next++, true);
        }
        Settle();
        // Passings due at the tick's own time are stored and settled before it.
        if (m_now == m_nextTick) {
            m_table.Tick();
            Settle();
            m_nextTick += racerun::kTickUs;
        }
    }
}

void RaceRun::Recalculate() {
    m_table.ScheduleRecalculation();
    // This moves the clock on by 400,000 microseconds, even past the case's end: two ticks run,
    // and passings due meanwhile are stored.
    PlayUntil(m_now + 2 * racerun::kTickUs);
    m_table.Recalculate(true);
    Settle();
}

void RaceRun::Settle() {
    // Handling a request may queue another, so the queue is asked again each time. Messages for
    // other modules are dropped.
    while (std::unique_ptr<CMessage> message = m_module.TakeSent()) {
        if (message->GetDestinationModule() == CRaceReplayStore::kDataManagerModule) {
            m_store->HandleRequest(*message);
        }
    }
}

// Null while the table has no row for the id. Tests change the competitor through this pointer and
// then recalculate to see the effect in the views.
CBaseCompetitor* RaceRun::TableCompetitor(uint32_t id) {
    CResultRow* row = m_table.FindRow(id);
    return row != nullptr ? const_cast<CBaseCompetitor*>(row->GetCompetitor()) : nullptr;
}
