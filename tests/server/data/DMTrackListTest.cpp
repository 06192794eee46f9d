// Tracks: Tracks.data byte for byte and read back, the default track always there, ids, the
// track messages answered and copied, photocell values brought into range, deletion, refused
// files kept, and the timeline, section and track-record messages with their orders.
#include "server/data/DMTrackList.h"

#include "core/kernel/Message.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTrackRecord.h"
#include "server/data/DMTrack.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Version word that opens every Tracks.data these tests build. The refusal test uses the next
// value up, 0x05090001, as a file too new to load, so the two must move together.
constexpr uint32_t kVersion = 0x05090000;

// Copies the value's bytes as they lie in memory, so the expected files take the byte order of the
// machine running the test. On a little-endian machine kVersion becomes 00 00 09 05.
std::string U32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}
std::string U16(uint16_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 2);
}
std::string U8(uint8_t value) {
    return std::string(1, static_cast<char>(value));
}
std::string F64(double value) {
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    return std::string(bytes, 8);
}
std::string I64(int64_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 8);
}
// A text is its length in four bytes followed by the characters, with no terminator. An empty text
// is therefore still four bytes, which matters wherever a test counts offsets.
std::string Text(const std::string& text) {
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// A track's head in the file, by hand.
std::string TrackHead(uint32_t id, uint8_t flags, const std::string& name,
                      const std::string& units = "", const std::vector<std::string>& values = {}) {
    std::string bytes = U32(id) + U32(0) + U8(flags) + Text(name) + Text("Venue " + name);
    // These numbers have to be ones that loading leaves as they are, because the round-trip test
    // expects the same head to be written back.
    bytes += F64(1234.5) + F64(12.25) + U32(20) + U32(0) + U16(0) + U16(0) + U8(3);
    // The units text is empty by default. With "Miles" in it the loaded track counts as miles even
    // when its flags are 0.
    bytes += Text(units) + Text("pic.jpg") + Text("setup.xml") + U32(0);
    bytes += U32(static_cast<uint32_t>(values.size()));
    for (const std::string& value : values) {
        bytes += Text(value);
    }
    return bytes;
}
// Name, short text and the first double all derive from the id, so records can be told apart in a
// byte comparison: id 5 gives "TL5", "T5" and 500.0.
std::string TimelineFile(uint32_t id, uint8_t flags, uint8_t order) {
    return U32(id) + U8(flags) + Text("TL" + std::to_string(id)) + Text("T" + std::to_string(id)) +
           U8(order) + F64(100.0 * id) + F64(1) + F64(2);
}
// A section's own id takes one byte, while the entry and exit timeline ids take four, matching the
// width of a timeline's id.
std::string SectionFile(uint8_t id, uint8_t flags, uint32_t entry, uint32_t exit, uint8_t order) {
    return U8(id) + U8(flags) + Text("S" + std::to_string(id)) + Text("s") + F64(50) + U32(entry) +
           U32(exit) + U8(order) + I64(7000000);
}
std::string RecordFile(uint32_t id) {
    return U32(id) + U8(0) + Text("Open") + I64(61234000) + I64(1700000000) + Text("dry");
}
// A track with no timelines, sections or track records.
std::string BareTrack(uint32_t id, const std::string& name, uint8_t flags = 0) {
    // The three zeros are the counts of timelines, sections and track records, in that order.
    // Tests that need some of these write the counts and records after TrackHead themselves.
    return TrackHead(id, flags, name) + U32(0) + U32(0) + U32(0);
}

// Runs each test with two consoles connected as processes 1 and 2. Messages are sent as process 1,
// so process 2 shows what the other clients are told. A test that restarts the manager and then
// looks at sent messages has to greet the consoles again.
class DMTrackListTest : public DataManagerHarness {
protected:
    void SetUp() override {
        DataManagerHarness::SetUp();
        Greet(kConsole, 1);
        Greet(kConsole, 2);
        // Whatever the two greetings caused to be sent is dropped here, so a test counts just the
        // messages its own actions produce.
        m_sent.clear();
    }
    CDMTrackList& Tracks() {
        // Looks the list up anew on each call because RestartWith replaces the manager. A
        // reference or track pointer taken before a restart must not be used after it.
        return *static_cast<CDMTrackList*>(m_manager->GetList(CDataManager::ListSlot::Tracks));
    }
    void RestartWith(const std::function<void()>& change) {
        // The running manager is destroyed before the file is changed, and the new one starts only
        // afterwards, so what it loads is exactly what the change left on disk.
        m_manager.reset();
        m_sent.clear();
        change();
        Start();
    }
    void RestartWithFile(const std::string& content) {
        RestartWith([&] { WriteFile(DataFile("Tracks.data"), content); });
    }
    // A message of the first console about the track, the record's form after the track id.
    std::unique_ptr<CMessage> ToTrack(uint16_t id, uint32_t trackId,
                                      const std::function<void(CVxBuffer&)>& write,
                                      int64_t tag = 0) {
        return Handle(
            id, kConsole,
            [&](CVxBuffer& b) {
                // The track id comes first in the timeline, section and track-record messages; the
                // record, or the bare id for a deletion, follows it.
                b.PutUInt32(trackId);
                write(b);
            },
            tag, 1);
    }
    // The id given here is the one the timeline keeps, unlike sections and track records, whose
    // ids the track hands out. The order is a request: the track may store another one.
    void AddTimeline(uint32_t trackId, uint32_t id, uint8_t order, uint8_t flags = 0x01) {
        CBaseTimeline timeline;
        timeline.SetId(id);
        timeline.SetOrder(order);
        timeline.SetFlags(flags);
        timeline.SetName("TL" + std::to_string(id));
        ToTrack(DM_AddTimeline, trackId, [&](CVxBuffer& b) { WriteVxObject(b, timeline); });
    }
    // The sent id is replaced by the track's next section id, so the first section added to an
    // empty track gets 0. The default of 77 makes it obvious if a sent id were ever kept.
    void AddSection(uint32_t trackId, uint32_t entry, uint32_t exit, uint8_t sentId = 77) {
        CBaseSection section;
        section.SetId(sentId);
        section.SetEntryTimelineId(entry);
        section.SetExitTimelineId(exit);
        ToTrack(DM_AddSection, trackId, [&](CVxBuffer& b) { WriteVxObject(b, section); });
    }
    std::map<uint32_t, int> TimelineOrders(uint32_t trackId) {
        // Keyed by id, so a comparison checks each timeline's order value and does not depend on
        // where it stands in the list. The track must exist, as the result of Find is used
        // directly.
        std::map<uint32_t, int> orders;
        for (CBaseTimeline* timeline : Collect(Tracks().Find(trackId)->GetTimelines())) {
            orders[timeline->GetId()] = timeline->GetOrder();
        }
        return orders;
    }
    std::map<int, int> SectionOrders(uint32_t trackId) {
        std::map<int, int> orders;
        for (CBaseSection* section : Collect(Tracks().Find(trackId)->GetSections())) {
            orders[section->GetId()] = section->GetOrder();
        }
        return orders;
    }
    template <typename T>
    static std::vector<T*> Collect(CObjectVector<T>& list) {
        // The pointers still belong to the list, so they are for reading at once and not for
        // keeping across a message that may remove records.
        std::vector<T*> records;
        for (size_t i = 0; i < list.GetCount(); ++i) {
            records.push_back(list.GetAt(i));
        }
        return records;
    }
    // The sent messages of one id to the first console, read past the track id.
    std::vector<CMessage*> SentTo1(uint16_t id) {
        std::vector<CMessage*> found;
        for (CMessage* message : Sent()) {
            if (message->GetId() == id && message->GetDestinationProcess() == 1) {
                // Rewinding first lets a test call this several times for the same messages. After
                // the track id is read, the next read yields the record or, for a deletion, the
                // deleted id.
                message->Rewind();
                uint32_t track = 0;
                message->GetUInt32(track);
                found.push_back(message);
            }
        }
        return found;
    }
};

TEST_F(DMTrackListTest, AFreshFolderHoldsTheDefaultTrackAlone) {
    // SetUp has already run a manager in this folder, so the file is removed while no manager is
    // running, and the next start finds none.
    RestartWith([&] { fs::remove(DataFile("Tracks.data")); });
    EXPECT_TRUE(Logged("Error loading track data. Not found"));
    ASSERT_EQ(Tracks().GetCount(), 1u);
    CDMTrack* track = Tracks().Find(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), "Def@ult Track Properties");
    EXPECT_EQ(Tracks().Dump(),
              "  ID Name\r\n==============================================\r\n"
              "   0 Def@ult Track Properties\r\n");
}

