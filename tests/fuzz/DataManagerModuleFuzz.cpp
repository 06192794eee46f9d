// What the data manager module reads from outside: its clients' messages, its Settings.data,
// the stored forms of its records, its data folder and the backup folders it restores. A client
// message is taken whole or not at all and never crashes the module; a setting it answered is
// the one it holds. A Settings.data it loaded reads the same after its own save. A stored record
// it read writes back in the current layout, and that form reads back to the same bytes. A data
// folder's load never deletes what it could not read: a refused file is still there, as it was
// or set aside, after every list was saved again, and every run it read is there at the next
// load. A restore leaves one whole data set: the list files as they were, or the backup's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/BaseTxTranslation.h"
#include "server/data/DMList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunList.h"
#include "server/data/DMSettingList.h"
#include "server/data/DataManager.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzDataManager.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"
#include "tests/support/TempDir.h"

namespace {

enum Kind : uint8_t {
    kClientMessage,
    kSettingsFile,
    kStoredRecord,
    kPassings,
    kDataFolder,
    kRestore,
    kKinds
};

// The list files a data folder or backup is made of here; the passing file and the store keep
// their own rules (a passing file of an older release is converted, the store opened).
const char* const kListFiles[] = {"Tracks.data", "Events.data",        "Runs.data",
                                  "Merges.data", "Championships.data", "Settings.data"};

// The ids a client may send, and one that nobody handles.
const uint16_t kIds[] = {
    DM_Connected,          DM_Disconnect,    DM_ConnectAck,       DM_AddAnnouncement,
    DM_DeleteAnnouncement, DM_AddCompetitor, DM_DeleteCompetitor, DM_GetPassings,
    DM_SetSetting,         DM_SettingValue,  DM_DeleteSetting,    DM_AddTxTranslation,
    DM_AddTrack,           DM_AddField,      DM_DeleteField,      0x0099};

constexpr int kRecordKinds = 13;

FuzzDataManager& TheModule() {
    static FuzzDataManager module;
    return module;
}

void CheckClientMessage(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    const uint16_t id = kIds[input.Byte() % (sizeof kIds / sizeof kIds[0])];
    const bool fromModuleThree = input.Byte() == 3;
    CMessage message(id, CDataManager::kModuleId, 0, 0);
    message.SetSource(fromModuleThree ? 3 : 0x38, 7, 0xA0A0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    std::unique_ptr<CMessage> reply = manager.HandleMessage(message);
    if (reply && id == DM_SetSetting) {
        reply->Rewind();
        DMSetting answered;
        FUZZ_CHECK(answered.ReadFrom(*reply));
        std::string held;
        FUZZ_CHECK(manager.GetSettingList()->GetParameters().GetString(answered.key, held));
        FUZZ_CHECK(held == answered.value);
    }
}

std::vector<std::pair<std::string, std::string>> Values(CParameters& parameters) {
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string key = parameters.GetFirstKey(); !key.empty(); key = parameters.GetNextKey())
        values.emplace_back(key, parameters.GetStringValue(key));
    return values;
}

void CheckSettingsFile(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    CDataFolder& folder = manager.GetDataFolder();
    CDMSettingList list(manager);
    const std::string bytes = input.Rest();
    CVxBuffer content(static_cast<uint32_t>(bytes.size() + 1));
    content.PutBytes(bytes.data(), bytes.size());
    FUZZ_CHECK(folder.WriteWhole(folder.PathOf("Settings.data"), content) == 0);
    if (!folder.LoadList(list))
        return;
    const auto loaded = Values(list.GetParameters());
    FUZZ_CHECK(folder.SaveList(list, true));
    CDMSettingList again(manager);
    FUZZ_CHECK(folder.LoadList(again));
    FUZZ_CHECK(Values(again.GetParameters()) == loaded);
}

// Reads a record of the kind at the version; what was read must write and read back alike.
template <typename Record>
void RoundTrip(const std::string& bytes, uint32_t version) {
    CVxBuffer buffer(static_cast<uint32_t>(bytes.size() + 1));
    buffer.PutBytes(bytes.data(), bytes.size());
    buffer.Rewind();
    StoredReading reading;
    reading.version = version;
    Record record;
    if (!ReadStored(buffer, reading, record)) {
        FUZZ_CHECK(!reading.refusal.empty());
        return;
    }
    CVxBuffer first(64);
    WriteStored(first, record);
    first.Rewind();
    StoredReading current;
    Record again;
    FUZZ_CHECK(ReadStored(first, current, again));
    FUZZ_CHECK(first.GetPosition() == first.GetLength());
    CVxBuffer second(64);
    WriteStored(second, again);
    FUZZ_CHECK(second.GetLength() == first.GetLength());
    FUZZ_CHECK(std::equal(first.GetData(), first.GetData() + first.GetLength(), second.GetData()));
}

void CheckStoredRecord(FuzzInput& input) {
    const int kind = input.Byte() % kRecordKinds;
    const uint32_t version = input.UInt32();
    const std::string bytes = input.Rest();
    switch (kind) {
        case 0:
            RoundTrip<CBaseCompetitor>(bytes, version);
            break;
        case 1:
            RoundTrip<CBaseAnnouncement>(bytes, version);
            break;
        case 2:
            RoundTrip<CBaseRange>(bytes, version);
            break;
        case 3:
            RoundTrip<CBaseRun>(bytes, version);
            break;
        case 4:
            RoundTrip<CBaseMerge>(bytes, version);
            break;
        case 5:
            RoundTrip<CBaseMergeRow>(bytes, version);
            break;
        case 6:
            RoundTrip<CBaseMergeCell>(bytes, version);
            break;
        case 7:
            RoundTrip<CBaseTimeline>(bytes, version);
            break;
        case 8:
            RoundTrip<CBaseSection>(bytes, version);
            break;
        case 9:
            RoundTrip<CBaseTrackRecord>(bytes, version);
            break;
        case 10:
            RoundTrip<CBaseTxTranslation>(bytes, version);
            break;
        case 11:
            RoundTrip<CBaseChampionship>(bytes, version);
            break;
        default:
            RoundTrip<CBaseField>(bytes, version);
            break;
    }
}

// The passings a client adds or changes: read whole or refused, and what was read writes and
// reads back alike.
void CheckPassings(FuzzInput& input) {
    CheckRoundTrip<DMPassings>(
        input.Rest(), [] { return DMPassings{}; },
        [](DMPassings& passings, CVxBuffer& buffer) { return passings.ReadFrom(buffer); },
        [](const DMPassings& passings, CVxBuffer& buffer) { passings.WriteTo(buffer); });
}

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// For each list file: whether it is there and its bytes (a 16-bit length first).
std::map<std::string, std::string> ReadFiles(FuzzInput& input) {
    std::map<std::string, std::string> files;
    for (const char* name : kListFiles) {
        if ((input.Byte() & 1) == 0) {
            continue;
        }
        const size_t length = input.Byte() | (size_t{input.Byte()} << 8);
        files[name] = input.Bytes(length);
    }
    return files;
}

// The list files of the folder as they are on the disk; a file set aside counts as its own.
std::map<std::string, std::string> ListFilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const char* name : kListFiles) {
        if (fs::exists(folder / name)) {
            files[name] = ReadBytes(folder / name);
        }
    }
    return files;
}

