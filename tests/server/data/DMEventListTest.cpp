// Events: Events.data byte for byte and read back, the built-in competitor database always
// there, the older EventSetup.dat never replacing the current file, refused files kept, the
// event messages answered and copied, one active event, deletions cascading to sub-events,
// merges and from tracks, and the competitors of open events kept under "event%X".
#include "server/data/DMEventList.h"

#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMMerge.h"
#include "server/data/DMMergeList.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The version that opens the files and stored objects. The highest byte is the major and the next
// the minor number, so 0x05080000 is logged as 5.8.0 and this one is 5.9.0.
constexpr uint32_t kVersion = 0x05090000;
// In these tests the first console mostly sends the requests, and the second shows what the other
// clients are told.
constexpr uint32_t kFirst = 1;
constexpr uint32_t kSecond = 2;

// Copies the number as it lies in memory, so the expected bytes follow the byte order of the
// machine running the test.
std::string U32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}
// A text is stored as its length in four bytes and then its characters, with no terminator.
std::string Text(const std::string& text) {
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// An event in the file's form, by hand.
std::string EventFile(uint32_t id, const std::string& name, uint32_t parent = 0xFFFFFFFF,
                      uint8_t flags = 0, const std::vector<std::string>& values = {"", "", "", "", ""},
                      uint32_t track = 0) {
    // The order is the file's layout: id, a zero, one byte of flags, track, parent, three texts,
    // two times 86400 seconds (one day) apart and another zero. A parent of 0xFFFFFFFF means the
    // event has none.
    std::string bytes = U32(id) + U32(0) + std::string(1, static_cast<char>(flags)) + U32(track) +
                        U32(parent) + Text(name) + Text("short " + name) + Text("about " + name) +
                        U32(1700000000) + U32(1700086400) + U32(0);
    // The values of the event's fields come last, behind their own count, so their number may
    // differ from event to event.
    bytes += U32(static_cast<uint32_t>(values.size()));
    for (const std::string& value : values) {
        bytes += Text(value);
    }
    return bytes;
}
// Eight upper-case digits with leading zeros, as the log lines print an id between brackets.
std::string Hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}
// The built-in event as a file record. The list holds it under 0x80000000, so events added by
// clients start at 0x80000001.
std::string Database() {
    return EventFile(0x80000000, "Competitor Database");
}

