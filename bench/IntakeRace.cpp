/*
 * Drives a result table through serialized messages, with a manual clock and fake module and store
 * around it. The constructor wires the run together and opens it with its competitors. Generated
 * passings then collect in one growing list, which is either loaded whole as a single answer or
 * fed one at a time from a cursor. Loading moves that cursor to the end of the list, so later
 * feeding continues with fresh passings.
 */
#include "bench/IntakeRace.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "server/results/LapRow.h"

#include <algorithm>

// The callable fills the message body. The rewind puts the read position back at the start, so
// that the table reads what was just written.
template <typename Write>
void IntakeRace::Deliver(uint16_t id, Write write) {
    CMessage message(id, FakeModule::kModuleId, 0, 0);
    write(message);
    message.Rewind();
    m_table.HandleMessage(message);
}

IntakeRace::IntakeRace(uint32_t competitors, int64_t lapTime, Kind kind)
    : m_clock(kStart),
      m_table(&m_module, &m_store),
      m_lapTime(lapTime),
      m_trackTimelines(kind == Kind::kRace ? kTimelines : 1) {
    // The clock becomes current before the table is given its run or any message. It stays a
    // member of this object, so the destructor has to unset it.
    CClock::SetCurrent(&m_clock);
    m_rules.SetDefaults();
    m_track.SetId(kTrack);
    m_track.SetPhotocellTimeout(0);
    for (uint32_t i = 0; i < m_trackTimelines; ++i) {
        auto timeline = std::make_unique<CBaseTimeline>();
        timeline->SetId(kFirstTimeline + i);
        timeline->SetFlags(i == 0 ? CBaseTimeline::kLapCounter : 0);
        timeline->SetOrder(static_cast<uint8_t>(i));
        m_track.GetTimelines().Add(timeline.get());
        // The track is handed raw pointers while this vector owns the timelines. Each is a
        // separate heap object, so its address holds when the vector grows; the sections work the
        // same way.
        m_timelines.push_back(std::move(timeline));
    }
    // Sections join neighbouring timelines: four give 257-258, 258-259 and 259-260, with none from
    // the last back to the line. A practice has one timeline and so no section.
    for (uint32_t i = 0; i + 1 < m_trackTimelines; ++i) {
        auto section = std::make_unique<CBaseSection>();
        section->SetId(static_cast<uint8_t>(i + 1));
        section->SetEntryTimelineId(kFirstTimeline + i);
        section->SetExitTimelineId(kFirstTimeline + i + 1);
        section->SetOrder(static_cast<uint8_t>(i));
        section->SetTrackSectionIndex(static_cast<uint8_t>(i));
        section->SetLength(1000.0);
        m_track.GetSections().Add(section.get());
        m_track.GetTrackSections().Add(section.get());
        m_sections.push_back(std::move(section));
    }
    m_event.SetId(kEvent);
    m_event.SetTrackId(kTrack);
    m_store.m_tracks[kTrack] = &m_track;
    m_store.m_events[kEvent] = &m_event;
    m_store.m_rootEvents[&m_event] = &m_event;
    m_table.SetId(kRun);
    m_table.SetEventId(kEvent);
    m_table.SetType(kind == Kind::kRace ? CBaseRun::kTypeRace : CBaseRun::kTypePractice);
    m_table.SetFlags(CBaseRun::kFlagStarted);
    m_table.SetRuleTable(&m_rules);
    m_store.m_run = &m_table;
    m_competitors = competitors;
    m_watcher.CResultsObserver::Attach(&m_table);
    // Sent last, once the track, event, rules and observer are in place, because handling it may
    // draw on them.
    Deliver(DM_OpenRun, [&](CVxBuffer& b) {
        b.PutInt32(static_cast<int32_t>(competitors));
        for (uint32_t id = 1; id <= competitors; ++id) {
            CBaseCompetitor competitor;
            competitor.SetId(id);
            competitor.SetStartPosition(static_cast<uint16_t>(id));
            competitor.SetClass(id % 2 == 0 ? "A" : "B");
            competitor.Serialize(b, false);
        }
        b.PutInt32(0);
    });
}

// Detaches while the watcher and table both still exist, and clears the current clock before the
// member it points to is destroyed.
IntakeRace::~IntakeRace() {
    m_watcher.CResultsObserver::Detach(&m_table);
    CClock::SetCurrent(nullptr);
}

