/*
 * Feeds a track the messages that carry changes of its timelines, sections and track records, and
 * checks the lists, links and indexes it keeps. The form functions build a payload, the fixture
 * wraps it into a message and hands it to the track, and a recorder and overridden hooks log what
 * was announced. Bulk loads go through the Read methods and stay silent. In the other direction,
 * local edits are queued as copies and sent by CommitChildren, while deletions are sent at once
 * and leave the model unchanged.
 */
#include "core/model/Track.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Section.h"
#include "core/model/SectionsObserver.h"
#include "core/model/Timeline.h"
#include "core/model/TimelinesObserver.h"
#include "core/model/TrackRecord.h"
#include "core/model/TrackRecordsObserver.h"
#include "core/model/TracksObserver.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Outgoing child messages start with this id. The payloads handed to HandleMessage do not contain
// it, since they are already addressed to the track.
constexpr uint32_t kTrackId = 5;
// All eight bytes differ, so a tag that is shortened or has its bytes swapped on the way is
// noticed.
constexpr int64_t kTag = 0x1122334455667788;
// The message id under which the Read methods change the collections without telling the
// observers.
constexpr uint16_t kBulkLoad = 0x0003;

// Timeline flags.
constexpr uint8_t kFeed = 0x01;
// A section with this flag on either of its timelines is listed as a pit section.
constexpr uint8_t kPitLane = 0x04;
constexpr uint8_t kPitIn = 0x08;
constexpr uint8_t kFirstAfterPitOut = 0x20;

// Lays the fields out in wire order: id, flags, name, short name, order, distance, x and y. The
// short name stays empty and the three doubles are zero.
Bytes TimelineForm(uint32_t id, uint8_t flags, uint8_t order, const std::string& name = "") {
    return WireBytes()
        .U32(id)
        .U8(flags)
        .Text(name)
        .Text("")
        .U8(order)
        .Double(0)
        .Double(0)
        .Double(0)
        .Get();
}

// The section id takes one byte but the two timeline ids take four each. The default stop timeout
// is the largest 64-bit value, the same as that of a new section.
Bytes SectionForm(uint8_t id, uint8_t flags, uint32_t entry, uint32_t exit, uint8_t order,
                  int64_t stopTimeout = 0x7FFFFFFFFFFFFFFF) {
    return WireBytes()
        .U8(id)
        .U8(flags)
        .Text("")
        .Text("")
        .Double(0)
        .U32(entry)
        .U32(exit)
        .U8(order)
        .I64(stopTimeout)
        .Get();
}

// Flags and date are zero and the comment is empty; only id, class and lap time matter to the
// tests.
Bytes TrackRecordForm(uint32_t id, const std::string& className, int64_t lapTime) {
    return WireBytes().U32(id).U8(0).Text(className).I64(lapTime).I64(0).Text("").Get();
}

// Holds the id instead of a pointer, so a removal can still be compared after the child is gone.
struct Change {
    char family;  // 'l' timelines, 's' sections, 'r' track records, 't' tracks
    int32_t kind;
    uint32_t id;
    int64_t tag;

    bool operator==(const Change&) const = default;
};

// Lets gtest print a readable change when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << c.family << " kind " << c.kind << " id " << c.id << " tag " << c.tag;
}

// One object observes four families and writes to one list, so the order of changes across the
// families can be checked too.
class Recorder : public CTimelinesObserver,
                 public CSectionsObserver,
                 public CTrackRecordsObserver,
                 public CTracksObserver {
public:
    // Reads the id during the call. The timeline must therefore not be null, and a removed one
    // must still exist while its observers are told; the same holds for the other callbacks.
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t tag,
                            CTimelinesSubject*) override {
        changes.push_back({'l', kind, timeline->GetId(), tag});
    }
    void OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t tag,
                           CSectionsSubject*) override {
        changes.push_back({'s', kind, section->GetId(), tag});
    }
    void OnTrackRecordsChanged(int32_t kind, CBaseTrackRecord* record, int64_t tag) override {
        changes.push_back({'r', kind, record->GetId(), tag});
    }
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t tag) override {
        changes.push_back({'t', kind, track->GetId(), tag});
    }

    std::vector<Change> changes;
};

// Records the hooks with what the child looked like when each was called.
class HookedTrack : public CTrack {
public:
    using CTrack::CTrack;

