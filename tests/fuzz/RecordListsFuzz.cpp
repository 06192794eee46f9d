// What the data manager's merge, translation and championship lists and the competitor and
// announcement containers read from outside: client messages and the lists' files. No message
// crashes the module or leaves a merge id at or above the next one; with unique transponders no
// number is held by two competitors; a list file that loaded writes and loads back to the same
// full data set part.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/data/DMChampionshipList.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMMerge.h"
#include "server/data/DMMergeList.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DMTxTranslationList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

namespace {

enum Kind : uint8_t { kListMessage, kCompetitorMessage, kListFile, kKinds };

const uint16_t kIds[] = {
    DM_AddMerge,           DM_ModifyMerge,        DM_AddMergeRow,         DM_ModifyMergeRow,
    DM_DeleteMergeRow,     DM_OpenMerge,          DM_CloseMerge,          DM_AddAnnouncement,
    DM_ModifyAnnouncement, DM_DeleteAnnouncement, DM_AddTxTranslation,    DM_ModifyTxTranslation,
    DM_DeleteTxTranslation, DM_AddChampionship,   DM_ModifyChampionship, DM_DeleteChampionship,
    DM_Disconnect};

constexpr uint32_t kProcesses[] = {7, 8};

// One module on its own data folder for the whole run, both clients greeted; what it sends is
// dropped.
class Module {
public:
    Module() {
        // The package takes its data folder from the variable when it is made.
        setenv("TRAMOX_DATA", m_folder.Path().c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
        m_manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        for (uint32_t process : kProcesses) {
            Greet(process);
        }
    }
    CDataManager& Manager() { return *m_manager; }
    void Greet(uint32_t process) {
        CMessage greeting(DM_Connected, CDataManager::kModuleId, 0, 0);
        greeting.SetSource(0x38, process, 0xA0A0);
        DMGreeting{1, kDataManagerProtocol}.WriteTo(greeting);
        greeting.Rewind();
        m_manager->HandleMessage(greeting);
    }

private:
    TempDir m_folder;
    std::unique_ptr<CTestPackage> m_package;
    std::unique_ptr<CDataManager> m_manager;
};

Module& TheModule() {
    static Module module;
    return module;
}

void CheckListMessage(FuzzInput& input) {
    Module& module = TheModule();
    CDataManager& manager = module.Manager();
    const uint16_t id = kIds[input.Byte() % (sizeof kIds / sizeof kIds[0])];
    const uint32_t process = kProcesses[input.Byte() % 2];
    CMessage message(id, CDataManager::kModuleId, 0, 0);
    message.SetSource(0x38, process, 0xA0A0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    manager.HandleMessage(message);
    if (id == DM_Disconnect) {
        module.Greet(process);
    }
    auto& merges = static_cast<CDMMergeList&>(*manager.GetList(CDataManager::ListSlot::Merges));
    manager.OnTimer();
    CVxBuffer full(256);
    merges.WriteFullData(full);
    full.Rewind();
    uint32_t count = 0;
    full.GetUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
        CBaseMerge merge;
        uint32_t mergeId = 0;
        full.GetUInt32(mergeId);
        merge.Serialize(full, true);
        FUZZ_CHECK(!full.Failed());
        FUZZ_CHECK(mergeId < merges.GetNextId());
        FUZZ_CHECK(merges.Find(mergeId) != nullptr);
    }
}

void CheckCompetitorMessage(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    static CDMRecordClients clients(manager);
    static CDMCompetitorContainer container(0x40000001, manager, clients, true);
    const uint16_t ids[] = {DM_AddCompetitor, DM_ModifyCompetitor, DM_DeleteCompetitor};
    CMessage message(ids[input.Byte() % 3], CDataManager::kModuleId, 0, 0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    container.HandleMessage(message);
    std::set<uint32_t> numbers;
    for (CBaseCompetitor* c = container.GetCompetitors().GetFirst(); c != nullptr;
         c = container.GetCompetitors().GetNext()) {
        FUZZ_CHECK(c->GetId() < container.GetNextId());
        std::set<uint32_t> own;
        for (size_t i = 0; i < c->GetTransponders().size(); ++i) {
            const uint32_t code = c->GetTransponders()[i];
            const uint32_t number = c->GetTransponderAt(i);
            if (code != 0xFFFFFFFF && number != 0 && own.insert(number).second) {
                FUZZ_CHECK(numbers.insert(number).second);
            }
        }
    }
}

// The list's file written, loaded, and when it loaded, saved and loaded again.
template <typename List>
void RoundTripFile(const std::string& bytes) {
    CDataManager& manager = TheModule().Manager();
    CDataFolder& folder = manager.GetDataFolder();
    List list(manager);
    const std::string path = folder.PathOf(list.GetFileForm().fileName);
    CVxBuffer content(static_cast<uint32_t>(bytes.size() + 1));
    content.PutBytes(bytes.data(), bytes.size());
    FUZZ_CHECK(folder.WriteWhole(path, content) == 0);
    if (!folder.LoadList(list)) {
        return;
    }
    CVxBuffer first(256);
    list.WriteFullData(first);
    list.SetRefusedFile(false);
    FUZZ_CHECK(folder.SaveList(list, true));
    List again(manager);
    FUZZ_CHECK(folder.LoadList(again));
    CVxBuffer second(256);
    again.WriteFullData(second);
    FUZZ_CHECK(first.GetLength() == second.GetLength());
    FUZZ_CHECK(std::equal(first.GetData(), first.GetData() + first.GetLength(), second.GetData()));
}

void CheckListFile(FuzzInput& input) {
    const uint8_t list = input.Byte() % 3;
    const std::string bytes = input.Rest();
    if (list == 0) {
        RoundTripFile<CDMMergeList>(bytes);
    } else if (list == 1) {
        RoundTripFile<CDMTxTranslationList>(bytes);
    } else {
        RoundTripFile<CDMChampionshipList>(bytes);
    }
}

std::string Seed(Kind kind, const std::string& choices, const CVxBuffer& body) {
    return std::string(1, static_cast<char>(kind)) + choices +
           std::string(reinterpret_cast<const char*>(body.GetData()), body.GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    CBaseMerge merge;
    merge.SetName("Final");
    merge.SetValue(1);
    CVxBuffer added(64);
    merge.Serialize(added, false);
    seeds.push_back(Seed(kListMessage, std::string("\x00\x00", 2), added));
    CVxBuffer open(16);
    open.PutUInt32(0x20000000);
    seeds.push_back(Seed(kListMessage, std::string("\x05\x01", 2), open));
    CVxBuffer rows(128);
    rows.PutUInt32(0x20000000).PutUInt32(1);
    CBaseMergeRow row;
    row.SetNumber("7");
    row.Serialize(rows, false);
    seeds.push_back(Seed(kListMessage, std::string("\x02\x00", 2), rows));
    CVxBuffer announcement(64);
    announcement.PutUInt32(0x20000000).PutUInt32(0).PutInt64(0).PutUInt8(1).PutString("Go");
    seeds.push_back(Seed(kListMessage, std::string("\x07\x00", 2), announcement));
    CVxBuffer championship(64);
    championship.PutUInt32(0).PutString("<c/>").PutString("Cup").PutString("");
    seeds.push_back(Seed(kListMessage, std::string("\x0D\x00", 2), championship));
    CVxBuffer translation(64);
    translation.PutUInt32(42).PutString("Car 42");
    seeds.push_back(Seed(kListMessage, std::string("\x0A\x01", 2), translation));

    CVxBuffer competitors(128);
    competitors.PutUInt32(2);
    for (uint32_t transponder : {100u, 100u}) {
        CDMCompetitor competitor;
        competitor.SetTransponders({transponder, 0x20000000 | transponder});
        competitor.Serialize(competitors, false);
    }
    seeds.push_back(Seed(kCompetitorMessage, std::string(1, 0), competitors));

    CVxBuffer mergesFile(128);
    mergesFile.PutUInt32(0x05090000).PutUInt32(0);
    seeds.push_back(Seed(kListFile, std::string(1, 0), mergesFile));
    CVxBuffer translationsFile(64);
    translationsFile.PutUInt32(0x04020000).PutUInt32(1).PutUInt32(5).PutString("caf\xE9");
    seeds.push_back(Seed(kListFile, std::string(1, 1), translationsFile));
    CVxBuffer championshipsFile(64);
    championshipsFile.PutUInt32(0x05090000).PutUInt32(1).PutUInt32(3).PutUInt8(0);
    championshipsFile.PutString("a").PutString("b").PutString("c");
    seeds.push_back(Seed(kListFile, std::string(1, 2), championshipsFile));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    switch (input.Byte() % kKinds) {
        case kListMessage:
            CheckListMessage(input);
            break;
        case kCompetitorMessage:
            CheckCompetitorMessage(input);
            break;
        default:
            CheckListFile(input);
            break;
    }
    return 0;
}
