// Feeds a run of messages to the J6 data manager (module 19) started beside a decoder manager and
// a result manager whose current run it follows: each message is a byte that picks its sender and
// id (the top bit: over a link), a 16-bit length and that many payload bytes. Nothing a console,
// module 3 or module 5 sends may crash the module or read outside a message; every onboard
// message it asks module 3 to send reads back whole with a sequence number of 0 to 7, and every
// current flag is one of 0 to 5.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "server/appliance/J6DataConnector.h"
#include "server/appliance/J6DataManager.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

using namespace DecoderManagerMessageIds;
using namespace J6DataMessageIds;

namespace {

// Module number the console's messages come from. Deliver compares the source with it to choose
// which sender numbers to stamp on a message.
constexpr uint16_t kConsole = 56;
constexpr uint16_t kDecoderManager = CJ6DataManager::kDecoderManager;
constexpr uint16_t kResultManager = CJ6DataManager::kResultManager;
// Messages with this id skip CheckSent in the send hook.
constexpr uint16_t kLogItem = 0x3A;

// One sender and message id that an input may choose. Fixing the pairs keeps each id with the
// module that the target lets send it.
struct Pick {
    uint16_t source;
    uint16_t id;
};

// A pick byte selects an entry by position, so inserting or reordering entries changes what stored
// inputs mean. Seeds follow by themselves, because Record looks the position up. The table must
// stay within 128 entries, since the top bit of the pick byte is the link mark.
constexpr Pick kPicks[] = {
    {kConsole, J6D_SetOnboardFeed},        {kConsole, J6D_SetCompetitorExport},
    {kConsole, J6D_SetPassingTrigger},     {kConsole, J6D_OnboardFeedState},
    {kConsole, J6D_CompetitorExportState}, {kConsole, J6D_PassingTriggerState},
    {kConsole, 0x0250},                    {kDecoderManager, VDM_OnboardReply},
    {kDecoderManager, VDM_OnboardStatus},  {kDecoderManager, VDM_GpsPosition},
    {kDecoderManager, VDM_Passings},       {kDecoderManager, VDM_DecoderAdded},
    {kDecoderManager, VDM_DecoderChanged}, {kDecoderManager, VDM_Connect},
    {kResultManager, RM_ViewSubscribe},    {kResultManager, RM_ViewAllRows},
    {kResultManager, RM_ViewRowsAdded},    {kResultManager, RM_ViewRowsModified},
    {kResultManager, RM_ViewRowsRemoved},  {kResultManager, RM_ViewRelease},
    {kResultManager, DM_ConnectAck},       {kResultManager, DM_ModifyRun},
};
constexpr size_t kPickCount = sizeof(kPicks) / sizeof(kPicks[0]);

// What module 19 asks of module 3 must be what module 3 can read.
void CheckSent(const CMessage& message) {
    // Only traffic addressed to module 3 has a form to check here; the rest passes unread.
    if (message.GetDestinationModule() != kDecoderManager) {
        return;
    }
    // The message is const and is still to be read by others, so a copy is read in its place. The
    // extra byte keeps the requested size above zero when the message is empty.
    CVxBuffer copy(message.GetLength() + 1);
    copy.PutBytes(message.GetData(), message.GetLength());
    copy.Rewind();
    if (message.GetId() == VDM_OnboardMessage) {
        OnboardMessage onboard;
        // Key and kind come before the header and are read here, because the kind decides which
        // reader takes the remainder.
        copy.GetInt64(onboard.key).GetUInt16(onboard.kind);
        FUZZ_CHECK(onboard.ReadHeader(copy));
        switch (onboard.kind) {
            case OnboardMessage::kLap:
                FUZZ_CHECK(onboard.ReadKind256(copy));
                break;
            case OnboardMessage::kGap:
                FUZZ_CHECK(onboard.ReadKind257(copy));
                break;
            default:
                // A kind that is neither lap nor gap has to be the personal one, so an unknown
                // kind fails here and not in the reader.
                FUZZ_CHECK(onboard.kind == OnboardMessage::kPersonal);
                FUZZ_CHECK(onboard.ReadKind258(copy));
                break;
        }
        // A message with bytes left over fails just like one that is too short.
        FUZZ_CHECK(copy.GetPosition() == copy.GetLength());
        FUZZ_CHECK(onboard.sequenceNumber <= 7);
        FUZZ_CHECK(onboard.secondTime == CJ6DataConnector::kValidityUs);
    } else if (message.GetId() == VDM_CurrentFlag) {
        // Starting at -1 puts an untouched value outside the accepted range of 0 to 5.
        int32_t flag = -1;
        copy.GetInt32(flag);
        FUZZ_CHECK(!copy.Failed() && flag >= 0 && flag <= 5);
    }
}

// Module 19 started with a console, module 3 and module 5 of its server, the run current.
class Session {
public:
    // Takes the module through its whole start: hooks, binding, start, the three peers, then the
    // answers of module 3 and module 5. Inputs therefore meet a module that already has a current
    // run, and whatever it sends along the way is checked too.
    Session() {
        CBaseModule::KernelHooks hooks;
        // The hook owns the message and frees it on return, so the check has to happen inside the
        // call. Nothing is passed on, and each send reports 1.
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage> message) {
            if (message->GetId() != kLogItem) {
                CheckSent(*message);
            }
            return 1u;
        };
        // The value is filled in either way, with the fallback when the key is missing; the result
        // tells whether the key was found.
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string& fallback) {
            const auto found = m_settings.find(key);
            value = found != m_settings.end() ? found->second : fallback;
            return found != m_settings.end();
        };
        hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
            m_settings[key] = value;
            return true;
        };
        // The hooks are moved into the module here, so all of them must be set before this call.
        module.Bind(reinterpret_cast<CModuleContainer*>(&module), CJ6DataManager::kModuleId,
                    std::move(hooks));
        module.OnStart();
        // Deliver stamps messages with these same numbers: 4000 and 0x1234 for the console, 77 and
        // 0xA0A0 for both managers. Change them in both places.
        module.OnModuleInfo(kConsole, 4000, 0x1234, 1);
        module.OnModuleInfo(kDecoderManager, 77, 0xA0A0, 1);
        module.OnModuleInfo(kResultManager, 77, 0xA0A0, 1);
        CVxBuffer reply(64);
        VdmConnectReply answer;
        answer.WriteTo(reply);
        Deliver(kDecoderManager, VDM_Connect, Content(reply), false);
        CVxBuffer greeting(64);
        DMGreetingAnswer{"timing-host"}.WriteTo(greeting);
        Deliver(kResultManager, DM_Connected, Content(greeting), false);
        // One event and one run with the started flag, so that there is a run to follow.
        CVxBuffer data(4096);
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Club race"}};
        set.runs = {{0x40000001, CBaseRun::kFlagStarted}};
        set.WriteTo(data);
        Deliver(kResultManager, DM_ConnectAck, Content(data), false);
    }
    // Hands a payload straight to the module as if it came from the given source. A returned
    // answer does not pass through the send hook, so it is checked here as well.
    void Deliver(uint16_t source, uint16_t id, const std::string& payload, bool fromLink) {
        CMessage message(id, CJ6DataManager::kModuleId, 0, 0);
        message.SetSource(source, source == kConsole ? 4000 : 77,
                          source == kConsole ? 0x1234 : 0xA0A0);
        message.SetFromLink(fromLink);
        message.PutBytes(payload.data(), payload.size());
        message.Rewind();
        std::unique_ptr<CMessage> answer = module.HandleMessage(message);
        if (answer) {
            CheckSent(*answer);
        }
    }
    void Deliver(uint16_t source, uint16_t id, const Bytes& payload, bool fromLink) {
        Deliver(source, id, std::string(payload.begin(), payload.end()), fromLink);
    }

    // Finds an attached view by name, or gives -1. The view payloads of the seeds begin with this
    // id.
    int32_t ViewId(const std::string& name) {
        for (const CVxView* view : module.GetConnector()->GetAttachedViews()) {
            if (view->GetName() == name) {
                return view->GetId();
            }
        }
        return -1;
    }

