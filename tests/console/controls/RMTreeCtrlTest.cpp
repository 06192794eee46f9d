// The event and run tree over a store filled as the server fills it: its items for every kind of
// record and change, the item map after removals and rebuilds, sorting, pending selections, the
// class items of a run and label editing.
#include "console/controls/RMTreeCtrl.h"

#include "console/controls/RecordStripImages.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/ChangeKinds.h"
#include "tests/console/controls/RecordStoreFixture.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Tracks, events, runs and merges take their ids from separate ranges here (small numbers, then
// 0x80000000, 0x40000000 and 0x20000000 upwards). The tree finds all of them through one map keyed
// by the id alone, so a run and an event with equal ids could not both have an entry.
constexpr uint32_t kTrack = 2;
constexpr uint32_t kOtherTrack = 3;
constexpr uint32_t kMeeting = 0x80000010;
constexpr uint32_t kDay1 = 0x80000011;
constexpr uint32_t kDay2 = 0x80000012;
constexpr uint32_t kJuniors = 0x80000013;
constexpr uint32_t kOtherMeeting = 0x80000020;
constexpr uint32_t kRace = 0x40000001;
constexpr uint32_t kPractice = 0x40000002;
constexpr uint32_t kHeat = 0x40000003;
constexpr uint32_t kOtherRun = 0x40000004;
constexpr uint32_t kPoints = 0x20000010;
constexpr uint32_t kJuniorPoints = 0x20000011;
// 2024-05-05 in UTC (the tests run with TZ=UTC).
constexpr uint32_t kAt1030 = 1714867200 + 10 * 3600 + 30 * 60;
// 1714899600, which labels show as "09:00". Tests derive other times from it: kAt0900 - 3600 reads
// "08:00" and kAt0900 - 7200 reads "07:00".
constexpr uint32_t kAt0900 = 1714867200 + 9 * 3600;
constexpr uint32_t kNone = CRMTreeCtrl::kNone;

using Item = CRMTreeCtrl::HTREEITEM;

// The store plays the server: once the tree follows it, a Put with a new id arrives as an
// addition, a Put with a known id as a modification and a Remove as a removal. Tests therefore
// change the store and then look at the tree, without refreshing it in between.
class RMTreeCtrlTest : public ::testing::Test {
protected:
    // Builds Zandvoort > Spring meeting > Day 1 and Day 2, with Juniors inside Day 1, and Assen >
    // Club day. Records go in against their display order (Zandvoort before Assen, 10:30 before
    // 09:00), so the expected lists prove sorting rather than insertion order. The tree only
    // learns of the store here; each test chooses how it is filled.
    void SetUp() override {
        store.PutTrack(kTrack, "Zandvoort");
        store.PutTrack(kOtherTrack, "Assen");
        store.PutEvent(kMeeting, "Spring meeting", 0xFFFFFFFF, 0, kTrack);
        store.PutEvent(kDay1, "Day 1", kMeeting, 0, kTrack);
        store.PutEvent(kDay2, "Day 2", kMeeting, 0, kTrack);
        store.PutEvent(kJuniors, "Juniors", kDay1, 0, kTrack);
        store.PutEvent(kOtherMeeting, "Club day", 0xFFFFFFFF, 0, kOtherTrack);
        store.PutRun(kRace, "Race", kDay1, kAt1030, 0, 2);
        store.PutRun(kPractice, "Practice", kDay1, kAt0900, 0x2, 0);
        // A start time of 0 stands for no time: the label is the plain "Heat" without a clock
        // prefix, and the run sorts before timed ones.
        store.PutRun(kHeat, "Heat", kJuniors, 0, 0x4, 1);
        store.PutRun(kOtherRun, "Sprint", kOtherMeeting, kAt0900);
        store.PutMerge(kPoints, "Points", kDay1, 0x2);
        store.PutMerge(kJuniorPoints, "Junior points", kJuniors);
        tree.SetData(&store.Comm());
        tree.LoadImages(RecordStripImages::kRunStrip);
    }