TEST_F(DMTrackListTest, TracksDataIsWrittenByteForByteAndReadBack) {
    // Track 3 carries one extra value, "asphalt", which has no field definition to belong to. Flag
    // 0x02 makes it a miles track. Timeline flags 0x03 put timeline 1 in the start/finish list,
    // and 0x07 put timeline 5 in the pit list.
    const std::string stored =
        U32(kVersion) + U32(2) + BareTrack(0, "Def@ult Track Properties") +
        TrackHead(3, 0x02, "Ring", "", {"asphalt"}) + U32(2) + TimelineFile(1, 0x03, 0) +
        TimelineFile(5, 0x07, 1) + U32(1) + SectionFile(0, 0x01, 1, 5, 0) + U32(1) +
        RecordFile(4);
    RestartWithFile(stored);
    EXPECT_TRUE(Logged("2 tracks loaded"));
    ASSERT_EQ(Tracks().GetCount(), 2u);
    CDMTrack* ring = Tracks().Find(3);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->IsMiles());
    EXPECT_EQ(ring->GetVenue(), "Venue Ring");
    EXPECT_EQ(ring->GetLayoutText(), "pic.jpg");
    EXPECT_EQ(ring->GetLayoutFile(), "setup.xml");
    // Values beyond the (no) track field definitions are dropped.
    EXPECT_TRUE(ring->GetTexts().empty());
    EXPECT_EQ(ring->GetStartFinishTimelines(), std::vector<uint32_t>{1});
    EXPECT_EQ(ring->GetPitStartFinishTimelines(), std::vector<uint32_t>{5});
    // Each next id is one above the highest loaded: section 0 gives 1, track record 4 gives 5, and
    // track 3 gives 4.
    EXPECT_EQ(ring->GetNextSectionId(), 1);
    EXPECT_EQ(ring->GetNextTrackRecordId(), 5u);
    EXPECT_EQ(Tracks().GetNextId(), 4u);

    // No message has changed the list since it was loaded, so the test marks it as modified itself
    // to have the save write the file.
    Tracks().SetModified(true);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Differs from the stored bytes in one place: the value count of track 3 is now 0 and
    // "asphalt" is gone.
    const std::string written =
        U32(kVersion) + U32(2) + BareTrack(0, "Def@ult Track Properties") +
        TrackHead(3, 0x02, "Ring") + U32(2) + TimelineFile(1, 0x03, 0) + TimelineFile(5, 0x07, 1) +
        U32(1) + SectionFile(0, 0x01, 1, 5, 0) + U32(1) + RecordFile(4);
    EXPECT_EQ(ReadFile(DataFile("Tracks.data")), written);
    EXPECT_TRUE(Logged("2 tracks saved"));
}

