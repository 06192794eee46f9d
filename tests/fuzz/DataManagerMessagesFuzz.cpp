// Feeds arbitrary data-manager messages to a connected data store, as a server (or whatever
// claims to be one) could send them: the first two bytes pick the message, the rest is its
// payload. The store must refuse what it cannot read and never crash or read past a message.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyRun.h"

namespace {

constexpr uint64_t kComputer = 0xA0A0;

// An owner that drops whatever the store sends.
class SilentModule : public CBaseModule {
public:
    SilentModule() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        Bind(reinterpret_cast<CModuleContainer*>(this), 0x20, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
};

using Store = CDataComm<CTrack, Cevent, CRun, CMerge>;

std::unique_ptr<CMessage> FromServer(uint16_t id) {
    auto message = std::make_unique<CMessage>(id, 0x20, 0, 0);
    message->SetSource(kDataManagerModule, 1, kComputer);
    return message;
}

// Every id the store reads, so that most inputs reach a reader.
constexpr uint16_t kIds[] = {
    DM_Connected,       DM_Disconnect,        DM_DataReset,          DM_ConnectAck,
    DM_CreateBackup,    DM_Progress,          DM_AddField,           DM_DeleteField,
    DM_ModifyField,     DM_TrackList,         DM_AddTrack,           DM_ModifyTrack,
    DM_AddTimeline,     DM_DeleteTimeline,    DM_AddSection,         DM_ModifySection,
    DM_AddTrackRecord,  DM_EventList,         DM_AddEvent,           DM_ModifyEvent,
    DM_OpenEvent,       DM_RunList,           DM_AddRun,             DM_ModifyRun,
    DM_AddRange,        DM_ModifyRange,       DM_DeleteRange,        DM_AddAnnouncement,
    DM_OpenRun,         DM_MergeList,         DM_AddMerge,           DM_ModifyMerge,
    DM_AddMergeRow,     DM_OpenMerge,         DM_AddCompetitor,      DM_ModifyCompetitor,
    DM_DeleteCompetitor, DM_GetPassings,      DM_AddPassings,        DM_ModifyPassings,
    DM_AddTxTranslation, DM_ModifyTxTranslation, DM_DeleteTxTranslation, DM_AddChampionship,
    DM_ModifyChampionship, DM_DeleteChampionship, DM_SetSetting,     DM_SettingValue,
    DM_DeleteSetting,   DM_ImportRunData,     DM_ExportRunData,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    SilentModule module;
    Store store(&module, nullptr);
    CData& connection = store.GetData();
    connection.SetOwnComputer(kComputer);
    connection.Connect(kDataManagerModule, kDataManagerProtocol, 1);
    connection.OnServerConnection(kDataManagerModule, 1, kComputer, true);
    auto greeting = FromServer(DM_Connected);
    DMGreetingAnswer{"server"}.WriteTo(*greeting);
    greeting->Rewind();
    store.HandleMessage(*greeting);
    // One started run that follows its passings, so run messages reach a record.
    auto run = FromServer(DM_AddRun);
    CModifyRun record;
    record.SetId(0x40000001);
    record.SetFlags(CBaseRun::kFlagStarted);
    WriteVxObject(*run, record);
    run->Rewind();
    store.HandleMessage(*run);

    const uint16_t id = kIds[(data[0] | (data[1] << 8)) % (sizeof kIds / sizeof kIds[0])];
    auto message = FromServer(id);
    message->PutBytes(data + 2, size - 2);
    message->Rewind();
    store.HandleMessage(*message);
    return 0;
}
