/*
 * Drives one CMerge through its message handler with hand-built payloads and checks the rows it
 * holds, the calls its observers get and the messages it sends. The fake module keeps what is
 * sent, and the fake store supplies events and tracks. Row messages count only while the merge is
 * open, which takes an attached observer, so tests that change rows call Open() first. Local edits
 * go the other way: they stay pending until CommitRows turns them into messages. The two row tests
 * at the end need no merge.
 */
#include "core/model/Merge.h"

#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/MergesObserver.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyVector.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMergeId = 0x20000005;
// Eight different bytes, so a tag that was cut short or had its bytes reordered on the way to an
// observer or a message would not compare equal.
constexpr int64_t kTag = 0x0102030405060708;
constexpr uint16_t kLogItem = 0x3A;

// A cell of the merge's written form with the run, rank and first time, no second id, every other
// field zero or empty.
Bytes CellForm(uint32_t runId, int16_t rank, int64_t timeA) {
    return WireBytes()
        .U32(runId)
        .U32(0xFFFFFFFF)
        .I16(rank)
        .I64(timeA)
        .I16(0)
        .Double(0)
        .I64(0)
        .I16(0)
        .Double(0)
        .I16(0)
        .I64(0)
        .Double(0)
        .Double(0)
        .Text("")
        .Get();
}

// A row of the merge's written form, key first, with one cell of the run.
Bytes RowForm(uint32_t key, const std::string& number, uint32_t runId = 0x40000001) {
    // The key fills bytes 0 to 3 and the position starts at byte 4. The commit test patches that
    // byte, so nothing may be put in front of them.
    return WireBytes()
        .U32(key)
        .I16(1)
        .U8(1)
        .I64(0)
        .I64(0)
        .Append(CellForm(0xFFFFFFFF, -1, 0))  // main cell
        .U32(1)                               // one cell
        .Append(CellForm(runId, 1, 60'000'000))
        .Text("")  // registration
        .Text("")
        .Text(number)
        .Text("First")
        .Text("Last")
        .Text("A")
        .U8(0)
        .Double(0)
        .Text("")
        .I32(0)
        .I32(0)
        .I32(0)
        .Get();
}

// Rows follow the count back to back with no length of their own, so a reader finds the next row
// only by reading the current one to its end.
Bytes Rows(const std::vector<Bytes>& rows) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(rows.size()));
    for (const Bytes& row : rows) {
        bytes.Append(row);
    }
    return bytes.Get();
}

Bytes Keys(const std::vector<uint32_t>& keys) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(keys.size()));
    for (const uint32_t key : keys) {
        bytes.U32(key);
    }
    return bytes.Get();
}

// Flags and event id are parameters because they decide the outcome: bit 0 of the flags makes the
// merge count as removed, and the event id leads to the event and its track.
Bytes MergeForm(uint8_t flags, uint32_t eventId) {
    return WireBytes()
        .U8(flags)
        .U32(eventId)
        .Text("Heats")
        .U8(1)
        .U32(1)
        .U32(0x40000001)
        .I32(0)
        .I32(0)
        .I32(0)
        .Get();
}

// Holds the numbers as text, not row pointers, because the merge empties its changed and removed
// lists once the notification is over.
struct RowsChange {
    int32_t kind;
    std::vector<std::string> numbers;  // of the changed or removed rows during the call
    int64_t tag;

    bool operator==(const RowsChange&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of RowsChange.
std::ostream& operator<<(std::ostream& out, const RowsChange& c) {
    out << "kind " << c.kind << " tag " << c.tag << " rows";
    for (const std::string& number : c.numbers) {
        out << ' ' << number;
    }
    return out;
}

class RowsRecorder : public CMergeRowsObserver {
public:
    void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject, int64_t tag) override {
        // The call brings no rows, so the recorder asks the merge for them. The cast holds because
        // the tests attach this recorder to CMerge objects only.
        auto* merge = static_cast<CMerge*>(subject);
        // Removals have a list of their own; any other kind reads the changed rows. A reload comes
        // with that list empty, hence the expected {kChangeReloaded, {}, kTag}.
        CObjectVector<CBaseMergeRow>& rows =
            kind == kChangeRemoved ? merge->GetRemovedRows() : merge->GetChangedRows();
        RowsChange change{kind, {}, tag};
        for (size_t i = 0; i < rows.GetCount(); ++i) {
            change.numbers.push_back(rows.GetAt(i)->GetNumber());
        }
        changes.push_back(change);
    }

    std::vector<RowsChange> changes;
};

class AnnouncementsRecorder : public CAnnouncementsObserver {
public:
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject*, int64_t tag) override {
        changes.emplace_back(kind, tag);
    }

