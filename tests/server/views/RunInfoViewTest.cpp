// The run information view on a real result table: a small race with three sections played
// through the replay's data manager stand-in, read as a scoreboard reads it, by column key.
#include "server/views/RunInfoView.h"

#include "core/comm/BaseDataComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/event.h"
#include "server/views/RunInfoViewRow.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/server/views/RaceRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace racerun;

// Crossings, timelines and sections of the race meet through these ids: a crossing counts for a
// section only if it carries the id at which that section begins or ends.
constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit1 = 2561;
constexpr uint32_t kSplit2 = 2817;
// The loop test expects this id in the text of the log line, so a change here has to be made there
// as well.
constexpr uint32_t kParentEvent = 0x80000002;

// The events of the store: the data store's own walk to the top event, with its log.
class EventTree : public CBaseDataComm {
public:
    // The log goes to the base, whose walk over the parents writes to it; the loop test reads its
    // line there.
    explicit EventTree(CVxLogWriter* log) : CBaseDataComm(log) {}
    // Events taken out go back into the map under their ids, and release() hands their ownership
    // over with them. It has to happen in this body: m_removed is destroyed right after it, and
    // the base with its map only after that.
    ~EventTree() override {
        for (auto& [id, event] : m_removed) {
            m_events.SetAt(id, event.release());
        }
    }

    // An id already in the map keeps its object and only gets new values, so a pointer held
    // elsewhere stays valid and sees the new name and parent. A parent of 0xFFFFFFFF stands for
    // none.
    Cevent* Put(uint32_t id, const std::string& name, uint32_t parent, uint32_t track) {
        Cevent* event = m_events.Lookup(id);
        if (event == nullptr) {
            event = new Cevent(nullptr, nullptr);
            m_events.SetAt(id, event);
        }
        event->SetId(id);
        event->SetEventName(name);
        event->SetParentId(parent);
        event->SetTrackId(track);
        return event;
    }
    // Out of the map; the run that links it keeps a valid pointer until the tree goes.
    void Take(uint32_t id) {
        // The pointer is looked up before the key goes, as it could not be found afterwards. An id
        // that is not in the map changes nothing.
        if (Cevent* event = m_events.Lookup(id)) {
            m_events.RemoveKey(id);
            m_removed.emplace_back(id, std::unique_ptr<Cevent>(event));
        }
    }

    // Its link to a server plays no part here.
    std::unique_ptr<CMessage> NewMessage(uint16_t) override { return nullptr; }
    void SetCurrentRun(CBaseRun*) override {}
    void OnRunPassingsCleared(CBaseRun*) override {}

private:
    // Owns the events taken out, each with the id under which the destructor puts it back.
    std::vector<std::pair<uint32_t, std::unique_ptr<Cevent>>> m_removed;
};

// The replay's stand-in with a tree of events in place of its single one.
class EventTreeStore : public CRaceReplayStore {
public:
    // The tree starts with one event under the id the replay uses, named after the case and
    // without a parent. It is a member, so it does not exist yet while the base's constructor
    // runs; the overrides below can be reached only after that.
    EventTreeStore(const RaceCase& raceCase, CVxLogWriter* log)
        : CRaceReplayStore(raceCase), m_tree(log) {
        m_tree.Put(kEventId, raceCase.name, 0xFFFFFFFF, raceCase.track.id);
    }

    // Both lookups go to the tree, so an event put in or taken out during a test shows at the
    // view's next refill.
    CBaseEvent* FindEvent(uint32_t eventId) override { return m_tree.FindEvent(eventId); }
    CBaseEvent* GetTopEvent(CBaseEvent* event) override { return m_tree.GetTopEvent(event); }

    EventTree& Tree() { return m_tree; }

private:
    EventTree m_tree;
};

