// Feeds runs of messages to the comm clients of the decoder manager, the two-way manager, the J6
// data manager, the display manager, the feed modules and the file server, as if their server
// module had sent them. The readers must refuse what is short or corrupt without crashing,
// reading outside the message or allocating for a count the bytes cannot hold. What a payload
// type read, written and read again, writes the same; a display message refused as short leaves
// the displays and screen sets the client holds as they were.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DMComm.h"
#include "core/comm/DatafeedComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/DisplayComm.h"
#include "core/comm/DisplayMessageIds.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/FileObserver.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/J6DataMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "core/comm/TwoWayComm.h"
#include "core/comm/TwoWayMessage.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/comm/VandrelComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/BasePassing.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPort.h"
#include "core/model/Display.h"
#include "core/model/IOTerminal.h"
#include "core/model/KTXAppliance.h"
#include "core/model/ScreenSet.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

using namespace DecoderManagerMessageIds;
using namespace DisplayMessageIds;
using namespace FeedMessageIds;
using namespace FileServerMessageIds;
using namespace J6DataMessageIds;
using namespace TwoWayMessageIds;

namespace {

// The two computers differ, so the clients are told of a server that runs on another computer than
// their own.
constexpr uint64_t kLocalComputer = 0xA1A2;
constexpr uint64_t kServerComputer = 0xB1B2;
constexpr uint32_t kServerProcess = 77;

// The values index the table in IdsOf and the run strings in MakeFuzzSeeds, and they are the first
// byte of a record. The order must match the table, and kClientCount must stay last.
enum Client : uint8_t { kDecoders, kTwoWay, kJ6, kDisplays, kFeeds, kFiles, kClientCount };

// The server module of each client and the ids its client reads.
struct ClientIds {
    uint16_t module;
    // An input names an id by its place in this list. Inserting or reordering ids changes what
    // inputs saved earlier mean, while the seeds follow by themselves because Record looks the
    // place up.
    std::vector<uint16_t> ids;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The modulo keeps any byte inside the table.
const ClientIds& IdsOf(uint8_t client) {
    static const ClientIds table[kClientCount] = {
        {3,
         {VDM_Connect,          VDM_Disconnect,        VDM_VersionRefused,
          VDM_PortList,         VDM_PortAdded,         VDM_PortChanged,
          VDM_ClosePort,        VDM_GetDecoders,       VDM_DecoderAdded,
          VDM_DecoderChanged,   VDM_DecoderStateChanged, VDM_DecoderStatusSample,
          VDM_DecoderDisplay,   VDM_SetDecoderTimebase, VDM_Passings,
          VDM_HistoricalPassings, VDM_TwoWayPassings,  VDM_SinglePassing,
          VDM_IncompatibleTransponders, VDM_LoopTrigger, VDM_GetPingBoxes,
          VDM_PingBoxAdded,     VDM_PingBoxChanged,    VDM_Message0x0054,
          VDM_Message0x005A,    VDM_Message0x005B,     VDM_TwoWayMessageStatus,
          VDM_Message0x0112,    VDM_Message0x0113,     VDM_ApplianceState,
          VDM_GetAppliances,    VDM_ApplianceAdded,    VDM_ApplianceChanged,
          VDM_ApplianceRemoved, VDM_ConnectionState,   VDM_MasterState,
          VDM_SystemSetupPicture, VDM_OperatorNotice,  VDM_ApplianceCompetitors,
          VDM_TranspondersWritten, VDM_GetIOEvents,    VDM_GetIOTerminals,
          VDM_IOTerminalAdded,  VDM_IOTerminalChanged, VDM_IOTerminalRemoved}},
        {8,
         {TWOWAY_Connect, TWOWAY_Disconnect, TWOWAY_AddMessage, TWOWAY_MessageList,
          TWOWAY_ModifyMessage, TWOWAY_MessageStatus}},
        {19,
         {J6D_OnboardFeedState, J6D_CompetitorExportState, J6D_PassingTriggerState,
          J6D_OnboardMessage, J6D_OnboardStatus, J6D_TransponderPosition}},
        {261,
         {DISP_Connect, DISP_Disconnect, DISP_GetDisplays, DISP_DisplayAdded, DISP_DisplayChanged,
          DISP_DisplayRemoved, DISP_GetScreenSets, DISP_DisplayData, DISP_SelectScreenSet}},
        {32,
         {FEED_Connect, FEED_Disconnect, FEED_ScoreboardStatus, FEED_VandrelStatus,
          FEED_AppFeedStatus, FEED_KDSStatus, FEED_ScoreboardSettings, FEED_VandrelSettings,
          FEED_AppFeedSettings, FEED_KDSSettings, FEED_VandrelDefaultRates}},
        {1, {FS_ListFiles, FS_GetFile, FS_PutFile, FS_DeleteFile}},
    };
    return table[client % kClientCount];
}

// The file server's replies reach the observer of the request they answer.
class FileAsker : public CFileObserver {};

// The clients of one input, each bound to its server; the file server has one request of each
// kind waiting (numbers 0 to 3).
struct Clients {
    // The clients are connected before the file requests are made, so that replies find both a
    // known server and a waiting request. The ids and process given here are the ones the target
    // later puts on its messages as their source.
    Clients() {
        decoders.SetLocalComputer(kLocalComputer);
        twoWay.SetLocalComputer(kLocalComputer);
        displays.SetLocalComputer(kLocalComputer);
        feeds.SetLocalComputer(kLocalComputer);
        decoders.OnServerConnection(IdsOf(kDecoders).module, kServerProcess, kServerComputer, true);
        twoWay.OnServerConnection(IdsOf(kTwoWay).module, kServerProcess, kServerComputer, true);
        j6.OnServerConnection(IdsOf(kJ6).module, kServerProcess, kServerComputer, true);
        displays.OnServerConnection(IdsOf(kDisplays).module, kServerProcess, kServerComputer, true);
        feeds.OnServerConnection(IdsOf(kFeeds).module, kServerProcess, kServerComputer, true);
        files.OnServerConnection(IdsOf(kFiles).module, kServerProcess, kServerComputer, true);
        // The order of these four calls fixes the request numbers that the file seeds answer: 0
        // for the list, 1 for the fetched file, 2 for the stored one and 3 for the deletion.
        files.RequestFileList(0, "", &asker);
        files.RequestFile(0, "Tracks\\t.xml", &asker);
        files.PutFile(0, "t.xml", &asker, 0, 1, {1, 2, 3});
        files.DeleteFile(0, "t.xml", &asker);
        // Connecting and requesting may have sent messages through the module. They are dropped so
        // that LoggedRefusal sees only what the first fuzzed message causes.
        module.ClearSent();
    }

