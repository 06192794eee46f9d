// Field definitions: the competitor definitions in FieldInfo.data byte for byte, the ten
// built-in ones when nothing can be read, at most ten after a load, the older Fields.data read
// once and kept in the backup folder, refused files kept, and the field messages of the four
// kinds with the list messages they bring.
#include "server/data/DMFieldInfoList.h"

#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "core/model/BaseField.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMTrack.h"
#include "server/data/DMTrackList.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Version word that the expected files start with. One step higher, 0x05090001, is already refused
// as newer in the test of refused files.
constexpr uint32_t kVersion = 0x05090000;

// The order counts: the language text of entry i is the name of built-in definition i. After a
// deletion at index 0 the tests therefore expect the text of entry 1 in first place.
const char* const kDefaultNames[] = {
    "lgHeader_NatState", "lgHeader_Sponsor",     "lgHeader_Make",
    "lgHeader_Hometown", "lgHeader_Club",        "lgHeader_ModelEngine",
    "lgHeader_Tires",    "lgHeader_Email",       "lgHeader_Starting_Grid_Comment",
    "lgHeader_Caused_Accident",
};

// Copies the value's bytes as they lie in memory, so the expectations follow the byte order of the
// machine running the test. The explicit length of 4 keeps zero bytes, which a C string
// constructor would stop at.
std::string U32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}
// A string is stored as its length in four bytes and then its characters, without a terminator;
// "Red" takes 4 + 3 = 7 bytes.
std::string Text(const std::string& text) {
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// One definition in the field file's form, written out by hand.
std::string FieldFile(const std::string& name, const std::string& caption, int32_t width,
                      uint8_t length, uint8_t input, int32_t extra, uint8_t flag,
                      const std::vector<std::string>& choices = {}) {
    // Width and extra take four bytes each, while length, input and flag take one. A record
    // without choices is thus 27 bytes plus name and caption; "Team" with "lgTeam" and the choices
    // Red and Blue comes to 27 + 4 + 6 + 7 + 8 = 52.
    std::string bytes = U32(0) + Text(name) + Text(caption) + U32(static_cast<uint32_t>(width));
    bytes += static_cast<char>(length);
    bytes += static_cast<char>(input);
    // The cast keeps the bits of a negative value, so -3 is written as 0xFFFFFFFD.
    bytes += U32(static_cast<uint32_t>(extra));
    bytes += static_cast<char>(flag);
    bytes += U32(static_cast<uint32_t>(choices.size()));
    for (const std::string& choice : choices) {
        bytes += Text(choice);
    }
    return bytes;
}

std::string DefaultFieldFile() {
    // The count sits at bytes 4 to 7, right behind the version word. One test overwrites just
    // these four bytes to expect an eleventh definition.
    std::string bytes = U32(kVersion) + U32(10);
    for (int i = 0; i < 10; ++i) {
        // The name is the translated text, but the caption stays a key that ends in the index,
        // from lgHeader_CarAdditional0 to lgHeader_CarAdditional9.
        bytes += FieldFile(CLanguages::CurrentText(kDefaultNames[i]),
                           "lgHeader_CarAdditional" + std::to_string(i), 50, 100, 0, 0, 0);
    }
    return bytes;
}

class DMFieldInfoListTest : public DataManagerHarness {
protected:
    // Looked up through m_manager on every call, because RestartWith replaces the manager. A
    // reference taken before a restart must not be used after it.
    CDMFieldList& Competitors() { return *m_manager->GetCompetitorFields(); }
    CDMTrackList& Tracks() {
        // The cast is unchecked and relies on the Tracks slot holding a CDMTrackList.
        return *static_cast<CDMTrackList*>(m_manager->GetList(CDataManager::ListSlot::Tracks));
    }
    std::vector<std::string> CompetitorNames() {
        std::vector<std::string> names;
        for (size_t i = 0; i < Competitors().GetCount(); ++i) {
            names.push_back(Competitors().GetAt(i)->GetFieldName());
        }
        return names;
    }
    // A field file of the version with the named definitions.
    void WriteFieldFile(const std::string& file, uint32_t version,
                        const std::vector<std::string>& names) {
        // Older files get the same record form as current ones here; just the version word
        // differs. The caption is derived from the name, so a test can tell that both strings were
        // read and not mixed up.
        std::string bytes = U32(version) + U32(static_cast<uint32_t>(names.size()));
        for (const std::string& name : names) {
            bytes += FieldFile(name, "caption " + name, 60, 20, 0, 0, 0);
        }
        WriteFile(DataFile(file), bytes);
    }
    // Writes the part of a field message that follows the position. It is static so that the
    // lambdas without captures that are given to Handle can call it. What is not set here keeps
    // the defaults of CBaseField.
    static void WriteField(CVxBuffer& buffer, const std::string& name) {
        CBaseField field;
        field.SetFieldName(name);
        field.SetCaption("lg" + name);
        WriteVxObject(buffer, field);
    }
    // The module stops (saving what it holds), the files change, and it starts again.
    void RestartWith(const std::function<void()>& change) {
        // The stop comes first because it saves: files changed before it could be overwritten by
        // the old manager's lists. The sent messages are dropped as well, so that what a test
        // finds afterwards comes from the new start.
        m_manager.reset();
        m_sent.clear();
        change();
        Start();
    }
    std::vector<uint16_t> SentIds() {
        std::vector<uint16_t> ids;
        for (CMessage* message : Sent()) {
            ids.push_back(message->GetId());
        }
        return ids;
    }
};

TEST_F(DMFieldInfoListTest, AFreshFolderGetsTheTenDefaultsAndWritesThemAtTheNextSave) {
    // With no field file in the folder, the load reports a length of zero and the built-in
    // definitions take its place.
    EXPECT_TRUE(Logged("Error loading field info data. Length is zero"));
    std::vector<std::string> expected;
    for (const char* key : kDefaultNames) {
        expected.push_back(CLanguages::CurrentText(key));
    }
    EXPECT_EQ(CompetitorNames(), expected);
    // No message has changed a field here, so the defaults must themselves have left the list due
    // for saving. Defaults that stand in for a refused file behave differently: they are not
    // written until a field changes.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("FieldInfo.data")), DefaultFieldFile());
}

TEST_F(DMFieldInfoListTest, TheFileIsWrittenByteForByteAndReadBack) {
    // Joins the ten defaults as the eleventh definition. Each number differs from the others, so
    // two swapped values would show up in the byte comparison.
    CDMField* field = Competitors().AddField("Team", "lgTeam", 70, 40, 1, -3);
    field->AddChoice("Red");
    field->AddChoice("Blue");
    field->SetFlags(0x05);
    // The definition was added directly and not by a message, so the test marks the list as
    // changed itself.
    m_manager->GetList(CDataManager::ListSlot::CompetitorFields)->SetModified(true);
    ASSERT_TRUE(m_manager->SaveAllLists());
    std::string expected = DefaultFieldFile();
    // Turns the count from 10 into 11 in place; the version word before it and the ten default
    // records after it stay as they are.
    expected.replace(4, 4, U32(11));
    expected += FieldFile("Team", "lgTeam", 70, 40, 1, -3, 0x05, {"Red", "Blue"});
    EXPECT_EQ(ReadFile(DataFile("FieldInfo.data")), expected);

    // Eleven were saved; the next load keeps the first ten.
    Restart();
    EXPECT_EQ(Competitors().GetCount(), 10u);
    // The log gives the number found in the file, not the ten that were kept.
    EXPECT_TRUE(Logged("11 fields loaded"));
}

TEST_F(DMFieldInfoListTest, TwelveStoredDefinitionsLoadAsTheFirstTen) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("F" + std::to_string(i));
    }
    RestartWith([&] { WriteFieldFile("FieldInfo.data", kVersion, names); });
    // Leaves F0 to F9 as the expectation; F10 and F11 are the two that the load drops.
    names.resize(10);
    EXPECT_EQ(CompetitorNames(), names);
    EXPECT_EQ(Competitors().GetAt(0)->GetCaption(), "caption F0");
}

