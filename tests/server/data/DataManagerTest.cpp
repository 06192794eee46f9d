// The data manager module driven as its container would: its messages handed to HandleMessage
// from client addresses, what it sends kept from its kernel hook. Greeting, full data set,
// settings answered and copied, settings kept across a restart and in Settings.data byte for
// byte, refused files and stored objects kept, module 3's claims checked.
#include "server/data/DataManager.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMField.h"
#include "server/data/DMList.h"
#include "server/data/DMSettingList.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A record list standing in for those still to come: it accepts field messages, writes a
// marker as its records and counts the competitor field changes it was told of.
class MarkerList : public CDMList {
public:
    // The marker is the text a test looks for in a message, so each list's part can be told from
    // the others. All markers share the file name Marker.data, which works because they neither
    // store nor read records of their own.
    explicit MarkerList(std::string marker)
        : CDMList({"Marker.data", "Marker", "Marker data not loaded. ", false, false, nullptr,
                   nullptr}),
          m_marker(std::move(marker)) {}
    void Clear() override {}
    // Accepts any content without taking a byte from the buffer, so a Marker.data from an earlier
    // start is not refused here.
    bool ReadContent(CVxBuffer&, uint32_t, std::string&) override { return true; }
    void WriteContent(CVxBuffer&) override {}
    void WriteFullData(CVxBuffer& buffer) override { buffer.PutString(m_marker); }
    // Writes a count of one and then a single text such as "tracks field", so the definitions
    // differ from the records, which are the bare marker.
    bool WriteFieldList(CVxBuffer& buffer) override {
        buffer.PutInt32(1);
        buffer.PutString(m_marker + " field");
        return true;
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    // An add message carries no index, so the position is read without one for DM_AddField. Index
    // 99 plays the part of a field the owning list refuses; any other is accepted.
    bool HandleFieldMessage(CMessage& message) override {
        DMFieldPosition position;
        position.ReadFrom(message, message.GetId() != DM_AddField);
        return position.index != 99;
    }
    // Together with the removal below it notes each call in order, with a space after it, so a
    // single removal of index 2 leaves "remove 2 ".
    void AddCompetitorFieldValue() override { changes += "add "; }
    void RemoveCompetitorFieldValue(uint32_t index) override {
        changes += "remove " + std::to_string(index) + " ";
    }

    // Grows with every call; a test clears it before the step it wants to look at.
    std::string changes;

private:
    std::string m_marker;
};

// A data manager whose lists still to come are markers.
class MarkedDataManager : public CDataManager {
public:
    using CDataManager::CDataManager;

protected:
    // The base runs first so that slots not named here, such as the settings, keep their real
    // lists, and so that it cannot put its own lists over the markers. As a virtual call it
    // reaches this override only once the object is fully constructed.
    void CreateLists() override {
        CDataManager::CreateLists();
        for (auto [slot, marker] :
             {std::pair{ListSlot::CompetitorFields, "competitors"},
              std::pair{ListSlot::Tracks, "tracks"}, std::pair{ListSlot::Events, "events"},
              std::pair{ListSlot::Runs, "runs"}, std::pair{ListSlot::Merges, "merges"}}) {
            SetList(slot, std::make_unique<MarkerList>(marker));
        }
    }
};

// Adds to the harness a choice between the real manager and the one with marker lists, and a view
// of the settings as a plain map that can be compared as a whole.
class DataManagerTest : public DataManagerHarness {
protected:
    // The flag is looked at only when a manager is made, so it must be set before Start; changing
    // it later leaves the running manager as it is.
    std::unique_ptr<CDataManager> MakeManager(CDataFileOperations& operations) override {
        if (m_marked) {
            return std::make_unique<MarkedDataManager>(operations);
        }
        return DataManagerHarness::MakeManager(operations);
    }

    // Walks the parameters until an empty key ends the walk and copies each value, so the result
    // stays the same when the manager changes or goes away. The real setting list is used in
    // marked managers too.
    std::map<std::string, std::string> Settings() {
        std::map<std::string, std::string> values;
        CParameters& parameters = m_manager->GetSettingList()->GetParameters();
        for (std::string key = parameters.GetFirstKey(); !key.empty();
             key = parameters.GetNextKey()) {
            values[key] = parameters.GetStringValue(key);
        }
        return values;
    }