TEST_F(DMTrackListTest, TheUnitsTextOfAnOlderWriterSetsMiles) {
    // The flags are 0 here, so the miles setting can come from nowhere but the units text.
    RestartWithFile(U32(kVersion) + U32(1) + TrackHead(2, 0, "Oval", "Miles") + U32(0) + U32(0) +
                    U32(0));
    ASSERT_NE(Tracks().Find(2), nullptr);
    EXPECT_TRUE(Tracks().Find(2)->IsMiles());
    // It was not the default track: that one is made beside it.
    EXPECT_EQ(Tracks().GetCount(), 2u);
    // The default track takes the next free id like any other new track: 2 is loaded, so it gets 3
    // and not 0.
    EXPECT_EQ(Tracks().Find(3)->GetName(), "Def@ult Track Properties");
}

TEST_F(DMTrackListTest, AStoredDefaultTrackIsNotMadeTwice) {
    // The default track is recognised by its name. Here it has id 6, and no second one is made
    // under id 0.
    RestartWithFile(U32(kVersion) + U32(1) + BareTrack(6, "Def@ult Track Properties"));
    EXPECT_EQ(Tracks().GetCount(), 1u);
    EXPECT_NE(Tracks().Find(6), nullptr);
}

TEST_F(DMTrackListTest, ATrackIdReadTwiceKeepsTheLaterTrack) {
    // The count in the file says three, but two of the tracks share id 2, so two remain after
    // loading.
    RestartWithFile(U32(kVersion) + U32(3) + BareTrack(0, "Def@ult Track Properties") +
                    BareTrack(2, "First") + BareTrack(2, "Second"));
    EXPECT_EQ(Tracks().GetCount(), 2u);
    EXPECT_EQ(Tracks().Find(2)->GetName(), "Second");
    EXPECT_TRUE(Logged("Two tracks hold the id 2"));
}

