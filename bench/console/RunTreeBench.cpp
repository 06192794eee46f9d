// The event and run tree filled with 100 runs in 20 groups of one event (with their tracks,
// events and merges), beside a plain tree widget given the same 141 items; and the update of one
// run that the server changed, which touches its item alone.
#include "console/controls/RMTreeCtrl.h"
#include "console/controls/RecordStripImages.h"
#include "tests/console/controls/RecordStoreFixture.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kTrack = 2;
constexpr uint32_t kMeeting = 0x80000010;
constexpr int kGroups = 20;
constexpr int kRunsPerGroup = 5;
constexpr uint32_t kFirstStart = 1714899600;  // 2024-05-05 09:00 UTC

uint32_t GroupId(int group) {
    return kMeeting + 1 + static_cast<uint32_t>(group);
}

uint32_t RunId(int group, int run) {
    return 0x40000001 + static_cast<uint32_t>(group * kRunsPerGroup + run);
}

struct Meeting {
    Meeting() {
        store.PutTrack(kTrack, "Zandvoort");
        store.PutEvent(kMeeting, "Spring meeting", 0xFFFFFFFF, 0, kTrack);
        for (int group = 0; group < kGroups; ++group) {
            store.PutEvent(GroupId(group), "Class " + std::to_string(group), kMeeting, 0, kTrack);
            for (int run = 0; run < kRunsPerGroup; ++run) {
                // Later runs of a group first in id order, so that the sort has work to do.
                store.PutRun(RunId(group, run), "Run " + std::to_string(run), GroupId(group),
                             kFirstStart + static_cast<uint32_t>((kRunsPerGroup - run) * 1800),
                             0, static_cast<uint8_t>(run % 3));
            }
        }
        store.PutMerge(0x20000010, "Points", GroupId(0));
    }

    RecordStoreFixture store;
};

void BM_RunTreeFill(benchmark::State& state) {
    OffscreenApplication::Get();
    Meeting meeting;
    CRMTreeCtrl tree;
    tree.SetData(&meeting.store.Comm());
    tree.LoadImages(RecordStripImages::kRunStrip);
    tree.SetOptions(true, false, true, false);
    tree.ShowMergesAndRuns(true, true);
    tree.AttachStore(true);
    tree.resize(320, 600);
    tree.show();
    for (auto _ : state) {
        tree.Fill();
    }
    state.counters["items"] = static_cast<double>(tree.GetItemMap().size());
}
BENCHMARK(BM_RunTreeFill)->Unit(benchmark::kMillisecond);

// The baseline: the same number of items put into a plain tree widget, unsorted.
void BM_PlainTreeFill(benchmark::State& state) {
    OffscreenApplication::Get();
    QTreeWidget tree;
    tree.resize(320, 600);
    tree.show();
    for (auto _ : state) {
        tree.setUpdatesEnabled(false);
        tree.clear();
        auto* track = new QTreeWidgetItem(&tree, QStringList{"Zandvoort"});
        new QTreeWidgetItem(&tree, QStringList{"Def@ult Track Properties"});
        auto* meeting = new QTreeWidgetItem(track, QStringList{"Spring meeting"});
        for (int group = 0; group < kGroups; ++group) {
            auto* item = new QTreeWidgetItem(meeting, QStringList{QString("Class %1").arg(group)});
            for (int run = 0; run < kRunsPerGroup; ++run) {
                new QTreeWidgetItem(item, QStringList{QString("09:00 - Run %1").arg(run)});
            }
        }
        tree.setUpdatesEnabled(true);
    }
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

// One run changed by the server: its item gets the new text and picture and its group is
// sorted again.
void BM_RunTreeRunChanged(benchmark::State& state) {
    OffscreenApplication::Get();
    Meeting meeting;
    CRMTreeCtrl tree;
    tree.SetData(&meeting.store.Comm());
    tree.LoadImages(RecordStripImages::kRunStrip);
    tree.SetOptions(true, false, true, false);
    tree.ShowMergesAndRuns(true, true);
    tree.AttachStore(true);
    tree.resize(320, 600);
    tree.show();
    uint32_t flags = 0;
    for (auto _ : state) {
        flags ^= 0x2;
        meeting.store.PutRun(RunId(7, 2), "Run 2", GroupId(7), kFirstStart, flags, 2);
    }
}
BENCHMARK(BM_RunTreeRunChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