private:
    // Before the module: it saves its switches as it goes.
    std::map<std::string, std::string> m_settings;

public:
    // Declared before the module, so it is made first and destroyed last.
    CKernelTestEnvironment environment;
    CJ6DataManager module;
};

// The seed of one message: its pick, its length and its payload.
std::string Record(uint16_t source, uint16_t id, const Bytes& payload) {
    // A pair that is not in kPicks leaves the pick at 0, which is the console's
    // J6D_SetOnboardFeed. Add a pair to the table before making a seed of it.
    size_t pick = 0;
    for (size_t i = 0; i < kPickCount; ++i) {
        if (kPicks[i].source == source && kPicks[i].id == id) {
            pick = i;
        }
    }
    std::string record(1, static_cast<char>(pick));
    // The length goes low byte first, as the target reads it: 300 bytes give 0x2C, 0x01. Only 16
    // bits are kept, so a payload must not exceed 65535 bytes.
    record += static_cast<char>(payload.size() & 0xFF);
    record += static_cast<char>((payload.size() >> 8) & 0xFF);
    record.append(payload.begin(), payload.end());
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new session for each input, so that a failure depends on that input's messages alone and
    // replays.
    Session session;
    FuzzInput input(data, size);
    while (!input.Empty()) {
        const uint8_t pick = input.Byte();
        // Missing bytes read as 0 and a payload stops at the end of the input, so a cut record is
        // still delivered. The single byte 0x07 becomes an empty VDM_OnboardReply.
        size_t length = input.Byte();
        length |= static_cast<size_t>(input.Byte()) << 8;
        const std::string payload = input.Bytes(length);
        // With 22 entries, 0x8E gives 0x0E, entry 14, RM_ViewSubscribe, and its top bit marks it
        // as coming over a link.
        const Pick& chosen = kPicks[(pick & 0x7F) % kPickCount];
        session.Deliver(chosen.source, chosen.id, payload, (pick & 0x80) != 0);
    }
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    // Started only to learn the view ids. They are written into the seeds as numbers, so a seed
    // reaches its view only while the target's own session gives out the same ids.
    Session session;
    using namespace ViewMessages;
    const int32_t results = session.ViewId("lgView_Results");
    const int32_t runInfo = session.ViewId("lgView_RunInfo");
    const int32_t competitors = session.ViewId("lgView_Competitors");
    FUZZ_CHECK(results >= 0 && runInfo >= 0 && competitors >= 0);
    // The cells that resultRow builds follow these seven columns in order and type; change both
    // together.
    const std::string resultColumns =
        Record(kResultManager, RM_ViewSubscribe,
               WireBytes()
                   .I32(results)
                   .Append(ColumnBlock({}, {{9, "lgHeader_Car_Transponders", "T"},
                                            {1, "lgHeader_Laps", "L"},
                                            {1, "lgHeader_PosInClass", "P"},
                                            {6, "lgHeader_GapBehind", "G"},
                                            {4, "lgHeader_LastTm", "T"},
                                            {0, "lgHeader_LastPassingTimeline", "I"},
                                            {4, "lgHeader_LastPassingTime", "Y"}}))
                   .Get());
    // The last passing time grows by 60,000,000 a lap, the same as the lap time shown as 1:00.000:
    // 3 laps give 180,000,000. The LL suffix keeps the product out of 32-bit arithmetic.
    const auto resultRow = [](int32_t id, uint32_t transponder, int32_t laps) {
        return Row(id, 0,
                   Cat({TransponderCell({transponder}, std::to_string(transponder)),
                        IntegerCell(laps), IntegerCell(id), DiffCell(1'000'000, ""),
                        TimeCell(60'000'000, "1:00.000", 3), DWordCell(0x0101),
                        TimeCell(laps * 60'000'000LL, "")}));
    };
    // The second row carries transponder 0, beside two rows with real-looking codes.
    const std::string resultRows =
        Record(kResultManager, RM_ViewAllRows,
               WireBytes()
                   .I32(results)
                   .Append(Update({}, {resultRow(1, 1001, 3), resultRow(2, 0, 2),
                                       resultRow(3, 1003, 1)}))
                   .Get());
    // Row 1 goes from 3 laps to 4, so its last passing time moves from 180,000,000 to 240,000,000.
    const std::string nextLap =
        Record(kResultManager, RM_ViewRowsModified,
               WireBytes().I32(results).Append(Update({}, {resultRow(1, 1001, 4)})).Get());
    const std::string flags =
        Record(kResultManager, RM_ViewSubscribe,
               WireBytes()
                   .I32(runInfo)
                   .Append(ColumnBlock({}, {{1, "lgHeader_Flag", "F"},
                                            {1, "lgHeader_FlagSpecial", "S"},
                                            {1, "lgHeader_LapsToGo", "L"}}))
                   .Get()) +
        Record(kResultManager, RM_ViewAllRows,
               WireBytes()
                   .I32(runInfo)
                   .Append(Update({}, {Row(1, 0, Cat({IntegerCell(1), IntegerCell(2),
                                                      IntegerCell(5)}))}))
                   .Get());
    // Switches the export on before the rows arrive. The transponder cell holds two codes, 7 and
    // 8, while its text names three with uneven spacing.
    const std::string exports =
        Record(kConsole, J6D_SetCompetitorExport, WireBytes().I32(1).Get()) +
        Record(kResultManager, RM_ViewSubscribe,
               WireBytes()
                   .I32(competitors)
                   .Append(ColumnBlock({}, {{9, "lgHeader_Car_Transponders", "T"},
                                            {0, "lgHeader_Main_Transponder", "M"},
                                            {3, "lgHeader_No", "N"}}))
                   .Get()) +
        Record(kResultManager, RM_ViewAllRows,
               WireBytes()
                   .I32(competitors)
                   .Append(Update({}, {Row(1, 0, Cat({TransponderCell({7, 8}, "7, 8,9"),
                                                      DWordCell(8), StringCell("12")}))}))
                   .Get());
    CBasePassing passing(1);
    passing.SetDecoderId(11);
    passing.SetTransponderCode(1001);
    CVxBuffer batch(256);
    batch.PutUInt32(0xFFFFFFFF).PutUInt32(1);
    // With false, Serialize writes the passing into the batch.
    passing.Serialize(batch, false);
    // The decoder message comes first and starts with 11, the decoder id the passing carries.
    const std::string triggers =
        Record(kDecoderManager, VDM_DecoderAdded,
               WireBytes().U32(11).Append(DecoderRecord(DecoderRecordValues{1, 12, 257})).Get()) +
        Record(kDecoderManager, VDM_Passings, Content(batch));
    // Within a seed the order counts: columns come before the rows that fill them, and rows before
    // their changes.
    return {
        resultColumns + resultRows + nextLap,
        flags + resultColumns + resultRows,
        exports,
        triggers,
        Record(kConsole, J6D_SetOnboardFeed, WireBytes().I32(2).Get()) +
            Record(kConsole, J6D_OnboardFeedState, {}) +
            Record(kDecoderManager, VDM_OnboardStatus, WireBytes().U32(1).U16(256).Get()),
    };
}