    // Sets the options before attaching, so the filled tree that a test first looks at already
    // obeys them. Events and runs are shown in either case; merges, the track level and label
    // editing are the test's choice.
    void Attach(bool merges = true, bool tracks = true, bool editing = false) {
        tree.SetOptions(tracks, editing, true, false);
        tree.ShowMergesAndRuns(merges, true);
        tree.AttachStore(true);
    }

    std::string Text(uint32_t id) { return tree.GetItemTextUtf8(tree.FindItem(id)); }

    // The texts of the item's children in order (the root for null).
    std::vector<std::string> Children(Item item) {
        std::vector<std::string> texts;
        const int count = item != nullptr ? item->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            texts.push_back(
                tree.GetItemTextUtf8(item != nullptr ? item->child(i) : tree.topLevelItem(i)));
        }
        return texts;
    }
    // FindItem gives null for an id without an item, and null means the root in the overload
    // above. An unknown id therefore yields the top-level texts, not an empty list, so assert that
    // the item exists first where this could mislead.
    std::vector<std::string> Children(uint32_t id) { return Children(tree.FindItem(id)); }

    // Every map entry names a live item of the tree that carries its id.
    void ExpectMapMatchesTree() {
        // The live items are collected from the tree itself, so that a map entry can be judged by
        // comparing pointers alone.
        std::vector<Item> items;
        for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
            items.push_back(*it);
        }
        for (const auto& [id, item] : tree.GetItemMap()) {
            // This has to be an ASSERT: a pointer that is not among the live items may be
            // dangling, and GetItemData on the next line would read through it. The check runs
            // from map to tree only, so items without an entry, such as class items, are allowed.
            ASSERT_NE(std::find(items.begin(), items.end(), item), items.end()) << std::hex << id;
            EXPECT_EQ(CRMTreeCtrl::GetItemData(item), id);
        }
    }

    // Before any widget: each case may run alone in its process.
    QApplication& application = OffscreenApplication::Get();
    // Members are destroyed in reverse order, so the tree goes before the store whose data it was
    // given, and both go before the application. Keep this order of declaration.
    RecordStoreFixture store;
    CRMTreeCtrl tree;
};

TEST_F(RMTreeCtrlTest, TracksEventsGroupsRunsAndMergesInTheirPlaces) {
    Attach();
    EXPECT_EQ(Children(nullptr),
              (std::vector<std::string>{"Assen", "Def@ult Track Properties", "Zandvoort"}));
    EXPECT_EQ(Children(kTrack), (std::vector<std::string>{"Spring meeting"}));
    EXPECT_EQ(Children(kMeeting), (std::vector<std::string>{"Day 1", "Day 2"}));
    // Groups, then runs by start time, then merges.
    EXPECT_EQ(Children(kDay1),
              (std::vector<std::string>{"Juniors", "09:00 - Practice", "10:30 - Race", "Points"}));
    EXPECT_EQ(Children(kJuniors), (std::vector<std::string>{"Heat", "Junior points"}));
    EXPECT_EQ(Children(kOtherMeeting), (std::vector<std::string>{"09:00 - Sprint"}));

    EXPECT_TRUE(tree.FindItem(kDay1)->font(0).bold());
    EXPECT_FALSE(tree.FindItem(kMeeting)->font(0).bold());
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kTrack)), 0);
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kDay1)), 2);
    // The run images expected in these tests fit 4 + 3 * (last PutRun argument) + 0, 1 or 2 for
    // the flags 0, 0x2 and 0x4: Race 4 + 6 + 0 = 10, Practice 4 + 0 + 1 = 5, Heat 4 + 3 + 2 = 9.
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kRace)), 10);
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kPractice)), 5);
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kHeat)), 9);
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kPoints)), 18);
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kJuniorPoints)), 14);
    // One map entry per track, event, run and merge item.
    EXPECT_EQ(tree.GetItemMap().size(), 3u + 5u + 4u + 2u);
    ExpectMapMatchesTree();
}