    std::vector<std::string> hooks;

protected:
    // Logs the order as it is at this moment, so the entry shows whether the hook ran before the
    // new values were taken over.
    void OnBeforeTimelineModified(CTimeline* timeline) override {
        hooks.push_back("before timeline order " + std::to_string(timeline->GetOrder()));
    }
    void OnTimelineModified(CTimeline* timeline, int64_t) override {
        hooks.push_back("after timeline order " + std::to_string(timeline->GetOrder()));
    }
    // Reads the class of the record, so it has to be called before the record is deleted.
    void OnTrackRecordRemoved(CTrackRecord* record, int64_t) override {
        hooks.push_back("removed record " + record->GetClass());
    }
    void OnBeforeTrackModified() override { hooks.push_back("before track " + GetName()); }
    void OnTrackModified(int64_t) override { hooks.push_back("after track " + GetName()); }
};

// Turns a list into its ids so that content and order can be compared in one line. Section ids are
// widened to 32 bits.
template <typename T>
std::vector<uint32_t> Ids(CObjectVector<T>& vector) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < vector.GetCount(); ++i) {
        ids.push_back(vector.GetAt(i)->GetId());
    }
    return ids;
}

class TrackTest : public ::testing::Test {
protected:
    // Changes of children are announced by the track itself, but those of the track as a whole by
    // the store, hence the different subject. The qualified names are needed because all four
    // bases have an Attach.
    TrackTest() {
        track.SetId(kTrackId);
        recorder.CTimelinesObserver::Attach(&track);
        recorder.CSectionsObserver::Attach(&track);
        recorder.CTrackRecordsObserver::Attach(&track);
        recorder.CTracksObserver::Attach(&store);
    }

    void Apply(uint16_t id, const Bytes& payload, int64_t tag = kTag) {
        auto message = Incoming(id, payload, tag);
        track.HandleMessage(*message);
        // This ASSERT ends only Apply, not the calling test, which goes on after a failure here.
        ASSERT_FALSE(message->Failed());
    }
    void AddTimeline(uint32_t id, uint8_t flags, uint8_t order) {
        Apply(0x0023, TimelineForm(id, flags, order));
    }
    void AddSection(uint8_t id, uint8_t flags, uint32_t entry, uint32_t exit, uint8_t order) {
        Apply(0x0026, SectionForm(id, flags, entry, exit, order));
    }
    // Start/finish, two splits and a pit lane with pit in, pit lane and pit out.
    void AddLap() {
        // The orders run from 0 to 4: first three timelines on the track, 0x0101, 0x0A01 and
        // 0x0A02, then the two with the pit lane flag, 0x0501 and 0x0402. The tests rely on these
        // ids, orders and counts.
        AddTimeline(0x0101, kFeed | 0x02, 0);
        AddTimeline(0x0A01, kFeed, 1);
        AddTimeline(0x0A02, kFeed | kFirstAfterPitOut, 2);
        AddTimeline(0x0501, kFeed | kPitLane | kPitIn, 3);
        AddTimeline(0x0402, kFeed | kPitLane | 0x02 | 0x80, 4);
    }

    // The store and the module come first because the track is built with pointers to them. The
    // recorder comes last and so is destroyed first, while its subjects still exist.
    FakeDataStore store;
    FakeModule module;
    HookedTrack track{&module, &store};
    Recorder recorder;
};

// The timelines arrive out of order on purpose; after each message the list must be sorted by the
// order field.
TEST_F(TrackTest, AddedTimelinesAreSortedCountedAndNotified) {
    AddTimeline(0x0A02, kFeed | kFirstAfterPitOut, 2);
    AddTimeline(0x0101, kFeed, 0);
    AddTimeline(0x0501, kPitLane | kPitIn, 5);
    AddTimeline(0x0A01, kFeed | kFirstAfterPitOut, 1);
    AddTimeline(0x0402, kPitLane, 3);

    EXPECT_EQ(Ids(track.GetTimelines()),
              (std::vector<uint32_t>{0x0101, 0x0A01, 0x0A02, 0x0402, 0x0501}));
    EXPECT_TRUE(track.HasPitTimelines());
    EXPECT_EQ(track.GetTrackTimelineCount(), 3);
    EXPECT_EQ(track.GetPitTimelineCount(), 2);
    // The lowest order among the pit timelines: 0x0402 has 3 and 0x0501 has 5, although 0x0501
    // came first.
    EXPECT_EQ(track.GetFirstPitTimelineOrder(), 3);
    // Two timelines carry the flag, with orders 1 and 2, and the higher of them is reported.
    EXPECT_EQ(track.GetFirstAfterPitOutOrder(), 2);
    ASSERT_EQ(recorder.changes.size(), 5u);
    EXPECT_EQ(recorder.changes[0], (Change{'l', kChangeAdded, 0x0A02, kTag}));
    EXPECT_EQ(track.FindTimeline(0x0402)->GetOrder(), 3);
    EXPECT_EQ(track.FindTimeline(0x0403), nullptr);
}