// Sends requests through the manager as two consoles would and looks at the answer, the messages
// to others, the list and the files. A restart replaces the manager and its lists, so anything
// fetched before it must be fetched again.
class DMEventListTest : public DataManagerHarness {
protected:
    void SetUp() override {
        DataManagerHarness::SetUp();
        GreetBoth();
    }
    // A restarted manager does not know the consoles, so tests that send requests after a restart
    // greet them again. What the greetings sent is dropped so that it is not counted later.
    void GreetBoth() {
        Greet(kConsole, kFirst);
        Greet(kConsole, kSecond);
        m_sent.clear();
    }
    // Asks the manager each time instead of keeping a pointer, because a restart destroys the list
    // along with its manager.
    CDMEventList& Events() {
        return *static_cast<CDMEventList*>(m_manager->GetList(CDataManager::ListSlot::Events));
    }
    // The files are changed while no manager exists: the old one is gone and the new one has not
    // read them yet. The new manager starts without greeted clients.
    void RestartWith(const std::function<void()>& change) {
        m_manager.reset();
        m_sent.clear();
        change();
        Start();
    }
    void RestartWithFile(const std::string& name, const std::string& content) {
        RestartWith([&] { WriteFile(DataFile(name), content); });
    }
    // A new event from the first console; its id.
    uint32_t AddEvent(const std::string& name, uint32_t parent = 0xFFFFFFFF, uint8_t flags = 0,
                      uint32_t track = 0) {
        CBaseEvent event;
        // The server gives its own id, so this one must not come back; the answer starts with the
        // real one.
        event.SetId(0x80000099);
        event.SetEventName(name);
        event.SetParentId(parent);
        event.SetFlags(flags);
        event.SetTrackId(track);
        auto reply = Handle(
            DM_AddEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, event); }, 0, kFirst);
        EXPECT_TRUE(reply);
        uint32_t id = 0;
        // EXPECT_TRUE lets the helper run on, and ASSERT_TRUE cannot be used in a function that
        // returns a value. Without this test a missing answer would crash; with it the id returned
        // is 0.
        if (reply) {
            reply->GetUInt32(id);
        }
        return id;
    }
    std::unique_ptr<CMessage> ModifyEvent(uint32_t id, uint8_t flags) {
        CBaseEvent event;
        // Starts from the event as it is held, so the request changes nothing but the flags. The
        // id must exist, and the flags given replace the old ones as a whole.
        event = *Events().Find(id);
        event.SetFlags(flags);
        return Handle(
            DM_ModifyEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, event); }, 9, kFirst);
    }
    // The ids of the events told as modified to the second console, in order.
    std::vector<uint32_t> ModifiedToSecond() {
        // Leaves the messages in place, so a test that looks twice clears m_sent in between. Only
        // the id at the start of each message is read.
        std::vector<uint32_t> ids;
        for (CMessage* message : Sent()) {
            if (message->GetId() == DM_ModifyEvent &&
                message->GetDestinationProcess() == kSecond) {
                message->Rewind();
                uint32_t id = 0;
                message->GetUInt32(id);
                ids.push_back(id);
            }
        }
        return ids;
    }
    std::unique_ptr<CMessage> Open(uint32_t event, uint32_t process) {
        return Handle(
            DM_OpenEvent, kConsole, [&](CVxBuffer& b) { b.PutUInt32(event); }, 0, process);
    }
    void Close(uint32_t event, uint32_t process) {
        Handle(DM_CloseEvent, kConsole, [&](CVxBuffer& b) { b.PutUInt32(event); }, 0, process);
    }
    void AddCompetitor(uint32_t event, const std::string& number, uint32_t process) {
        CBaseCompetitor competitor;
        competitor.SetNumber(number);
        competitor.SetRegistration("R" + number);
        Handle(
            DM_AddCompetitor, kConsole,
            [&](CVxBuffer& b) {
                // The event's id comes first and says whose competitors are meant. After it follow
                // the count and the record.
                b.PutUInt32(event).PutUInt32(1);
                competitor.Serialize(b, false);
            },
            0, process);
    }
    // The competitors' numbers in an opening's answer.
    static std::vector<std::string> Numbers(CMessage& reply) {
        // Reads the event id, the count and then each competitor with its id in front. The answer
        // is used up by this, so it can be asked once. The loop stops at the first failed read,
        // whatever the count says.
        std::vector<std::string> numbers;
        uint32_t id = 0;
        int32_t count = 0;
        reply.GetUInt32(id).GetInt32(count);
        for (int32_t i = 0; i < count && !reply.Failed(); ++i) {
            uint32_t competitorId = 0;
            reply.GetUInt32(competitorId);
            CBaseCompetitor competitor;
            competitor.Serialize(reply, true);
            numbers.push_back(competitor.GetNumber());
        }
        return numbers;
    }
};

TEST_F(DMEventListTest, AFreshFolderHoldsTheCompetitorDatabaseAlone) {
    RestartWith([&] { fs::remove(DataFile("Events.data")); });
    EXPECT_TRUE(Logged("Error loading event data. Not found"));
    ASSERT_EQ(Events().GetCount(), 1u);
    CDMEvent* database = Events().Find(0x80000000);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetEventName(), "Competitor Database");
    EXPECT_EQ(Events().GetFieldDefinitions().GetCount(), 5u);
    // The caption's number is not the index: the field at 3 carries 3, while the field at 0
    // carries 1.
    EXPECT_EQ(Events().GetFieldDefinitions().GetAt(3)->GetCaption(),
              "lgHeader_EventAdditional3");
    GreetBoth();
    EXPECT_EQ(AddEvent("Spring Cup"), 0x80000001u);
}

