// The copy group wizard's copy of 10 groups of 10 runs and 200 competitors each, with a merge
// per group, against the scripted result manager: the time from Start until Finish is enabled
// (every group, run and merge back or saved), the commits it took and the peak resident memory;
// beside the same records copied without the wizard (all groups in one commit, then all runs
// and competitors in one, mapped by their order of arrival, no merges).
#include "bench/ProcessMemory.h"
#include "console/events/CopyGroupItem.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTarget = RMCommFixture::kEvent;
constexpr uint32_t kSource = 0x80000002;
// The ten groups take the ids 0x80000010 to 0x80000019, clear of the source event's id.
constexpr uint32_t kFirstGroup = 0x80000010;
constexpr int kGroups = 10;
constexpr int kRuns = 10;
constexpr int kCompetitors = 200;
// Dates count in seconds: the target event starts 7 * 86400, one week, after the source event, and
// the copied runs are moved by the same amount.
constexpr uint32_t kDay = 1'750'000'000;

// An observer that can be told to let go of its events before the store behind them is destroyed.
class ListWatch : public CCompetitorsObserver {
public:
    void Leave() { DetachFromAll(); }
};

uint32_t GroupId(int g) {
    return kFirstGroup + static_cast<uint32_t>(g);
}
uint32_t RunId(int g, int r) {
    // Numbers the runs through all groups, unique as long as r stays below kRuns: group 3, run 4
    // is number 34 (0x22) and gets 0x40000032.
    return 0x40000010u + static_cast<uint32_t>(g * kRuns + r);
}