// The transponder is 1000 plus the id, the same sum Crossing() uses: car 2 has 1002. Change both
// together, or the passings belong to nobody.
RaceCaseCompetitor Competitor(uint32_t id, const char* number, const char* className,
                              const char* first, const char* last) {
    RaceCaseCompetitor competitor;
    competitor.id = id;
    competitor.number = number;
    competitor.className = className;
    competitor.firstName = first;
    competitor.lastName = last;
    competitor.transponders = {1000 + id};
    return competitor;
}

// A passing arrives the moment it happens, so sorting by arrival also sorts by time.
RaceCasePassing Crossing(uint32_t competitor, uint32_t timeline, int64_t time) {
    RaceCasePassing passing;
    passing.transponder = 1000 + competitor;
    passing.timeline = timeline;
    passing.time = time;
    passing.arrival = time;
    return passing;
}

// Three cars over a 1.5 km lap with three sections; nobody crosses the second split, so the
// middle section never has a time. Car 1 leads, car 2 sets the best lap, car 3 trails.
RaceCase SectionRace() {
    RaceCase raceCase;
    raceCase.name = "Club Sprint";
    raceCase.timeDecimals = 3;
    raceCase.track.length = 1.5;
    raceCase.track.timelines = {{kFinish, "Finish", "F", 0x02, 0, 0},
                                {kSplit1, "Split 1", "I1", 0, 1, 0},
                                {kSplit2, "Split 2", "I2", 0, 2, 0}};
    // S3 begins at split 1 and not at split 2. That is why it gets times although nobody crosses
    // split 2, while S2, which ends there, gets none.
    raceCase.track.sections = {{1, "S1", kFinish, kSplit1, 0, 0, std::nullopt, 0},
                               {2, "S2", kSplit1, kSplit2, 0, 0, std::nullopt, 1},
                               {3, "S3", kSplit1, kFinish, 0, 0, std::nullopt, 2}};
    raceCase.run.name = "Final";
    raceCase.run.type = 2;
    // The edge case of a run not started drops 0x4 and keeps 0x2; with both set the leader block
    // is filled.
    raceCase.run.flags = 0x2 | 0x4;
    raceCase.run.finishMethod = 2;
    // Ten laps: once the leader has done 2, the board shows 10 total laps and 8 to go.
    raceCase.run.raceDistance = 10;
    raceCase.competitors = {Competitor(1, "11", "A", "Anna", "Berg"),
                            Competitor(2, "22", "A", "Bo", "Lind"),
                            Competitor(3, "33", "B", "Cy", "Dahl")};
    const int64_t start = At(10, 0, 0);
    // Lap times: car 1 60 s, 58 s; car 2 61 s, 57 s; car 3 70 s.
    const std::vector<std::vector<int64_t>> laps = {{60, 58}, {61, 57}, {70}};
    // The flag falls half a second before the start, ahead of every crossing, so the first laps
    // already run under it. Times are in microseconds.
    RaceCasePassing green;
    green.kind = RaceCasePassing::kFlag;
    green.flag = 1;
    green.time = start - 500'000;
    green.arrival = green.time;
    raceCase.passings.push_back(green);
    for (uint32_t car = 1; car <= 3; ++car) {
        // The cars start 0.1 s apart: car 1 at 10:00:00.1, car 2 at .2 and car 3 at .3. Cars 1 and
        // 2 both need 118 s for their two laps, so this stagger alone decides who leads and gives
        // the margin of 0.100.
        int64_t time = start + car * 100'000;
        raceCase.passings.push_back(Crossing(car, kFinish, time));
        for (const int64_t lap : laps[car - 1]) {
            // The split lies a third into the lap: car 2's 57 s lap gives 19 s for S1 and 38 s for
            // S3. It is computed before time moves on to the end of the lap, and multiplied before
            // it is divided, so that the integer division loses less than a microsecond.
            raceCase.passings.push_back(Crossing(car, kSplit1, time + lap * kSecond / 3));
            time += lap * kSecond;
            raceCase.passings.push_back(Crossing(car, kFinish, time));
        }
    }
    // The loop above wrote the passings car by car; the replay needs them mixed as they arrive.
    // The stable sort keeps the written order for equal arrivals.
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    std::stable_sort(passings.begin(), passings.end(),
                     [](const RaceCasePassing& a, const RaceCasePassing& b) {
                         return a.arrival < b.arrival;
                     });
    // Ids are given after the sort, so they rise from 1 in order of arrival.
    for (size_t i = 0; i < passings.size(); ++i) {
        passings[i].id = static_cast<uint32_t>(i + 1);
    }
    raceCase.passings = passings;
    // The clock starts a full second early so that the green flag at half a second before the
    // start falls inside the played time. The end leaves room after the last crossing at
    // 10:01:58.2.
    raceCase.clockStart = start - kSecond;
    raceCase.clockEnd = At(10, 5, 0);
    return raceCase;
}