std::set<uint32_t> LiveRuns(CDataManager& manager) {
    std::set<uint32_t> runs;
    for (const auto& [id, run] : manager.GetRunList()->GetRuns()) {
        if (!run->HasFlag(CBaseRun::kFlagDeleted)) {
            runs.insert(id);
        }
    }
    return runs;
}

void CheckDataFolder(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    const fs::path folder = manager.GetDataFolder().GetFolder();
    const std::map<std::string, std::string> files = ReadFiles(input);
    for (const char* name : kListFiles) {
        std::error_code error;
        fs::remove(folder / name, error);
    }
    for (const auto& [name, bytes] : files) {
        WriteBytes(folder / name, bytes);
    }
    manager.LoadAllLists();
    const std::set<uint32_t> runs = LiveRuns(manager);
    // Every list changed by an operator and saved: a refused file is set aside, never lost.
    std::vector<std::string> refused;
    for (size_t slot = 0; slot < CDataManager::kListCount; ++slot) {
        CDMList* list = manager.GetList(static_cast<CDataManager::ListSlot>(slot));
        if (list == nullptr) {
            continue;
        }
        if (list->HasRefusedFile()) {
            refused.push_back(list->GetFileForm().fileName);
        }
        list->SetModified(true);
    }
    manager.SaveAllLists();
    for (const std::string& name : refused) {
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string found = entry.path().filename().string();
            kept = kept || ((found == name || found.rfind(name + ".bad", 0) == 0) &&
                            ReadBytes(entry.path()) == files.at(name));
        }
        FUZZ_CHECK(kept);
    }
    manager.LoadAllLists();
    FUZZ_CHECK(LiveRuns(manager) == runs);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".bad") != std::string::npos) {
            fs::remove(entry.path());
        }
    }
}

