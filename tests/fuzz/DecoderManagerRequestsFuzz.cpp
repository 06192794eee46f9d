// Feeds a run of console requests to module 3 whose connector works on a simulated appliance:
// each request is a byte that picks its id (the top bit: from another process), a length byte
// and that many payload bytes, and the SDK's waiting reports are processed after each. Nothing a
// console sends may crash the module or read outside a message, and no report to the clients
// may carry the appliance password.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/Clock.h"
#include "core/kernel/Message.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "server/appliance/SimulatorScenario.h"
#include "tests/fuzz/FuzzTarget.h"

using namespace DecoderManagerMessageIds;

namespace {

// The position in this table is what an input byte selects, so reordering or inserting entries
// changes the meaning of saved inputs. The top bit of the pick is taken, so entries beyond 128
// could not be reached.
constexpr uint16_t kIds[] = {
    VDM_Connect,           VDM_Disconnect,          VDM_PortList,         VDM_PortAdded,
    VDM_ClosePort,         VDM_GetDecoders,         VDM_DecoderChanged,   VDM_AssignDecoder,
    VDM_DeleteDevice,      VDM_RestorePassings,     VDM_CreateQuarnet,    VDM_ApplianceState,
    VDM_GetAppliances,     VDM_ConnectionState,     VDM_ConnectAppliance, VDM_DisconnectAppliance,
    VDM_ReadCompetitors,   VDM_WriteTransponders,   VDM_ReadTransponders, VDM_SetSportType,
    VDM_GetSystemSetupPicture, VDM_OnboardMessage,  VDM_ExportCompetitor, VDM_Message0x0141,
    VDM_SimulatedPassing,  VDM_Message0x0143,       VDM_SetIOEvents,      VDM_GetIOEvents,
    VDM_Message0x0146,     VDM_GetIOTerminals,      VDM_ProcessSdk,       VDM_PowerOffDecoder};
constexpr size_t kIdCount = sizeof(kIds) / sizeof(kIds[0]);
// The references agree with each other: device 5001 and the passing use loop 1, and device 9001
// names base station 7, which belongs to group 1. CheckSent's caller stops at once if this text
// does not parse.
constexpr const char* kScenario = R"({
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}, {"id": 5002, "type": 51},
                {"id": 9001, "type": 53, "baseStation": 7}],
    "loops": [{"id": 1}, {"id": 2, "present": false}],
    "baseStationGroups": [{"id": 1}], "baseStations": [{"id": 7, "group": 1}],
    "ioTerminals": [{"id": 1, "name": "Flags"}],
    "traffic": [{"at": -10, "passing": {"loop": 1, "transponder": 1234}}]})";

// A report to the clients: an appliance state names no password.
void CheckSent(const CMessage& message) {
    if (message.GetId() != VDM_ApplianceState) {
        return;
    }
    // Reading moves a buffer's position, so the strings are taken from a copy and the const
    // message stays as it was. The extra byte keeps the capacity above zero for an empty message.
    CVxBuffer copy(message.GetLength() + 1);
    copy.PutBytes(message.GetData(), message.GetLength());
    copy.Rewind();
    std::string text;
    // The password is the fourth string; the three before it are read only to get past them.
    for (int i = 0; i < 3; ++i) {
        copy.GetString(text);
    }
    copy.GetString(text);
    // Without this, a report too short to hold four strings could pass as one with an empty
    // password.
    FUZZ_CHECK(!copy.Failed());
    FUZZ_CHECK(text.empty());
}

// The seed of one request: its pick, its length and its payload.
std::string Record(size_t pick, const CVxBuffer& payload) {
    // The length byte and the appended bytes are cut by the same mask, so they always agree: a
    // payload of 300 bytes would be recorded as 44 bytes with length 44.
    std::string record(1, static_cast<char>(pick));
    record += static_cast<char>(payload.GetLength() & 0xFF);
    record.append(reinterpret_cast<const char*>(payload.GetData()), payload.GetLength() & 0xFF);
    return record;
}