TEST_F(DMTrackListTest, ANewTrackTakesTheIdAfterTheHighestAndGoesToEveryClient) {
    RestartWithFile(U32(kVersion) + U32(3) + BareTrack(0, "Def@ult Track Properties") +
                    BareTrack(4, "Four") + BareTrack(7, "Seven"));
    // The restart replaced the manager that knew the consoles from SetUp. They greet the new one,
    // and the messages this causes are cleared before counting.
    Greet(kConsole, 1);
    Greet(kConsole, 2);
    m_sent.clear();
    CBaseTrack sent;
    // The sent id 99 is ignored: the highest loaded id is 7, so the track becomes 8.
    sent.SetId(99);
    sent.SetName("New");
    auto reply = Handle(
        DM_AddTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, sent); }, 17, 1);
    // There is no direct reply to an added track. The sender learns the new id from its own copy
    // of the message, which carries its request tag 17, as does the copy for process 2.
    EXPECT_FALSE(reply);
    ASSERT_NE(Tracks().Find(8), nullptr);
    EXPECT_EQ(Tracks().Find(8)->GetName(), "New");
    std::vector<CMessage*> copies = Sent();
    ASSERT_EQ(copies.size(), 2u);
    for (CMessage* copy : copies) {
        EXPECT_EQ(copy->GetId(), DM_AddTrack);
        EXPECT_EQ(copy->GetRequestTag(), 17);
        copy->Rewind();
        uint32_t id = 0;
        copy->GetUInt32(id);
        EXPECT_EQ(id, 8u);
    }
}

TEST_F(DMTrackListTest, PhotocellValuesAreBroughtIntoRange) {
    struct Case {
        uint32_t separation;
        uint32_t timeout;
        uint32_t expectedSeparation;
        uint32_t expectedTimeout;
    };
    // A timeout of 0 is kept. One that is too high falls to 400, and one below the separation is
    // raised to it, as 500 becomes 600 for a separation of 600. The separation compared is the one
    // sent: with 5000 and 50 the timeout ends at 5000 although the separation itself falls back to
    // 20.
    const Case cases[] = {
        {5, 50, 20, 400},      {5000, 50, 20, 5000}, {100, 0, 100, 0},
        {100, 20000, 100, 400}, {600, 500, 600, 600}, {30, 9000, 30, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.separation) + " " + std::to_string(c.timeout));
        // The wire form carries the values as they are.
        CVxBuffer record(256);
        CBaseTrack track;
        track.SetName("Photo");
        WriteVxObject(record, track);
        std::string bytes(reinterpret_cast<const char*>(record.GetData()), record.GetLength());
        // The sum is 34, where separation and timeout stand side by side as eight bytes. The 5 is
        // the length of "Photo", so another name, or a new field before this point, needs a new
        // offset.
        const size_t at = 4 + 1 + 4 + 5 + 4 + 0 + 16;  // id, flags, name, empty venue, doubles
        bytes.replace(at, 8, U32(c.separation) + U32(c.timeout));
        m_sent.clear();
        Handle(
            DM_AddTrack, kConsole, [&](CVxBuffer& b) { b.PutBytes(bytes.data(), bytes.size()); },
            0, 1);
        // Every pass adds one more track, and the id just given out is one below the next id.
        CDMTrack* added = Tracks().Find(Tracks().GetNextId() - 1);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetPhotocellSeparation(), c.expectedSeparation);
        EXPECT_EQ(added->GetPhotocellTimeout(), c.expectedTimeout);
    }
}

