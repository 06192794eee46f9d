// What the result manager reads from its clients: greetings, snapshot requests, opens and
// closes, result requests, view and control messages, and whatever it forwards to the data
// manager. Input: runs of messages, each a choice of id and sender and a payload. A message
// never crashes the module and never changes its mirror of the data manager's records (clients
// change records only through the data manager); a greeting answered with the greeting carries
// the host name, and a snapshot reads back whole in a console's store.
#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "server/results/RMRun.h"
#include "server/results/ResultManager.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One result manager, built on first use and kept for the whole process, is fed client messages
// decoded from the input bytes. Its records come from a start-up exchange in which the harness
// itself speaks for the data manager. Shape condenses those records into a string taken once per
// input and compared after each message. Snapshot replies are loaded into a separate store by
// CheckSnapshot. Client state carries over between the messages of one input, so their order
// matters, and a reset message ends each input.
class CFuzzRun : public CRMRun {
public:
    using CRMRun::CRMRun;
    void ScheduleRecalculation() override {}
    std::unique_ptr<CMessage> HandleResultRequest(CMessage&) override { return nullptr; }
};

// Input bytes pick an entry by position modulo the 19 entries: 21 gives 21 % 19 = 2,
// RM_GetAllData. The seeds below name positions 0, 1, 2, 3 and 5 directly, so reordering the list
// changes what they send, and changing its length makes stored inputs decode differently.
const uint16_t kIds[] = {RM_Hello,        DM_Disconnect,    RM_GetAllData,
                         DM_OpenEvent,    DM_CloseEvent,    DM_OpenRun,
                         DM_CloseRun,     DM_OpenMerge,     DM_GetPassings,
                         DM_RefreshRun,   RM_LapRows,       RM_LapRowAdded,
                         RM_ViewList,     RM_ViewSubscribe, RM_RecalculateAll,
                         RM_ResetClients, DM_SetSetting,    DM_AddTrack,
                         0x0099};
// The last entry is the module's own id, so messages that seem to come from itself are tried too.
const uint16_t kSenders[] = {0x38, 0x39, CResultManager::kModuleId};

// OnModuleInfo and every message from FromDataManager must carry the same process number. Client
// messages use 7 instead, which keeps the two origins apart.
constexpr uint32_t kServerProcess = 1;