// A race of the case with the events of a tree, the log of the store's walks recorded.
class RunInfoRace {
public:
    // The run gets a factory that builds the store with the event tree and keeps a plain pointer
    // to it, while the run owns the store. The lambda captures this object, so a RunInfoRace must
    // not be copied or moved.
    explicit RunInfoRace(RaceCase raceCase)
        : m_run(std::move(raceCase), {}, [this](const RaceCase& c) {
              auto store = std::make_unique<EventTreeStore>(c, &m_log);
              m_store = store.get();
              return store;
          }) {}

    CVxView* Subscribe(CParameters parameters = CParameters()) {
        return m_run.Subscribe("lgView_RunInfo", std::move(parameters));
    }
    RaceRun& Run() { return m_run; }
    EventTree& Tree() { return m_store->Tree(); }
    RecordingLogWriter& Log() { return m_log; }
    // The store has several subjects with a Notify, so the base is named. A tick refills the row
    // only if the clock has reached another second since the last refill; tests move the clock
    // first.
    void Tick() { m_store->CTimerSubject::Notify(); }
    // Tells the observers of events about the event as the tree holds it now, so a Put() has to
    // come before this call.
    void EventChanged(uint32_t id) {
        m_store->CEventsSubject::Notify(2, m_store->FindEvent(id), 0);
    }
    std::vector<int32_t>& Kinds() { return m_run.Observer().m_kinds; }

private:
    // The log and the store pointer stand before the run because the factory uses both when the
    // run calls it. Were m_store declared after m_run, its initializer could set the pointer back
    // to null. The run is also destroyed first, while the log still exists.
    RecordingLogWriter m_log;
    EventTreeStore* m_store = nullptr;
    RaceRun m_run;
};

// The view has one row, with id 0. If it is missing, the expectation fails and an empty row is
// returned, so the caller can go on without a null pointer; ASSERT_NE is no choice here, as it
// works only in functions returning void.
const CVxViewRow& TheRow(const CVxView& view) {
    static const CVxViewRow kNone;
    const CVxViewRow* row = view.FindRow(0);
    EXPECT_NE(row, nullptr);
    return row != nullptr ? *row : kNone;
}

class RunInfoViewTest : public testing::Test {
protected:
    // The default lies outside the view and can be left changed by other fixtures, so it is set
    // before each test; the expected texts, such as "0.100", have three decimals.
    void SetUp() override { SetDefaultTimeDecimals(3); }
};