TEST_F(RMTreeCtrlTest, WithoutMergesOrTracks) {
    Attach(false, false);
    // Without the track level the top events of both tracks share the root and are sorted together
    // by name. Records that are switched off have no item at all, which is why FindItem gives null
    // for them below.
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"Club day", "Spring meeting"}));
    EXPECT_EQ(tree.FindItem(kPoints), nullptr);
    EXPECT_EQ(tree.FindItem(kTrack), nullptr);
    EXPECT_EQ(Children(kDay1),
              (std::vector<std::string>{"Juniors", "09:00 - Practice", "10:30 - Race"}));
}

TEST_F(RMTreeCtrlTest, EveryKindOfChangeOfEveryRecordType) {
    Attach();
    // Kind 1: added, in order.
    store.PutTrack(4, "Monza");
    EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"Assen", "Def@ult Track Properties",
                                                           "Monza", "Zandvoort"}));
    store.PutEvent(0x80000030, "Autumn meeting", 0xFFFFFFFF, 0, kTrack);
    EXPECT_EQ(Children(kTrack), (std::vector<std::string>{"Autumn meeting", "Spring meeting"}));
    store.PutRun(0x40000030, "Warm-up", kDay1, kAt0900 - 3600);
    // Index 0 is the group Juniors, so the earliest run stands at 1. After the merge below the
    // order is Juniors, 08:00, 09:00, 10:30, Aggregate, Points, which puts Aggregate at 4.
    EXPECT_EQ(Children(kDay1)[1], "08:00 - Warm-up");
    store.PutMerge(0x20000030, "Aggregate", kDay1);
    EXPECT_EQ(Children(kDay1).back(), "Points");
    EXPECT_EQ(Children(kDay1)[4], "Aggregate");

    // Kind 2: modified, in place and sorted again.
    store.PutTrack(4, "Aaa ring");
    EXPECT_EQ(Children(nullptr).front(), "Aaa ring");
    store.RenameEvent(kDay2, "Day 0");
    EXPECT_EQ(Children(kMeeting), (std::vector<std::string>{"Day 0", "Day 1"}));
    // Changes time and flags at once: the item must move ahead of the 08:00 run and its image must
    // go from 10 to 11.
    store.PutRun(kRace, "Race", kDay1, kAt0900 - 7200, 0x2, 2);
    EXPECT_EQ(Children(kDay1)[1], "07:00 - Race");
    EXPECT_EQ(CRMTreeCtrl::GetItemImage(tree.FindItem(kRace)), 11);
    store.PutMerge(kPoints, "Championship", kDay1);
    EXPECT_EQ(Text(kPoints), "Championship");
    // A run that moves to another group moves its item.
    store.PutRun(kPractice, "Practice", kDay2, kAt0900, 0x2, 0);
    EXPECT_EQ(tree.FindItem(kPractice)->parent(), tree.FindItem(kDay2));

    // Kind 3: removed.
    store.RemoveRun(kPractice);
    EXPECT_EQ(tree.FindItem(kPractice), nullptr);
    store.RemoveMerge(kPoints);
    EXPECT_EQ(tree.FindItem(kPoints), nullptr);
    store.RemoveEvent(kDay2);
    EXPECT_EQ(tree.FindItem(kDay2), nullptr);
    store.RemoveTrack(4);
    EXPECT_EQ(tree.FindItem(4), nullptr);
    ExpectMapMatchesTree();

    // Kind 0: the whole set again.
    for (const auto notify : {+[](CRMTreeCtrl& t) { t.OnTracksChanged(kChangeReloaded, nullptr, 0); },
                              +[](CRMTreeCtrl& t) { t.OnEventsChanged(kChangeReloaded, nullptr, 0); },
                              +[](CRMTreeCtrl& t) { t.OnRunsChanged(kChangeReloaded, nullptr, 0); },
                              +[](CRMTreeCtrl& t) { t.OnMergesChanged(kChangeReloaded, nullptr, 0); }}) {
        notify(tree);
        // The sum equals that of the first filling, but with other records: Autumn meeting
        // replaces Day 2, Warm-up replaces Practice and Aggregate replaces Points, while the added
        // track 4 is gone again.
        EXPECT_EQ(tree.GetItemMap().size(), 3u + 5u + 4u + 2u);
        EXPECT_EQ(Children(kMeeting), (std::vector<std::string>{"Day 1"}));
        ExpectMapMatchesTree();
    }
}