    // Set by a derived fixture before it starts the manager.
    bool m_marked = false;
};

// The map sorts its keys, so strenght_critical comes before strength_low although it stands last
// here. The tests that build expected bytes rely on this order, and on each key being spelt
// exactly as the manager writes it.
const std::map<std::string, std::string> kDefaults = {
    {"hit_critical", "4"},  {"hit_low", "8"},          {"hit_normal", "12"},
    {"strength_low", "60"}, {"strength_normal", "90"}, {"strenght_critical", "30"},
};

TEST_F(DataManagerTest, AGreetingWithTheOwnProtocolIsAnsweredWithTheHostName) {
    // The answer comes back as the return value of HandleMessage, not through the kernel hook that
    // gathers sent messages.
    auto reply = Handle(DM_Connected, kConsole, [](CVxBuffer& b) {
        DMGreeting{1, kDataManagerProtocol}.WriteTo(b);
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_Connected);
    EXPECT_EQ(reply->GetDestinationModule(), kConsole);
    DMGreetingAnswer answer;
    ASSERT_TRUE(answer.ReadFrom(*reply));
    EXPECT_EQ(answer.hostName, CPackage::Current()->GetHostName());
    EXPECT_EQ(m_manager->GetClientCount(), 1u);
    // A second greeting registers nobody twice.
    Greet(kConsole);
    EXPECT_EQ(m_manager->GetClientCount(), 1u);
}

TEST_F(DataManagerTest, AnotherProtocolWordGetsDataResetButTheClientStaysAndIsLogged) {
    // The greeting is complete and differs only in its protocol word. The client is told to reset
    // its data by an empty message, yet it is registered and so counts among those that receive
    // copies.
    auto reply = Handle(DM_Connected, kResultManager, [](CVxBuffer& b) {
        DMGreeting{1, kResultManagerProtocol}.WriteTo(b);
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_DataReset);
    EXPECT_EQ(reply->GetLength(), 0u);
    EXPECT_EQ(m_manager->GetClientCount(), 1u);
    EXPECT_TRUE(Logged("greets with protocol word 0x01010000", 10));
}

TEST_F(DataManagerTest, AShortGreetingIsLoggedAndRegistersNobody) {
    // Only the first of the greeting's two words is there, so reading fails before the sender is
    // registered.
    auto reply = Handle(DM_Connected, kConsole, [](CVxBuffer& b) { b.PutInt32(1); });
    EXPECT_FALSE(reply);
    EXPECT_EQ(m_manager->GetClientCount(), 0u);
    EXPECT_TRUE(Logged("ends early or is damaged", 10));
}

TEST_F(DataManagerTest, TheFullDataSetGoesOnlyToARegisteredClient) {
    // The same request is made before and after the greeting, so registration alone makes the
    // difference between silence and the data set.
    EXPECT_FALSE(Handle(DM_ConnectAck, kConsole));
    Greet(kConsole);
    auto reply = Handle(DM_ConnectAck, kConsole);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_ConnectAck);
    // No track field definitions, the five default event ones, the run field "Weather", the
    // ten built-in competitor definitions, the default track alone, the competitor database
    // alone, the default run alone, no merges, translations or championships, then the six
    // default settings in key order.
    CVxBuffer parts(4096);
    parts.PutUInt32(0).PutUInt32(5);
    const char* const eventNames[] = {"lgHeader_Chief", "lgHeader_Race_Director",
                                      "lgHeader_Other", "lgHeader_Sport", "lgHeader_Sponsor"};
    // Each definition pairs a text in the current language with a numbered key: digit 0 joins the
    // text of lgHeader_Chief with lgHeader_EventAdditional0. Looking the text up here keeps the
    // test independent of the language in use.
    for (int digit = 0; digit < 5; ++digit) {
        CDMField field(CLanguages::CurrentText(eventNames[digit]),
                       "lgHeader_EventAdditional" + std::to_string(digit), 80, 30, 0, 0);
        WriteVxObject(parts, field);
    }
    CDMField weather("Weather", "lgHeader_Weather", 60, 20, 1, 0);
    weather.SetChoices({"None", "Sunny", "Cloudy", "Rainy", "Windy", "Foggy", "Snowy"});
    parts.PutUInt32(1);
    WriteVxObject(parts, weather);
    parts.PutUInt32(10);
    const char* const names[] = {"lgHeader_NatState",   "lgHeader_Sponsor",
                                 "lgHeader_Make",       "lgHeader_Hometown",
                                 "lgHeader_Club",       "lgHeader_ModelEngine",
                                 "lgHeader_Tires",      "lgHeader_Email",
                                 "lgHeader_Starting_Grid_Comment", "lgHeader_Caused_Accident"};
    // The pairing follows the order of the names: digit 1 joins the text of lgHeader_Sponsor with
    // lgHeader_CarAdditional1, so moving a name changes the expected bytes.
    for (int digit = 0; digit < 10; ++digit) {
        CDMField field(CLanguages::CurrentText(names[digit]),
                       "lgHeader_CarAdditional" + std::to_string(digit), 50, 100, 0, 0);
        WriteVxObject(parts, field);
    }
    CBaseTrack track;
    track.SetId(0);
    track.SetName("Def@ult Track Properties");
    track.SetLayoutFile("Tracks\\defaultsetup.xml");
    track.SetLayoutText("Tracks\\defaulttrackpit.jpg");
    parts.PutUInt32(1);
    WriteVxObject(parts, track);
    parts.PutUInt32(0).PutUInt32(0).PutUInt32(0);
    // Its dates are those of the moment it was made.
    CBaseEvent database;
    // Copied from the manager because its dates cannot be known beforehand. The byte comparison at
    // the end could then not show a wrong name, detail line or parent, so these are checked one by
    // one here. The cast holds because this fixture runs with the real event list, not a marker.
    database = *static_cast<CDMEventList*>(m_manager->GetList(CDataManager::ListSlot::Events))
                    ->Find(0x80000000);
    EXPECT_EQ(database.GetEventName(), "Competitor Database");
    EXPECT_EQ(database.GetDetailLines(), std::vector<std::string>(5));
    EXPECT_EQ(database.GetParentId(), 0xFFFFFFFFu);
    parts.PutUInt32(1);
    WriteVxObject(parts, database);
    CBaseRun defaultRun;
    defaultRun.SetId(0x40000000);
    defaultRun.SetRunName("Def@ult Run Properties");
    defaultRun.SetTextLines({""});
    parts.PutUInt32(1);
    WriteVxObject(parts, defaultRun);
    parts.PutUInt32(0);  // its ranges
    std::string expected = Bytes(parts);
    // Merges, translations and championships are each a zero count.
    for (int part = 0; part < 3; ++part) {
        expected += U32(0);
    }
    // The pairs follow in the sorted order of the map, with their count in front.
    expected += U32(6);
    for (const auto& [key, value] : kDefaults) {
        expected += Text(key) + Text(value);
    }
    // The whole reply is compared, so surplus bytes at its end fail as well as wrong ones.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->GetData()), reply->GetLength()),
              expected);
}

TEST_F(DataManagerTest, ASettingIsAnsweredToTheSenderAndCopiedToTheOtherClients) {
    Greet(kConsole);
    Greet(kResultManager);
    // Drops whatever the greetings sent, so that what is counted below comes from the setting
    // alone.
    m_sent.clear();
    // The last argument is the request tag. Both the answer and the copy must carry it unchanged.
    auto reply = Handle(
        DM_SetSetting, kConsole,
        [](CVxBuffer& b) {
            DMSetting{"hit_low", "5"}.WriteTo(b);
        },
        0x0000000900000007);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_SetSetting);
    EXPECT_EQ(reply->GetDestinationModule(), kConsole);
    EXPECT_EQ(reply->GetRequestTag(), 0x0000000900000007);
    DMSetting answered;
    ASSERT_TRUE(answered.ReadFrom(*reply));
    EXPECT_EQ(answered.key, "hit_low");
    EXPECT_EQ(answered.value, "5");
    // Two clients are registered and one message is sent: the sender has its answer already and
    // gets no copy.
    ASSERT_EQ(Sent().size(), 1u);
    CMessage& copy = *Sent()[0];
    EXPECT_EQ(copy.GetId(), DM_SetSetting);
    EXPECT_EQ(copy.GetDestinationModule(), kResultManager);
    EXPECT_EQ(copy.GetRequestTag(), 0x0000000900000007);
    // The read position must be at the start before the payload can be read back.
    copy.Rewind();
    DMSetting copied;
    ASSERT_TRUE(copied.ReadFrom(copy));
    EXPECT_EQ(copied.value, "5");
    EXPECT_EQ(Settings().at("hit_low"), "5");

