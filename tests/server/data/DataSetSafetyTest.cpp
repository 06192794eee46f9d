// No path loses or mixes a data set: data folders and backup folders built here, good, damaged,
// newer, older, with missing files, links, a data root reached by another spelling and odd code
// pages. For each: the data set before, the action, and the data set after, which is either the
// data set as it was or the backup's whole.
#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "server/data/DMList.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRunList.h"
#include "server/data/DMSettingList.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/TestPackage.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Word(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Everything the data manager holds, as its lists would write it, with the stored competitors
// of each run and the passing count.
using DataSet = std::map<std::string, std::string>;

class DataSetFixture : public DataManagerHarness {
public:
    // The table's actions reach the module and its file operations.
    using DataManagerHarness::m_manager;
    using DataManagerHarness::m_operations;
    using DataManagerHarness::Restart;

    fs::path Root() const { return fs::path(m_environment.Data().Path()); }
    fs::path Staging() const { return Root() / "Data" / "RestoreBackup"; }

    void SetSetting(const std::string& key, const std::string& value) {
        Handle(DM_SetSetting, kConsole, [&](CVxBuffer& b) { DMSetting{key, value}.WriteTo(b); });
    }
    uint32_t AddEvent(const std::string& name) {
        CBaseEvent event;
        event.SetId(0x80000099);
        event.SetEventName(name);
        event.SetParentId(0xFFFFFFFF);
        auto reply = Handle(
            DM_AddEvent, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, event); }, 0, kFirst);
        uint32_t id = 0;
        if (reply) {
            reply->GetUInt32(id);
        }
        return id;
    }
    uint32_t AddRun(uint32_t eventId, const std::string& name) {
        CBaseRun run;
        run.SetId(0x40000001);
        run.SetRunName(name);
        run.SetEventId(eventId);
        auto reply = Handle(
            DM_AddRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 0, kFirst);
        uint32_t id = 0;
        if (reply) {
            reply->GetUInt32(id);
        }
        return id;
    }
    void AddCompetitor(uint32_t runId, const std::string& number) {
        Handle(
            DM_OpenRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(runId); }, 0, kFirst);
        CBaseCompetitor competitor;
        competitor.SetNumber(number);
        competitor.SetRegistration("R" + number);
        Handle(
            DM_AddCompetitor, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(runId).PutUInt32(1);
                competitor.Serialize(b, false);
            },
            0, kFirst);
        Handle(
            DM_CloseRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(runId); }, 0, kFirst);
    }
    void AddMerge(uint32_t eventId, const std::string& name) {
        CBaseMerge merge;
        merge.SetEventId(eventId);
        merge.SetName(name);
        Handle(
            DM_AddMerge, kConsole, [&](CVxBuffer& b) { merge.Serialize(b, false); }, 0, kFirst);
    }
    void AddChampionship(const std::string& name) {
        Handle(DM_AddChampionship, kConsole, [&](CVxBuffer& b) {
            b.PutUInt32(0xFFFFFFFF).PutString("<def/>").PutString(name).PutString("");
        });
    }

    DataSet Snapshot() {
        DataSet set;
        for (size_t slot = 0; slot < CDataManager::kListCount; ++slot) {
            CDMList* list = m_manager->GetList(static_cast<CDataManager::ListSlot>(slot));
            if (list != nullptr) {
                CVxBuffer content(4096);
                list->WriteContent(content);
                set[list->GetFileForm().fileName] = Bytes(content);
            }
        }
        for (const auto& [id, run] : m_manager->GetRunList()->GetRuns()) {
            const std::string key = CDataManager::StoredObjectKey("run", id);
            CVxBuffer stored(256);
            if (m_manager->LoadStoredObject(key, stored) == CDataManager::StoredObject::Read) {
                set[key] = Bytes(stored);
            }
        }
        set["passings"] = std::to_string(m_manager->GetPassingCount());
        return set;
    }

    // The data set of the backup: a meeting with a run (one stored competitor), a merge, a
    // championship and a setting.
    void BuildBackupDataSet() {
        Greet(kConsole, kFirst);
        m_event = AddEvent("Meeting");
        m_run = AddRun(m_event, "Heat 1");
        AddCompetitor(m_run, "7");
        AddMerge(m_event, "Points");
        AddChampionship("Cup");
        SetSetting("hit_low", "5");
        fs::create_directories(Staging());
        auto reply = Handle(DM_CreateBackup, kConsole,
                            [&](CVxBuffer& b) { DMCreateBackup{Staging().string()}.WriteTo(b); });
        ASSERT_TRUE(reply);
        DMAnswerStatus answer;
        ASSERT_TRUE(answer.ReadFrom(*reply));
        ASSERT_EQ(answer.status.value_or(-1), DMAnswerStatus::kDone);
        m_backupSet = Snapshot();
    }
    // The data set after the backup: changed in every list the backup holds.
    void ChangeAfterBackup() {
        SetSetting("hit_low", "9");
        AddChampionship("Later");
        const uint32_t second = AddEvent("Second");
        AddRun(second, "Heat 2");
        AddCompetitor(m_run, "8");
        ASSERT_TRUE(m_manager->SaveAllLists());
        m_beforeSet = Snapshot();
        ASSERT_NE(m_beforeSet, m_backupSet);
    }

    int32_t Backup(const fs::path& folder) {
        auto reply = Handle(DM_CreateBackup, kConsole,
                            [&](CVxBuffer& b) { DMCreateBackup{folder.string()}.WriteTo(b); });
        DMAnswerStatus answer;
        return reply && answer.ReadFrom(*reply) ? answer.status.value_or(-1) : -1;
    }
    // The data manager restarts on the same data folder, named through a link and with a
    // doubled separator.
    void UseLinkedRoot() {
        m_link = Root().string() + "-link";
        fs::create_directory_symlink(Root(), m_link);
        setenv("TRAMOX_DATA", (m_link.string() + "//").c_str(), 1);
        m_linkedPackage = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_linkedPackage.get());
        // The package would be the clock too: the test's clock stays.
        CClock::SetCurrent(&m_environment.Clock());
        Restart();
        Greet(kConsole, kFirst);
    }
    // The next start names the data folder as the test environment does; the link stays until
    // the test ends.
    void UseCanonicalRoot() {
        setenv("TRAMOX_DATA", Root().c_str(), 1);
        CPackage::SetCurrent(&m_environment.Package());
        CClock::SetCurrent(&m_environment.Clock());
    }
    void TearDown() override {
        m_manager.reset();
        UseCanonicalRoot();
        std::error_code error;
        fs::remove(Root().string() + "-link", error);
        fs::remove_all(Root().string() + "-outside", error);
    }

    void Restore(const fs::path& folder, int32_t move = 0, int32_t codePage = 1252) {
        Handle(DM_RestoreBackup, kConsole, [&](CVxBuffer& b) {
            DMRestoreBackup{folder.string(), move, codePage}.WriteTo(b);
        });
    }
    int32_t Validate(const fs::path& folder) {
        auto reply = Handle(DM_RestoreData, kConsole, [&](CVxBuffer& b) {
            DMRestoreData{folder.string(), 0}.WriteTo(b);
        });
        DMProgress progress;
        return reply && progress.ReadFrom(*reply) ? progress.result : -1;
    }