TEST_F(RMTreeCtrlTest, RemovingAnEventForgetsItsWholeSubtreeAlsoAfterARebuild) {
    Attach();
    // Selects a group inside the subtree about to go, so that the removal also has to drop the
    // selection and not leave it on a deleted item.
    tree.ExpandAndSelect(kJuniors);
    store.RemoveEvent(kDay1);
    for (const uint32_t id : {kDay1, kJuniors, kRace, kPractice, kHeat, kPoints, kJuniorPoints}) {
        EXPECT_EQ(tree.FindItem(id), nullptr) << std::hex << id;
    }
    EXPECT_EQ(tree.GetSelectedGroupID(), kNone);
    ExpectMapMatchesTree();
    // The records stay in the store (marked deleted, or orphaned) and are still told about:
    // nothing stale is reached.
    store.PutRun(kHeat, "Heat 2", kJuniors);
    store.PutMerge(kJuniorPoints, "Junior points", kJuniors, 0x4);
    EXPECT_EQ(tree.FindItem(kHeat), nullptr);
    // A rebuild starts from the records, among which Juniors and its run and merge still exist.
    // They must not resurface, for instance at the root, because their parent Day 1 is gone.
    tree.Fill();
    for (const uint32_t id : {kDay1, kJuniors, kRace, kPractice, kHeat, kPoints, kJuniorPoints}) {
        EXPECT_EQ(tree.FindItem(id), nullptr) << std::hex << id;
    }
    // What remains is three tracks, the events Spring meeting, Day 2 and Club day, and the run
    // Sprint: 7 entries.
    EXPECT_EQ(tree.GetItemMap().size(), 3u + 3u + 1u);
    ExpectMapMatchesTree();
}

TEST_F(RMTreeCtrlTest, RemovingATrackForgetsItsEvents) {
    Attach();
    store.RemoveTrack(kTrack);
    for (const uint32_t id : {kTrack, kMeeting, kDay1, kJuniors, kRace, kHeat, kPoints}) {
        EXPECT_EQ(tree.FindItem(id), nullptr) << std::hex << id;
    }
    ExpectMapMatchesTree();

    // Without tracks the track's events sit at the root and go with it too.
    RecordStoreFixture other;
    other.PutTrack(kTrack, "Zandvoort");
    other.PutEvent(kMeeting, "Spring meeting", 0xFFFFFFFF, 0, kTrack);
    // Its track was not put into this store, yet the event gets an item since no track level is
    // shown. It must survive the removal below: events go by the track they name, not because they
    // sit at the root.
    other.PutEvent(kOtherMeeting, "Club day", 0xFFFFFFFF, 0, kOtherTrack);
    other.PutRun(kRace, "Race", kMeeting);
    CRMTreeCtrl flat;
    flat.SetData(&other.Comm());
    flat.SetOptions(false, false, true, false);
    flat.AttachStore(true);
    EXPECT_NE(flat.FindItem(kRace), nullptr);
    other.RemoveTrack(kTrack);
    EXPECT_EQ(flat.FindItem(kMeeting), nullptr);
    EXPECT_EQ(flat.FindItem(kRace), nullptr);
    EXPECT_NE(flat.FindItem(kOtherMeeting), nullptr);
}