TEST_F(DMEventListTest, AnAddedEventIsAnsweredAndCopiedToTheOtherClients) {
    const uint32_t id = AddEvent("Spring Cup");
    std::vector<CMessage*> sent = Sent();
    // The requester learns of the new event from the answer, so the only message sent goes to the
    // second console.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetId(), DM_AddEvent);
    EXPECT_EQ(sent[0]->GetDestinationProcess(), kSecond);
    sent[0]->Rewind();
    uint32_t copied = 0;
    sent[0]->GetUInt32(copied);
    EXPECT_EQ(copied, id);
    // The event has one detail line for each of the five field definitions.
    EXPECT_EQ(Events().Find(id)->GetDetailLines().size(), 5u);
}

TEST_F(DMEventListTest, EventsDataIsWrittenByteForByteAndReadBack) {
    // The stored file holds a parent with two groups. One group has flags, a track and field
    // values, so that each of these parts is seen to survive the round trip.
    const std::string stored = U32(kVersion) + U32(4) + Database() +
                               EventFile(0x80000001, "Meeting") +
                               EventFile(0x80000002, "Group A", 0x80000001, 0x02,
                                         {"chief", "director", "", "13", "sponsor"}, 3) +
                               EventFile(0x80000003, "Group B", 0x80000001);
    RestartWithFile("Events.data", stored);
    EXPECT_TRUE(Logged("4 events loaded"));
    ASSERT_EQ(Events().GetCount(), 4u);
    // One above the highest id in the file, 0x80000003.
    EXPECT_EQ(Events().GetNextId(), 0x80000004u);
    CDMEvent* group = Events().Find(0x80000002);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParentId(), 0x80000001u);
    EXPECT_EQ(group->GetTrackId(), 3u);
    // The sport number of older releases reads as this release's.
    EXPECT_EQ(group->GetDetailLine(3), "999");
    EXPECT_EQ(group->GetShortName(), "short Group A");

    // Marked by hand, since no request has changed the list since it was loaded.
    Events().SetModified(true);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // What is expected differs from the stored file in one value: the 13 has become 999 and is
    // written back that way.
    const std::string written = U32(kVersion) + U32(4) + Database() +
                                EventFile(0x80000001, "Meeting") +
                                EventFile(0x80000002, "Group A", 0x80000001, 0x02,
                                          {"chief", "director", "", "999", "sponsor"}, 3) +
                                EventFile(0x80000003, "Group B", 0x80000001);
    // The built-in event is written with its own dates; compare from the second event on.
    const std::string file = ReadFile(DataFile("Events.data"));
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 8), written.substr(0, 8));
    // Everything after the header and the built-in event. It is compared from the end of both
    // strings, so the length of the built-in record does not matter.
    const size_t rest = written.size() - (8 + Database().size());
    EXPECT_EQ(file.substr(file.size() - rest), written.substr(written.size() - rest));
    EXPECT_TRUE(Logged("4 events saved"));
}

TEST_F(DMEventListTest, IdsWithoutTheKindBitAndSportsAreReadAsThisReleaseWrites) {
    struct Case {
        uint32_t parent;
        const char* sport;
        uint32_t expectedParent;
        const char* expectedSport;
    };
    // Ids gain the top bit when it is missing: parent 5 becomes 0x80000005 and the event's own 9
    // becomes 0x80000009, while 0xFFFFFFFF still means no parent. Sports 1 and 13 become 996 and
    // 999; a current or empty value stays.
    const Case cases[] = {
        {0xFFFFFFFF, "1", 0xFFFFFFFF, "996"},
        {5, "996", 0x80000005, "996"},
        {0x80000007, "13", 0x80000007, "999"},
        {0xFFFFFFFF, "", 0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sport);
        RestartWithFile("Events.data",
                        U32(kVersion) + U32(1) +
                            EventFile(9, "Old", c.parent, 0, {"", "", "", c.sport, ""}));
        CDMEvent* event = Events().Find(0x80000009);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetParentId(), c.expectedParent);
        EXPECT_EQ(event->GetDetailLine(3), c.expectedSport);
    }
}