    m_sent.clear();
    // This id takes the same payload and the same path, is answered with its own id and may bring
    // in a key that is not among the defaults. The roles are swapped, so the copy now goes to the
    // console.
    reply = Handle(DM_SettingValue, kResultManager, [](CVxBuffer& b) {
        DMSetting{"set_dnf_on_stop", "1"}.WriteTo(b);
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_SettingValue);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(Settings().at("set_dnf_on_stop"), "1");
}

TEST_F(DataManagerTest, ADeletionOfAnUnknownKeyIsStillAnsweredCopiedAndSaved) {
    Greet(kConsole);
    Greet(kResultManager);
    // Starts the list off unmodified. If it is modified after the deletion, the deletion was not
    // saved.
    ASSERT_TRUE(m_manager->SaveAllLists());
    m_sent.clear();
    auto reply = Handle(DM_DeleteSetting, kConsole,
                        [](CVxBuffer& b) { DMSettingKey{"nothing"}.WriteTo(b); });
    ASSERT_TRUE(reply);
    DMSettingKey key;
    ASSERT_TRUE(key.ReadFrom(*reply));
    EXPECT_EQ(key.key, "nothing");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_FALSE(m_manager->GetSettingList()->IsModified()) << "Settings.data not written";

    // A default can be deleted too, and stays away while the manager runs.
    Handle(DM_DeleteSetting, kConsole, [](CVxBuffer& b) { DMSettingKey{"hit_low"}.WriteTo(b); });
    EXPECT_EQ(Settings().count("hit_low"), 0u);
}

TEST_F(DataManagerTest, AShortSettingMessageChangesNothingAndIsLogged) {
    Greet(kConsole);
    Greet(kResultManager);
    // With the list saved first, a modified flag later on could only come from the damaged
    // message.
    ASSERT_TRUE(m_manager->SaveAllLists());
    m_sent.clear();
    // The key is complete and only the value is cut off, so a handler that acted before it had
    // read everything would already have touched hit_low.
    auto reply = Handle(DM_SetSetting, kConsole, [](CVxBuffer& b) {
        b.PutString("hit_low");
        b.PutUInt32(40);  // a value text that ends after its count
    });
    EXPECT_FALSE(reply);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Settings().at("hit_low"), "8");
    EXPECT_FALSE(m_manager->GetSettingList()->IsModified());
    EXPECT_TRUE(Logged("ends early or is damaged", 10));
}