TEST_F(RMTreeCtrlTest, WithGroupsHiddenRunsHangUnderTheFilterOrTopEventAndNameTheirGroup) {
    Attach(true, false);
    // With false as second argument the groups get no items, and runs and merges move up with
    // their group's name appended. Heat comes first as it has no start time. It is listed although
    // Juniors lies two levels below the filter event, unlike the merge of that same group.
    tree.SetEventFilter(kMeeting, false);
    // Runs by start time, then merges; a merge of a group's group wants that group's parent,
    // which has no item, and is left out.
    EXPECT_EQ(Children(nullptr),
              (std::vector<std::string>{"Heat - Juniors", "09:00 - Practice - Day 1",
                                        "10:30 - Race - Day 1", "Points - Day 1"}));
    EXPECT_EQ(tree.FindItem(kOtherRun), nullptr);
    EXPECT_EQ(tree.FindItem(kDay1), nullptr);
    EXPECT_EQ(tree.FindItem(kJuniorPoints), nullptr);
    // Removing a hidden group takes its runs along.
    store.RemoveEvent(kJuniors);
    EXPECT_EQ(tree.FindItem(kHeat), nullptr);
    EXPECT_NE(tree.FindItem(kRace), nullptr);
    ExpectMapMatchesTree();

    // With all events shown, the top-level event's item takes them.
    CRMTreeCtrl all;
    all.SetData(&store.Comm());
    all.SetOptions(false, false, true, false);
    all.AttachStore(true);
    all.SetEventFilter(kMeeting, true);
    // Children reads the fixture's tree, not the new one: of its four entries only Heat has gone.
    // That tree keeps following the store while a second tree is attached to it.
    EXPECT_EQ(Children(nullptr).size(), 3u);
    EXPECT_EQ(all.topLevelItemCount(), 2);  // the filter's groups at the root
    EXPECT_EQ(all.GetItemTextUtf8(all.topLevelItem(0)), "Day 1");
}

// A tree given only its event, as the event form view sets its tree up, follows the store from
// then on: a group, its run and a merge made afterwards take their places; a run of another
// meeting stays out.
TEST_F(RMTreeCtrlTest, ATreeFilteredToAnEventFollowsTheRecordsThatArriveLater) {
    tree.SetOptions(false, false, true, false);
    tree.ShowMergesAndRuns(true, true);
    // No AttachStore call precedes this: choosing the event has to fill the tree at once and also
    // make it follow later changes.
    tree.SetEventFilter(kMeeting, true);
    ASSERT_NE(tree.FindItem(kDay1), nullptr);
    constexpr uint32_t kFinals = 0x80000040;
    constexpr uint32_t kFinal = 0x40000040;
    constexpr uint32_t kAggregate = 0x20000040;
    store.PutEvent(kFinals, "Finals", kMeeting, 0, kTrack);
    store.PutRun(kFinal, "Final", kFinals, kAt1030);
    store.PutMerge(kAggregate, "Aggregate", kDay1);
    store.PutRun(0x40000041, "Club sprint", kOtherMeeting, kAt0900);
    // Asserted before Children(kFinals) is read, since a missing item would make that call list
    // the root instead.
    ASSERT_NE(tree.FindItem(kFinals), nullptr) << "the group made after the event was chosen";
    EXPECT_EQ(Children(kFinals), (std::vector<std::string>{"10:30 - Final"}));
    EXPECT_NE(tree.FindItem(kAggregate), nullptr) << "the merge made after the event was chosen";
    EXPECT_EQ(tree.FindItem(0x40000041), nullptr) << "a run of another meeting";
    ExpectMapMatchesTree();
}