TEST_F(DMEventListTest, AStoredCompetitorDatabaseRecordIsNotTaken) {
    // The record in the file is passed over in favour of the built-in one, so a changed name
    // cannot come in this way. The count stays 2 because the event is not held twice.
    RestartWithFile("Events.data", U32(kVersion) + U32(2) +
                                       EventFile(0x80000000, "Renamed database") +
                                       EventFile(0x80000001, "Meeting"));
    ASSERT_EQ(Events().GetCount(), 2u);
    EXPECT_EQ(Events().Find(0x80000000)->GetEventName(), "Competitor Database");
}

TEST_F(DMEventListTest, AStrayEventSetupNeverDeletesEventsData) {
    const std::string current = U32(kVersion) + U32(2) + Database() + EventFile(0x80000001, "Now");
    const std::string older =
        U32(0x05080000) + U32(2) + Database() + EventFile(0x80000001, "Then");
    // Both files name the same event differently, so the name that is loaded shows which file was
    // read. The older one is moved to the backup folder unread, and the current one keeps every
    // byte.
    RestartWith([&] {
        WriteFile(DataFile("Events.data"), current);
        WriteFile(DataFile("EventSetup.dat"), older);
    });
    EXPECT_EQ(Events().Find(0x80000001)->GetEventName(), "Now");
    EXPECT_FALSE(fs::exists(DataFile("EventSetup.dat")));
    EXPECT_EQ(ReadFile(DataFile("Backup/EventSetup.dat")), older);
    EXPECT_EQ(ReadFile(DataFile("Events.data")), current);
    EXPECT_FALSE(Logged("converted"));
}

TEST_F(DMEventListTest, AnEventSetupAloneIsConvertedAndKeptInTheBackupFolder) {
    const std::string older =
        U32(0x05080000) + U32(2) + Database() + EventFile(0x80000001, "Then");
    RestartWith([&] {
        fs::remove(DataFile("Events.data"));
        WriteFile(DataFile("EventSetup.dat"), older);
    });
    ASSERT_NE(Events().Find(0x80000001), nullptr);
    EXPECT_EQ(Events().Find(0x80000001)->GetEventName(), "Then");
    EXPECT_TRUE(Logged("Old event data has been converted (version: 5.8.0)"));
    EXPECT_EQ(ReadFile(DataFile("Backup/EventSetup.dat")), older);
    // The test changes nothing between the start and this save, so the conversion alone must be
    // enough to bring Events.data into being.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_TRUE(fs::exists(DataFile("Events.data")));
}