TEST_F(TrackTest, TheBulkLoadChangesTheCollectionsSilently) {
    auto trackForm = WireBytes()
                         .U8(0)
                         .Text("Ring")
                         .Text("")
                         .Double(1.2)
                         .Double(0)
                         .U32(20)
                         .U32(0)
                         .U8(3)
                         .Text("")
                         .Text("")
                         .I32(0)
                         .Get();
    auto bulk = Incoming(kBulkLoad, trackForm, kTag);
    // False means that the track was read but not announced. The fields are taken over all the
    // same.
    EXPECT_FALSE(track.ReadNewTrack(*bulk));
    EXPECT_EQ(track.GetName(), "Ring");
    auto timeline = Incoming(kBulkLoad, TimelineForm(0x0101, kFeed, 0), kTag);
    track.ReadTimeline(*timeline);
    auto section = Incoming(kBulkLoad, SectionForm(1, kFeed, 0x0101, 0x0101, 0), kTag);
    track.ReadSection(*section);
    auto record = Incoming(kBulkLoad, TrackRecordForm(1, "A", 50'000'000), kTag);
    track.ReadTrackRecord(*record);
    // The section got into the derived list during a silent load too. Its timeline was read before
    // it, so both ends could be linked at once.
    EXPECT_EQ(track.GetTrackSections().GetCount(), 1u);
    EXPECT_EQ(track.GetTrackRecords().GetCount(), 1u);
    // The track list is a bulk form as well.
    auto listed = Incoming(DM_TrackList, trackForm, kTag);
    EXPECT_FALSE(track.ReadNewTrack(*listed));
    EXPECT_TRUE(recorder.changes.empty());

    auto added = Incoming(DM_AddTrack, trackForm, kTag);
    EXPECT_TRUE(track.ReadNewTrack(*added));
    // Only the add message is announced. The track form holds no id, so the change carries the one
    // the track already has.
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'t', kChangeAdded, kTrackId, kTag}}));
}

// Section 3 runs from a track timeline to the pit in and still counts as a pit section: one end in
// the pit lane is enough. The best lap list depends only on the flag 0x04 and may hold sections of
// both kinds, here 1 and 3.
TEST_F(TrackTest, SectionsAreLinkedAndSortedIntoTrackPitAndBestLapLists) {
    AddLap();
    AddSection(1, kFeed | 0x04, 0x0101, 0x0A01, 0);
    AddSection(4, kFeed, 0x0501, 0x0402, 3);
    AddSection(2, kFeed, 0x0A01, 0x0A02, 1);
    AddSection(3, kFeed | 0x04, 0x0A02, 0x0501, 2);

    EXPECT_EQ(Ids(track.GetSections()), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(track.GetTrackSections()), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Ids(track.GetPitSections()), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(Ids(track.GetBestLapSections()), (std::vector<uint32_t>{1, 3}));

    CSection* split = track.FindSection(0x0A01, 0x0A02);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetId(), 2);
    // The index is the place in the section's own derived list. Section 2 is second among the
    // track sections, and section 3 is first among the pit sections.
    EXPECT_EQ(split->GetTrackSectionIndex(), 1);
    EXPECT_FALSE(split->IsPitSection());
    EXPECT_EQ(track.FindSection(0x0A02, 0x0501)->GetPitSectionIndex(), 0);
    // The direction counts: entry and exit swapped find nothing.
    EXPECT_EQ(track.FindSection(0x0A02, 0x0A01), nullptr);

    CTimeline* middle = track.FindTimeline(0x0A01);
    EXPECT_EQ(split->GetEntryTimeline(), middle);
    // A timeline keeps two lists, the sections that end at it and those that start at it. The
    // middle one closes section 1 and opens section 2.
    EXPECT_EQ(Ids(middle->GetEndingSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Ids(middle->GetStartingSections()), (std::vector<uint32_t>{2}));
}

// A section may arrive before the timelines it names. It is stored and can be found by its ids,
// but it enters neither the track nor the pit list until both ends exist. Each added timeline has
// to look for sections waiting for it.
TEST_F(TrackTest, ASectionWaitsForItsTimelines) {
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    CSection* section = track.FindSection(0x0101, 0x0A01);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetEntryTimeline(), nullptr);
    EXPECT_EQ(track.GetTrackSections().GetCount(), 0u);
    EXPECT_EQ(track.GetPitSections().GetCount(), 0u);

    AddTimeline(0x0101, kFeed, 0);
    EXPECT_NE(section->GetEntryTimeline(), nullptr);
    EXPECT_EQ(section->GetExitTimeline(), nullptr);
    EXPECT_EQ(track.GetTrackSections().GetCount(), 0u);

    AddTimeline(0x0A01, kFeed, 1);
    EXPECT_EQ(Ids(track.GetTrackSections()), (std::vector<uint32_t>{1}));
}