TEST_F(RunInfoViewTest, TheColumnKeysInOrderWithOnePairPerSection) {
    RunInfoRace race(SectionRace());
    CVxView* view = race.Subscribe();
    ASSERT_NE(view, nullptr);
    // The first 13 columns belong to no group. After them come 7 for the leader, 10 for results,
    // 12 for flags, 7 for competitors, a pair for each of the three sections and the best possible
    // lap: 56 in all.
    const std::vector<std::string> expected = {
        "lgHeader_Track", "lgHeader_Length", "lgHeader_UseMiles", "lgHeader_ParentEvent",
        "lgHeader_Event", "lgHeader_Run", "lgHeader_RunType", "lgHeader_RunID",
        "lgHeader_DateTime", "lgHeader_IsRunning", "lgHeader_TimeOfDay", "lgHeader_ElapsedTime",
        "lgHeader_TrackTemperature",
        // leader
        "lgHeader_LeadChangeCount", "lgHeader_LeaderID", "lgHeader_LeaderNo", "lgHeader_Leader",
        "lgHeader_LeaderStartLap", "lgHeader_LeaderStartTime", "lgHeader_Laps",
        // results
        "lgHeader_AvgSpeed", "lgHeader_RaceDistance", "lgLabel_Margin_of_Victory",
        "lgHeader_LapsToGo", "lgHeader_TotalLaps", "lgHeader_TimeToGo", "lgHeader_Best_Laptime",
        "lgHeader_BestSpd", "lgHeader_BestLapBy", "lgHeader_In_Lap",
        // flags
        "lgHeader_Flag", "lgHeader_FlagSpecial", "lgHeader_FlagLap", "lgHeader_FlagTime",
        "lgHeader_StartTime", "lgHeader_GreenTime", "lgHeader_YellowTime", "lgHeader_RedTime",
        "lgHeader_GreenLaps", "lgHeader_YellowLaps", "lgHeader_YellowCount", "lgHeader_FlagCount",
        // competitors
        "lgLabel_No_Competitors", "lgHeader_Staggered", "lgHeader_NotQualifiedDescription",
        "lgHeader_NotQualifiedTime", "lgHeader_OnTrack", "lgHeader_InPits", "lgHeader_Stopped",
        // best sections
        "lgHeader_Section1BestTLA", "lgHeader_Section1BestTime", "lgHeader_Section2BestTLA",
        "lgHeader_Section2BestTime", "lgHeader_Section3BestTLA", "lgHeader_Section3BestTime",
        "lgHeader_BestPossibleLaptime"};
    EXPECT_EQ(ColumnKeys(*view), expected);

    // Group keys and cell types as clients read them.
    std::vector<std::string> groups;
    for (size_t i = 0; i < view->GetColumnGroupCount(); ++i) {
        groups.push_back(view->GetColumnGroup(i)->GetKey());
    }
    EXPECT_EQ(groups, (std::vector<std::string>{
                          "lgLabel_Leader", "lgLabel_Result_Columns", "razavLabel_Flag_Columns",
                          "lgLabel_Competitor_Columns", "lgLabel_Best_Section_Columns",
                          "lgLabel_Laptime_Columns"}));
    // One digit per column, which works for types 0 to 9. The expected text is cut at the same
    // places as the blocks of keys above, so a difference can be traced to its column: each
    // section pair reads "34".
    std::string types;
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        types += static_cast<char>('0' + view->GetColumn(i)->GetType());
    }
    EXPECT_EQ(types, "3213333081552" "0033141" "2261154231" "001444441111" "1334111" "343434" "4");
    EXPECT_EQ(view->GetColumn(0)->GetGroup(), CBaseView::kNoGroup);
    // Titled by the section's short name (the replay's sections have none) and the texts.
    EXPECT_EQ(view->GetColumn(49)->GetCaption(), " " + CLanguages::CurrentText("lgLabel_Best"));
    // The blocks before the sections hold 13 + 7 + 10 + 12 + 7 = 49 columns, so the first pair
    // sits at 49 and 50. The leading space is what remains of the title when the short name is
    // empty.
    EXPECT_EQ(view->GetColumn(50)->GetCaption(), " " + CLanguages::CurrentText("lgHeader_Tm"));
}