TEST_F(DMEventListTest, RefusedEventFilesAreKeptAndTheDatabaseServes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The truncated record keeps 30 bytes: 17 for the numbers and flags, 7 for the name "Cut" with
    // its length, 4 for the next length and 2 of the 9 characters it announces. The last case
    // promises 1000 events and holds none.
    const Case cases[] = {
        {"newer", U32(0x05090001) + U32(0), "File is newer than current version"},
        {"truncated", U32(kVersion) + U32(1) + EventFile(0x80000001, "Cut").substr(0, 30),
         "An event ends early or is damaged"},
        {"older layout cut short", U32(0x03020000) + U32(1) + EventFile(1, "Old"),
         "An event stored by version 3.2.0 ends early or is damaged"},
        {"count", U32(kVersion) + U32(1000), "File is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithFile("Events.data", c.bytes);
        EXPECT_TRUE(Logged(std::string("Error loading event data. ")));
        EXPECT_TRUE(Logged(c.reason));
        ASSERT_EQ(Events().GetCount(), 1u);
        // Saving after a refusal must leave the file as it was. Otherwise the list, which now has
        // only the built-in event, would replace data that a newer release could still read.
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(ReadFile(DataFile("Events.data")), c.bytes);
    }
}

TEST_F(DMEventListTest, ADeletedEventIsSentButNotWritten) {
    const uint32_t id = AddEvent("Gone");
    AddEvent("Kept");
    // An event is deleted by setting a flag. It stays in the list, so clients are still sent it,
    // and it disappears only when the file is read again.
    ModifyEvent(id, CBaseEvent::kFlagDeleted);
    CVxBuffer full(4096);
    Events().WriteFullData(full);
    full.Rewind();
    uint32_t sent = 0;
    full.GetUInt32(sent);
    // Three are sent: the built-in event, "Gone" and "Kept". The file counts two, in the four
    // bytes that follow the version.
    EXPECT_EQ(sent, 3u);
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Events.data")).substr(4, 4), U32(2));
    Restart();
    EXPECT_EQ(Events().Find(id), nullptr);
    EXPECT_EQ(Events().GetCount(), 2u);
}

TEST_F(DMEventListTest, DeletingAnEventDeletesItsSubEventsAndMergesOnceEach) {
    const uint32_t top = AddEvent("Meeting");
    // Three levels deep, with the merge on the lowest, so a cascade that stopped at direct
    // children would leave both the heat and its merge behind.
    const uint32_t group = AddEvent("Group", top);
    const uint32_t heat = AddEvent("Heat", group);
    const uint32_t other = AddEvent("Other");
    CBaseMerge merge;
    merge.SetEventId(heat);
    merge.SetName("Heat points");
    Handle(DM_AddMerge, kConsole, [&](CVxBuffer& b) { merge.Serialize(b, false); }, 0, kFirst);
    auto& merges =
        *static_cast<CDMMergeList*>(m_manager->GetList(CDataManager::ListSlot::Merges));
    // Ids are given in sequence, so the merge just added has the one before the next.
    const uint32_t mergeId = merges.GetNextId() - 1;
    ASSERT_NE(merges.Find(mergeId), nullptr);
    m_sent.clear();

    auto reply = ModifyEvent(top, CBaseEvent::kFlagDeleted);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_ModifyEvent);
    EXPECT_EQ(reply->GetRequestTag(), 9);
    for (uint32_t id : {top, group, heat}) {
        EXPECT_TRUE(Events().Find(id)->IsDeleted());
    }
    EXPECT_FALSE(Events().Find(other)->IsDeleted());
    // The second console hears of each event once: the cascade, then the copy of the answer.
    EXPECT_EQ(ModifiedToSecond(), (std::vector<uint32_t>{group, heat, top}));
    EXPECT_TRUE(merges.Find(mergeId)->IsDeleted());
    int lines = 0;
    for (const CLogItem& item : Logs()) {
        // Adds one for each log line that contains the words, so the whole cascade must leave a
        // single line.
        lines += item.GetText().find("is deleted") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);

    // The same deletion again tells nobody anything more.
    m_sent.clear();
    // The sub-events are already deleted and are not told again. What remains is the copy of the
    // answer for the event that was asked for.
    ModifyEvent(top, CBaseEvent::kFlagDeleted);
    EXPECT_EQ(ModifiedToSecond(), std::vector<uint32_t>{top});
}

TEST_F(DMEventListTest, ADeletedTrackDeletesItsEvents) {
    CBaseTrack track;
    track.SetName("Ring");
    Handle(DM_AddTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, track); }, 0, kFirst);
    // The first track added gets id 1, which the event below refers to.
    const uint32_t ring = 1;
    const uint32_t onRing = AddEvent("On the ring", 0xFFFFFFFF, 0, ring);
    const uint32_t elsewhere = AddEvent("Elsewhere", 0xFFFFFFFF, 0, 0);
    m_sent.clear();
    track.SetId(ring);
    // A track is deleted like an event, by a modification that sets a flag. The events that name
    // the track follow, and the one with track 0 is left alone.
    track.SetFlags(CBaseTrack::kDeleted);
    Handle(DM_ModifyTrack, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, track); }, 0, kFirst);
    EXPECT_TRUE(Events().Find(onRing)->IsDeleted());
    EXPECT_FALSE(Events().Find(elsewhere)->IsDeleted());
    EXPECT_EQ(ModifiedToSecond(), std::vector<uint32_t>{onRing});
    // The deletion reaches the file.
    Restart();
    EXPECT_EQ(Events().Find(onRing), nullptr);
}