TEST_F(TrackTest, AModifiedSectionMovesBetweenTheTimelinesLists) {
    AddLap();
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    // Building the lap was announced as well; clearing leaves only the change under test.
    recorder.changes.clear();
    Apply(0x0027, SectionForm(1, kFeed, 0x0101, 0x0A02, 0, 45'000'000));

    CSection* section = track.FindSection(0x0101, 0x0A02);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetStopTimeout(), 45'000'000);
    EXPECT_EQ(section->GetExitTimeline(), track.FindTimeline(0x0A02));
    // The former exit timeline must drop the section, or it would go on listing one that no longer
    // ends there.
    EXPECT_EQ(track.FindTimeline(0x0A01)->GetEndingSections().GetCount(), 0u);
    EXPECT_EQ(Ids(track.FindTimeline(0x0A02)->GetEndingSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'s', kChangeModified, 1, kTag}}));

    // Ending at the pit in makes it a pit section.
    Apply(0x0027, SectionForm(1, kFeed, 0x0101, 0x0501, 0));
    EXPECT_EQ(Ids(track.GetPitSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(track.GetTrackSections().GetCount(), 0u);
    // On leaving the track list the section also loses its index, so no stale position remains.
    EXPECT_EQ(section->GetTrackSectionIndex(), CBaseSection::kNoIndex);
}

TEST_F(TrackTest, AModifiedTimelineIsSortedAgainAndItsSectionsFollowItsKind) {
    AddLap();
    AddSection(1, kFeed, 0x0A01, 0x0A02, 0);
    recorder.changes.clear();
    CTimeline* timeline = track.FindTimeline(0x0A01);
    Apply(0x0024, TimelineForm(0x0A01, kFeed | kPitLane, 9, "moved"));

    // The message is applied to the existing object, so pointers held elsewhere stay valid.
    EXPECT_EQ(track.FindTimeline(0x0A01), timeline);
    EXPECT_EQ(timeline->GetName(), "moved");
    // The new order 9 is the highest, so the timeline moves from second place to the end.
    EXPECT_EQ(Ids(track.GetTimelines()),
              (std::vector<uint32_t>{0x0101, 0x0A02, 0x0501, 0x0402, 0x0A01}));
    // No section message was sent. The timeline's new pit lane flag alone moves section 1 into the
    // pit list and raises the pit timeline count from 2 to 3.
    EXPECT_EQ(Ids(track.GetPitSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(track.GetPitTimelineCount(), 3);
    EXPECT_EQ(track.hooks,
              (std::vector<std::string>{"before timeline order 1", "after timeline order 9"}));
    // The section changed lists, yet only the timeline is announced.
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'l', kChangeModified, 0x0A01, kTag}}));
}

// An add message for an id that is already there acts as a modification: no second object appears,
// the counts stay at 5, 1 and 1, and the observers hear kChangeModified instead of kChangeAdded.
TEST_F(TrackTest, AnAddedChildWithAKnownIdIsAppliedInPlace) {
    AddLap();
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    Apply(0x0029, TrackRecordForm(7, "A", 60'000'000));
    recorder.changes.clear();
    CTimeline* timeline = track.FindTimeline(0x0A01);
    CSection* section = track.FindSection(0x0101, 0x0A01);

    AddTimeline(0x0A01, kFeed, 7);
    AddSection(1, kFeed, 0x0101, 0x0A02, 0);
    Apply(0x0029, TrackRecordForm(7, "A", 59'000'000));

    EXPECT_EQ(track.FindTimeline(0x0A01), timeline);
    EXPECT_EQ(timeline->GetOrder(), 7);
    EXPECT_EQ(track.GetTimelines().GetCount(), 5u);
    EXPECT_EQ(track.GetSections().GetCount(), 1u);
    EXPECT_EQ(section->GetExitTimelineId(), 0x0A02u);
    EXPECT_EQ(track.GetTrackRecords().GetCount(), 1u);
    EXPECT_EQ(track.FindTrackRecord("A")->GetLapTime(), 59'000'000);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'l', kChangeModified, 0x0A01, kTag},
                                                     {'s', kChangeModified, 1, kTag},
                                                     {'r', kChangeModified, 7, kTag}}));
}