TEST_F(DMFieldInfoListTest, AnOlderFieldsFileIsReadOnceAndKeptInTheBackupFolder) {
    RestartWith([&] {
        // The stop may just have written FieldInfo.data, and while that file exists the older one
        // is not read. fs::remove is content if there is nothing to remove.
        fs::remove(DataFile("FieldInfo.data"));
        WriteFieldFile("Fields.data", 0x04000000, {"Old one", "Old two"});
    });
    // Two stored definitions stay two; the list is not filled up to ten with defaults.
    EXPECT_EQ(CompetitorNames(), (std::vector<std::string>{"Old one", "Old two"}));
    // The version word 0x04000000 appears in the log as 4.0.0.
    EXPECT_TRUE(Logged("Fields.data file converted from version: 4.0.0"));
    EXPECT_FALSE(fs::exists(DataFile("Fields.data")));
    EXPECT_TRUE(fs::exists(DataFile("Backup/Fields.data")));

    // Its content lives on in the current file.
    Restart();
    // This start has no Fields.data left to read, so both names must come from FieldInfo.data,
    // which was saved after the conversion.
    EXPECT_EQ(CompetitorNames(), (std::vector<std::string>{"Old one", "Old two"}));
    EXPECT_FALSE(Logged("converted"));
}

TEST_F(DMFieldInfoListTest, AStrayOlderFileNeverReplacesTheCurrentOne) {
    RestartWith([&] {
        WriteFieldFile("FieldInfo.data", kVersion, {"Current"});
        WriteFieldFile("Fields.data", 0x04000000, {"Stray"});
    });
    // The current file wins even though both are readable. The other one is still moved to the
    // backup folder, so the next start does not meet it again.
    EXPECT_EQ(CompetitorNames(), (std::vector<std::string>{"Current"}));
    EXPECT_TRUE(Logged("is not read: the current file holds the data"));
    EXPECT_FALSE(fs::exists(DataFile("Fields.data")));
    EXPECT_TRUE(fs::exists(DataFile("Backup/Fields.data")));
}