TEST_F(RunInfoViewTest, TheRaceAsTheBoardReadsIt) {
    RunInfoRace race(SectionRace());
    CVxView* view = race.Subscribe();
    // By 10:02:05 all crossings are in: car 1 ended its second lap at 10:01:58.1, car 2 at
    // 10:01:58.2 and car 3 its only one at 10:01:10.3.
    race.Run().PlayUntil(At(10, 2, 5));
    race.Tick();
    const CVxViewRow& row = TheRow(*view);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Track"), race.Run().Store().GetFirstTrack()->GetName());
    EXPECT_EQ(Cell(*view, row, "lgHeader_Length")->GetDouble(), 1.5);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Event"), "Club Sprint");
    // An event without parent is its own top event.
    EXPECT_EQ(CellText(*view, row, "lgHeader_ParentEvent"), "Club Sprint");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Run"), "Final");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunType"), "R");
    EXPECT_EQ(Cell(*view, row, "lgHeader_IsRunning")->GetInteger(), 1);
    EXPECT_EQ(CellText(*view, row, "lgHeader_LeaderNo"), "11");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Leader"), "11 - Anna Berg");
    EXPECT_EQ(Cell(*view, row, "lgHeader_Laps")->GetInteger(), 2);
    // The leader's 2 laps of 1.5 km, not the distance of the whole race.
    EXPECT_DOUBLE_EQ(Cell(*view, row, "lgHeader_RaceDistance")->GetDouble(), 3.0);
    EXPECT_EQ(Cell(*view, row, "lgHeader_TotalLaps")->GetInteger(), 10);
    EXPECT_EQ(Cell(*view, row, "lgHeader_LapsToGo")->GetInteger(), 8);
    EXPECT_EQ(CellText(*view, row, "lgHeader_BestLapBy"), "22 - Bo Lind");
    EXPECT_EQ(Cell(*view, row, "lgHeader_Best_Laptime")->GetInt64(), 57 * kSecond);
    EXPECT_EQ(Cell(*view, row, "lgHeader_In_Lap")->GetInteger(), 2);
    EXPECT_EQ(Cell(*view, row, "lgLabel_No_Competitors")->GetInteger(), 3);
    EXPECT_EQ(Cell(*view, row, "lgHeader_OnTrack")->GetInteger(), 3);
    EXPECT_EQ(Cell(*view, row, "lgHeader_Flag")->GetInteger(), 1);
    EXPECT_EQ(Cell(*view, row, "lgHeader_FlagCount")->GetDWord(), 1u);
    // The start of the leader's latest completed lap: 10:00:00.1 plus the first lap of 60 s.
    EXPECT_EQ(CellText(*view, row, "lgHeader_LeaderStartTime"), "10:01:00.100");
    EXPECT_EQ(CellText(*view, row, "lgLabel_Margin_of_Victory"), "0.100");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RaceDistance"), "3.000");
    // Section 1 best by car 2 (57 s / 3), section 3 by car 2 as well; section 2 never run.
    EXPECT_EQ(CellText(*view, row, "lgHeader_Section1BestTLA"), "LIN");
    // A third of car 2's 57 s lap; car 1's best is a third of 58 s, about 19.33 s.
    EXPECT_EQ(Cell(*view, row, "lgHeader_Section1BestTime")->GetInt64(), 19 * kSecond);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Section2BestTLA"), "");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Section2BestTime"), "");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Section3BestTLA"), "LIN");
    // The rest of the same lap, 57 - 19 = 38 s.
    EXPECT_EQ(Cell(*view, row, "lgHeader_Section3BestTime")->GetInt64(), 38 * kSecond);
    // One pair without a best: no best possible lap.
    EXPECT_EQ(CellText(*view, row, "lgHeader_BestPossibleLaptime"), "");
}

// The edge cases worth a test, each a variation of the section race, read once the race has run.
struct EdgeCase {
    // Printed with each failure to tell the cases apart.
    const char* what;
    // Alters the race before it is built; null leaves it as it is. A plain function pointer, so
    // the lambdas given here cannot capture anything.
    void (*change)(RaceCase&);
    // Null leaves the parameter out altogether.
    const char* classFilter;
    // Column keys, each with the text its cell must show.
    std::vector<std::pair<const char*, const char*>> texts;
    // Whether the view has columns for sections at all.
    bool sectionGroup;
};