TEST_F(DataManagerTest, ARestartedModuleKeepsTheSettingsInSettingsData) {
    Greet(kConsole);
    Handle(DM_SetSetting, kConsole, [](CVxBuffer& b) { DMSetting{"hit_low", "5"}.WriteTo(b); });
    // Deleting a default lasts only until the next start: the file's values are laid over the
    // built-in ones, so hit_low comes back as 5 and strength_normal as 90.
    Handle(DM_DeleteSetting, kConsole,
           [](CVxBuffer& b) { DMSettingKey{"strength_normal"}.WriteTo(b); });
    Restart();
    auto expected = kDefaults;
    expected["hit_low"] = "5";
    // A default missing from the file comes back with its built-in value.
    EXPECT_EQ(Settings(), expected);
}

// The file holds a changed setting before anyone hears of it: a server killed right after
// keeps it when it starts again.
TEST_F(DataManagerTest, AChangedSettingIsInSettingsDataAtOnce) {
    Greet(kConsole);
    ASSERT_TRUE(m_manager->SaveAllLists());
    Handle(DM_SetSetting, kConsole,
           [](CVxBuffer& b) { DMSetting{"transponderusage", "0"}.WriteTo(b); });
    // Key and value are sought as one run of bytes, which ties the 0 to this key. After the
    // deletion the key alone is sought, so that no value at all may remain.
    EXPECT_NE(ReadFile(DataFile("Settings.data")).find(Text("transponderusage") + Text("0")),
              std::string::npos);
    Handle(DM_DeleteSetting, kConsole,
           [](CVxBuffer& b) { DMSettingKey{"transponderusage"}.WriteTo(b); });
    EXPECT_EQ(ReadFile(DataFile("Settings.data")).find(Text("transponderusage")),
              std::string::npos);
}

TEST_F(DataManagerTest, SettingsDataIsWrittenByteForByte) {
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The version is written out and not taken from kDataVersion, so a raised data version shows
    // up here together with the layout it belongs to.
    std::string expected = U32(0x05090000) + U32(6);
    for (const auto& [key, value] : kDefaults) {
        expected += Text(key) + Text(value);
    }
    expected += U32(0);  // no blobs
    EXPECT_EQ(ReadFile(DataFile("Settings.data")), expected);
}

TEST_F(DataManagerTest, BothSettingsLayoutsAreRead) {
    struct Case {
        uint32_t version;
        std::string content;
    };
    // The neighbours 0x0302FFFF and 0x03030000 pin down the border between the layouts. Reading
    // the first as the newer layout would look for a blob count beyond the end of the file.
    const Case cases[] = {
        // Up to 0x0302FFFF: the text values alone.
        {0x0302FFFF, U32(1) + Text("hit_low") + Text("3")},
        // From 0x03030000: the values, then the blobs.
        {0x03030000, U32(1) + Text("hit_low") + Text("3") + U32(1) + Text("logo") + Text("PNG")},
        {0x05090000, U32(1) + Text("hit_low") + Text("3") + U32(0)},
    };
    for (const Case& c : cases) {
        // The previous manager is gone before the file is written, so Start loads exactly this
        // content.
        m_manager.reset();
        WriteFile(DataFile("Settings.data"), U32(c.version) + c.content);
        m_sent.clear();
        Start();
        EXPECT_EQ(Settings().at("hit_low"), "3") << std::hex << c.version;
        // The file gives one setting and the defaults fill in the other five. The blob named logo
        // is not counted as a setting.
        EXPECT_EQ(Settings().size(), 6u) << std::hex << c.version;
        EXPECT_FALSE(m_manager->GetSettingList()->HasRefusedFile());
    }
}