    std::vector<std::pair<int32_t, int64_t>> changes;
};

class MergesRecorder : public CMergesObserver {
public:
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t tag) override {
        changes.push_back({kind, merge->GetId(), tag});
    }

    struct Change {
        int32_t kind;
        uint32_t id;
        int64_t tag;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
};

// Returns the numbers in list order. New rows are numbered after their keys, so the result shows
// which row stands where.
std::vector<std::string> Numbers(CObjectVector<CBaseMergeRow>& rows) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < rows.GetCount(); ++i) {
        numbers.push_back(rows.GetAt(i)->GetNumber());
    }
    return numbers;
}

class MergeTest : public ::testing::Test {
protected:
    // The id is set before any observer attaches, since the open and close requests carry it.
    MergeTest() { merge.SetId(kMergeId); }

    // Expects the payload to be read without a fault, so the test with cut payloads calls
    // HandleMessage itself.
    void Apply(uint16_t id, const Bytes& payload, int64_t tag = kTag) {
        auto message = Incoming(id, payload, tag);
        merge.HandleMessage(*message);
        EXPECT_FALSE(message->Failed());
    }
    // Opens the merge with rows 1, 2 and 3 (numbers "1", "2", "3").
    void Open() {
        // Attaching opens the merge and sends the request. The payload below plays the reply:
        // three rows, then an announcement count of 0.
        rows.Attach(&merge);
        Apply(0x0056, WireBytes()
                          .Append(Rows({RowForm(1, "1"), RowForm(2, "2"), RowForm(3, "3")}))
                          .I32(0)
                          .Get());
        // Forgets the reload notification and the open request, so that a test counts only what it
        // causes itself.
        rows.changes.clear();
        module.ClearSent();
    }
    size_t LogItems() const {
        size_t count = 0;
        for (const auto& message : module.m_sent) {
            count += message->GetId() == kLogItem ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the store and the module outlive the merge that
    // was given their addresses.
    FakeDataStore store;
    FakeModule module;
    CMerge merge{&module, &store};
    RowsRecorder rows;
    AnnouncementsRecorder announcements;
};

TEST_F(MergeTest, TheFirstObserverOpensAndTheLastClosesTheMerge) {
    rows.Attach(&merge);
    ASSERT_EQ(module.Sent().size(), 1u);
    EXPECT_EQ(module.Sent()[0]->GetId(), 0x0056);
    EXPECT_EQ(Content(*module.Sent()[0]), WireBytes().U32(kMergeId).Get());
    EXPECT_TRUE(merge.IsOpen());

    announcements.Attach(&merge);
    // Attaching the same observer twice does not count twice: one Detach of rows and one of
    // announcements are enough to close the merge below.
    rows.Attach(&merge);
    EXPECT_EQ(module.Sent().size(), 1u);

    Apply(0x0056, WireBytes()
                      .Append(Rows({RowForm(2, "2"), RowForm(1, "1")}))
                      .I32(1)
                      .U32(9)  // one announcement
                      .I64(5)
                      .U8(1)
                      .Text("Yellow flag")
                      .Get());
    // The row order is that of the reply, 2 before 1, not that of the keys.
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"2", "1"}));
    ASSERT_NE(merge.GetAnnouncements()->Lookup(9), nullptr);
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeReloaded, {}, kTag}}));
    EXPECT_EQ(announcements.changes,
              (std::vector<std::pair<int32_t, int64_t>>{{kChangeReloaded, kTag}}));

    rows.Detach(&merge);
    // One observer is still attached, of the other kind; both kinds together decide whether the
    // merge stays open.
    EXPECT_TRUE(merge.IsOpen());
    announcements.Detach(&merge);
    ASSERT_EQ(module.Sent().size(), 2u);
    EXPECT_EQ(module.Sent()[1]->GetId(), 0x0057);
    EXPECT_EQ(Content(*module.Sent()[1]), WireBytes().U32(kMergeId).Get());
    EXPECT_FALSE(merge.IsOpen());
    // Closing also drops the rows and their order, so a later open starts from an empty merge.
    EXPECT_EQ(merge.GetRowCount(), 0u);
    EXPECT_EQ(merge.GetRowOrder().GetCount(), 0u);
}

TEST_F(MergeTest, RowMessagesAreIgnoredWhileClosed) {
    Apply(0x0053, Rows({RowForm(1, "1")}));
    Apply(0x0054, Rows({RowForm(1, "1")}));
    Apply(0x0055, Keys({1}));
    EXPECT_EQ(merge.GetRowCount(), 0u);
    // Pending announcements can be made only while the merge is open; callers have to expect null
    // otherwise.
    EXPECT_EQ(merge.CreateNewAnnouncement(), nullptr);
    EXPECT_EQ(merge.CreateModifyAnnouncement(9), nullptr);
}