TEST_F(RMTreeCtrlTest, PendingSelectionsAreTakenWhenTheItemArrives) {
    Attach();
    int selections = 0;
    QObject::connect(&tree, &QTreeWidget::itemSelectionChanged, [&selections] { ++selections; });
    // No such run exists yet. The tree remembers the wish and reports no selection until the run
    // arrives, then selects it and opens its parent.
    tree.SelectRun(0x40000040);
    EXPECT_EQ(tree.GetSelectedRun(), kNone);
    store.PutRun(0x40000040, "Late race", kDay2, kAt1030);
    EXPECT_EQ(tree.GetSelectedRun(), 0x40000040u);
    EXPECT_TRUE(tree.FindItem(kDay2)->isExpanded());
    // Group and track are found upwards from the selected run: Late race lies in Day 2, which lies
    // under Zandvoort.
    EXPECT_EQ(tree.GetSelectedGroupID(), kDay2);
    EXPECT_EQ(tree.GetSelectedTrackID(), kTrack);
    // Selections made while the tree follows the store are not announced.
    EXPECT_EQ(selections, 0);

    tree.SelectMerge(0x20000040);
    store.PutMerge(0x20000040, "Late points", kDay2);
    EXPECT_EQ(tree.GetSelectedMerge(), 0x20000040u);
    // Run and merge selection exclude each other: once the merge is taken, the earlier run is no
    // longer reported.
    EXPECT_EQ(tree.GetSelectedRun(), kNone);

    tree.ExpandAndSelect(0x80000040);
    store.PutEvent(0x80000040, "Day 3", kMeeting, 0, kTrack);
    EXPECT_EQ(tree.GetSelectedGroupID(), 0x80000040u);
    EXPECT_TRUE(tree.FindItem(0x80000040)->isExpanded());

    // The selected run survives a change and a move; removing it leaves no selection.
    tree.SelectRun(kRace);
    // Race already has an item, so this selection takes effect at once and is announced, in
    // contrast to the three pending ones above. The counter goes from 0 to 1.
    EXPECT_EQ(selections, 1);
    store.PutRun(kRace, "Race", kDay2, kAt1030, 0x2, 2);
    EXPECT_EQ(tree.GetSelectedRun(), kRace);
    store.RemoveRun(kRace);
    EXPECT_EQ(tree.GetSelectedRun(), kNone);
    // Qt's item views tend to move the current item to a neighbour when its row is removed; here
    // nothing may become selected in place of the run.
    EXPECT_TRUE(tree.selectedItems().isEmpty());
}

class ClassItemsTest : public RMTreeCtrlTest {
protected:
    // Asks for the view by the same name and parameters as the tree, and so gets the one the tree
    // has opened. The test's list of sent messages holds a single subscription after this call, so
    // the lookup adds none.
    CVxView* ClassView(uint32_t runId) {
        return store.Comm().GetView(CRMTreeCtrl::kClassView, false,
                                    CParameters("UniqueID", runId), 0);
    }

    // Columns go first because the cells of a row are matched to them by position: a string for
    // the class, then an integer for the count. Row ids run from 1, and ApplyFull hands over the
    // rows as a complete set.
    static void Deliver(CVxView& view, const std::vector<std::string>& classes) {
        using namespace ViewMessages;
        ApplyColumns(view, ColumnBlock({}, {{3, "lgHeader_Class", "Class"},
                                            {1, "lgHeader_Count", "Count"}}));
        std::vector<Bytes> rows;
        int32_t id = 1;
        for (const std::string& name : classes) {
            rows.push_back(Row(id++, 0, Cat({StringCell(name), IntegerCell(3)})));
        }
        ApplyFull(view, Update({}, rows));
    }
};

TEST_F(ClassItemsTest, ARunWithOneClassShowsNoneWithTwoBothColouredByName) {
    Attach();
    store.ClearSent();
    tree.ShowClasses(kRace);
    CVxView* view = ClassView(kRace);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(store.SentIds(), (std::vector<uint16_t>{RM_ViewSubscribe}));

    Deliver(*view, {"GT3"});
    EXPECT_EQ(tree.FindItem(kRace)->childCount(), 0);
    // Sent as GT4, GT3 and expected as GT3, GT4: the items are sorted by name, not kept in row
    // order. A single class adds nothing to the run, so items appear from two classes on.
    Deliver(*view, {"GT4", "GT3"});
    EXPECT_EQ(Children(kRace), (std::vector<std::string>{"GT3", "GT4"}));
    // A second full set does not list them twice.
    Deliver(*view, {"GT4", "GT3"});
    ASSERT_EQ(Children(kRace), (std::vector<std::string>{"GT3", "GT4"}));
    for (int i = 0; i < 2; ++i) {
        Item item = tree.FindItem(kRace)->child(i);
        // A class item carries its run's id, so selecting it still reports the run; only the text
        // tells the classes apart. The image is 19 plus the index of the name, so index 2 would
        // give 21 whatever the item's position.
        EXPECT_EQ(CRMTreeCtrl::GetItemData(item), kRace);
        EXPECT_EQ(CRMTreeCtrl::GetItemImage(item),
                  19 + store.Comm().LookupNameIndex(tree.GetItemTextUtf8(item)));
    }
    // Class items are not in the map.
    EXPECT_EQ(tree.FindItem(kRace), tree.GetItemMap().at(kRace));

    tree.setCurrentItem(tree.FindItem(kRace)->child(1));
    EXPECT_EQ(tree.GetSelectedRun(), kRace);
    EXPECT_EQ(tree.GetSelectedClass(), "GT4");
    tree.setCurrentItem(tree.FindItem(kRace));
    EXPECT_EQ(tree.GetSelectedClass(), "");

    // Showing the same run again keeps the view; another run closes it.
    store.ClearSent();
    tree.ShowClasses(kRace);
    EXPECT_TRUE(store.SentIds().empty());
    tree.ShowClasses(kPractice);
    EXPECT_EQ(tree.FindItem(kRace)->childCount(), 0);
    // The old run's view is released before the new one is subscribed, so at most one class view
    // is open. The view pointer from above must not be used from here on.
    EXPECT_EQ(store.SentIds(),
              (std::vector<uint16_t>{RM_ViewRelease, RM_ViewSubscribe}));
    tree.CloseClasses();
}