// Turns an id into the byte that selects it, so the seeds follow the table when it changes.
// VDM_ConnectAppliance gives 14. An id that is not in the table gives 0, the pick of VDM_Connect.
size_t PickOf(uint16_t id) {
    for (size_t i = 0; i < kIdCount; ++i) {
        if (kIds[i] == id) {
            return i;
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<SimulatorScenario> scenario = SimulatorScenario::Parse(kScenario, error);
    FUZZ_CHECK(scenario.has_value());
    // The appliance is shared by pointer, so every SDK object the factory makes works on the same
    // one, and its state outlives any single SDK object.
    auto appliance = std::make_shared<CSimulatedAppliance>(std::move(*scenario), CClock::Current());
    CVirtualDecoderManager module([appliance](CKTXConnectorInterface::Owner& owner) {
        return std::make_unique<CKTXConnector>(
            owner, [appliance](CBaseModule&) { return std::make_unique<CSimulatedSdk>(appliance); });
    });
    CBaseModule::KernelHooks hooks;
    // Outgoing messages are checked here and then dropped; 1 is returned for each.
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage> message) {
        CheckSent(*message);
        return 1u;
    };
    hooks.threadSendMessage = [](std::unique_ptr<CMessage>) {};
    // No setting is ever found, so the module runs on its own fallbacks and the outcome does not
    // depend on stored configuration.
    hooks.kernelGetSetting = [](const std::string&, std::string& value, const std::string& fallback) {
        value = fallback;
        return false;
    };
    hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
    // The hooks are bound before OnStart so that anything sent while starting is checked as well.
    module.Bind(reinterpret_cast<CModuleContainer*>(&module), CVirtualDecoderManager::kModuleId,
                std::move(hooks));
    module.OnStart();

    FuzzInput input(data, size);
    CMessage process(VDM_ProcessSdk, CVirtualDecoderManager::kModuleId, 0, 0);
    while (!input.Empty()) {
        const uint8_t pick = input.Byte();
        const std::string payload = input.Bytes(input.Byte());
        CMessage request(kIds[(pick & 0x7F) % kIdCount], CVirtualDecoderManager::kModuleId, 1, 0);
        request.SetSource(0x38, 4000, 0x1234);
        request.SetFromLink((pick & 0x80) != 0);
        request.PutBytes(payload.data(), payload.size());
        // Writing leaves the position at the end; the module has to read from the first byte.
        request.Rewind();
        // A reply comes back as the return value and not through the send hook, so it needs its
        // own check.
        std::unique_ptr<CMessage> reply = module.HandleMessage(request);
        if (reply) {
            CheckSent(*reply);
        }
        // Processing after every request lets the SDK's reports to one request be handled before
        // the next arrives.
        module.HandleMessage(process);
        module.OnTimer();
    }
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    CVxBuffer greeting(64);
    VdmConnect connect;
    connect.WriteTo(greeting);
    CVxBuffer login(64);
    login.PutString("j6").PutString("10.0.0.1").PutString("tramox").PutString("quarp");
    login.PutUInt8(1).PutInt32(1);
    CVxBuffer empty(4);
    CVxBuffer restore(64);
    restore.PutUInt32(2).PutUInt32(1).PutUInt32(1).PutUInt32(0).PutUInt32(5);
    CVxBuffer flags(64);
    flags.PutInt32(1).PutInt32(1);
    // Eight words follow the two integers, 40 bytes in all, which fits the buffer of 64.
    for (uint32_t input = 0; input < 8; ++input) {
        flags.PutUInt32(input);
    }
    // Greeting and login come first so that the requests appended to them meet a module that has
    // already been asked to connect.
    const std::string connected = Record(PickOf(VDM_Connect), greeting) +
                                  Record(PickOf(VDM_ConnectAppliance), login);
    // The fourth seed disconnects and logs in again. The last one sends the login without a
    // greeting and with the top bit set, so its first byte is 14 | 0x80 = 0x8E.
    return {
        connected,
        connected + Record(PickOf(VDM_RestorePassings), restore) +
            Record(PickOf(VDM_ApplianceState), empty),
        connected + Record(PickOf(VDM_SetIOEvents), flags) +
            Record(PickOf(VDM_GetIOEvents), empty) + Record(PickOf(VDM_GetIOTerminals), empty),
        connected + Record(PickOf(VDM_DisconnectAppliance), empty) +
            Record(PickOf(VDM_ConnectAppliance), login),
        Record(PickOf(VDM_ConnectAppliance) | 0x80, login),
    };
}