// The count is the total wanted in the list, flag included, not a number to add: asking for 1000
// twice adds nothing the second time. A race appends whole steps, so it can end up to one less
// than the number of competitors above the count.
void IntakeRace::Generate(size_t count) {
    m_generated.reserve(m_generated.size() + count);
    if (m_generated.empty()) {
        CBasePassing flag(NextId());
        flag.SetTime(kStart - 10 * kSecond);
        flag.SetBits(CBasePassing::kTypeOther << 2);
        flag.SetCalculatedBits(CLapRow::kGreen);
        m_generated.push_back(flag);
    }
    if (m_trackTimelines == 1) {
        GenerateLaps(count);
        return;
    }
    while (m_generated.size() < count) {
        // One step of the race clock: the crossing of every competitor at the next
        // timeline, sorted by time.
        std::vector<CBasePassing> step;
        for (uint32_t id = 1; id <= m_competitors; ++id) {
            const int64_t pace = m_lapTime + static_cast<int64_t>(id) * 20'000;
            // Worked out from the start each time, so rounding doesn't build up. With a lap time
            // of 60 s, competitor 2 has a pace of 60.04 s; at step 4 of four timelines it crosses
            // 0.2 + 60.04 s after the start.
            const int64_t time =
                kStart + id * 100'000 + (m_step * pace) / static_cast<int64_t>(m_trackTimelines);
            // The id stays 0 until the step is sorted, because ids are to follow list order.
            CBasePassing passing(0);
            passing.SetTime(time - time % 100);
            passing.SetTransponderCode(1000 + id);
            passing.SetCompetitorId(id);
            passing.SetTimelineId(kFirstTimeline +
                                  static_cast<uint32_t>(m_step % m_trackTimelines));
            step.push_back(passing);
        }
        std::stable_sort(step.begin(), step.end(), [](const auto& a, const auto& b) {
            return a.GetTimeOfDay() < b.GetTimeOfDay();
        });
        for (CBasePassing& passing : step) {
            passing.SetId(NextId());
            m_generated.push_back(passing);
        }
        ++m_step;
    }
}

void IntakeRace::GenerateLaps(size_t count) {
    // The queue and lap counts outlive the call, so a later call resumes where this one stopped.
    // Ids begin at 1, hence the extra element in the lap counts.
    if (m_nextCrossings.empty()) {
        m_laps.assign(m_competitors + 1, 0);
        for (uint32_t id = 1; id <= m_competitors; ++id) {
            m_nextCrossings.emplace(kStart + id * 100'000, id);
        }
    }
    while (m_generated.size() < count) {
        const auto [time, id] = m_nextCrossings.top();
        m_nextCrossings.pop();
        CBasePassing passing(NextId());
        passing.SetTime(time);
        passing.SetTransponderCode(1000 + id);
        passing.SetCompetitorId(id);
        passing.SetTimelineId(kFirstTimeline);
        m_generated.push_back(passing);
        // Each lap a little off the competitor's pace, so that best laps and places change.
        const uint32_t lap = ++m_laps[id];
        // Repeatable spread of 0 to 2.999 s: for lap 1 of competitor 1, 112648 % 3000 = 1648,
        // which adds 1.648 s.
        const int64_t offPace = static_cast<int64_t>((lap * 7919u + id * 104729u) % 3000u) * 1000;
        const int64_t next = time + m_lapTime + static_cast<int64_t>(id) * 20'000 + offPace;
        m_nextCrossings.emplace(next - next % 100, id);
    }
}

void IntakeRace::LoadAll() {
    const std::unique_ptr<CMessage> answer = MakeAnswer();
    Load(*answer);
}

std::unique_ptr<CMessage> IntakeRace::MakeAnswer() {
    auto answer = std::make_unique<CMessage>(DM_GetPassings, FakeModule::kModuleId, 0, 0);
    answer->PutUInt32(static_cast<uint32_t>(m_generated.size()));
    for (CBasePassing& passing : m_generated) {
        passing.Serialize(*answer, false);
    }
    answer->Rewind();
    return answer;
}

// The cursor jumps to the end of the list as it is now, so generating between making the answer
// and loading it would leave those passings unfed.
void IntakeRace::Load(CMessage& answer) {
    m_table.HandleMessage(answer);
    m_fed = m_generated.size();
    m_module.ClearSent();
}

void IntakeRace::FeedNext() {
    if (m_fed == m_generated.size()) {
        Generate(m_generated.size() + 10'000);
    }
    // The reference is taken only after any generating, which may reallocate the list. The clock
    // is then set to the crossing's own time before the table sees it.
    CBasePassing& passing = m_generated[m_fed++];
    m_clock.Set(passing.GetTimeOfDay());
    Deliver(DM_AddPassings, [&](CVxBuffer& b) {
        b.PutUInt32(1);
        passing.Serialize(b, false);
    });
}

// Leaves the generated list and its cursor alone, so a caller can slip in a passing of its own,
// even one whose time differs from the clock.
void IntakeRace::Feed(const CBasePassing& passing, int64_t now) {
    m_clock.Set(now);
    CBasePassing copy = passing;
    Deliver(DM_AddPassings, [&](CVxBuffer& b) {
        b.PutUInt32(1);
        copy.Serialize(b, false);
    });
}