TEST_F(DMTrackListTest, AModificationIsAnsweredAndCopiedAndADeletionLoggedOnce) {
    CDMTrack* track = Tracks().Find(0);
    CBaseTrack changed;
    // Assigning the base part takes over the id and every other field, so the modification differs
    // from the stored track in the venue alone.
    changed = *track;
    changed.SetVenue("Elsewhere");
    auto reply = Handle(
        DM_ModifyTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, changed); }, 5, 1);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_ModifyTrack);
    EXPECT_EQ(reply->GetRequestTag(), 5);
    EXPECT_EQ(track->GetVenue(), "Elsewhere");
    // The sender gets the modification as its reply, so the only message sent out is the copy for
    // process 2.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0]->GetDestinationProcess(), 2u);

    // Deletion is a modification that sets the deleted flag. The second pass finds the track
    // already deleted and must not log it again.
    changed.SetFlags(CBaseTrack::kDeleted);
    for (int time = 0; time < 2; ++time) {
        Handle(
            DM_ModifyTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, changed); }, 6, 1);
    }
    int lines = 0;
    for (const CLogItem& item : Logs()) {
        // The comparison adds 1 for each log line that matches exactly, with the id printed as
        // eight hex digits.
        lines += item.GetText() == "The track 'Def@ult Track Properties' [0x00000000] is deleted";
    }
    EXPECT_EQ(lines, 1);

    // Still sent to the clients, no longer in the file.
    CVxBuffer full(4096);
    Tracks().WriteFullData(full);
    full.Rewind();
    uint32_t count = 0;
    full.GetUInt32(count);
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The saved file has a track count of 0: the deleted default track is left out, and saving
    // does not put a new one in its place.
    EXPECT_EQ(ReadFile(DataFile("Tracks.data")), U32(kVersion) + U32(0));
}

TEST_F(DMTrackListTest, AnUnknownTrackChangesNothingAndIsNotAnswered) {
    CBaseTrack changed;
    // Track 0 is the only one here, so id 40 matches nothing, neither for the modification nor for
    // the timeline added below.
    changed.SetId(40);
    EXPECT_FALSE(Handle(
        DM_ModifyTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, changed); }, 0, 1));
    AddTimeline(40, 1, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DMTrackListTest, ATrackMessageCutShortIsLoggedAndChangesNothing) {
    CBaseTrack sent;
    sent.SetName("Cut");
    CVxBuffer whole(256);
    WriteVxObject(whole, sent);
    Handle(
        DM_AddTrack, kConsole,
        [&](CVxBuffer& b) { b.PutBytes(whole.GetData(), whole.GetLength() - 3); }, 0, 1);
    EXPECT_EQ(Tracks().GetCount(), 1u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Logged("ends early or is damaged"));
}