TEST_F(RMTreeCtrlTest, LabelEditingSendsOnlyTheBareNameAndWaitsForTheServer) {
    Attach(true, true, true);
    // The tree must be visible for an in-place editor to open, and the events must be processed
    // before it can be found as a child widget.
    tree.resize(300, 300);
    tree.show();
    tree.SelectRun(kRace);
    tree.EditSelectedLabel();
    QApplication::processEvents();
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The item reads "10:30 - Race", but only the name is offered. Otherwise the clock prefix
    // would be sent back as part of the name.
    EXPECT_EQ(editor->text().toStdString(), "Race");
    EXPECT_EQ(editor->maxLength(), CRMTreeCtrl::kLabelLength);
    store.ClearSent();
    editor->setText("Final");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // Qt's delegate commits a Return key through a queued call, so nothing is sent until the
    // events are processed.
    QApplication::processEvents();
    EXPECT_EQ(store.SentIds(), (std::vector<uint16_t>{DM_ModifyRun}));
    // The label keeps the old name until the store reports the change; RenameRun below stands for
    // the server's answer.
    EXPECT_EQ(Text(kRace), "10:30 - Race");
    store.RenameRun(kRace, "Final");
    EXPECT_EQ(Text(kRace), "10:30 - Final");

    // Class items cannot be edited, nor anything while editing is off.
    tree.setCurrentItem(tree.FindItem(kMeeting));
    tree.EditSelectedLabel();
    QApplication::processEvents();
    editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "Spring meeting");
    store.ClearSent();
    editor->setText("Summer meeting");
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    EXPECT_EQ(store.SentIds(), (std::vector<uint16_t>{DM_ModifyEvent}));
    store.RenameEvent(kMeeting, "Summer meeting");
    EXPECT_EQ(Text(kMeeting), "Summer meeting");
}

TEST_F(RMTreeCtrlTest, TheTreeAsTheOperatorSeesIt) {
    Attach();
    tree.ShowClasses(kRace);
    CVxView* view = store.Comm().GetView(CRMTreeCtrl::kClassView, false,
                                         CParameters("UniqueID", kRace), 0);
    ASSERT_NE(view, nullptr);
    using namespace ViewMessages;
    // Only one column is declared here, so each row below consists of a single string cell. Three
    // classes are enough for the run to list them.
    ApplyColumns(*view, ColumnBlock({}, {{3, "lgHeader_Class", "Class"}}));
    ApplyFull(*view, Update({}, {Row(1, 0, StringCell("GT3")), Row(2, 0, StringCell("GT4")),
                                 Row(3, 0, StringCell("Cup"))}));
    tree.expandAll();
    // Selected after everything is expanded, so the picture holds class items, merges and a
    // highlighted run together.
    tree.SelectRun(kPractice);
    tree.resize(320, 420);
    tree.show();
    QApplication::processEvents();
    const std::string path = Screenshot::Write(tree, "console_controls", "run-tree");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
}

}  // namespace