TEST_F(DMEventListTest, OneEventIsActiveAtATime) {
    const uint32_t first = AddEvent("First", 0xFFFFFFFF, CDMEventList::kFlagActive);
    EXPECT_TRUE(Logged("The event 'First' [0x80000001] is set active"));
    m_sent.clear();
    // Making the second event active takes the flag from the first, which no client asked to
    // change.
    const uint32_t second = AddEvent("Second", 0xFFFFFFFF, CDMEventList::kFlagActive);
    EXPECT_EQ(Events().Find(first)->GetFlags() & CDMEventList::kFlagActive, 0);
    EXPECT_NE(Events().Find(second)->GetFlags() & CDMEventList::kFlagActive, 0);
    // The first one is told to every client, the requester included.
    int told = 0;
    for (CMessage* message : Sent()) {
        if (message->GetId() == DM_ModifyEvent) {
            message->Rewind();
            uint32_t id = 0;
            message->GetUInt32(id);
            told += id == first;
        }
    }
    // One message for each of the two consoles. The addition itself is not counted, as only
    // modifications are looked at.
    EXPECT_EQ(told, 2);
    m_sent.clear();
    ModifyEvent(first, CDMEventList::kFlagActive);
    EXPECT_EQ(Events().Find(second)->GetFlags() & CDMEventList::kFlagActive, 0);
}

TEST_F(DMEventListTest, EventFieldsFollowTheEventsAndSendTheEventList) {
    const uint32_t id = AddEvent("Meeting");
    m_sent.clear();
    Handle(DM_AddField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{1, 0}.WriteTo(b, false);
        CBaseField field;
        field.SetFieldName("Weather");
        WriteVxObject(b, field);
    }, 0, kFirst);
    // Each event grows with the definitions: five lines and the new one make six, and deleting the
    // field brings it back to five.
    EXPECT_EQ(Events().Find(id)->GetDetailLines().size(), 6u);
    std::vector<uint16_t> ids;
    for (CMessage* message : Sent()) {
        if (message->GetDestinationProcess() == kFirst) {
            ids.push_back(message->GetId());
        }
    }
    // The new definition arrives before the event list, so the client knows the field when the
    // events with six lines come in.
    EXPECT_EQ(ids, (std::vector<uint16_t>{DM_AddField, DM_EventList}));
    m_sent.clear();
    Handle(DM_DeleteField, kConsole, [](CVxBuffer& b) { DMFieldPosition{1, 0}.WriteTo(b, true); },
           0, kFirst);
    EXPECT_EQ(Events().Find(id)->GetDetailLines().size(), 5u);
    EXPECT_EQ(Events().GetFieldDefinitions().GetAt(0)->GetCaption(), "lgHeader_EventAdditional1");
}

TEST_F(DMEventListTest, CompetitorsAreLoadedOnceAndStoredBeforeTheyAreTold) {
    const uint32_t id = AddEvent("Meeting");
    auto first = Open(id, kFirst);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Numbers(*first).empty());
    AddCompetitor(id, "7", kFirst);
    AddCompetitor(id, "8", kFirst);
    // The second opening is answered from the competitors already held, including the two added
    // since the first one.
    auto second = Open(id, kSecond);
    ASSERT_TRUE(second);
    EXPECT_EQ(Numbers(*second), (std::vector<std::string>{"7", "8"}));
    CDMEvent* event = Events().Find(id);
    EXPECT_EQ(event->GetClientCount(), 2u);
    // Opening twice lists the client once.
    Open(id, kSecond);
    EXPECT_EQ(event->GetClientCount(), 2u);

    // Each change was stored before the clients heard of it: a kill now loses nothing.
    CVxBuffer stored(64);
    // The key is "event" followed by the event's id in hexadecimal.
    ASSERT_EQ(m_manager->LoadStoredObject("event80000001", stored),
              CDataManager::StoredObject::Read);
    // Searching for the length and the character together avoids a match on an 8 that is part of
    // something else.
    EXPECT_NE(Bytes(stored).find(Text("8")), std::string::npos);
    Close(id, kFirst);
    // The event stays open until its last client has closed it.
    EXPECT_TRUE(event->IsOpen());
    Close(id, kSecond);
    EXPECT_FALSE(event->IsOpen());
    ASSERT_EQ(m_manager->LoadStoredObject("event80000001", stored),
              CDataManager::StoredObject::Read);
    uint32_t version = 0;
    stored.GetUInt32(version);
    EXPECT_EQ(version, kVersion);

    // Kept across a restart.
    Restart();
    GreetBoth();
    auto again = Open(id, kFirst);
    ASSERT_TRUE(again);
    EXPECT_EQ(Numbers(*again), (std::vector<std::string>{"7", "8"}));
}