TEST_F(RunInfoViewTest, EdgeCasesOfTheRunAndItsTrack) {
    // Class B holds only car 3 with its one lap of 70 s, so it is both leader and best there;
    // class Z has nobody. The best possible lap is a sum over the sections: without sections it is
    // 0, while in the unchanged race it stays empty because S2 has no best.
    const std::vector<EdgeCase> cases = {
        {"run not started: no leader block, the best lap stays",
         [](RaceCase& c) { c.run.flags = 0x2; }, nullptr,
         {{"lgHeader_LeaderID", "0"}, {"lgHeader_LeaderNo", ""}, {"lgHeader_Leader", ""},
          {"lgHeader_LeaderStartTime", ""}, {"lgHeader_Laps", "0"},
          {"lgHeader_RaceDistance", "-"}, {"lgLabel_Margin_of_Victory", ""},
          {"lgHeader_BestLapBy", "22 - Bo Lind"}},
         true},
        {"class filter without rows: both blocks empty, counts of the whole run", nullptr, "Z",
         {{"lgHeader_Leader", ""}, {"lgHeader_BestLapBy", ""}, {"lgHeader_Best_Laptime", ""},
          {"lgLabel_No_Competitors", "3"}, {"lgHeader_Section1BestTLA", "LIN"}},
         true},
        {"class filter B: its own leader and best lap", nullptr, "B",
         {{"lgHeader_Leader", "33 - Cy Dahl"}, {"lgHeader_BestLapBy", "33 - Cy Dahl"}},
         true},
        {"track without sections: no pairs, best possible lap 0",
         [](RaceCase& c) { c.track.sections.clear(); }, nullptr,
         {{"lgHeader_BestPossibleLaptime", "0.000"}},
         false},
        {"race distance none: total laps 0, laps to go empty",
         [](RaceCase& c) { c.run.raceDistance.reset(); }, nullptr,
         {{"lgHeader_TotalLaps", "0"}, {"lgHeader_LapsToGo", ""}},
         true},
        {"run type 5: no letter", [](RaceCase& c) { c.run.type = 5; }, nullptr,
         {{"lgHeader_RunType", ""}},
         true},
    };
    for (const EdgeCase& c : cases) {
        RaceCase raceCase = SectionRace();
        // The change must come before the race is built and subscribed to, since the columns of
        // the view depend on the track's sections.
        if (c.change != nullptr) {
            c.change(raceCase);
        }
        RunInfoRace race(raceCase);
        CParameters parameters;
        if (c.classFilter != nullptr) {
            parameters.SetString("ClassFilter", c.classFilter);
        }
        CVxView* view = race.Subscribe(parameters);
        race.Run().PlayUntil(At(10, 2, 5));
        race.Tick();
        ASSERT_NE(view->FindRow(0), nullptr) << c.what;
        const CVxViewRow& row = TheRow(*view);
        for (const auto& [key, text] : c.texts) {
            EXPECT_EQ(CellText(*view, row, key), text) << c.what << ": " << key;
        }
        // A negative index means that the view has no such column.
        EXPECT_EQ(view->FindColumnIndex("lgHeader_Section1BestTLA") >= 0, c.sectionGroup)
            << c.what;
        if (!c.sectionGroup) {
            EXPECT_EQ(Cell(*view, row, "lgHeader_BestPossibleLaptime")->GetInt64(), 0) << c.what;
        }
    }
}

TEST_F(RunInfoViewTest, TheTopEventAndAMissingEvent) {
    RunInfoRace race(SectionRace());
    const uint32_t track = race.Run().Case().track.id;
    // The parent is entered first and the run's event then linked to it, both before subscribing.
    // The walk goes from Club Sprint to Championship and ends there, as that has no parent.
    race.Tree().Put(kParentEvent, "Championship", 0xFFFFFFFF, track);
    race.Tree().Put(CRaceReplayStore::kEventId, "Club Sprint", kParentEvent, track);
    CVxView* view = race.Subscribe();
    race.Run().PlayUntil(At(10, 0, 30));
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_ParentEvent"), "Championship");
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_Event"), "Club Sprint");

    // The run still points to the event, but a lookup by id finds nothing now. The clock has to
    // move a second, or the tick would not refill the row.
    race.Tree().Take(CRaceReplayStore::kEventId);
    race.Run().Clock().Advance(kSecond);
    race.Tick();
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_ParentEvent"), " - ");
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_Event"), "");
}