TEST_F(DataManagerTest, ANewerSettingsFileIsKeptUntilASettingChanges) {
    m_manager.reset();
    // One above the current version and otherwise well formed, so the version word alone causes
    // the refusal.
    const std::string newer = U32(0x05090001) + U32(1) + Text("future") + Text("x") + U32(0);
    WriteFile(DataFile("Settings.data"), newer);
    m_sent.clear();
    Start();
    EXPECT_TRUE(Logged("Setting data not loaded. File is newer than current version"));
    // The server runs with the defaults but does not write them over the newer file.
    EXPECT_EQ(Settings(), kDefaults);
    // The save reports success although it leaves the refused file alone; a refused file is not a
    // failed save.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Settings.data")), newer);

    Greet(kConsole);
    Handle(DM_SetSetting, kConsole, [](CVxBuffer& b) { DMSetting{"hit_low", "5"}.WriteTo(b); });
    ASSERT_TRUE(m_manager->SaveAllLists());
    // The first change ends the protection: the newer file is kept byte for byte under the name
    // .bad, and Settings.data then holds this server's own settings.
    EXPECT_EQ(ReadFile(DataFile("Settings.data.bad")), newer);
    Restart();
    EXPECT_EQ(Settings().at("hit_low"), "5");
}

TEST_F(DataManagerTest, ATruncatedSettingsFileIsRefusedAndKept) {
    m_manager.reset();
    // The version, the count of 2 and the key with its four-byte length take 4 + 4 + 11 = 19
    // bytes, so a cut at 20 leaves one byte of the value's length.
    const std::string cut = (U32(0x05090000) + U32(2) + Text("hit_low") + Text("3")).substr(0, 20);
    WriteFile(DataFile("Settings.data"), cut);
    m_sent.clear();
    Start();
    EXPECT_TRUE(Logged("Setting data not loaded. File is damaged"));
    EXPECT_EQ(Settings(), kDefaults);
    // The file is compared only after the manager is gone, so a write during shutdown would be
    // noticed too.
    m_manager.reset();
    EXPECT_EQ(ReadFile(DataFile("Settings.data")), cut);
}

TEST_F(DataManagerTest, TheTimerSavesOnceAMinuteAndAFailedSaveIsRetried) {
    Greet(kConsole);
    // The save at the change fails too: the timer tries again.
    m_operations.failWriteAfterBytes = m_operations.written + 10;
    Handle(DM_SetSetting, kConsole, [](CVxBuffer& b) { DMSetting{"hit_low", "5"}.WriteTo(b); });
    // The clock counts microseconds: 30 seconds are too few for a timed save, and the 31 that
    // follow make 61 and pass the minute.
    m_environment.Clock().Advance(30'000'000);
    m_manager->OnTimer();
    // The load made the file empty; the failed saves left it so.
    EXPECT_EQ(ReadFile(DataFile("Settings.data")), "");
    m_environment.Clock().Advance(31'000'000);
    m_manager->OnTimer();
    EXPECT_EQ(ReadFile(DataFile("Settings.data")), "");
    EXPECT_TRUE(Logged("Settings data is not saved; the server will retry.", 10));
    // The flag has to outlive the failed save, because it is what makes a later timer call try
    // again.
    EXPECT_TRUE(m_manager->GetSettingList()->IsModified());

    // Writing works again from here. A further 61 seconds pass a whole interval after the failed
    // attempt.
    m_operations.failWriteAfterBytes = -1;
    m_environment.Clock().Advance(61'000'000);
    m_manager->OnTimer();
    EXPECT_FALSE(m_manager->GetSettingList()->IsModified());
    EXPECT_NE(ReadFile(DataFile("Settings.data")).find(Text("hit_low") + Text("5")),
              std::string::npos);
}