TEST_F(MergeTest, AddedRowsAreReportedWhileTheNotificationRuns) {
    Open();
    Apply(0x0053, Rows({RowForm(5, "5"), RowForm(4, "4")}));
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeAdded, {"5", "4"}, kTag}}));
    // The changed rows can be read only inside the notification; an observer that needs them later
    // must copy what it wants.
    EXPECT_EQ(merge.GetChangedRows().GetCount(), 0u);
    // New rows go to the end in message order, so 5 stands before 4.
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"1", "2", "3", "5", "4"}));
    EXPECT_EQ(merge.FindRow(5)->GetRowKey(), 5u);
    EXPECT_EQ(merge.FindRow(5)->GetFullName(), "First Last");
}

TEST_F(MergeTest, AnAddedRowWithAKnownKeyIsAppliedInPlace) {
    Open();
    // Held across the message to show that the row object is updated and not replaced, so pointers
    // to it stay good.
    CBaseMergeRow* held = merge.FindRow(2);
    Apply(0x0053, Rows({RowForm(2, "22"), RowForm(6, "6")}));
    EXPECT_EQ(merge.FindRow(2), held);
    EXPECT_EQ(held->GetNumber(), "22");
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"1", "22", "3", "6"}));
    // One message gives two notifications here, additions first, both with its tag. Row 2 is left
    // out of the additions because its key was known.
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeAdded, {"6"}, kTag},
                                                     {kChangeModified, {"22"}, kTag}}));
}

TEST_F(MergeTest, ModificationsSkipUnknownKeysAndGoOn) {
    Open();
    // Key 9 is unknown, yet its row has to be read to the end, or the reading of row 3 would start
    // at the wrong byte. It is neither added nor reported.
    Apply(0x0054, Rows({RowForm(1, "11"), RowForm(9, "99"), RowForm(3, "33")}));
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeModified, {"11", "33"}, kTag}}));
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"11", "2", "33"}));
    EXPECT_EQ(merge.FindRow(9), nullptr);
}

TEST_F(MergeTest, DeletedRowsAreAliveDuringTheNotificationOnly) {
    Open();
    // Key 8 is unknown and passed over. The removed rows are reported in message order, 3 before
    // 1, and their numbers can still be read during the call.
    Apply(0x0055, Keys({3, 8, 1}));
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeRemoved, {"3", "1"}, kTag}}));
    EXPECT_EQ(merge.GetRemovedRows().GetCount(), 0u);
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"2"}));
    EXPECT_EQ(merge.GetRowCount(), 1u);
}

TEST_F(MergeTest, RowsLeftByADeletionKeepTheirOrder) {
    Open();
    Apply(0x0053, Rows({RowForm(5, "5"), RowForm(4, "4")}));
    // The order before is 1, 2, 3, 5, 4. The second 2 finds no row any more and changes nothing,
    // which leaves 1, 3, 5.
    Apply(0x0055, Keys({4, 2, 2}));
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"1", "3", "5"}));
    Apply(0x0055, Keys({5}));
    EXPECT_EQ(Numbers(merge.GetRowOrder()), (std::vector<std::string>{"1", "3"}));
}

TEST_F(MergeTest, AShortRowMessageKeepsAndReportsWhatWasRead) {
    Open();
    const Bytes whole = Rows({RowForm(1, "11"), RowForm(2, "22")});
    // One byte is missing at the very end, in the last field of row 2. Its number was already read
    // by then, but the row still keeps "2": a row is applied whole or not at all.
    auto message = Incoming(0x0054, Bytes(whole.begin(), whole.end() - 1), kTag);
    merge.HandleMessage(*message);
    EXPECT_TRUE(message->Failed());
    EXPECT_EQ(rows.changes, (std::vector<RowsChange>{{kChangeModified, {"11"}, kTag}}));
    EXPECT_EQ(merge.FindRow(2)->GetNumber(), "2");
    EXPECT_EQ(LogItems(), 1u);

    // Lengths 0 to 3 are too short even for the four-byte count, so there is nothing to apply and
    // no notification goes out.
    for (size_t length = 0; length < 4; ++length) {
        auto empty = Incoming(0x0053, Bytes(whole.begin(), whole.begin() + length), kTag);
        merge.HandleMessage(*empty);
        EXPECT_TRUE(empty->Failed());
    }
    EXPECT_EQ(rows.changes.size(), 1u);
    EXPECT_EQ(merge.GetRowCount(), 3u);
}