TEST_F(DMEventListTest, ACompetitorMessageForAClosedEventIsDropped) {
    const uint32_t id = AddEvent("Meeting");
    m_sent.clear();
    // The event exists but nobody has opened it. The message is neither told to anyone nor kept
    // for later, as the empty opening below shows.
    AddCompetitor(id, "7", kFirst);
    EXPECT_TRUE(Sent().empty());
    auto reply = Open(id, kFirst);
    EXPECT_TRUE(Numbers(*reply).empty());
}

TEST_F(DMEventListTest, AClientThatGoesAwayIsReleasedAndTheCompetitorsStored) {
    const uint32_t id = AddEvent("Meeting");
    Open(id, kFirst);
    Open(id, kSecond);
    AddCompetitor(id, "3", kSecond);
    // A last argument of 0 reports the module as gone. The server then releases the client as if
    // it had closed the event, so the count drops from 2 to 1.
    m_manager->OnModuleInfo(kConsole, kSecond, kComputer, 0);
    CDMEvent* event = Events().Find(id);
    EXPECT_EQ(event->GetClientCount(), 1u);
    m_manager->OnModuleInfo(kConsole, kFirst, kComputer, 0);
    EXPECT_FALSE(event->IsOpen());
    CVxBuffer stored(64);
    EXPECT_EQ(m_manager->LoadStoredObject(event->GetObjectKey(), stored),
              CDataManager::StoredObject::Read);
}

TEST_F(DMEventListTest, TheSaveStoresTheCompetitorsOfOpenEventsAndKeepsThemOpen) {
    const uint32_t id = AddEvent("Meeting");
    Open(id, kFirst);
    AddCompetitor(id, "5", kFirst);
    ASSERT_TRUE(m_manager->SaveAllLists());
    CDMEvent* event = Events().Find(id);
    EXPECT_TRUE(event->IsOpen());
    // The save writes the competitors and clears the mark that they changed, but the clients keep
    // the event open and need not open it again.
    EXPECT_FALSE(event->IsChanged());
    CVxBuffer stored(64);
    EXPECT_EQ(m_manager->LoadStoredObject(event->GetObjectKey(), stored),
              CDataManager::StoredObject::Read);
}

TEST_F(DMEventListTest, ANewerStoredObjectOpensEmptyAndIsNeverWrittenOver) {
    const uint32_t id = AddEvent("Meeting");
    CVxBuffer newer(64);
    // A version of 6.0.0 with no competitors. The version alone makes the object newer than this
    // release can read.
    newer.PutUInt32(0x06000000).PutUInt32(0);
    ASSERT_TRUE(m_manager->StoreObject("event80000001", newer));
    auto reply = Open(id, kFirst);
    EXPECT_TRUE(Numbers(*reply).empty());
    // The event can be used in memory, but neither this change nor the closing may reach the
    // stored object, which must still be reported as newer.
    AddCompetitor(id, "1", kFirst);
    Close(id, kFirst);
    CVxBuffer stored(64);
    EXPECT_EQ(m_manager->LoadStoredObject("event80000001", stored),
              CDataManager::StoredObject::Newer);
}