TEST_F(DataManagerTest, StoredObjectsAreKeptUnderTheirKeyWithTheVersionWordAndPadding) {
    // The key is the prefix followed by the id in hexadecimal, without a separator.
    EXPECT_EQ(CDataManager::StoredObjectKey("run", 0x40000003), "run40000003");
    EXPECT_EQ(CDataManager::StoredObjectKey("event", 0x80000000), "event80000000");
    CVxBuffer value(64);
    // Three words make 12 bytes; the store fills them up with zeros to 4096.
    value.PutUInt32(kDataVersion).PutUInt32(0).PutUInt32(0);
    ASSERT_TRUE(m_manager->StoreObject("run40000003", value));
    CVxBuffer read(64);
    ASSERT_EQ(m_manager->LoadStoredObject("run40000003", read), CDataManager::StoredObject::Read);
    ASSERT_EQ(read.GetLength(), 4096u);
    uint32_t word = 0;
    // Loading has to look at the version word to judge the object, yet hands the buffer over with
    // that word still to be read.
    read.GetUInt32(word);
    EXPECT_EQ(word, kDataVersion);
    // Checking starts at 12, right behind the three stored words.
    for (uint32_t i = 12; i < 4096; ++i) {
        ASSERT_EQ(read.GetData()[i], 0) << i;
    }
    CVxBuffer none(64);
    EXPECT_EQ(m_manager->LoadStoredObject("run40000004", none), CDataManager::StoredObject::None);
    // A deleted object is reported as None, just like one that was never stored, and not as
    // Unreadable.
    EXPECT_TRUE(m_manager->DeleteStoredObject("run40000003"));
    EXPECT_EQ(m_manager->LoadStoredObject("run40000003", none), CDataManager::StoredObject::None);
}