class Module {
public:
    Module() {
        // The package takes its data folder from the variable when it is made.
        setenv("TRAMOX_DATA", m_folder.Path().c_str(), 1);
        // Made in the body because a member initialiser would run before the variable is set.
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
        m_manager = std::make_unique<CResultManager>(CResultManager::MirrorOf<CFuzzRun>());
        CBaseModule::KernelHooks hooks;
        // Messages the module sends by itself are destroyed here. Only replies returned from
        // HandleMessage are examined.
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CResultManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        const uint64_t computer = m_manager->GetData()->GetOwnComputer();
        m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, computer, 1);
        // The data manager is announced first, then it answers the greeting, then it delivers its
        // records.
        FromDataManager(DM_Connected,
                        [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        // One event and one run with known ids let the seeds name records that exist, and one
        // setting gives Shape a value to watch.
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Club race"}};
        set.runs = {{0x40000001, 0x2}};
        set.settings = {{"set_best_in_pit", "0"}};
        FromDataManager(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        // Without this check a failed start-up would go unnoticed, and the later comparisons would
        // run over a mirror that was never filled.
        FUZZ_CHECK(m_manager->IsDataReady());
    }
    CResultManager& Manager() { return *m_manager; }

private:
    // Calls the writer at once, so lambdas may capture locals by reference. The buffer has to be
    // rewound after writing, or the handler would start reading behind the payload.
    void FromDataManager(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, kServerProcess,
                          m_manager->GetData()->GetOwnComputer());
        write(message);
        message.Rewind();
        m_manager->HandleMessage(message);
    }

    // Members are destroyed in reverse order: the manager goes first, while its package and the
    // data folder still exist.
    TempDir m_folder;
    std::unique_ptr<CTestPackage> m_package;
    std::unique_ptr<CResultManager> m_manager;
};

Module& TheModule() {
    static Module module;
    return module;
}

// What a client could change if the module let it: the counts of the mirror's records and the
// settings.
std::string Shape(CData& data) {
    // Counts are joined with slashes so that neighbours cannot blur: 1 and 11 give "1/11", while
    // 11 and 1 give "11/1". Settings are compared by value, records only by number.
    CParameters settings;
    data.GetSettings(settings);
    std::string shape =
        std::to_string(data.GetTrackCount()) + "/" + std::to_string(data.GetEventCount()) + "/" +
        std::to_string(data.GetRunCount()) + "/" + std::to_string(data.GetMergeCount()) + "/" +
        std::to_string(data.GetTxTranslationCount()) + "/" +
        std::to_string(data.GetChampionshipCount());
    // The settings object keeps the position of this walk itself, and an empty key ends it.
    for (std::string key = settings.GetFirstKey(); !key.empty(); key = settings.GetNextKey())
        shape += "|" + key + "=" + settings.GetStringValue(key);
    return shape;
}

// Plays the console's side: an unconnected store reads the reply from its start, creating records
// through the makers. These hold references to the local module and store, so nothing they create
// may outlive this function.
void CheckSnapshot(CMessage& snapshot) {
    FakeModule console;
    CDataComm<CTrack, Cevent, CRun, CMerge> comm(&console, nullptr);
    CData& data = comm.GetData();
    CData::RecordMakers makers;
    makers.track = [&] { return std::make_unique<CTrack>(&console, &data); };
    makers.event = [&] { return std::make_unique<Cevent>(&console, &data); };
    makers.run = [&] { return std::make_unique<CRun>(&console, &data); };
    makers.merge = [&] { return std::make_unique<CMerge>(&console, &data); };
    snapshot.Rewind();
    FUZZ_CHECK(data.ReadFullDataSet(snapshot, makers));
    FUZZ_CHECK(data.GetRunCount() == TheModule().Manager().GetData()->GetRunCount());
}

// Only the arguments that the id's form needs are used: kind and version for a greeting, kind as
// the setting's text, and record for all other ids, as four bytes.
std::string Payload(uint16_t id, uint32_t kind, uint32_t version, uint32_t record) {
    CVxBuffer buffer(64);
    if (id == RM_Hello) {
        DMGreeting{static_cast<int32_t>(kind), version}.WriteTo(buffer);
    } else if (id == DM_SetSetting) {
        DMSetting{"strength_low", std::to_string(kind)}.WriteTo(buffer);
    } else {
        buffer.PutUInt32(record);
    }
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // Each message: id choice, sender choice, payload length, payload.
    const auto message = [](uint8_t idIndex, uint8_t sender, const std::string& payload) {
        std::string bytes;
        bytes.push_back(static_cast<char>(idIndex));
        bytes.push_back(static_cast<char>(sender));
        // The length is a single byte, so a payload may have at most 255 bytes. A longer one would
        // wrap, and its tail would be decoded as further messages.
        bytes.push_back(static_cast<char>(payload.size()));
        return bytes + payload;
    };
    std::vector<std::string> seeds;
    const size_t count = sizeof kIds / sizeof kIds[0];
    // Each id is sent twice: with its whole payload from the first sender, and cut in half from
    // the second. A four-byte record id is thus cut to two bytes, which covers short reads.
    for (uint8_t i = 0; i < count; ++i) {
        const std::string payload = Payload(kIds[i], 1, kResultManagerProtocol, 0x40000001);
        seeds.push_back(message(i, 0, payload));
        seeds.push_back(message(i, 1, payload.substr(0, payload.size() / 2)));
    }
    const std::string hello = message(0, 0, Payload(RM_Hello, 1, kResultManagerProtocol, 0));
    const std::string light = message(0, 1, Payload(RM_Hello, 0, kResultManagerProtocol, 0));
    // A snapshot is requested after a greeting of each kind, 1 from the first sender and 0 from
    // the second.
    seeds.push_back(hello + message(2, 0, ""));
    seeds.push_back(light + message(2, 1, ""));
    // One client greets, opens a run and an event that exist, and disconnects with both still
    // open.
    seeds.push_back(hello + message(5, 0, Payload(DM_OpenRun, 0, 0, 0x40000001)) +
                    message(3, 0, Payload(DM_OpenEvent, 0, 0, 0x80000001)) + message(1, 0, ""));
    // A greeting that carries the data manager's protocol number in place of the result manager's.
    seeds.push_back(message(0, 0, Payload(RM_Hello, 1, kDataManagerProtocol, 0)));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CResultManager& manager = TheModule().Manager();
    const std::string before = Shape(*manager.GetData());
    while (!input.Empty()) {
        // Id, sender and length are read in separate statements, which fixes the order of the
        // bytes to the one the seeds are written in.
        const uint16_t id = kIds[input.Byte() % (sizeof kIds / sizeof kIds[0])];
        const uint16_t sender = kSenders[input.Byte() % (sizeof kSenders / sizeof kSenders[0])];
        const std::string payload = input.Bytes(input.Byte());
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(sender, 7, 0xA0A0);
        message.PutBytes(payload.data(), payload.size());
        message.Rewind();
        std::unique_ptr<CMessage> reply = manager.HandleMessage(message);
        // Goes by the reply's id, so a snapshot is checked whichever request produced it.
        if (reply && reply->GetId() == RM_GetAllData)
            CheckSnapshot(*reply);
        // Both ids are compared because a greeting may also get another answer or none, and then
        // there is no host name to read.
        if (reply && id == RM_Hello && reply->GetId() == RM_Hello) {
            reply->Rewind();
            DMGreetingAnswer answer;
            FUZZ_CHECK(answer.ReadFrom(*reply));
            FUZZ_CHECK(answer.hostName == CPackage::Current()->GetHostName());
        }
        // Checked inside the loop, so a failure stops at the very message that changed the mirror.
        FUZZ_CHECK(Shape(*manager.GetData()) == before);
    }
    // The next input starts without clients.
    CMessage reset(RM_ResetClients, CResultManager::kModuleId, 0, 0);
    // Uses the same process and computer as the fuzzed messages.
    reset.SetSource(0x38, 7, 0xA0A0);
    manager.HandleMessage(reset);
    return 0;
}