protected:
    static constexpr uint32_t kFirst = 1;

    uint32_t m_event = 0;
    uint32_t m_run = 0;
    fs::path m_link;
    std::unique_ptr<CTestPackage> m_linkedPackage;
    DataSet m_backupSet;
    DataSet m_beforeSet;
};

// What a row ends in.
enum class Outcome {
    Before,  // the data set as it was: the backup was refused, with a logged failure
    Backup,  // the backup's data set, whole
};

struct Row {
    const char* name;
    // Changes the backup folder (or the data folder) after the backup was made.
    std::function<void(DataSetFixture&)> damage;
    Outcome outcome;
    // The action; a restore of the staging folder when not given.
    std::function<void(DataSetFixture&)> action = {};
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

class DataSetSafetyTest : public DataSetFixture, public ::testing::WithParamInterface<Row> {};

void Put(DataSetFixture& f, const std::string& name, const std::string& bytes) {
    WriteBytes(f.Staging() / name, bytes);
}

const Row kRows[] = {
    {"a good backup", [](DataSetFixture&) {}, Outcome::Backup},
    {"a backup with a newer run file",
     [](DataSetFixture& f) { Put(f, "Runs.data", Word(kDataVersion + 1) + Word(0)); },
     Outcome::Before},
    // The passing file keeps the word of its own layout: a later one is not read by the load.
    {"a backup whose passing file is newer than its layout",
     [](DataSetFixture& f) { Put(f, "Passings.data", Word(DataVersion::kPassingFile + 1)); },
     Outcome::Before},
    {"a backup whose passing file carries the lists' word",
     [](DataSetFixture& f) { Put(f, "Passings.data", Word(kDataVersion)); }, Outcome::Before},
    {"a backup with field definitions older than any release reads",
     [](DataSetFixture& f) { Put(f, "FieldInfo.data", Word(0x02010000) + Word(0)); },
     Outcome::Before},
    {"a backup with runs of a layout that is not known",
     [](DataSetFixture& f) { Put(f, "Runs.data", Word(0x02020000) + Word(1) + "run"); },
     Outcome::Before},
    // The load reads the current file when both are there, so that one is checked.
    {"a backup with an older event file beside a newer current one",
     [](DataSetFixture& f) {
         Put(f, "EventSetup.dat", Word(0x02000000) + Word(0));
         Put(f, "Events.data", Word(kDataVersion + 1) + Word(0));
     },
     Outcome::Before},
    {"a backup whose store is no database",
     [](DataSetFixture& f) { Put(f, "Objects.data", "this is not a database at all"); },
     Outcome::Before},
    // A link could bring in a file from outside the data root.
    {"a backup whose run file is a link",
     [](DataSetFixture& f) {
         const fs::path outside = f.Root().string() + "-outside";
         fs::create_directories(outside);
         fs::rename(f.Staging() / "Runs.data", outside / "Runs.data");
         fs::create_symlink(outside / "Runs.data", f.Staging() / "Runs.data");
     },
     Outcome::Before},
    {"a backup holding a folder under a data file's name",
     [](DataSetFixture& f) { fs::create_directory(f.Staging() / "Old.data"); }, Outcome::Before},
    {"a backup restored with an unsupported code page", [](DataSetFixture&) {}, Outcome::Before,
     [](DataSetFixture& f) { f.Restore(f.Staging(), 0, 12345); }},
    {"a backup restored with a negative code page", [](DataSetFixture&) {}, Outcome::Before,
     [](DataSetFixture& f) { f.Restore(f.Staging(), 0, -1); }},
    {"a backup larger than the free space", [](DataSetFixture&) {}, Outcome::Before,
     [](DataSetFixture& f) {
         f.m_operations.freeSpace = 100;
         f.Restore(f.Staging());
         f.m_operations.freeSpace = -1;
     }},
    // The data folder itself, named another way, is neither a backup target nor a source.
    {"the data folder named through a link as target and source", [](DataSetFixture&) {},
     Outcome::Before,
     [](DataSetFixture& f) {
         f.UseLinkedRoot();
         EXPECT_EQ(f.Backup(f.Root() / "Data"), DMAnswerStatus::kRefused);
         f.Restore(f.Root() / "Data", 1);
         f.UseCanonicalRoot();
     }},
    {"a backup whose store is cut short",
     [](DataSetFixture& f) {
         const fs::path store = f.Staging() / "Objects.data";
         const std::string bytes = ReadBytes(store);
         WriteBytes(store, bytes.substr(0, bytes.size() / 2));
     },
     Outcome::Before},
};

TEST_P(DataSetSafetyTest, EndsInTheDataSetAsItWasOrTheBackupsWhole) {
    const Row& row = GetParam();
    BuildBackupDataSet();
    ChangeAfterBackup();
    row.damage(*this);
    DropSent();
    if (row.action) {
        row.action(*this);
    } else {
        Restore(Staging());
    }
    const DataSet after = Snapshot();
    if (row.outcome == Outcome::Backup) {
        EXPECT_EQ(after, m_backupSet);
        EXPECT_TRUE(Logged("Backup restored from directory: ", 10));
    } else {
        EXPECT_EQ(after, m_beforeSet);
        EXPECT_TRUE(Logged(" failed: ", 10));
    }
    // What is in memory is what the next start finds.
    Restart();
    EXPECT_EQ(Snapshot(), after);
}

INSTANTIATE_TEST_SUITE_P(Folders, DataSetSafetyTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The event file refused beside a good run file: its runs and merges are kept while the event
// list is saved again and at every later start; no new event takes the missing event's id.
TEST_F(DataSetFixture, ARefusedEventFileNeverCostsTheRunsAndMergesOfItsEvents) {
    Greet(kConsole, kFirst);
    m_event = AddEvent("Meeting");
    m_run = AddRun(m_event, "Heat 1");
    AddCompetitor(m_run, "7");
    AddMerge(m_event, "Points");
    ASSERT_TRUE(m_manager->SaveAllLists());
    const DataSet before = Snapshot();

    m_manager.reset();
    WriteBytes(DataFile("Events.data"), Word(kDataVersion + 1) + Word(0));
    Start();
    Greet(kConsole, kFirst);
    const uint32_t added = AddEvent("New meeting");
    EXPECT_NE(added, m_event) << "a new event never adopts the runs of the missing one";
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_TRUE(fs::exists(DataFile("Events.data.bad")));
    for (int start = 0; start < 2; ++start) {
        Restart();
        const DataSet after = Snapshot();
        for (const std::string& part : {std::string("Runs.data"), std::string("Merges.data"),
                                        CDataManager::StoredObjectKey("run", m_run)}) {
            EXPECT_EQ(after.at(part), before.at(part)) << part << " at start " << start;
        }
    }
}

// A backup of a fresh data folder holds every list's file, so that restoring it later gives
// exactly its data set: the championships added after it are gone.
TEST_F(DataSetFixture, ARestoreOfAFreshFoldersBackupGivesExactlyItsDataSet) {
    Greet(kConsole, kFirst);
    fs::create_directories(Staging());
    ASSERT_EQ(Backup(Staging()), DMAnswerStatus::kDone);
    const DataSet fresh = Snapshot();
    for (const char* name : {"FieldInfo.data", "Merges.data", "TxTranslations.data",
                             "Championships.data", "Settings.data"}) {
        EXPECT_TRUE(fs::exists(Staging() / name)) << name;
    }
    AddChampionship("Later");
    SetSetting("hit_low", "9");
    ASSERT_TRUE(m_manager->SaveAllLists());
    ASSERT_NE(Snapshot(), fresh);
    Restore(Staging());
    EXPECT_EQ(Snapshot(), fresh);
    Restart();
    EXPECT_EQ(Snapshot(), fresh);
}

// Texts of older records are never emptied by a code page that cannot convert them.
TEST(OlderTexts, ACodePageThatCannotConvertReadsAsTheAnsiCodePage) {
    EXPECT_EQ(OlderTextToUtf8("Caf\xE9", 1252), "Caf\xC3\xA9");
    EXPECT_EQ(OlderTextToUtf8("Caf\xE9", 12345), "Caf\xC3\xA9");
    EXPECT_EQ(OlderTextToUtf8("Caf\xE9", 0), "Caf\xC3\xA9");
    EXPECT_EQ(OlderTextToUtf8("", 12345), "");
}

// A competitor change is on the disk before any client hears of it; a burst of changes queued
// together is stored once, and anything else the module does first stores and tells what is
// held, so that nothing overtakes an echo.
TEST_F(DataSetFixture, CompetitorChangesAreStoredBeforeTheyAreTold) {
    Greet(kConsole, kFirst);
    m_event = AddEvent("Meeting");
    m_run = AddRun(m_event, "Heat 1");
    Handle(
        DM_OpenRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0, kFirst);
    DropSent();
    auto add = [&](const std::string& number) {
        CBaseCompetitor competitor;
        competitor.SetNumber(number);
        // Handed over without the module's queue running empty in between.
        auto message = FromClient(
            DM_AddCompetitor, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(m_run).PutUInt32(1);
                competitor.Serialize(b, false);
            },
            0, kFirst);
        EXPECT_EQ(m_manager->HandleMessage(*message), nullptr);
    };
    auto echoes = [&] {
        std::vector<std::string> numbers;
        for (CMessage* message : Sent()) {
            if (message->GetId() == DM_AddCompetitor) {
                message->Rewind();
                uint32_t owner = 0;
                uint32_t count = 0;
                uint32_t id = 0;
                message->GetUInt32(owner).GetUInt32(count).GetUInt32(id);
                CBaseCompetitor competitor;
                competitor.Serialize(*message, true);
                numbers.push_back(competitor.GetNumber());
            }
        }
        return numbers;
    };
    auto storedCount = [&] {
        CVxBuffer stored(256);
        if (m_manager->LoadStoredObject(CDataManager::StoredObjectKey("run", m_run), stored) !=
            CDataManager::StoredObject::Read) {
            return 0u;
        }
        uint32_t version = 0;
        uint32_t count = 0;
        stored.GetUInt32(version).GetUInt32(count);
        return count;
    };

    for (const char* number : {"1", "2", "3"}) {
        add(number);
    }
    EXPECT_TRUE(echoes().empty()) << "nothing is told before it is stored";
    EXPECT_EQ(storedCount(), 0u);
    ASSERT_EQ(m_posted.size(), 1u) << "one note for the whole burst";
    DeliverEchoNotes();
    EXPECT_EQ(storedCount(), 3u);
    EXPECT_EQ(echoes(), (std::vector<std::string>{"1", "2", "3"}));

    // Another message first stores and tells the change held before it.
    DropSent();
    add("4");
    Handle(DM_SetSetting, kConsole, [](CVxBuffer& b) { DMSetting{"hit_low", "5"}.WriteTo(b); });
    EXPECT_EQ(storedCount(), 4u);
    EXPECT_EQ(echoes(), (std::vector<std::string>{"4"}));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front()->GetId(), DM_AddCompetitor) << "the echo went first";
}

}  // namespace