// A change or deletion of an id the track does not have is passed over without a notification. It
// is no error either: Apply asserts that the message has not failed.
TEST_F(TrackTest, ChangesForUnknownIdsAreSkipped) {
    AddLap();
    recorder.changes.clear();
    Apply(0x0024, TimelineForm(0x0A09, kFeed, 1));
    Apply(0x0025, WireBytes().U32(0x0A09).Get());
    Apply(0x0027, SectionForm(3, kFeed, 0x0101, 0x0A01, 0));
    Apply(0x0028, WireBytes().U8(3).Get());
    Apply(0x002A, TrackRecordForm(3, "A", 1));
    Apply(0x002B, WireBytes().U32(3).Get());
    Apply(0x0030, WireBytes().U32(3).Get());
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(track.GetTimelines().GetCount(), 5u);
}

TEST_F(TrackTest, DeletingATimelineUnlinksItsSections) {
    AddLap();
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    AddSection(2, kFeed, 0x0A01, 0x0A02, 1);
    recorder.changes.clear();
    Apply(0x0025, WireBytes().U32(0x0A01).Get());

    EXPECT_EQ(track.FindTimeline(0x0A01), nullptr);
    EXPECT_EQ(track.GetTimelines().GetCount(), 4u);
    EXPECT_EQ(track.GetTrackTimelineCount(), 2);
    // The section is still found, because it keeps the id of the deleted timeline. Only its
    // pointer to that timeline is cleared.
    CSection* first = track.FindSection(0x0101, 0x0A01);
    EXPECT_EQ(first->GetExitTimeline(), nullptr);
    EXPECT_EQ(track.FindSection(0x0A01, 0x0A02)->GetEntryTimeline(), nullptr);
    // Each of the two sections lost one end, and a section without both ends belongs to no derived
    // list.
    EXPECT_EQ(track.GetTrackSections().GetCount(), 0u);
    EXPECT_EQ(first->GetTrackSectionIndex(), CBaseSection::kNoIndex);
    // The other end of section 1 stays linked as it was.
    EXPECT_EQ(Ids(track.FindTimeline(0x0101)->GetStartingSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'l', kChangeRemoved, 0x0A01, kTag}}));
}

TEST_F(TrackTest, DeletingASectionTakesItOutOfEveryList) {
    AddLap();
    AddSection(1, kFeed | 0x04, 0x0101, 0x0A01, 0);
    AddSection(2, kFeed, 0x0A01, 0x0A02, 1);
    recorder.changes.clear();
    Apply(0x0028, WireBytes().U8(1).Get());

    EXPECT_EQ(Ids(track.GetSections()), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Ids(track.GetTrackSections()), (std::vector<uint32_t>{2}));
    EXPECT_EQ(track.GetBestLapSections().GetCount(), 0u);
    // Section 2 moves up from index 1 to 0 once section 1 is gone, so the remaining indexes must
    // be given out anew.
    EXPECT_EQ(track.FindSection(0x0A01, 0x0A02)->GetTrackSectionIndex(), 0);
    EXPECT_EQ(track.FindTimeline(0x0101)->GetStartingSections().GetCount(), 0u);
    EXPECT_EQ(track.FindTimeline(0x0A01)->GetEndingSections().GetCount(), 0u);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'s', kChangeRemoved, 1, kTag}}));
}

TEST_F(TrackTest, TrackRecordsAreSortedByLapTimeAndFoundByClass) {
    Apply(0x0029, TrackRecordForm(1, "Senior", 62'000'000));
    Apply(0x0029, TrackRecordForm(2, "Junior", 61'000'000));
    Apply(0x0029, TrackRecordForm(3, "Senior", 60'000'000));
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{3, 2, 1}));
    // A search by class takes the first match in the sorted list, which is the fastest of that
    // class: 3 with 60 seconds in front of 1 with 62.
    EXPECT_EQ(track.FindTrackRecord("Senior")->GetId(), 3u);
    // The class name is compared with regard to case.
    EXPECT_EQ(track.FindTrackRecord("senior"), nullptr);

    Apply(0x002A, TrackRecordForm(3, "Senior", 63'000'000));
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{2, 1, 3}));
    // After record 3 went up to 63'000'000, record 1 is the fastest Senior.
    EXPECT_EQ(track.FindTrackRecord("Senior")->GetId(), 1u);

    recorder.changes.clear();
    Apply(0x002B, WireBytes().U32(1).Get());
    EXPECT_EQ(track.hooks, (std::vector<std::string>{"removed record Senior"}));
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'r', kChangeRemoved, 1, kTag}}));
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{2, 3}));
}