TEST_F(DMEventListTest, EventIdsAndTheImportHelpers) {
    const uint32_t top = AddEvent("Meeting");
    const uint32_t group = AddEvent("Group", top);
    EXPECT_TRUE(Events().IsEventValid(group));
    EXPECT_EQ(Events().FindEventByName(top, "Group"), Events().Find(group));
    // Names are compared with upper and lower case kept apart.
    EXPECT_EQ(Events().FindEventByName(top, "group"), nullptr);
    m_sent.clear();
    // This event comes from the server itself. There is no requester to answer, so both consoles
    // are sent a message.
    CDMEvent* imported = Events().CreateEvent(top, "Imported");
    EXPECT_EQ(imported->GetId(), group + 1);
    EXPECT_EQ(Sent().size(), 2u);
    ModifyEvent(top, CBaseEvent::kFlagDeleted);
    // The group became invalid through the deletion of its parent. An id that was never given is
    // invalid as well.
    EXPECT_FALSE(Events().IsEventValid(group));
    EXPECT_FALSE(Events().IsEventValid(0x80000077));
}

TEST_F(DMEventListTest, AfterALoadGroupsAndMergesOfAMissingEventAreKept) {
    const uint32_t top = AddEvent("Meeting");
    const uint32_t group = AddEvent("Group", top);
    const uint32_t kept = AddEvent("Kept");
    CBaseMerge merge;
    merge.SetEventId(group);
    merge.SetName("Group points");
    Handle(DM_AddMerge, kConsole, [&](CVxBuffer& b) { merge.Serialize(b, false); }, 0, kFirst);
    merge.SetEventId(kept);
    Handle(DM_AddMerge, kConsole, [&](CVxBuffer& b) { merge.Serialize(b, false); }, 0, kFirst);
    // Looked up at each use, because the restart below replaces the merge list.
    auto merges = [this] {
        return static_cast<CDMMergeList*>(m_manager->GetList(CDataManager::ListSlot::Merges));
    };
    // The two merges were added one after the other, so they have the last two ids given.
    const uint32_t groupMerge = merges()->GetNextId() - 2;
    const uint32_t keptMerge = groupMerge + 1;

    // The meeting is gone from the file, as after a crash between two saves: nothing that
    // belonged to it is deleted by the load, and no new event takes its id.
    RestartWithFile("Events.data", U32(kVersion) + U32(3) + Database() +
                                       EventFile(group, "Group", top) + EventFile(kept, "Kept"));
    ASSERT_NE(Events().Find(group), nullptr);
    EXPECT_FALSE(Events().Find(group)->IsDeleted());
    EXPECT_FALSE(Events().Find(kept)->IsDeleted());
    ASSERT_NE(merges()->Find(groupMerge), nullptr);
    EXPECT_FALSE(merges()->Find(groupMerge)->IsDeleted());
    EXPECT_FALSE(merges()->Find(keptMerge)->IsDeleted());
    EXPECT_TRUE(Logged("of the missing event [" + Hex(top) + "] are kept", 10));
    // "Kept" has the highest id given so far. A next id above it also lies above the missing
    // meeting's id, which is therefore not given again.
    EXPECT_GT(Events().GetNextId(), kept);
    // The operator's deletion of the group still takes its merge with it.
    ModifyEvent(group, CBaseEvent::kFlagDeleted);
    EXPECT_TRUE(merges()->Find(groupMerge)->IsDeleted());
}

TEST_F(DMEventListTest, ARefusedEventFileLeavesEveryMergeAsItIs) {
    const uint32_t id = AddEvent("Meeting");
    CBaseMerge merge;
    merge.SetEventId(id);
    Handle(DM_AddMerge, kConsole, [&](CVxBuffer& b) { merge.Serialize(b, false); }, 0, kFirst);
    auto* merges = static_cast<CDMMergeList*>(m_manager->GetList(CDataManager::ListSlot::Merges));
    const uint32_t mergeId = merges->GetNextId() - 1;
    // A file of version 6.0.0 is refused, so the event that the merge belongs to is absent from
    // the list. That absence must not be taken for a deletion.
    RestartWithFile("Events.data", U32(0x06000000) + U32(0));
    // The earlier pointer went with the old manager, so the list is fetched again.
    merges = static_cast<CDMMergeList*>(m_manager->GetList(CDataManager::ListSlot::Merges));
    ASSERT_NE(merges->Find(mergeId), nullptr);
    EXPECT_FALSE(merges->Find(mergeId)->IsDeleted());
}

}  // namespace