void CheckRestore(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    const fs::path folder = manager.GetDataFolder().GetFolder();
    const fs::path staging = folder / "RestoreBackup";
    std::error_code error;
    fs::remove_all(staging, error);
    fs::create_directories(staging);
    const std::map<std::string, std::string> backup = ReadFiles(input);
    for (const auto& [name, bytes] : backup) {
        WriteBytes(staging / name, bytes);
    }
    // The data set before: every list written by its list.
    manager.LoadAllLists();
    for (size_t slot = 0; slot < CDataManager::kListCount; ++slot) {
        if (CDMList* list = manager.GetList(static_cast<CDataManager::ListSlot>(slot))) {
            list->SetModified(true);
        }
    }
    FUZZ_CHECK(manager.SaveAllLists());
    const std::map<std::string, std::string> before = ListFilesOf(folder);

    CMessage message(DM_RestoreBackup, CDataManager::kModuleId, 0, 0);
    message.SetSource(0x38, 7, 0xA0A0);
    DMRestoreBackup{staging.string(), 0, 1252}.WriteTo(message);
    message.Rewind();
    manager.HandleMessage(message);
    const std::map<std::string, std::string> after = ListFilesOf(folder);
    if (after == before) {
        return;
    }
    // Restored: each file of the backup is in place as it was, the others as they were.
    for (const char* name : kListFiles) {
        const auto taken = backup.find(name);
        const auto kept = before.find(name);
        const auto now = after.find(name);
        if (taken != backup.end()) {
            FUZZ_CHECK(now != after.end() && now->second == taken->second);
        } else if (kept != before.end()) {
            FUZZ_CHECK(now != after.end() && now->second == kept->second);
        }
    }
}

std::string Seed(Kind kind, const std::string& choices, const CVxBuffer& body) {
    return std::string(1, static_cast<char>(kind)) + choices +
           std::string(reinterpret_cast<const char*>(body.GetData()), body.GetLength());
}