// Records of one lap time keep the order in which they came; a changed one goes among its new
// equals where its old place puts it, as a stable sort of the whole list would.
TEST_F(TrackTest, TrackRecordsOfEqualLapTimeKeepTheirOrder) {
    // Sorted by lap time, the two records with 50 come first in the order of arrival, 2 and 4,
    // then 1 and 3 with 60, then 5 with 70.
    Apply(0x0029, TrackRecordForm(1, "A", 60));
    Apply(0x0029, TrackRecordForm(2, "B", 50));
    Apply(0x0029, TrackRecordForm(3, "C", 60));
    Apply(0x0029, TrackRecordForm(4, "D", 50));
    Apply(0x0029, TrackRecordForm(5, "E", 70));
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{2, 4, 1, 3, 5}));

    struct Step {
        uint32_t id;
        int64_t lapTime;
        std::vector<uint32_t> order;
    };
    // The steps build on each other, so each expected order is the starting point of the next.
    // Step three, for instance, finds 4, 1 and 3 at 60 and 2 and 5 at 70; record 5 drops to 60 and
    // lands behind 3, ahead of 2.
    const Step steps[] = {
        {4, 60, {2, 4, 1, 3, 5}},  // from before its new equals: the first of them
        {2, 70, {4, 1, 3, 2, 5}},  // from before: the first of its new equals
        {5, 60, {4, 1, 3, 5, 2}},  // from after: the last of them
        {1, 60, {4, 1, 3, 5, 2}},  // unchanged key: unchanged place
        {3, 10, {3, 4, 1, 5, 2}},
    };
    for (const Step& step : steps) {
        Apply(0x002A, TrackRecordForm(step.id, "X", step.lapTime));
        EXPECT_EQ(Ids(track.GetTrackRecords()), step.order) << "record " << step.id;
    }
    Apply(0x002B, WireBytes().U32(1).Get());
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{3, 4, 5, 2}));
    auto bulk = Incoming(kBulkLoad, TrackRecordForm(6, "F", 60), kTag);
    track.ReadTrackRecord(*bulk);
    // A bulk-loaded record is sorted in the same way: with 60 it goes behind 4 and 5, which also
    // have 60, and before 2 with 70.
    EXPECT_EQ(Ids(track.GetTrackRecords()), (std::vector<uint32_t>{3, 4, 5, 6, 2}));
}

// Bit 0x01 of the flags marks the track as deleted, and it is the change of that bit that decides.
// Flags 2, 3, 1, 0 give deleted states no, yes, yes, no: modified, removed, modified, added. The
// third message finds the bit already set and so is a plain modification.
TEST_F(TrackTest, ATrackModificationNotifiesByItsDeletedFlag) {
    auto form = [](uint8_t flags, const std::string& name) {
        return WireBytes()
            .U8(flags)
            .Text(name)
            .Text("Hill")
            .Double(2)
            .Double(0)
            .U32(25)
            .U32(0)
            .U8(2)
            .Text("")
            .Text("")
            .I32(0)
            .Get();
    };
    track.SetName("Old");
    Apply(0x0022, form(0x02, "New"), 1);
    Apply(0x0022, form(0x03, "New"), 2);
    Apply(0x0022, form(0x01, "New"), 3);
    Apply(0x0022, form(0x00, "New"), 4);
    EXPECT_EQ(recorder.changes, (std::vector<Change>{{'t', kChangeModified, kTrackId, 1},
                                                     {'t', kChangeRemoved, kTrackId, 2},
                                                     {'t', kChangeModified, kTrackId, 3},
                                                     {'t', kChangeAdded, kTrackId, 4}}));
    // The first hook still sees the old name and the second the new one, so the fields are taken
    // over between the two.
    EXPECT_EQ(track.hooks[0], "before track Old");
    EXPECT_EQ(track.hooks[1], "after track New");
    EXPECT_EQ(track.GetVenue(), "Hill");
    // The form has no id, so the track keeps its own.
    EXPECT_EQ(track.GetId(), kTrackId);
}