// Last year's event with its groups, runs, competitors and merges; this year's event.
std::unique_ptr<ResultManagerEcho> MakeStore() {
    auto store = std::make_unique<ResultManagerEcho>();
    store->Load();
    const auto putEvent = [&](uint32_t id, const std::string& name, uint32_t parent,
                              uint32_t start) {
        CModifyEvent event;
        event.SetId(id);
        event.SetEventName(name);
        event.SetParentId(parent);
        event.SetStartDate(start);
        // The lookup decides between changing and adding, so an id the store already knows is not
        // added a second time.
        const bool known = store->Comm().FindEvent(id) != nullptr;
        store->Deliver(known ? DM_ModifyEvent : DM_AddEvent,
                       [&event](CVxBuffer& b) { WriteVxObject(b, event); });
    };
    // The two main events have 0xFFFFFFFF in place of a parent. The source goes in before the
    // groups that name it as theirs.
    putEvent(kTarget, "Club race", 0xFFFFFFFF, kDay + 7 * 86400);
    putEvent(kSource, "Last year", 0xFFFFFFFF, kDay);
    for (int g = 0; g < kGroups; ++g) {
        putEvent(GroupId(g), "Group " + std::to_string(g), kSource, 0);
        for (int r = 0; r < kRuns; ++r) {
            CModifyRun run;
            run.SetId(RunId(g, r));
            run.SetEventId(GroupId(g));
            run.SetRunName("Run " + std::to_string(r));
            // The runs of a group lie an hour apart: run 3 starts 10,800 seconds after kDay.
            run.SetDateTime(kDay + 3600u * static_cast<uint32_t>(r));
            store->Deliver(DM_AddRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        }
        CModifyMerge merge;
        merge.SetId(0x20000010u + static_cast<uint32_t>(g));
        merge.SetName("Overall " + std::to_string(g));
        merge.SetEventId(GroupId(g));
        merge.SetType(2);
        char xml[160];
        // The merge refers to the first two runs of its own group by id, written as eight hex
        // digits; for group 0 these are 40000010 and 40000011. They are ids of the source runs, so
        // a copied merge has to name other runs.
        std::snprintf(xml, sizeof xml,
                      "<MERGE><RESULTS id=\"%08X\"/><RESULTS id=\"%08X\"/><COLLECTOR/></MERGE>",
                      RunId(g, 0), RunId(g, 1));
        merge.GetParameters().SetString("XML", xml);
        store->Deliver(DM_AddMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
        std::vector<ResultManagerEcho::Competitor> competitors;
        for (int c = 0; c < kCompetitors; ++c) {
            // Each group has a block of 1000 ids and uses 200 of them, so ids don't collide
            // between groups: group 3 has 3001 to 3200. The start numbers 1 to 200 repeat in each
            // group, while the transponders follow the blocks, from 103000 in group 3.
            competitors.push_back({static_cast<uint32_t>(g * 1000 + c + 1), std::to_string(c + 1),
                                   "First", "Last " + std::to_string(c),
                                   static_cast<uint32_t>(100000 + g * 1000 + c)});
        }
        store->SetCompetitors(GroupId(g), competitors);
    }
    // Drops the record of what was sent while filling the store, so a benchmark begins with an
    // empty one.
    store->ClearSent();
    return store;
}

void BM_CopyGroupWizard(benchmark::State& state) {
    size_t commits = 0;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store is filled anew in each round with the timer paused, so no round meets the
        // copies made by the one before.
        std::unique_ptr<ResultManagerEcho> store = MakeStore();
        CCopyGroupItem item;
        item.SetData(&store->Comm());
        item.SetTargetEvent(kTarget);
        item.SetCopyCompetitors(true);
        for (int g = 0; g < kGroups; ++g) {
            item.AddGroup(GroupId(g));
        }
        ResetPeak();
        state.ResumeTiming();
        item.Start();
        // Each Answer can let the item send its next step, so the two take turns until Finish is
        // allowed. An Answer that handles nothing ends the loop too, so a stuck copy can't spin
        // forever.
        while (!item.IsFinishAllowed() && store->Answer() > 0) {
        }
        state.PauseTiming();
        // Tells the two ways out of the loop apart, and counts a copy with merge errors as failed
        // even when Finish is allowed.
        if (!item.IsFinishAllowed() || !item.GetMergeErrors().empty()) {
            state.SkipWithError("the copy did not finish");
        }
        // Commits and peak are read while the store still exists; it is then destroyed with the
        // timer paused.
        commits = store->Commits().size();
        peakKb = StatusKb("VmHWM:");
        store.reset();
        state.ResumeTiming();
    }
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["peak_kb"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_CopyGroupWizard)->Unit(benchmark::kMillisecond);

// The same groups, runs and competitors sent without the wizard's waits and matching.
void BM_CopyWithoutWizard(benchmark::State& state) {
    size_t commits = 0;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ResultManagerEcho> store = MakeStore();
        CRMComm& comm = store->Comm();
        ListWatch watch;
        ResetPeak();
        state.ResumeTiming();
        for (int g = 0; g < kGroups; ++g) {
            // The source group is attached before the Answer below, ahead of the loop that walks
            // its competitors.
            watch.Attach(comm.FindEvent(GroupId(g)));
            CModifyEvent* copy = comm.NewEvent();
            copy->SetEventName("Group " + std::to_string(g));
            copy->SetParentId(kTarget);
        }
        comm.CommitChanges(0, 0);
        // The copies get their ids from the result manager, so the answer must be in before runs
        // and competitors can be given to them.
        store->Answer();
        // The copies, in their order of arrival.
        std::vector<uint32_t> copies;
        // The walk keeps its position inside comm, so the ids are gathered first and the events
        // worked on afterwards. MakeStore puts no groups under the target, so its children are
        // taken to be the copies.
        for (Cevent* event = comm.GetFirstEvent(); event != nullptr; event = comm.GetNextEvent()) {
            if (event->GetParentId() == kTarget) {
                copies.push_back(event->GetId());
            }
        }
        // Entry g is treated as the copy of GroupId(g). That holds only while the events are
        // listed in the order they were sent; nothing here compares names.
        for (size_t g = 0; g < copies.size(); ++g) {
            Cevent* copy = comm.FindEvent(copies[g]);
            watch.Attach(copy);
            // The walk runs over the source group while the new competitors go to the copy, so it
            // doesn't meet its own additions.
            for (CBaseCompetitor* c = comm.GetFirstCompetitor(GroupId(static_cast<int>(g)));
                 c != nullptr; c = comm.GetNextCompetitor(GroupId(static_cast<int>(g)))) {
                comm.NewCompetitor(copies[g])->CopyFrom(*c);
            }
            for (int r = 0; r < kRuns; ++r) {
                const CRun* source = comm.FindRun(RunId(static_cast<int>(g), r));
                CModifyRun* run = comm.NewRun();
                run->CopySettingsFrom(*source);
                // Event and date are set after the settings are copied, so the values for the copy
                // are the ones that last.
                run->SetEventId(copies[g]);
                run->SetDateTime(source->GetDateTime() + 7 * 86400);
            }
        }
        // The second and last commit takes 2,000 competitors and 100 runs together.
        comm.CommitChanges(0, 0);
        store->Answer();
        state.PauseTiming();
        commits = store->Commits().size();
        peakKb = StatusKb("VmHWM:");
        // The watch outlives the store, so it must let go of the events before the store is
        // destroyed.
        watch.Leave();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["peak_kb"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_CopyWithoutWizard)->Unit(benchmark::kMillisecond);

}  // namespace