TEST_F(MergeTest, TheMergeIsReadAndItsLinksResolved) {
    CBaseEvent event;
    event.SetId(0x80000003);
    CBaseEvent root;
    root.SetTrackId(4);
    CBaseTrack track;
    store.m_events[0x80000003] = &event;
    // The track is found in steps: the merge's event id gives the event, the event gives its root,
    // and the root's track id 4 gives the track.
    store.m_rootEvents[&event] = &root;
    store.m_tracks[4] = &track;
    MergesRecorder merges;
    merges.Attach(&store);

    auto bulk = Incoming(0x0003, MergeForm(0, 0x80000003), kTag);
    // Read from message 0x0003, the merge takes its fields but tells no observer and returns
    // false; read from 0x0051 it returns true and an addition is reported.
    EXPECT_FALSE(merge.ReadNewMerge(*bulk));
    EXPECT_EQ(merge.GetEvent(), &event);
    EXPECT_EQ(merge.GetTrack(), &track);
    EXPECT_TRUE(merges.changes.empty());

    auto added = Incoming(0x0051, MergeForm(0, 0x80000003), kTag);
    EXPECT_TRUE(merge.ReadNewMerge(*added));

    // The store has no event 0x80000009, so the old event and track links are cleared and not
    // kept. The merge is closed throughout: unlike row messages, its own fields are read in that
    // state too.
    Apply(0x0052, MergeForm(0x02, 0x80000009), 1);
    EXPECT_EQ(merge.GetEvent(), nullptr);
    EXPECT_EQ(merge.GetTrack(), nullptr);
    // Setting bit 0 of the flags is reported as a removal and clearing it as an addition, though
    // both arrive as modifications. Flag 0x02 before it gave a plain modification.
    Apply(0x0052, MergeForm(0x01, 0x80000003), 2);
    Apply(0x0052, MergeForm(0x00, 0x80000003), 3);
    using Change = MergesRecorder::Change;
    EXPECT_EQ(merges.changes, (std::vector<Change>{{kChangeAdded, kMergeId, kTag},
                                                   {kChangeModified, kMergeId, 1},
                                                   {kChangeRemoved, kMergeId, 2},
                                                   {kChangeAdded, kMergeId, 3}}));
    EXPECT_EQ(merge.GetName(), "Heats");
    EXPECT_EQ(merge.GetRunIds(), (std::vector<uint32_t>{0x40000001}));
}

TEST_F(MergeTest, RunIdsAreWalkedWithACursor) {
    // 0xFFFFFFFF stands for "no run" and ends the walk, also when the list is empty.
    EXPECT_EQ(merge.GetFirstRunId(), 0xFFFFFFFFu);
    merge.SetRunIds({7, 8});
    EXPECT_EQ(merge.GetFirstRunId(), 7u);
    EXPECT_EQ(merge.GetNextRunId(), 8u);
    EXPECT_EQ(merge.GetNextRunId(), 0xFFFFFFFFu);
    // GetFirstRunId starts over. The merge keeps the position itself, so two walks at once would
    // disturb each other.
    EXPECT_EQ(merge.GetFirstRunId(), 7u);
}

TEST_F(MergeTest, AModificationCopyOfTheMergeTakesItsFieldsOnly) {
    Open();
    // The fields get values other than their defaults, so that one missing from the copy shows up
    // in the byte comparison.
    merge.SetFlags(0x06);
    merge.SetEventId(0x80000003);
    merge.SetName("Final");
    merge.SetType(3);
    merge.SetValue(-2);
    merge.SetRunIds({1, 2});
    merge.GetParameters().SetString("XML", "<merge/>");
    CModifyVector<CBaseMerge, CModifyMerge> pending;
    CModifyMerge* copy = pending.Modify(merge);
    CVxBuffer original(16);
    WriteVxObject(original, merge);
    CVxBuffer copied(16);
    WriteVxObject(copied, *copy);
    EXPECT_EQ(Content(copied), Content(original));
    // The original has three rows and is open; neither carries over to the copy.
    EXPECT_EQ(copy->GetRowCount(), 0u);
    EXPECT_FALSE(copy->IsOpen());
}