TEST_F(DataManagerTest, ARunObjectIsStoredAsVersionCompetitorsAndAnnouncementsPadded) {
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    competitors.push_back(std::make_unique<CBaseCompetitor>());
    competitors.back()->SetId(1);
    competitors.back()->SetNumber("42");
    std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
    announcements.push_back(std::make_unique<CBaseAnnouncement>());
    announcements.back()->SetId(2);
    announcements.back()->SetText("Go");
    // The order is fixed: the version word, the competitors with their count, then the
    // announcements with theirs. A reader has to take them in the same order.
    CVxBuffer value(64);
    value.PutUInt32(kDataVersion);
    WriteStoredList(value, competitors);
    WriteStoredList(value, announcements);
    const std::string key = CDataManager::StoredObjectKey("run", 0x40000003);
    ASSERT_TRUE(m_manager->StoreObject(key, value));

    std::string expected = U32(0x05090000) + U32(1);
    CVxBuffer competitor(64);
    // The competitor's bytes come from the same writer the list uses, so this test fixes where
    // they stand and not their inner layout. The announcement below is spelt out byte for byte.
    WriteStored(competitor, *competitors[0]);
    expected +=
        std::string(reinterpret_cast<const char*>(competitor.GetData()), competitor.GetLength());
    expected += U32(1) + U32(2) + std::string(8, '\0') + std::string(1, '\0') + Text("Go");
    // Pads the expected value with zeros as the store does; it relies on the content being shorter
    // than 4096 bytes.
    expected.resize(4096, '\0');

    sqlite3* db = nullptr;
    // A connection of its own sees only what has been committed to the file, and nothing the
    // manager merely holds in memory.
    ASSERT_EQ(sqlite3_open(DataFile("Objects.data").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM file WHERE key = 'run40000003'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The blob belongs to the statement, so it is copied before the statement is finalized.
    const std::string stored(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(stored, expected);

    CVxBuffer read(64);
    ASSERT_EQ(m_manager->LoadStoredObject(key, read), CDataManager::StoredObject::Read);
    StoredReading reading;
    // The version word is taken off first, both because the list starts right behind it and
    // because the reading needs it to choose the layout.
    read.GetUInt32(reading.version);
    std::vector<std::unique_ptr<CBaseCompetitor>> readCompetitors;
    // Reads the competitors only; the announcements and the padding stay unread in the buffer.
    ASSERT_TRUE(ReadStoredList(read, reading, readCompetitors,
                               [] { return std::make_unique<CBaseCompetitor>(); }));
    ASSERT_EQ(readCompetitors.size(), 1u);
    EXPECT_EQ(readCompetitors[0]->GetNumber(), "42");
}

TEST_F(DataManagerTest, ANewerOrUnreadableStoredObjectIsNeverOverwrittenNorDeleted) {
    CVxBuffer newer(64);
    // Nothing is stored under this key yet, so a value with a higher version word is accepted. It
    // is the existing value that later bars a replacement.
    newer.PutUInt32(0x06000000).PutUInt32(1);
    ASSERT_TRUE(m_manager->StoreObject("event80000001", newer));
    {
        // A value shorter than a version word, as only a damaged store or another program
        // leaves it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DataFile("Objects.data").c_str(), &db), SQLITE_OK);
        // Written past the manager, whose own values are padded to 4096 bytes. Two bytes cannot
        // hold the four-byte version word.
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO file VALUES ('merge20000001', x'0102')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    CVxBuffer read(64);
    EXPECT_EQ(m_manager->LoadStoredObject("event80000001", read),
              CDataManager::StoredObject::Newer);
    EXPECT_TRUE(Logged("The stored object event80000001 was written by a newer version", 10));
    CVxBuffer empty(64);
    empty.PutUInt32(kDataVersion).PutUInt32(0);
    // Storing looks at the value already there: the new one is well formed and current, and is
    // refused all the same.
    EXPECT_FALSE(m_manager->StoreObject("event80000001", empty));
    EXPECT_FALSE(m_manager->DeleteStoredObject("event80000001"));
    // Loads once more after both refusals. Finding 0x06000000 shows that the old value is still in
    // place, and that the buffer is filled even when the result is Newer.
    ASSERT_EQ(m_manager->LoadStoredObject("event80000001", read),
              CDataManager::StoredObject::Newer);
    uint32_t word = 0;
    read.GetUInt32(word);
    EXPECT_EQ(word, 0x06000000u);

    EXPECT_EQ(m_manager->LoadStoredObject("merge20000001", read),
              CDataManager::StoredObject::Unreadable);
    EXPECT_FALSE(m_manager->StoreObject("merge20000001", empty));
    EXPECT_FALSE(m_manager->DeleteStoredObject("merge20000001"));
}

TEST_F(DataManagerTest, ModuleThreeIsBelievedOnlyFromInsideTheProcess) {
    // The sender's address says module 3, but the message is marked as having come over a link.
    // That mark decides, so the address alone gains nothing.
    auto message = FromClient(DM_AddTxTranslation, 3, [](CVxBuffer& b) { b.PutUInt32(12); });
    message->SetFromLink(true);
    EXPECT_FALSE(m_manager->HandleMessage(*message));
    EXPECT_TRUE(
        Logged("claiming to come from the virtual decoder manager arrived over a link", 10));
}

TEST(DataManagerBeforeStartTest, AMessageBeforeTheStartIsNotServed) {
    CKernelTestEnvironment environment;
    // The manager is constructed but not started. The greeting itself is complete, so only the
    // missing start can be the reason that it is not served.
    CDataManager manager;
    CMessage message(DM_Connected, CDataManager::kModuleId, 0, 0);
    DMGreeting{1, kDataManagerProtocol}.WriteTo(message);
    message.Rewind();
    // Has to exist before the message is handled, or the debug text would be lost.
    DebugCapture debug;
    EXPECT_FALSE(manager.HandleMessage(message));
    EXPECT_EQ(manager.GetClientCount(), 0u);
    EXPECT_TRUE(debug.AnyStartsWith("Message 0x00000000 not implemented"));
}

TEST_F(DataManagerTest, UnknownMessagesAreReportedAsNotImplemented) {
    DebugCapture debug;
    EXPECT_FALSE(Handle(0x0099, kConsole));
    // The text names the message id, then sender and receiver: 0x0038 is the console and 0x0004
    // the data manager. The count of 1 also rules out a repeated report.
    EXPECT_EQ(debug.Count("Message 0x00000099 not implemented (0x0038 -> 0x0004)!\r\n"), 1u);
}

TEST_F(DataManagerTest, APassingFileRangeOfAnEmptyFileAnswersNoPassings) {
    auto reply = Handle(DM_GetPassings, kConsole, [](CVxBuffer& b) {
        DMPassingRequest{0xFFFFFFFF, 0, 0xFFFFFFFF}.WriteTo(b);
    });
    ASSERT_TRUE(reply);
    // An empty file still gets an answer, the word 0xFFFFFFFF and a count of zero, so the client
    // is not left waiting.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->GetData()), reply->GetLength()),
              U32(0xFFFFFFFF) + U32(0));
}

TEST_F(DataManagerTest, AClientWhoseModuleWentAwayIsToldAndForgotten) {
    Greet(kConsole);
    m_sent.clear();
    // The zero at the end reports the module as gone. The manager drops the client and still sends
    // it a DM_Disconnect.
    m_manager->OnModuleInfo(kConsole, kProcess, kComputer, 0);
    EXPECT_EQ(m_manager->GetClientCount(), 0u);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0]->GetId(), DM_Disconnect);
    EXPECT_EQ(Sent()[0]->GetDestinationModule(), kConsole);
    // A client leaving by itself is forgotten without a word.
    Greet(kConsole);
    m_sent.clear();
    Handle(DM_Disconnect, kConsole);
    EXPECT_EQ(m_manager->GetClientCount(), 0u);
    EXPECT_TRUE(Sent().empty());
}

// The lists still to come plug in through their slots: their field definitions and records
// take their places in the full data set, and a field change sends their records again.
class DataManagerListsTest : public DataManagerTest {
protected:
    // The flag comes before Start, which makes the manager. The greeting registers one client,
    // without which a field change would have nobody to send records to, and its traffic is then
    // dropped.
    void SetUp() override {
        m_marked = true;
        Start();
        Greet(kConsole);
        m_sent.clear();
    }
    // The cast holds only for the five slots that MarkedDataManager fills; the others hold lists
    // of other types. The reference ends with the manager.
    MarkerList& List(CDataManager::ListSlot slot) {
        return static_cast<MarkerList&>(*m_manager->GetList(slot));
    }
    // Keeps the order of sending, so a comparison also checks which list goes out first.
    std::vector<uint16_t> SentIds() {
        std::vector<uint16_t> ids;
        for (CMessage* message : Sent()) {
            ids.push_back(message->GetId());
        }
        return ids;
    }
    // Expects no direct reply to a field message; its effect is seen in what is sent and in the
    // lists. The index is left out of the payload for DM_AddField, matching how the message is
    // read.
    void Field(uint16_t id, uint32_t kind, uint32_t index = 0) {
        EXPECT_FALSE(Handle(id, kConsole, [&](CVxBuffer& b) {
            DMFieldPosition{kind, index}.WriteTo(b, id != DM_AddField);
        }));
    }
};

TEST_F(DataManagerListsTest, TheFullDataSetTakesEachListsPart) {
    auto reply = Handle(DM_ConnectAck, kConsole);
    ASSERT_TRUE(reply);
    std::string expected;
    // The definitions come first, with the competitors last, and then the records, where merges
    // take the fourth place: the competitor field list adds definitions but no records.
    for (const char* marker : {"tracks", "events", "runs", "competitors"}) {
        expected += U32(1) + Text(std::string(marker) + " field");
    }
    for (const char* marker : {"tracks", "events", "runs", "merges"}) {
        expected += Text(marker);
    }
    // Translations and championships are empty, and 6 is the count of the default settings. The
    // comparison stops there, so the settings themselves are not looked at.
    expected += U32(0) + U32(0) + U32(6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->GetData()), reply->GetLength())
                  .substr(0, expected.size()),
              expected);
}

