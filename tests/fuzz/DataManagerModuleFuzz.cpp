// What the data manager module reads from outside: its clients' messages, its Settings.data and
// the stored forms of its records. A client message is taken whole or not at all and never
// crashes the module; a setting it answered is the one it holds. A Settings.data it loaded
// reads the same after its own save. A stored record it read writes back in the current layout,
// and that form reads back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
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
#include "server/data/DMSettingList.h"
#include "server/data/DataManager.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzDataManager.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"
#include "tests/support/TempDir.h"

namespace {

enum Kind : uint8_t { kClientMessage, kSettingsFile, kStoredRecord, kPassings, kKinds };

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
        default:
            CheckStoredRecord(input);
            break;
    }
    return 0;
}