TEST_F(MergeTest, CommitSendsAnnouncementsThenRowsWithTheTag) {
    Open();
    CModifyAnnouncement* announcement = merge.CreateNewAnnouncement();
    ASSERT_NE(announcement, nullptr);
    CModifyMergeRow* added = merge.CreateNewMergeRow();
    added->SetRowKey(7);
    added->SetNumber("7");
    added->AddCell()->SetRunId(0x40000001);
    CModifyMergeRow* modified = merge.CreateModifyMergeRow(2);
    ASSERT_NE(modified, nullptr);
    modified->SetPosition(9);
    EXPECT_EQ(merge.CreateModifyMergeRow(42), nullptr);
    merge.DeleteMergeRow(3);
    // An unknown key queues nothing: the deletion message below holds key 3 alone.
    merge.DeleteMergeRow(42);
    // Written out before the commit, because the pending rows are gone after it.
    CVxBuffer row(16);
    WriteVxObject(row, *added);
    merge.CommitRows(kTag);

    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(sent.size(), 4u);
    // This order is part of the contract: announcements, then added, modified and deleted rows.
    const uint16_t ids[] = {0x0046, 0x0053, 0x0054, 0x0055};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i]->GetId(), ids[i]);
        EXPECT_EQ(sent[i]->GetRequestTag(), kTag);
    }
    EXPECT_EQ(Content(*sent[1]), WireBytes().U32(kMergeId).U32(1).Append(Content(row)).Get());
    // A modification sends the whole row, not just the changed field, so the expected bytes are
    // the received row with its position changed from 1 to 9.
    Bytes modifiedRow = RowForm(2, "2");
    modifiedRow[4] = 9;  // the position follows the key
    EXPECT_EQ(Content(*sent[2]), WireBytes().U32(kMergeId).U32(1).Append(modifiedRow).Get());
    EXPECT_EQ(Content(*sent[3]), WireBytes().U32(kMergeId).U32(1).U32(3).Get());

    module.ClearSent();
    // The first commit emptied the pending lists, so a second one sends nothing.
    merge.CommitRows(kTag);
    EXPECT_TRUE(module.Sent().empty());
    EXPECT_EQ(merge.GetRowCount(), 3u);
}

TEST_F(MergeTest, RowsAreWrittenInKeyOrder) {
    Open();
    // Key 0 arrives last and so stands last in the row order, but it is written first.
    Apply(0x0053, Rows({RowForm(0, "0")}));
    CVxBuffer buffer(16);
    merge.WriteRows(buffer);
    EXPECT_EQ(Content(buffer),
              Rows({RowForm(0, "0"), RowForm(1, "1"), RowForm(2, "2"), RowForm(3, "3")}));
}

TEST(MergeRowTest, TextsByColumnKey) {
    CBaseMergeRow row;
    row.SetNumber("12");
    row.SetClass("A");
    row.SetLastName("Berg");
    row.SetRegistration("R");
    row.SetTextAt(0, "first");
    row.SetTextAt(1, "second");
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"noclass", "12A"},    {"name", " Berg"},        {"no", "12"},
        {"registration", "R"}, {"additional1", "first"}, {"additional2", "second"},
        {"additional0", ""},   {"additional3", ""},      {"additional", ""},
        {"additional1x", ""},  {"points", ""},           {"lastname", "Berg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(row.GetText(c.key), c.text) << c.key;
    }
}

TEST(MergeRowTest, AModificationCopyTakesEveryFieldIntoItsOwnCells) {
    CBaseMergeRow row;
    row.SetRowKey(4);
    row.SetPosition(2);
    row.SetNumber("7");
    row.SetTextAt(1, "x");
    row.SetTransponderAt(0, 1234);
    row.GetMainCell().SetValueA(2.5);
    auto* cell = new CBaseMergeCell();
    cell->SetRunId(0x40000002);
    cell->SetTimeA(61'000'000);
    row.GetCells().Add(cell);

    CModifyMergeRow copy(row);
    CVxBuffer original(16);
    WriteVxObject(original, row);
    auto message = std::make_unique<CMessage>(0x0054, 4, 0, 0);
    copy.WriteModification(*message);
    // The copy writes the same bytes as the plain row, so equality here covers the fields and the
    // cells alike.
    EXPECT_EQ(Content(*message), Content(original));
    ASSERT_NE(copy.FindCell(0x40000002), nullptr);
    // The copy's cells, main cell included, have to be of the modify type and separate objects, or
    // an edit of the copy would change the row it came from.
    EXPECT_NE(dynamic_cast<CModifyMergeCell*>(copy.FindCell(0x40000002)), nullptr);
    EXPECT_NE(dynamic_cast<CModifyMergeCell*>(&copy.GetMainCell()), nullptr);
    EXPECT_NE(copy.FindCell(0x40000002), cell);
    EXPECT_EQ(row.FindCell(0x40000003), nullptr);
}

}  // namespace