TEST_F(DataManagerListsTest, AFieldChangeSendsTheRecordsItDescribesAgain) {
    struct Case {
        uint16_t id;
        uint32_t kind;
        uint32_t index;
        std::vector<uint16_t> sent;
        std::string changes;
    };
    // Kinds 0 to 2 name tracks, events and runs, and each sends its own list again. Kind 3 is the
    // competitor fields, whose values sit in events, runs and merges, so adding or deleting one
    // adjusts and sends all three. Modifying one changes no value and sends nothing.
    const Case cases[] = {
        {DM_AddField, 0, 0, {DM_TrackList}, ""},
        {DM_ModifyField, 1, 0, {DM_EventList}, ""},
        {DM_DeleteField, 2, 0, {DM_RunList}, ""},
        {DM_AddField, 3, 0, {DM_EventList, DM_RunList, DM_MergeList}, "add "},
        {DM_DeleteField, 3, 2, {DM_EventList, DM_RunList, DM_MergeList}, "remove 2 "},
        {DM_ModifyField, 3, 1, {}, ""},
        // The owning list refused it, or the kind is unknown: nothing goes out.
        {DM_DeleteField, 3, 99, {}, ""},
        {DM_AddField, 4, 0, {}, ""},
    };
    for (const Case& c : cases) {
        m_sent.clear();
        for (auto slot : {CDataManager::ListSlot::Events, CDataManager::ListSlot::Runs,
                          CDataManager::ListSlot::Merges}) {
            List(slot).changes.clear();
        }
        // Cleared so that the check at the end of the round sees only this message. The flag is
        // expected in every case, even for another kind and for a refused change.
        List(CDataManager::ListSlot::CompetitorFields).SetModified(false);
        Field(c.id, c.kind, c.index);
        EXPECT_EQ(SentIds(), c.sent) << c.id << " kind " << c.kind;
        for (auto slot : {CDataManager::ListSlot::Events, CDataManager::ListSlot::Runs,
                          CDataManager::ListSlot::Merges}) {
            EXPECT_EQ(List(slot).changes, c.changes) << c.id << " kind " << c.kind;
        }
        EXPECT_TRUE(List(CDataManager::ListSlot::CompetitorFields).IsModified());
    }
    // The list message carries the list's records.
    m_sent.clear();
    Field(DM_AddField, 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0]->GetDestinationModule(), kConsole);
    // Only the records are in the message; the field definitions are not repeated in it.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(Sent()[0]->GetData()), Sent()[0]->GetLength()),
        Text("tracks"));
}

TEST_F(DataManagerListsTest, AShortFieldMessageIsLoggedAndChangesNothing) {
    // A deletion needs a kind and an index, and only the kind is there. The same four bytes would
    // be a complete DM_AddField.
    EXPECT_FALSE(Handle(DM_DeleteField, kConsole, [](CVxBuffer& b) { b.PutUInt32(3); }));
    EXPECT_TRUE(SentIds().empty());
    EXPECT_TRUE(Logged("ends early or is damaged", 10));
}

}  // namespace