TEST_F(DMFieldInfoListTest, AnOlderFileThatFailsStaysWhereItIs) {
    RestartWith([&] {
        fs::remove(DataFile("FieldInfo.data"));
        // Announces three definitions but holds only three more bytes, too few even for the first
        // word of a record.
        WriteFile(DataFile("Fields.data"), U32(0x04000000) + U32(3) + "cut");
    });
    // A failed conversion leaves the defaults in memory. The older file is moved only after it was
    // read successfully, so its content is not lost.
    EXPECT_EQ(Competitors().GetCount(), 10u);
    EXPECT_TRUE(Logged("Error loading field info data. File is damaged"));
    EXPECT_TRUE(fs::exists(DataFile("Fields.data")));
    EXPECT_FALSE(fs::exists(DataFile("Backup/Fields.data")));
}

TEST_F(DMFieldInfoListTest, RefusedFilesAreKeptUntilAFieldChanges) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The first two versions lie on either side of the accepted range: 0x05090001 is one above the
    // current word, 0x02010000 below the 4.0.0 that another test converts. The truncated file
    // announces two definitions, holds a whole one and then two bytes, so a good first record does
    // not rescue the load.
    const Case cases[] = {
        {"newer", U32(0x05090001) + U32(0), "File is newer than current version"},
        {"unknown version", U32(0x02010000) + U32(0), "Unknown Version"},
        {"truncated", U32(kVersion) + U32(2) + FieldFile("One", "c", 1, 2, 0, 0, 0) + "xy",
         "File is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWith([&] { WriteFile(DataFile("FieldInfo.data"), c.bytes); });
        EXPECT_TRUE(Logged(std::string("Error loading field info data. ") + c.reason));
        // Nothing of a refused file is kept in memory, not even the whole record of the truncated
        // one.
        EXPECT_EQ(Competitors().GetCount(), 10u);
        // The save succeeds without touching the refused file, since standing in for it does not
        // count as a change.
        ASSERT_TRUE(m_manager->SaveAllLists());
        EXPECT_EQ(ReadFile(DataFile("FieldInfo.data")), c.bytes);

        // A field message is a change: the file is set aside and the defaults written.
        Greet(kConsole);
        Handle(DM_ModifyField, kConsole, [](CVxBuffer& b) {
            // Kind 3 stands for the competitor fields. Modifications and deletions pass true,
            // because their message carries the index; additions pass false.
            DMFieldPosition{3, 0}.WriteTo(b, true);
            WriteField(b, "Nation");
        });
        ASSERT_TRUE(m_manager->SaveAllLists());
        // The first eight bytes are the version and the count: ten definitions, one of them
        // renamed by the message.
        EXPECT_EQ(ReadFile(DataFile("FieldInfo.data")).substr(0, 8), U32(kVersion) + U32(10));
        EXPECT_EQ(ReadFile(DataFile("FieldInfo.data.bad")), c.bytes);
        // Removed so that the next round compares a file that it has set aside itself.
        fs::remove(DataFile("FieldInfo.data.bad"));
    }
}