    // The message must already be rewound, as the client reads on from its current position. The
    // caller reduces the client number modulo kClientCount, so the default case stands for kFiles
    // alone.
    void Deliver(uint8_t client, CMessage& message) {
        switch (client) {
            case kDecoders:
                decoders.HandleMessage(message);
                break;
            case kTwoWay:
                twoWay.HandleMessage(message);
                break;
            case kJ6:
                j6.HandleMessage(message);
                break;
            case kDisplays:
                displays.HandleMessage(message);
                break;
            case kFeeds:
                feeds.HandleMessage(message);
                break;
            default:
                files.HandleMessage(message);
                break;
        }
    }

    // Members are built in the order of declaration, and the clients below take this module's
    // address, so it has to come first. For the same reason it is destroyed after them.
    FakeModule module;
    CDMComm decoders{&module, 0};
    C2WayComm twoWay{&module};
    CJ6DataComm j6{&module};
    CDisplayComm displays{&module};
    // The module id comes from the same table entry as in OnServerConnection, so the client is
    // built for the very module it is then connected to.
    CDatafeedComm feeds{&module, IdsOf(kFeeds).module};
    CWFComm files{&module};
    FileAsker asker;
};

// Uses the iterator pair, so zero bytes inside the record are kept.
std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Runs the given writer on a fresh buffer and returns the bytes it put there, so the seeds are
// made by the records' own writing code and follow changes of its layout.
template <typename Write>
std::string Payload(Write write) {
    CVxBuffer buffer(256);
    write(buffer);
    return BufferBytes(buffer);
}

template <typename T>
std::string PayloadOf(const T& payload) {
    return Payload([&](CVxBuffer& b) { payload.WriteTo(b); });
}

// Whether the messages sent since the last clearing hold a refusal of a short or corrupt message.
bool LoggedRefusal(const FakeModule& module) {
    for (const auto& sent : module.m_sent) {
        // Other messages a client sends in response are skipped, since only log items can carry a
        // refusal.
        if (sent->GetId() != FakeModule::kLogItem)
            continue;
        CLogItem item;
        // Puts the read position back to the start, so the item is read from its first byte even
        // if the message was read or written before.
        sent->Rewind();
        ReadVxObject(*sent, item);
        // Only the start of the text is compared, so whatever follows it may vary. It must stay
        // equal to the wording the clients log, or the check of unchanged displays would no longer
        // be reached.
        if (item.GetText().rfind("Refused a short or corrupt", 0) == 0)
            return true;
    }
    return false;
}

// The displays and screen sets the client holds, and its selection, written out.
std::string DisplaySnapshot(CDisplayComm& comm) {
    CVxBuffer buffer(256);
    for (CDisplay* display = comm.GetFirstDisplay(); display != nullptr;
         display = comm.GetNextDisplay()) {
        display->Serialize(buffer, false);
        // Serialize leaves out the display's data, so it is written separately. Without this line,
        // a refused DISP_DisplayData message that changed the data would go unnoticed.
        display->WriteData(buffer);
    }
    for (CScreenSet* set = comm.GetFirstScreenSet(); set != nullptr; set = comm.GetNextScreenSet())
        set->Write(buffer);
    buffer.PutInt32(comm.GetSelectedScreenSet());
    return BufferBytes(buffer);
}

// The display messages about one display or the selection, read whole or not at all.
bool IsSingleDisplayMessage(uint16_t id) {
    return id == DISP_DisplayAdded || id == DISP_DisplayChanged || id == DISP_DisplayRemoved ||
           id == DISP_DisplayData || id == DISP_SelectScreenSet;
}

// The payload types that make up a whole message: read, written and read again they write the
// same bytes.
void CheckPayload(uint8_t client, uint16_t id, const std::string& bytes) {
    if (client == kDecoders) {
        switch (id) {
            case VDM_Connect:
                return CheckPayloadRoundTrip<VdmConnectReply>(bytes);
            case VDM_DecoderDisplay:
                return CheckPayloadRoundTrip<VdmDecoderDisplay>(bytes);
            case VDM_SetDecoderTimebase:
                return CheckPayloadRoundTrip<VdmTimebase>(bytes);
            case VDM_IncompatibleTransponders:
                return CheckPayloadRoundTrip<VdmTransponders>(bytes);
            case VDM_Message0x0054:
                return CheckPayloadRoundTrip<VdmMessage0x0054>(bytes);
            case VDM_Message0x005A:
                return CheckPayloadRoundTrip<VdmMessage0x005A>(bytes);
            case VDM_Message0x005B:
                return CheckPayloadRoundTrip<VdmMessage0x005B>(bytes);
            case VDM_Message0x0112:
                return CheckPayloadRoundTrip<VdmMessage0x0112>(bytes);
            case VDM_Message0x0113:
                return CheckPayloadRoundTrip<VdmMessage0x0113>(bytes);
            case VDM_ApplianceState:
                return CheckPayloadRoundTrip<VdmApplianceState>(bytes);
            // These three messages share one layout, a single value.
            case VDM_ConnectionState:
            case VDM_MasterState:
            case VDM_TranspondersWritten:
                return CheckPayloadRoundTrip<VdmValue>(bytes);
            case VDM_SystemSetupPicture:
                return CheckPayloadRoundTrip<VdmBytes>(bytes);
            case VDM_OperatorNotice:
                return CheckPayloadRoundTrip<VdmText>(bytes);
            case VDM_ApplianceCompetitors:
                return CheckPayloadRoundTrip<VdmApplianceCompetitors>(bytes);
            case VDM_GetIOEvents:
                return CheckPayloadRoundTrip<VdmIOEvents>(bytes);
            case VDM_ApplianceRemoved:
                return CheckPayloadRoundTrip<VdmApplianceRemoved>(bytes);
            default:
                return;
        }
    }
    if (client == kJ6 && id == J6D_OnboardStatus)
        return CheckPayloadRoundTrip<J6OnboardStatus>(bytes);
    if (client == kJ6 && id == J6D_TransponderPosition)
        return CheckPayloadRoundTrip<J6TransponderPosition>(bytes);
    // The settings messages have no case because they consist of several payloads in a row, such
    // as the common settings followed by the scoreboard's own.
    if (client == kFeeds) {
        switch (id) {
            case FEED_Connect:
                return CheckPayloadRoundTrip<FeedConnectReply>(bytes);
            // The four feeds report their state in the same layout, so one payload type covers
            // them.
            case FEED_ScoreboardStatus:
            case FEED_VandrelStatus:
            case FEED_AppFeedStatus:
            case FEED_KDSStatus:
                return CheckPayloadRoundTrip<FeedStatus>(bytes);
            case FEED_VandrelDefaultRates:
                return CheckPayloadRoundTrip<FeedRepeatRates>(bytes);
            default:
                return;
        }
    }
}

// One message of the input: the client, the id (its place in the client's list), a 16-bit
// length, the payload.
std::string Record(uint8_t client, uint16_t id, const std::string& payload) {
    const std::vector<uint16_t>& ids = IdsOf(client).ids;
    size_t index = 0;
    // An id that is not in the list ends with index equal to the list's size, which the target's
    // modulo turns into 0, the first id. An id used in a seed must therefore be in its client's
    // list.
    while (index < ids.size() && ids[index] != id)
        ++index;
    // The braces make a string of these two characters; with parentheses the first would be taken
    // as a repeat count.
    std::string out{static_cast<char>(client), static_cast<char>(index)};
    // The low byte goes first: a payload of 300 bytes (0x012C) is written as 0x2C, 0x01. Two bytes
    // hold at most 65535, so a seed's payload must not be longer.
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + payload;
}

// One message before it is encoded. MakeFuzzSeeds needs the payload apart from its header to cut
// it or to overwrite a count in it.
struct Seed {
    uint8_t client;
    uint16_t id;
    std::string payload;
};

// The order of the list matters, because MakeFuzzSeeds also joins a client's messages into one
// run: the connection comes first, lists come before changes and removals, and the disconnection
// comes last. The ids agree across the messages, so later ones refer to records that earlier ones
// brought.
std::vector<Seed> DecoderManagerSeeds() {
    CDMPort port;
    // The same id as in the VDM_ClosePort seed, so that the run closes a port it has listed.
    port.SetId(1);
    const std::string portBytes = Payload([&](CVxBuffer& b) { port.Write(b); });
    // Writes the id in front of the other fields, so the result can stand alone in
    // VDM_SinglePassing or follow the count in a list.
    auto passing = [](uint32_t id, uint32_t transponder) {
        CBasePassing record(id);
        record.SetTransponderCode(transponder);
        record.SetUtcTime(3'600'000'123);
        return Payload([&](CVxBuffer& b) { record.Serialize(b, false); });
    };
    CBase2WayPassing twoWayPassing(12);
    CDMLoopTrigger trigger;
    trigger.SetUtcTime(3'600'000'000);
    // Its id returns in the VDM_ApplianceRemoved seed, after the appliance was listed, added and
    // changed.
    CKTXAppliance appliance(5);
    CIOTerminal terminal;
    // The terminal's id also appears in the I/O events and in VDM_IOTerminalRemoved.
    terminal.SetId(2);
    // The name is the only part that varies: "box" is listed and later changed, while "other" is
    // added between the two.
    auto pingBox = [](const std::string& name) {
        return Text(WireBytes().Text(name).U32(0x000102).I64(1).I64(2).I64(3).I16(4).I16(5)
                        .I16(6).U8(7).U32(8).U8(9).U8(1).Get());
    };
    VdmApplianceState state;
    state.hostName = "j6";
    state.hostAddress = "10.0.0.9";
    state.userName = "tramox";
    state.connected = 1;
    state.mac = 0x11;
    VdmApplianceCompetitors competitors;
    // One entry makes the reader go through its loop over competitors, and the count in front of
    // it is later overwritten with a huge one.
    competitors.competitors.resize(1);
    competitors.competitors[0].transponder = 4711;
    competitors.competitors[0].texts[ApplianceCompetitor::kNumber] = "7";
    // Used twice: alone in VDM_SetDecoderTimebase and as the last part of the decoder list.
    VdmTimebase timebase;
    timebase.zoneText = "setup";
    VdmIOEvents events;
    events.terminalId = 2;
    // The record does not contain the decoder's id. The seeds put it in front, and use 3
    // throughout so that the changes of state, status and display meet a decoder that was listed.
    const std::string decoder = Text(DecoderRecord());

    return {
        {kDecoders, VDM_Connect, PayloadOf(VdmConnectReply{{}, 7, "timing-server"})},
        {kDecoders, VDM_VersionRefused, ""},
        {kDecoders, VDM_PortList, Payload([&](CVxBuffer& b) { b.PutInt32(1); }) + portBytes},
        {kDecoders, VDM_PortAdded, portBytes},
        {kDecoders, VDM_PortChanged, portBytes},
        {kDecoders, VDM_GetDecoders,
         Text(WireBytes().I32(1).U32(3).Get()) + decoder + Text(TimeBlock()) + PayloadOf(timebase)},
        {kDecoders, VDM_DecoderAdded, Text(WireBytes().U32(3).Get()) + decoder},
        {kDecoders, VDM_DecoderChanged, Text(WireBytes().U32(3).Get()) + decoder},
        {kDecoders, VDM_DecoderStateChanged, Text(WireBytes().U32(3).Get()) + Text(TimeBlock())},
        {kDecoders, VDM_DecoderStatusSample,
         Text(WireBytes().U32(3).I16(1).Append(Bytes(8, 1)).U32(2).U32(3).Get())},
        {kDecoders, VDM_DecoderDisplay, PayloadOf(VdmDecoderDisplay{{}, 3, {1, 2}})},
        {kDecoders, VDM_SetDecoderTimebase, PayloadOf(timebase)},
        {kDecoders, VDM_Passings,
         Text(WireBytes().U32(0xFFFFFFFF).U32(2).Get()) + passing(1, 1001) + passing(2, 1002)},
        {kDecoders, VDM_HistoricalPassings, Text(WireBytes().U32(1).Get()) + passing(3, 1003)},
        {kDecoders, VDM_TwoWayPassings,
         Text(WireBytes().U32(0).U32(1).Get()) +
             Payload([&](CVxBuffer& b) { twoWayPassing.Serialize(b, false); })},
        {kDecoders, VDM_SinglePassing, passing(4, 1004)},
        {kDecoders, VDM_IncompatibleTransponders, PayloadOf(VdmTransponders{{}, {1, 2}})},
        {kDecoders, VDM_LoopTrigger, Payload([&](CVxBuffer& b) { trigger.Serialize(b, false); })},
        {kDecoders, VDM_GetPingBoxes, Text(WireBytes().I32(1).Get()) + pingBox("box")},
        {kDecoders, VDM_PingBoxAdded, pingBox("other")},
        {kDecoders, VDM_PingBoxChanged, pingBox("box")},
        {kDecoders, VDM_Message0x0054, PayloadOf(VdmMessage0x0054{{}, 1, 2, 3})},
        {kDecoders, VDM_Message0x005A, PayloadOf(VdmMessage0x005A())},
        {kDecoders, VDM_Message0x005B, PayloadOf(VdmMessage0x005B())},
        // The status of a request: decoder, target, number, status, payload, parameter, time.
        {kDecoders, VDM_TwoWayMessageStatus,
         Text(WireBytes().U32(4).U32(0).U32(1).U16(2).U32(1).U8(0xAB).U32(0).I64(5).Get())},
        {kDecoders, VDM_Message0x0112, PayloadOf(VdmMessage0x0112{{}, 1, 2})},
        {kDecoders, VDM_Message0x0113, PayloadOf(VdmMessage0x0113{{}, 1, 2})},
        {kDecoders, VDM_ApplianceState, PayloadOf(state)},
        {kDecoders, VDM_GetAppliances,
         Text(WireBytes().I32(1).Get()) + Payload([&](CVxBuffer& b) { appliance.Write(b); })},
        {kDecoders, VDM_ApplianceAdded, Payload([&](CVxBuffer& b) { appliance.Write(b); })},
        {kDecoders, VDM_ApplianceChanged, Payload([&](CVxBuffer& b) { appliance.Write(b); })},
        {kDecoders, VDM_ApplianceRemoved, PayloadOf(VdmApplianceRemoved{{}, 5})},
        {kDecoders, VDM_ConnectionState, PayloadOf(VdmValue{{}, 3})},
        {kDecoders, VDM_MasterState, PayloadOf(VdmValue{{}, 1})},
        {kDecoders, VDM_SystemSetupPicture, PayloadOf(VdmBytes{{}, {9, 8}})},
        {kDecoders, VDM_OperatorNotice, PayloadOf(VdmText{{}, "lgLabel_Wrong_Timezone"})},
        {kDecoders, VDM_ApplianceCompetitors, PayloadOf(competitors)},
        {kDecoders, VDM_TranspondersWritten, PayloadOf(VdmValue{{}, 1})},
        {kDecoders, VDM_GetIOEvents, PayloadOf(events)},
        {kDecoders, VDM_GetIOTerminals,
         Text(WireBytes().U32(1).Get()) + Payload([&](CVxBuffer& b) { terminal.Write(b); })},
        {kDecoders, VDM_IOTerminalAdded, Payload([&](CVxBuffer& b) { terminal.Write(b); })},
        {kDecoders, VDM_IOTerminalChanged, Payload([&](CVxBuffer& b) { terminal.Write(b); })},
        {kDecoders, VDM_IOTerminalRemoved, Text(WireBytes().I32(2).Get())},
        {kDecoders, VDM_ClosePort, Text(WireBytes().U32(1).Get())},
        {kDecoders, VDM_Disconnect, ""},
    };
}

std::vector<Seed> OtherClientSeeds() {
    // Writes a count and then that many messages, the form shared by the seeds for adding, listing
    // and modifying. The run adds 1, 2 and 3, lists 2 and 99, so one id is familiar and one is
    // new, and then modifies 1.
    auto messages = [](std::vector<int64_t> ids) {
        return Payload([&](CVxBuffer& b) {
            b.PutUInt32(static_cast<uint32_t>(ids.size()));
            for (int64_t id : ids) {
                C2WayMessage message(id);
                message.SetTag(static_cast<uint32_t>(id));
                message.Write(b);
            }
        });
    };
    CBase2WayPassing twoWayPassing(12);
    // The id has bits set in both 32-bit halves, so it needs the full 64 bits.
    OnboardMessage lap(0x0000000200000001, OnboardMessage::kLap);
    lap.transponder = 4711;
    lap.sequenceNumber = 3;
    CDisplay display(1);
    // The display without its data, as the messages for an added or changed display carry it. The
    // display list writes the data after it.
    auto displayRecord = [&](CVxBuffer& b) { display.Serialize(b, false); };
    CScreenSet screenSet;
    // The same id as in the DISP_SelectScreenSet seed, so the run selects a screen set it has
    // received.
    screenSet.id = 3;
    FeedStatus status;
    status.serialPort = 3;
    // One client gives the status a list that is not empty, so the reader's loop over clients is
    // entered.
    status.clients.resize(1);
    status.clients[0].name = "client";
    status.clients[0].clientKey = 100;
    // Written at the front of the scoreboard, Vandrel and KDS settings; the app feed's settings do
    // not have this part.
    FeedCommonSettings common;
    common.enabled = 1;
    common.tcpPort = 50010;
    common.versionInfo = "v1";
    FeedRepeatRates rates;
    // Each slot gets a value of its own, 100, 101 and so on, so no two rates in the payload are
    // alike.
    for (size_t kind = 0; kind < rates.rates.size(); ++kind)
        rates.rates[kind] = 100 + static_cast<int32_t>(kind);
    FileListEntry entry;
    entry.name = "t.xml";
    entry.path = "Tracks";

    return {
        {kTwoWay, TWOWAY_Connect, Text(WireBytes().Text("server").Get())},
        {kTwoWay, TWOWAY_AddMessage, messages({1, 2, 3})},
        {kTwoWay, TWOWAY_MessageList, messages({2, 99})},
        {kTwoWay, TWOWAY_ModifyMessage, messages({1})},
        {kTwoWay, TWOWAY_MessageStatus,
         Text(WireBytes().U32(1).Get()) +
             Payload([&](CVxBuffer& b) { twoWayPassing.Serialize(b, false); })},
        {kTwoWay, TWOWAY_Disconnect, ""},
        {kJ6, J6D_OnboardFeedState, Text(WireBytes().I32(1).Get())},
        {kJ6, J6D_CompetitorExportState, Text(WireBytes().I32(1).Get())},
        {kJ6, J6D_PassingTriggerState, Text(WireBytes().I32(0).Get())},
        {kJ6, J6D_OnboardMessage, Payload([&](CVxBuffer& b) { lap.WriteKind256(b); })},
        {kJ6, J6D_OnboardStatus, PayloadOf(J6OnboardStatus{{}, 4711, 256, 99, 3, 5})},
        {kJ6, J6D_TransponderPosition,
         PayloadOf(J6TransponderPosition{{}, 4711, 520000000, 45000000, 1, "Anna"})},
        {kDisplays, DISP_Connect, Text(WireBytes().Text("displays").I32(4).Get())},
        {kDisplays, DISP_GetDisplays, Payload([&](CVxBuffer& b) {
             // A count of one, then the display with its data directly behind it.
             b.PutInt32(1);
             displayRecord(b);
             display.WriteData(b);
         })},
        {kDisplays, DISP_DisplayAdded, Payload(displayRecord)},
        {kDisplays, DISP_DisplayChanged, Payload(displayRecord)},
        {kDisplays, DISP_DisplayData, Text(WireBytes().U32(1).U32(2).U8(7).U8(8).Get())},
        {kDisplays, DISP_GetScreenSets, Payload([&](CVxBuffer& b) {
             b.PutUInt32(1);
             screenSet.Write(b);
         })},
        {kDisplays, DISP_SelectScreenSet, Text(WireBytes().I32(3).Get())},
        {kDisplays, DISP_DisplayRemoved, Text(WireBytes().U32(1).Get())},
        {kDisplays, DISP_Disconnect, ""},
        {kFeeds, FEED_Connect, PayloadOf(FeedConnectReply{{}, "server", 0x6, {0x0100000A}})},
        {kFeeds, FEED_ScoreboardStatus, PayloadOf(status)},
        {kFeeds, FEED_VandrelStatus, PayloadOf(status)},
        {kFeeds, FEED_AppFeedStatus, PayloadOf(status)},
        {kFeeds, FEED_KDSStatus, PayloadOf(status)},
        {kFeeds, FEED_ScoreboardSettings,
         PayloadOf(common) + PayloadOf(ScoreboardSettings{{}, 1, 0, 1, 8, 1, 0, 30})},
        {kFeeds, FEED_VandrelSettings, Payload([&](CVxBuffer& b) {
             // The parts must stay in this order: common settings, the two texts of
             // VandrelSettings, three more strings, then the repeat rates. The KDS seed has the
             // same layout with the three strings empty.
             common.WriteTo(b);
             WritePayload(VandrelSettings{"$", "\r\n"}, b);
             b.PutString("banner").PutString("b").PutString("c");
             rates.WriteTo(b);
         })},
        {kFeeds, FEED_KDSSettings, Payload([&](CVxBuffer& b) {
             common.WriteTo(b);
             WritePayload(VandrelSettings{"#", "\n"}, b);
             b.PutString("").PutString("").PutString("");
             rates.WriteTo(b);
         })},
        {kFeeds, FEED_AppFeedSettings, Text(WireBytes().I32(1).I32(60001).Get())},
        {kFeeds, FEED_VandrelDefaultRates, PayloadOf(rates)},
        {kFeeds, FEED_Disconnect, ""},
        {kFiles, FS_ListFiles, Payload([&](CVxBuffer& b) {
             // Request number 0 belongs to the list request made in the Clients constructor; the 1
             // behind it is the count of entries, which MakeFuzzSeeds overwrites at offset 4.
             b.PutUInt32(0).PutInt32(1);
             WritePayload(entry, b);
         })},
        {kFiles, FS_GetFile, Text(WireBytes().U32(1).I32(1).Text("t.xml").U32(3).U8(1).U8(2)
                                      .U8(3).Get())},
        {kFiles, FS_PutFile, Text(WireBytes().U32(2).I32(1).Text("Tracks\\t.xml").Get())},
        {kFiles, FS_DeleteFile, Text(WireBytes().U32(3).I32(0).Text("denied").Get())},
    };
}

}  // namespace

// Turns the messages into four sorts of input: whole, shortened, joined into a run for each
// client, and with an impossible count. The runs reach code that needs earlier state, such as a
// change to a display that has to exist first.
std::vector<std::string> MakeFuzzSeeds() {
    std::vector<Seed> all = DecoderManagerSeeds();
    for (Seed& seed : OtherClientSeeds())
        all.push_back(std::move(seed));
    std::vector<std::string> seeds;
    // Each client's messages in order, each message alone whole and cut short.
    std::string byClient[kClientCount];
    for (const Seed& seed : all) {
        const std::string whole = Record(seed.client, seed.id, seed.payload);
        seeds.push_back(whole);
        byClient[seed.client] += whole;
        // An empty payload has nothing to cut, and its size minus one would wrap around to a huge
        // number.
        if (!seed.payload.empty()) {
            // Without its last byte, the message fails only in its final field, after the reader
            // has taken in all the others. The cut at half the length below tends to stop it
            // earlier, inside a record or list.
            seeds.push_back(Record(seed.client, seed.id,
                                   seed.payload.substr(0, seed.payload.size() - 1)));
            seeds.push_back(Record(seed.client, seed.id,
                                   seed.payload.substr(0, seed.payload.size() / 2)));
        }
    }
    for (const std::string& run : byClient)
        seeds.push_back(run);
    // Counts far beyond what the bytes hold, where a list message starts with its count.
    const std::string huge("\xFF\xFF\xFF\x7F", 4);
    // Read low byte first, the four bytes give 2147483647, the largest signed 32-bit value. The
    // count therefore stays positive for readers that take it as signed as well as for those that
    // take it as unsigned.
    for (const Seed& seed : all) {
        // Stays npos for messages without a count to overwrite, which are then skipped.
        size_t at = std::string::npos;
        if ((seed.client == kDecoders &&
             (seed.id == VDM_PortList || seed.id == VDM_GetDecoders ||
              seed.id == VDM_HistoricalPassings || seed.id == VDM_IncompatibleTransponders ||
              seed.id == VDM_GetPingBoxes || seed.id == VDM_GetAppliances ||
              seed.id == VDM_ApplianceCompetitors || seed.id == VDM_GetIOTerminals)) ||
            (seed.client == kTwoWay && seed.id != TWOWAY_Connect && !seed.payload.empty()) ||
            (seed.client == kDisplays &&
             (seed.id == DISP_GetDisplays || seed.id == DISP_GetScreenSets))) {
            // The count is the first field of these messages. The test for an empty payload above
            // keeps the two-way manager's disconnection out, as it has no count.
            at = 0;
        } else if ((seed.client == kDecoders &&
                    (seed.id == VDM_Passings || seed.id == VDM_TwoWayPassings)) ||
                   (seed.client == kFiles && seed.id == FS_ListFiles) ||
                   (seed.client == kDisplays && seed.id == DISP_DisplayData)) {
            // Here a 32-bit field comes before the count, for instance the request number of a
            // file list or the display id of display data.
            at = 4;
        }
        if (at != std::string::npos) {
            std::string payload = seed.payload;
            // Four bytes replace four, so the length stays the same and only the count becomes
            // false. A message chosen above must have its whole count at this offset, or replace
            // would lengthen the payload or throw.
            payload.replace(at, 4, huge);
            seeds.push_back(Record(seed.client, seed.id, payload));
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The clients live for the whole input, so a message meets the state left by those before it.
    // They are built anew for the next input, which keeps a failing input repeatable on its own.
    Clients clients;
    while (!input.Empty()) {
        const uint8_t client = input.Byte() % kClientCount;
        const ClientIds& ids = IdsOf(client);
        const uint16_t id = ids.ids[input.Byte() % ids.ids.size()];
        const size_t length = input.Byte() | (static_cast<size_t>(input.Byte()) << 8);
        const std::string payload = input.Bytes(length);
        CMessage message(id, FakeModule::kModuleId, 0, 0);
        // The source has to match the module, process and computer given to OnServerConnection, so
        // that the message counts as coming from the connected server.
        message.SetSource(ids.module, kServerProcess, kServerComputer);
        message.PutBytes(payload.data(), payload.size());
        // Putting the payload in leaves the position at its end; without this the client would
        // find nothing to read.
        message.Rewind();
        const bool single = client == kDisplays && IsSingleDisplayMessage(id);
        // Taken before delivery, as the client changes its lists in place. Other messages skip the
        // cost of writing out all displays.
        const std::string before = single ? DisplaySnapshot(clients.displays) : std::string();
        clients.Deliver(client, message);
        // The state is compared only after a refusal, since an accepted message is expected to
        // change it.
        if (single && LoggedRefusal(clients.module))
            FUZZ_CHECK(DisplaySnapshot(clients.displays) == before);
        // Without this a refusal would still be found after the next message, and a valid change
        // to a display would then fail the check.
        clients.module.ClearSent();
        // Uses the payload string and not the message, whose read position the client has moved.
        CheckPayload(client, id, payload);
    }
    return 0;
}