// Every shortened length of each payload is tried, from zero bytes to one less than the whole. A
// message must be read completely before anything is changed, since otherwise a cut one would
// leave a child half updated.
TEST_F(TrackTest, ShortOrCorruptMessagesChangeNothing) {
    AddLap();
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    Apply(0x0029, TrackRecordForm(7, "A", 60'000'000));
    recorder.changes.clear();
    const std::pair<uint16_t, Bytes> messages[] = {
        {0x0023, TimelineForm(0x0A05, kFeed, 9)},
        {0x0024, TimelineForm(0x0A01, kPitLane, 9)},
        {0x0025, WireBytes().U32(0x0A01).Get()},
        {0x0026, SectionForm(5, kFeed, 0x0101, 0x0A02, 5)},
        {0x0027, SectionForm(1, kFeed, 0x0A02, 0x0101, 5)},
        {0x0028, WireBytes().U8(1).Get()},
        {0x0029, TrackRecordForm(8, "B", 1)},
        {0x002A, TrackRecordForm(7, "B", 1)},
        {0x002B, WireBytes().U32(7).Get()},
        {0x0022, WireBytes().U8(1).Text("gone").Get()},
    };
    for (const auto& [id, payload] : messages) {
        for (size_t length = 0; length < payload.size(); ++length) {
            auto message = Incoming(id, Bytes(payload.begin(), payload.begin() + length), kTag);
            // Calls the track directly, because Apply would treat the failed message as a test
            // failure.
            track.HandleMessage(*message);
            EXPECT_TRUE(message->Failed()) << "message " << id << " length " << length;
        }
    }
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_TRUE(track.hooks.empty());
    // Sent() leaves out the log messages, which m_sent still contains.
    EXPECT_TRUE(module.Sent().empty());
    EXPECT_FALSE(module.m_sent.empty());  // the refusals were logged
    EXPECT_EQ(track.GetTimelines().GetCount(), 5u);
    EXPECT_EQ(track.FindTimeline(0x0A01)->GetOrder(), 1);
    EXPECT_EQ(Ids(track.GetTrackSections()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(track.FindTrackRecord("A")->GetId(), 7u);
    // The shortened track message had the deleted bit in its first byte, and even that must not
    // have been taken over.
    EXPECT_FALSE(track.IsDeleted());
}

TEST_F(TrackTest, CommitSendsAdditionsThenModificationsWithTheTag) {
    AddLap();
    AddSection(1, kFeed, 0x0101, 0x0A01, 0);
    // Gives the stored section a stop timeout, so that the message below can show that the copy
    // took it along.
    Apply(0x0027, SectionForm(1, kFeed, 0x0101, 0x0A01, 0, 30'000'000));

    CModifyTimeline* timeline = track.CreateNewTimeline();
    timeline->SetId(0x0A03);
    timeline->SetOrder(6);
    CModifySection* section = track.CreateModifySection(*track.FindSection(0x0101, 0x0A01));
    section->SetName("S1");
    CModifyTrackRecord* record = track.CreateNewTrackRecord();
    record->SetId(4);
    track.CreateModifyTimeline(*track.FindTimeline(0x0101))->SetName("Line");
    track.CommitChildren(kTag);

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 4u);
    // The edits were queued in a different order from this one. They leave by family, timelines,
    // sections, then records, and the new timeline goes before the changed one although the change
    // was made last.
    const uint16_t ids[] = {0x0023, 0x0024, 0x0027, 0x0029};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i]->GetId(), ids[i]);
        EXPECT_EQ(sent[i]->GetRequestTag(), kTag);
    }
    // A modification sends the whole section, not just the changed name: timeline ids, flags and
    // stop timeout come from the stored one, and the track id stands in front.
    const Bytes sectionMessage = WireBytes()
                                     .U32(kTrackId)
                                     .U8(1)
                                     .U8(kFeed)
                                     .Text("S1")
                                     .Text("")
                                     .Double(0)
                                     .U32(0x0101)
                                     .U32(0x0A01)
                                     .U8(0)
                                     .I64(30'000'000)
                                     .Get();
    EXPECT_EQ(Content(*sent[2]), sectionMessage);
    // Only id and order were set; the feed flag is the default of a new timeline.
    EXPECT_EQ(Content(*sent[0]),
              WireBytes().U32(kTrackId).Append(TimelineForm(0x0A03, kFeed, 6)).Get());

    module.ClearSent();
    // A commit empties the queue, so a second one has nothing to send.
    track.CommitChildren(kTag);
    EXPECT_TRUE(module.Sent().empty());
}