TEST_F(DMFieldInfoListTest, ACompetitorFieldMessageIsSentToEveryClientWithItsKind) {
    Greet(kConsole);
    Greet(kResultManager);
    // Drops what the greetings caused, so that the copies of the addition are the first messages
    // in the list.
    m_sent.clear();
    Handle(
        DM_AddField, kConsole,
        [](CVxBuffer& b) {
            DMFieldPosition{3, 0}.WriteTo(b, false);
            WriteField(b, "Licence");
        },
        42);
    // The limit of ten applies when a file is loaded; an addition in the running manager may go
    // beyond it.
    ASSERT_EQ(Competitors().GetCount(), 11u);
    EXPECT_EQ(Competitors().GetAt(10)->GetFieldName(), "Licence");
    std::vector<CMessage*> sent = Sent();
    // Other messages may follow the two copies, so the test asks for at least two and looks at the
    // first two.
    ASSERT_GE(sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        CMessage& copy = *sent[i];
        EXPECT_EQ(copy.GetId(), DM_AddField);
        EXPECT_EQ(copy.GetRequestTag(), 42);
        // The copy has to be read from its start. The position comes first, then the field, in the
        // order in which the request was written.
        copy.Rewind();
        DMFieldPosition position;
        ASSERT_TRUE(position.ReadFrom(copy, false));
        EXPECT_EQ(position.kind, 3u);
        CBaseField field;
        ReadVxObject(copy, field);
        EXPECT_FALSE(copy.Failed());
        EXPECT_EQ(field.GetFieldName(), "Licence");
        EXPECT_EQ(field.GetCaption(), "lgLicence");
    }
    // The sender gets a copy as well, with its own request tag, and the copies go out in the order
    // of the greetings.
    EXPECT_EQ(sent[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(sent[1]->GetDestinationModule(), kResultManager);

    // Modified and deleted in place; the clients hear the index.
    m_sent.clear();
    // Index 10 is the definition added above, the eleventh.
    Handle(DM_ModifyField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{3, 10}.WriteTo(b, true);
        WriteField(b, "Licence no.");
    });
    EXPECT_EQ(Competitors().GetAt(10)->GetFieldName(), "Licence no.");
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent()[0]->GetId(), DM_ModifyField);
    m_sent.clear();
    Handle(DM_DeleteField, kConsole, [](CVxBuffer& b) { DMFieldPosition{3, 0}.WriteTo(b, true); });
    EXPECT_EQ(Competitors().GetCount(), 10u);
    // The definitions move up when the first is deleted: eleven become ten, and the former second
    // is now at index 0.
    EXPECT_EQ(Competitors().GetAt(0)->GetFieldName(), CLanguages::CurrentText(kDefaultNames[1]));
    ASSERT_FALSE(Sent().empty());
    CMessage& deleted = *Sent()[0];
    EXPECT_EQ(deleted.GetId(), DM_DeleteField);
    deleted.Rewind();
    DMFieldPosition position;
    ASSERT_TRUE(position.ReadFrom(deleted, true));
    EXPECT_EQ(position.kind, 3u);
    EXPECT_EQ(position.index, 0u);
}

TEST_F(DMFieldInfoListTest, AnIndexOutOfRangeSendsNothingButStillMarksTheFileForSaving) {
    Greet(kConsole);
    CDMList* list = m_manager->GetList(CDataManager::ListSlot::CompetitorFields);
    for (uint16_t id : {DM_ModifyField, DM_DeleteField}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m_manager->SaveAllLists());
        // Makes sure that the mark checked at the end of the round comes from this message and not
        // from an earlier one.
        ASSERT_FALSE(list->IsModified());
        m_sent.clear();
        Handle(id, kConsole, [id](CVxBuffer& b) {
            // Ten definitions have the indices 0 to 9, so 10 is the first one out of range.
            DMFieldPosition{3, 10}.WriteTo(b, true);
            // Only a modification carries a field behind the position; a deletion ends with the
            // index.
            if (id == DM_ModifyField) {
                WriteField(b, "Nobody");
            }
        });
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(Competitors().GetCount(), 10u);
        EXPECT_TRUE(list->IsModified());
    }
}

TEST_F(DMFieldInfoListTest, AFieldMessageCutShortIsLoggedAndChangesNothing) {
    Greet(kConsole);
    m_sent.clear();
    // The position is whole and the cut lies in the field, so the field has to be read completely
    // before the list is changed or a client told.
    Handle(DM_AddField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{3, 0}.WriteTo(b, false);
        b.PutUInt32(200);  // a name longer than the message
    });
    EXPECT_EQ(Competitors().GetCount(), 10u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Logged("ends early or is damaged"));
}