TEST_F(DMTrackListTest, RefusedTrackFilesAreKeptAndTheDefaultTrackServes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The truncated file stops after 20 bytes of the track: id, a second number, flags and "Cut"
    // take 16, the venue's length 4, so the nine announced characters of the venue are missing.
    const Case cases[] = {
        {"newer", U32(0x05090001) + U32(0), "File is newer than current version"},
        {"truncated", U32(kVersion) + U32(1) + BareTrack(3, "Cut").substr(0, 20),
         "A track ends early or is damaged"},
        {"older than any layout", U32(0x01FFFFFF) + U32(1) + BareTrack(3, "Old"),
         "is older than any layout this release reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithFile(c.bytes);
        EXPECT_TRUE(Logged(std::string("Error loading track data. ")));
        EXPECT_TRUE(Logged(c.reason));
        ASSERT_EQ(Tracks().GetCount(), 1u);
        EXPECT_EQ(Tracks().Find(0)->GetName(), "Def@ult Track Properties");
        ASSERT_TRUE(m_manager->SaveAllLists());
        // The default track lives in memory, yet the save must not write it over a file that could
        // not be loaded. The refused bytes have to stay as they were.
        EXPECT_EQ(ReadFile(DataFile("Tracks.data")), c.bytes);
    }
}

TEST_F(DMTrackListTest, NewTimelinesTakeTheNextFreeOrderAndNeverUnderflow) {
    // With no timelines there is no last order to count from, so the requested 7 becomes 0.
    AddTimeline(0, 10, 7);
    EXPECT_EQ(TimelineOrders(0), (std::map<uint32_t, int>{{10, 0}}));
    AddTimeline(0, 11, 1);
    AddTimeline(0, 12, 2);
    // An order far beyond the others goes after the last one.
    AddTimeline(0, 13, 7);
    EXPECT_EQ(TimelineOrders(0), (std::map<uint32_t, int>{{10, 0}, {11, 1}, {12, 2}, {13, 3}}));

    // An order already held: the new one takes it and those after move up, told to clients.
    m_sent.clear();
    // Order 1 belongs to timeline 11, so 11, 12 and 13 each move up by one. That makes three
    // modifications beside the one added timeline.
    AddTimeline(0, 14, 1);
    EXPECT_EQ(TimelineOrders(0),
              (std::map<uint32_t, int>{{10, 0}, {14, 1}, {11, 2}, {12, 3}, {13, 4}}));
    ASSERT_EQ(SentTo1(DM_AddTimeline).size(), 1u);
    EXPECT_EQ(SentTo1(DM_ModifyTimeline).size(), 3u);
}

TEST_F(DMTrackListTest, DeletingATimelineRenumbersTheOthersAndSortsTheSections) {
    AddTimeline(0, 1, 0);
    AddTimeline(0, 2, 1);
    AddTimeline(0, 3, 2);
    // The sections get ids 0, 1 and 2, entered at timelines 1, 2 and 3, so their orders start out
    // equal to their ids.
    AddSection(0, 1, 2);
    AddSection(0, 2, 3);
    AddSection(0, 3, 1);
    EXPECT_EQ(SectionOrders(0), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));

    m_sent.clear();
    ToTrack(DM_DeleteTimeline, 0, [](CVxBuffer& b) { b.PutUInt32(1); });
    EXPECT_EQ(TimelineOrders(0), (std::map<uint32_t, int>{{2, 0}, {3, 1}}));
    // The section whose entry timeline is gone sorts first; the others follow their entries.
    EXPECT_EQ(SectionOrders(0), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));
    ASSERT_EQ(SentTo1(DM_DeleteTimeline).size(), 1u);
    uint32_t id = 0;
    SentTo1(DM_DeleteTimeline)[0]->GetUInt32(id);
    EXPECT_EQ(id, 1u);
    // Both remaining timelines moved down, 2 from order 1 to 0 and 3 from 2 to 1, and each change
    // is told to the clients.
    EXPECT_EQ(SentTo1(DM_ModifyTimeline).size(), 2u);

    // Sections whose entry timeline is gone keep their ids and sort first, by their order.
    m_sent.clear();
    // Timeline 4 takes order 0 and pushes 2 and 3 up. Deleting 2 then leaves sections 0 and 1 both
    // without an entry timeline, while section 2 still follows timeline 3.
    AddTimeline(0, 4, 0);
    ToTrack(DM_DeleteTimeline, 0, [](CVxBuffer& b) { b.PutUInt32(2); });
    EXPECT_EQ(TimelineOrders(0), (std::map<uint32_t, int>{{4, 0}, {3, 1}}));
    EXPECT_EQ(SectionOrders(0), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST_F(DMTrackListTest, SectionsSortByBestLapThenEntryTimeline) {
    AddTimeline(0, 1, 0);
    AddTimeline(0, 2, 1);
    AddSection(0, 2, 1);  // id 0
    AddSection(0, 1, 2);  // id 1
    AddSection(0, 255, 1);  // id 2, no entry timeline
    // Section 2 has no entry timeline and comes first. Section 1 enters at timeline 1 with order
    // 0, and section 0 at timeline 2 with order 1, so the ids end up in reverse.
    EXPECT_EQ(SectionOrders(0), (std::map<int, int>{{2, 0}, {1, 1}, {0, 2}}));

    // A best-lap section goes before all others; the moved ones are told.
    CBaseSection best = *Tracks().Find(0)->FindSection(0);
    best.SetFlags(best.GetFlags() | CBaseSection::kBestLap);
    m_sent.clear();
    ToTrack(DM_ModifySection, 0, [&](CVxBuffer& b) { WriteVxObject(b, best); });
    EXPECT_EQ(SectionOrders(0), (std::map<int, int>{{0, 0}, {2, 1}, {1, 2}}));
    // The modification itself, then the three sections whose order changed.
    EXPECT_EQ(SentTo1(DM_ModifySection).size(), 4u);
}

TEST_F(DMTrackListTest, SectionAndTrackRecordIdsAreTheTracksOwn) {
    // Both sections ask for id 40, yet they become 0 and 1 and no section 40 exists.
    AddSection(0, 255, 255, 40);
    AddSection(0, 255, 255, 40);
    EXPECT_NE(Tracks().Find(0)->FindSection(0), nullptr);
    EXPECT_NE(Tracks().Find(0)->FindSection(1), nullptr);
    EXPECT_EQ(Tracks().Find(0)->FindSection(40), nullptr);

    CBaseTrackRecord record;
    record.SetId(900);
    record.SetClass("Open");
    ToTrack(DM_AddTrackRecord, 0, [&](CVxBuffer& b) { WriteVxObject(b, record); });
    // Sending the same record twice gives two track records, 0 and 1, as neither the sent id 900
    // nor an equal class merges them.
    ToTrack(DM_AddTrackRecord, 0, [&](CVxBuffer& b) { WriteVxObject(b, record); });
    ASSERT_NE(Tracks().Find(0)->FindTrackRecord(1), nullptr);
    EXPECT_EQ(Tracks().Find(0)->FindTrackRecord(1)->GetClass(), "Open");
    ToTrack(DM_DeleteTrackRecord, 0, [](CVxBuffer& b) { b.PutUInt32(0); });
    EXPECT_EQ(Tracks().Find(0)->FindTrackRecord(0), nullptr);
    EXPECT_EQ(SentTo1(DM_DeleteTrackRecord).size(), 1u);
}

TEST_F(DMTrackListTest, TheNextSectionIdFollowsTheLoadedSections) {
    // The ids are out of sequence on purpose: 0, 4, 2. The next id must be 5, from the highest,
    // where the count or the last one read would give 3.
    RestartWithFile(U32(kVersion) + U32(1) + TrackHead(0, 0, "Def@ult Track Properties") + U32(0) +
                    U32(3) + SectionFile(0, 1, 255, 255, 0) + SectionFile(4, 1, 255, 255, 1) +
                    SectionFile(2, 1, 255, 255, 2) + U32(0));
    EXPECT_EQ(Tracks().Find(0)->GetNextSectionId(), 5);
    Greet(kConsole, 1);
    AddSection(0, 255, 255);
    EXPECT_NE(Tracks().Find(0)->FindSection(5), nullptr);
}

TEST_F(DMTrackListTest, StartFinishListsHoldEachTimelineOnce) {
    AddTimeline(0, 1, 0, CBaseTimeline::kLapCounter);
    CBaseTimeline timeline = *Tracks().Find(0)->FindTimeline(1);
    // Repeating an unchanged modification must not enter the timeline in the start/finish list
    // again; one entry remains after three passes.
    for (int time = 0; time < 3; ++time) {
        ToTrack(DM_ModifyTimeline, 0, [&](CVxBuffer& b) { WriteVxObject(b, timeline); });
    }
    EXPECT_EQ(Tracks().Find(0)->GetStartFinishTimelines(), std::vector<uint32_t>{1});
    // Onto the pit lane: it moves to the pit list.
    timeline.SetFlags(CBaseTimeline::kLapCounter | CBaseTimeline::kPitLane);
    ToTrack(DM_ModifyTimeline, 0, [&](CVxBuffer& b) { WriteVxObject(b, timeline); });
    EXPECT_TRUE(Tracks().Find(0)->GetStartFinishTimelines().empty());
    EXPECT_EQ(Tracks().Find(0)->GetPitStartFinishTimelines(), std::vector<uint32_t>{1});
    // Deleting a timeline also takes its id out of the pit list, so no list refers to a timeline
    // that is gone.
    ToTrack(DM_DeleteTimeline, 0, [](CVxBuffer& b) { b.PutUInt32(1); });
    EXPECT_TRUE(Tracks().Find(0)->GetPitStartFinishTimelines().empty());
}

TEST_F(DMTrackListTest, TracksSurviveARestart) {
    AddTimeline(0, 1, 0);
    AddSection(0, 1, 1);
    CBaseTrack sent;
    sent.SetName("Kept");
    Handle(DM_AddTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, sent); }, 0, 1);
    CVxBuffer before(4096);
    Tracks().WriteFullData(before);
    Restart();
    CVxBuffer after(4096);
    Tracks().WriteFullData(after);
    // Comparing the full data as bytes catches a changed id, order of tracks or field value
    // without naming each one. The count of 2 shows that the restart did not add a second default
    // track.
    EXPECT_EQ(Bytes(after), Bytes(before));
    EXPECT_EQ(Tracks().GetCount(), 2u);
}

}  // namespace