TEST_F(RunInfoViewTest, EventsThatAreEachOthersParentEndTheWalkAndAreLogged) {
    RunInfoRace race(SectionRace());
    const uint32_t track = race.Run().Case().track.id;
    CVxView* view = race.Subscribe();
    race.Run().PlayUntil(At(10, 0, 30));
    // The two events become each other's parent only after the view has run normally, so the loop
    // is met by refills of a live view.
    race.Tree().Put(kParentEvent, "Championship", CRaceReplayStore::kEventId, track);
    race.Tree().Put(CRaceReplayStore::kEventId, "Club Sprint", kParentEvent, track);
    // Cleared right before the two triggers, so that the list holds their refills alone: one from
    // the changed event, one from the timer a second later.
    race.Kinds().clear();
    race.EventChanged(CRaceReplayStore::kEventId);
    race.Run().Clock().Advance(kSecond);
    race.Tick();
    // Both refills answered, as for a missing parent.
    EXPECT_EQ(race.Kinds(), (std::vector<int32_t>{2, 2}));
    // Only the top event is lost in the loop; the run's own event is found by its id and keeps its
    // name.
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_ParentEvent"), " - ");
    EXPECT_EQ(CellText(*view, TheRow(*view), "lgHeader_Event"), "Club Sprint");
    const auto lines = race.Log().LinesStartingWith("The parents of events form a loop");
    // Two refills walked into the loop, yet it is logged once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("0x80000001 -> 0x80000002 -> 0x80000001"), std::string::npos)
        << lines[0].text;
}

TEST_F(RunInfoViewTest, TheTimerRefillsOncePerClockSecond) {
    RunInfoRace race(SectionRace());
    race.Subscribe();
    race.Run().PlayUntil(At(10, 0, 30));
    // The three ticks fall at 10:00:31.1, 31.6 and 32.1: the first and the third meet a new second
    // and refill, the one between does not.
    race.Run().Clock().Set(At(10, 0, 31) + 100'000);
    race.Kinds().clear();
    race.Tick();
    race.Run().Clock().Advance(500'000);
    race.Tick();
    EXPECT_EQ(race.Kinds(), (std::vector<int32_t>{2}));
    race.Run().Clock().Advance(500'000);
    race.Tick();
    EXPECT_EQ(race.Kinds(), (std::vector<int32_t>{2, 2}));
}

TEST_F(RunInfoViewTest, TheRowArrivesWholeOnceLoadedAndALapBehindSendsNothing) {
    RunInfoRace race(SectionRace());
    CVxView* view = race.Subscribe();
    // The row is there straight after subscribing, before anything is played.
    ASSERT_NE(view->FindRow(0), nullptr);
    EXPECT_EQ(view->GetRowCount(), 1u);
    EXPECT_EQ(race.Kinds().front(), 0);
    // Car 3's first lap ends at 10:01:10.3, well after the others: it neither leads nor holds
    // the best lap.
    race.Run().PlayUntil(At(10, 1, 10));
    // Between 10:01:10.0 and 10:01:10.4 the only crossing is car 3's finish; the next ones are the
    // splits of cars 1 and 2, more than 9 s later.
    race.Kinds().clear();
    race.Run().PlayUntil(At(10, 1, 10) + 400'000);
    EXPECT_TRUE(race.Kinds().empty());
    // Car 2's second lap (the new best) does send.
    race.Run().PlayUntil(At(10, 1, 58) + 200'000);
    // Car 1's second lap, ending at 10:01:58.1, falls into this span too, so the check asks only
    // that something was sent, not how much.
    EXPECT_FALSE(race.Kinds().empty());
}

}  // namespace