TEST_F(DMFieldInfoListTest, TrackFieldsFollowTheTracksAndSendTheTrackList) {
    Greet(kConsole);
    m_sent.clear();
    Handle(DM_AddField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{0, 0}.WriteTo(b, false);
        WriteField(b, "Surface");
    });
    Handle(DM_AddField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{0, 0}.WriteTo(b, false);
        WriteField(b, "Grade");
    });
    // Each addition is followed by the track list, since the tracks carry one value per definition
    // and change along with them.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_AddField, DM_TrackList, DM_AddField,
                                                DM_TrackList}));
    CDMTrack* track = Tracks().Find(0);
    ASSERT_NE(track, nullptr);
    // Values belong to definitions by position: 0 is Surface, 1 is Grade.
    track->SetTextAt(0, "asphalt");
    track->SetTextAt(1, "A");

    // Deleting the second removes the second value of every track.
    m_sent.clear();
    Handle(DM_DeleteField, kConsole, [](CVxBuffer& b) { DMFieldPosition{0, 1}.WriteTo(b, true); });
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_DeleteField, DM_TrackList}));
    // Removing definition 1 takes "A" out of the track and leaves "asphalt" in place.
    EXPECT_EQ(track->GetTexts(), (std::vector<std::string>{"asphalt"}));

    // Beyond the definitions: nothing, and no list either.
    m_sent.clear();
    Handle(DM_DeleteField, kConsole, [](CVxBuffer& b) { DMFieldPosition{0, 5}.WriteTo(b, true); });
    EXPECT_TRUE(Sent().empty());

    // A modification changes the definition only.
    Handle(DM_ModifyField, kConsole, [](CVxBuffer& b) {
        DMFieldPosition{0, 0}.WriteTo(b, true);
        WriteField(b, "Surface kind");
    });
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_ModifyField}));
    EXPECT_EQ(Tracks().GetFieldDefinitions().GetAt(0)->GetFieldName(), "Surface kind");

    // Track definitions live in memory only.
    Restart();
    EXPECT_EQ(Tracks().GetFieldDefinitions().GetCount(), 0u);
}

TEST_F(DMFieldInfoListTest, AnUnknownKindChangesNothingButMarksTheFile) {
    Greet(kConsole);
    // Clears the mark left by the defaults, so that the final check sees the effect of the message
    // alone.
    ASSERT_TRUE(m_manager->SaveAllLists());
    m_sent.clear();
    Handle(DM_AddField, kConsole, [](CVxBuffer& b) {
        // 7 is none of the four kinds, so there is no list to add to and no client to tell.
        DMFieldPosition{7, 0}.WriteTo(b, false);
        WriteField(b, "Nowhere");
    });
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_manager->GetList(CDataManager::ListSlot::CompetitorFields)->IsModified());
}

// The list operations alone, on a manager of its own temporary data folder.
class DMFieldListTest : public DataManagerHarness {};

TEST_F(DMFieldListTest, ValuesAreFittedToTheDefinitions) {
    struct Case {
        size_t definitions;
        std::vector<std::string> expected;
    };
    // Each round starts from the same five values: three definitions cut two off, seven add two
    // empty strings, five change nothing and none empties the vector.
    const Case cases[] = {
        {3, {"a", "b", "c"}},
        {7, {"a", "b", "c", "d", "e", "", ""}},
        {5, {"a", "b", "c", "d", "e"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        CDMFieldList fields(CDMFieldList::kEvents, *m_manager);
        for (size_t i = 0; i < c.definitions; ++i) {
            fields.AddField("F" + std::to_string(i), "", 50, 30, 0, 0);
        }
        // Created anew in each round because ResizeValues changes the vector in place.
        std::vector<std::string> values = {"a", "b", "c", "d", "e"};
        fields.ResizeValues(values);
        EXPECT_EQ(values, c.expected);
    }
}

TEST_F(DMFieldListTest, IndexedChangesOutOfRangeChangeNothing) {
    CDMFieldList fields(CDMFieldList::kRuns, *m_manager);
    CDMField* weather = fields.AddField("Weather", "lgWeather", 80, 30, 1, 0);
    weather->AddChoice("Dry");
    // With one definition and one choice, index 1 is just past the end for both. The valid call
    // for choice 0 between the others shows that SetChoiceText does work, so the unchanged rest is
    // due to the range check.
    fields.SetName(1, "Nobody");
    fields.SetChoiceText(0, 1, "Wet");
    fields.SetChoiceText(0, 0, "Sunny");
    fields.RemoveAt(3);
    ASSERT_EQ(fields.GetCount(), 1u);
    EXPECT_EQ(weather->GetChoices(), std::vector<std::string>{"Sunny"});
    fields.SetName(0, "Sky");
    EXPECT_EQ(weather->GetFieldName(), "Sky");
}

}  // namespace