std::string VersionBytes(uint32_t version) {
    return std::string(reinterpret_cast<const char*>(&version), 4);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    CVxBuffer greeting(64);
    DMGreeting{1, kDataManagerProtocol}.WriteTo(greeting);
    seeds.push_back(Seed(kClientMessage, std::string("\x00\x00", 2), greeting));
    CVxBuffer setting(64);
    DMSetting{"hit_low", "5"}.WriteTo(setting);
    seeds.push_back(Seed(kClientMessage, std::string("\x08\x00", 2), setting));
    CVxBuffer key(64);
    DMSettingKey{"hit_low"}.WriteTo(key);
    seeds.push_back(Seed(kClientMessage, std::string("\x0A\x00", 2), key));
    CVxBuffer passings(64);
    DMPassingRequest{}.WriteTo(passings);
    seeds.push_back(Seed(kClientMessage, std::string("\x07\x00", 2), passings));
    CVxBuffer added(64);
    CBasePassing passing(3);
    passing.SetTransponderCode(1001);
    passing.SetTimelineId(0x101);
    DMPassings{0x40000001, {passing, passing}}.WriteTo(added);
    seeds.push_back(Seed(kPassings, "", added));
    CVxBuffer owner(64);
    DMRecordId{0x40000001}.WriteTo(owner);
    seeds.push_back(Seed(kClientMessage, std::string("\x03\x00", 2), owner));
    CVxBuffer fieldPosition(64);
    DMFieldPosition{3, 0}.WriteTo(fieldPosition, true);
    seeds.push_back(Seed(kClientMessage, std::string("\x0E\x00", 2), fieldPosition));

    CVxBuffer settings(64);
    settings.PutUInt32(kDataVersion);
    CParameters parameters;
    parameters.SetString("hit_low", "5");
    parameters.SetList("logo", {1, 2, 3});
    parameters.Serialize(settings, false);
    seeds.push_back(Seed(kSettingsFile, "", settings));
    CVxBuffer older(64);
    older.PutUInt32(0x0302FFFF).PutUInt32(1).PutString("hit_low").PutString("3");
    seeds.push_back(Seed(kSettingsFile, "", older));

    CBaseCompetitor competitor;
    competitor.SetNumber("42");
    competitor.SetTransponders({0, 7});
    CVxBuffer competitorBytes(64);
    WriteStored(competitorBytes, competitor);
    seeds.push_back(
        Seed(kStoredRecord, std::string(1, 0) + VersionBytes(0x05080000), competitorBytes));
    CBaseRun run;
    run.GetRanges().Add(new CBaseRange);
    CVxBuffer runBytes(64);
    WriteStored(runBytes, run);
    seeds.push_back(Seed(kStoredRecord, std::string(1, 3) + VersionBytes(kDataVersion), runBytes));
    CBaseMergeRow row;
    row.GetCells().Add(new CBaseMergeCell);
    CVxBuffer rowBytes(64);
    WriteStored(rowBytes, row);
    seeds.push_back(Seed(kStoredRecord, std::string(1, 5) + VersionBytes(kDataVersion), rowBytes));
    CBaseSection section;
    CVxBuffer sectionBytes(64);
    WriteStored(sectionBytes, section);
    seeds.push_back(
        Seed(kStoredRecord, std::string(1, 8) + VersionBytes(0x03020000), sectionBytes));
    CBaseField field;
    field.SetChoices({"Dry", "Wet"});
    CVxBuffer fieldBytes(64);
    WriteStored(fieldBytes, field);
    seeds.push_back(Seed(kStoredRecord, std::string(1, 12) + VersionBytes(0x00FFFFFF), fieldBytes));

    // A data folder as the module writes it: an event with a run and a merge.
    CDataManager& manager = TheModule().Manager();
    CBaseEvent event;
    event.SetEventName("Meeting");
    CMessage addEvent(DM_AddEvent, CDataManager::kModuleId, 0, 0);
    addEvent.SetSource(0x38, 7, 0xA0A0);
    WriteVxObject(addEvent, event);
    addEvent.Rewind();
    uint32_t eventId = 0;
    if (auto reply = manager.HandleMessage(addEvent)) {
        reply->Rewind();
        reply->GetUInt32(eventId);
    }
    CBaseRun heat;
    heat.SetRunName("Heat");
    heat.SetEventId(eventId);
    CMessage addRun(DM_AddRun, CDataManager::kModuleId, 0, 0);
    addRun.SetSource(0x38, 7, 0xA0A0);
    WriteVxObject(addRun, heat);
    addRun.Rewind();
    manager.HandleMessage(addRun);
    manager.SaveAllLists();
    const std::map<std::string, std::string> written =
        ListFilesOf(manager.GetDataFolder().GetFolder());
    auto folderSeed = [&](Kind kind, const std::map<std::string, std::string>& files) {
        std::string seed(1, static_cast<char>(kind));
        for (const char* name : kListFiles) {
            const auto found = files.find(name);
            if (found == files.end()) {
                seed += std::string(1, '\0');
                continue;
            }
            const size_t length = std::min<size_t>(found->second.size(), 0xFFFF);
            seed += std::string(1, '\1') + static_cast<char>(length & 0xFF) +
                    static_cast<char>(length >> 8) + found->second.substr(0, length);
        }
        return seed;
    };
    seeds.push_back(folderSeed(kDataFolder, written));
    seeds.push_back(folderSeed(kRestore, written));
    // The event file of a newer release beside the runs that belong to its events.
    std::map<std::string, std::string> newer = written;
    newer["Events.data"] = VersionBytes(kDataVersion + 1) + VersionBytes(0);
    seeds.push_back(folderSeed(kDataFolder, newer));
    seeds.push_back(folderSeed(kRestore, newer));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    switch (input.Byte() % kKinds) {
        case kClientMessage:
            CheckClientMessage(input);
            break;
        case kSettingsFile:
            CheckSettingsFile(input);
            break;
        case kPassings:
            CheckPassings(input);
            break;
        case kDataFolder:
            CheckDataFolder(input);
            break;
        case kRestore:
            CheckRestore(input);
            break;
        default:
            CheckStoredRecord(input);
            break;
    }
    return 0;
}