// A marker moved and not sent yet, then the timelines renumbered: the renumbering's change of
// the timeline starts from the moved one, so that the last message the server applies keeps
// the position. Another timeline's change starts from its stored record.
TEST_F(TrackTest, ASecondChangeOfAQueuedTimelineKeepsTheFirst) {
    AddLap();
    CModifyTimeline* moved = track.CreateModifyTimeline(*track.FindTimeline(0x0501));
    moved->SetXPos(12.5);
    moved->SetYPos(70);
    // Asks for the stored timeline again while a change of it is waiting. The new copy must
    // contain 12.5 and 70; if it started from the stored record, its message would put the marker
    // back to 0, 0.
    track.CreateModifyTimeline(*track.FindTimeline(0x0501))->SetOrder(4);
    track.CreateModifyTimeline(*track.FindTimeline(0x0A01))->SetOrder(2);
    track.CommitChildren(kTag);

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 3u);
    const auto form = [](uint32_t id, uint8_t flags, uint8_t order, double x, double y) {
        return WireBytes()
            .U32(kTrackId)
            .U32(id)
            .U8(flags)
            .Text("")
            .Text("")
            .U8(order)
            .Double(0)
            .Double(x)
            .Double(y)
            .Get();
    };
    const uint8_t pitIn = kFeed | kPitLane | kPitIn;
    // Both changes of 0x0501 are sent, in the order they were made: the first with the old order
    // 3, the second with order 4 and the same position.
    EXPECT_EQ(Content(*sent[0]), form(0x0501, pitIn, 3, 12.5, 70));
    EXPECT_EQ(Content(*sent[1]), form(0x0501, pitIn, 4, 12.5, 70));
    EXPECT_EQ(Content(*sent[2]), form(0x0A01, kFeed, 2, 0, 0));
}

// Deleting sends a message at once, without a commit, and removes nothing locally. The child goes
// when a deletion message comes in, as in the tests above.
TEST_F(TrackTest, DeletionsAreRequestsOnly) {
    AddLap();
    AddSection(3, kFeed, 0x0101, 0x0A01, 0);
    Apply(0x0029, TrackRecordForm(7, "A", 60'000'000));
    track.DeleteTimeline(*track.FindTimeline(0x0A01));
    track.DeleteSection(*track.FindSection(0x0101, 0x0A01));
    track.DeleteTrackRecord(*track.FindTrackRecord("A"));

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->GetId(), 0x0025);
    EXPECT_EQ(Content(*sent[0]), WireBytes().U32(kTrackId).U32(0x0A01).Get());
    EXPECT_EQ(sent[1]->GetId(), 0x0028);
    // The section id is a single byte here too, while timeline and record ids take four.
    EXPECT_EQ(Content(*sent[1]), WireBytes().U32(kTrackId).U8(3).Get());
    EXPECT_EQ(sent[2]->GetId(), 0x002B);
    EXPECT_EQ(Content(*sent[2]), WireBytes().U32(kTrackId).U32(7).Get());
    EXPECT_NE(track.FindTimeline(0x0A01), nullptr);
}

// Each list is written as a 32-bit count and then the children by rising id. The orders here run
// against the ids, so output sorted by order would be noticed.
TEST_F(TrackTest, ChildrenAreWrittenInIdOrder) {
    AddTimeline(0x0A01, kFeed, 0);
    AddTimeline(0x0101, kFeed, 1);
    AddSection(2, kFeed, 0x0101, 0x0A01, 0);
    AddSection(1, kFeed, 0x0A01, 0x0101, 1);
    CVxBuffer timelines(16);
    track.WriteTimelines(timelines);
    EXPECT_EQ(Content(timelines), WireBytes()
                                      .I32(2)
                                      .Append(TimelineForm(0x0101, kFeed, 1))
                                      .Append(TimelineForm(0x0A01, kFeed, 0))
                                      .Get());
    CVxBuffer sections(16);
    track.WriteSections(sections);
    EXPECT_EQ(Content(sections), WireBytes()
                                     .I32(2)
                                     .Append(SectionForm(1, kFeed, 0x0A01, 0x0101, 1))
                                     .Append(SectionForm(2, kFeed, 0x0101, 0x0A01, 0))
                                     .Get());
    CVxBuffer records(16);
    track.WriteTrackRecords(records);
    // An empty list is still written, as a count of zero.
    EXPECT_EQ(Content(records), WireBytes().I32(0).Get());
}

}  // namespace
