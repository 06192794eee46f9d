/*
 * Plays the decoder manager's side of the conversation for a client under test. Each method lays
 * out one message's payload, and Deliver hands it straight to the client as if it came from the
 * server. Connect brings the client to the connected state, and the other methods then send single
 * changes, lists or samples. What the client sends in return is collected by the fake module and
 * read through SentIds and LastSent.
 */
#include "tests/fakes/DecoderManagerScript.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPort.h"
#include "core/model/DMStatus.h"
#include "core/model/KTXAppliance.h"
#include "tests/fakes/PassingWireBytes.h"

using namespace DecoderManagerMessageIds;

namespace {

// Used both to announce the connection and as the source of delivered messages, so that the two
// name the same server.
constexpr uint16_t kDecoderManagerModule = 3;

// Takes any payload type that can write itself to a buffer, so the bytes come from the payload
// class's own WriteTo and are not laid out by hand here.
template <typename Payload>
Bytes PayloadBytes(const Payload& payload) {
    CVxBuffer buffer(64);
    payload.WriteTo(buffer);
    return Content(buffer);
}

// A 32-bit count and then the passings one after another. An empty list is four zero bytes.
Bytes PassingList(const std::vector<CBasePassing>& passings) {
    WireBytes bytes;
    bytes.U32(static_cast<uint32_t>(passings.size()));
    for (const CBasePassing& passing : passings) {
        bytes.Append(PassingWireBytes(passing));
    }
    return bytes.Get();
}

}  // namespace

DecoderManagerScript::DecoderManagerScript() {
    m_comm.SetLocalComputer(0x0000A1A2A3A4A5A6);
}

// Ids are in the order the fake module lists its messages, so tests can check the sequence as well
// as the presence of a request.
std::vector<uint16_t> DecoderManagerScript::SentIds() const {
    std::vector<uint16_t> ids;
    for (const CMessage* message : m_module.Sent()) {
        ids.push_back(message->GetId());
    }
    return ids;
}

Bytes DecoderManagerScript::LastSent(uint16_t id) const {
    const std::vector<CMessage*> sent = m_module.Sent();
    // Searches from the back, so the latest message with this id wins when several were sent. An
    // empty result can mean either no such message or one without content; SentIds tells them
    // apart.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
        if ((*it)->GetId() == id) {
            return Content(**it);
        }
    }
    return {};
}

void DecoderManagerScript::Deliver(uint16_t id, const Bytes& payload) {
    CMessage message(id, FakeModule::kModuleId, 0, 0);
    // Presents the message as coming from the same module, process and computer that Connect
    // announces.
    message.SetSource(kDecoderManagerModule, kProcess, kComputer);
    message.PutRawVector(payload);
    // Writing has moved the position to the end, so it goes back to the start for the handler to
    // read from there.
    message.Rewind();
    // Called directly and not through a queue: the client has handled the message by the time
    // Deliver returns, so a test can check the outcome on its next line.
    m_comm.HandleMessage(message);
}

Bytes DecoderManagerScript::PortBytes(const Port& port) {
    CDMPort record;
    record.SetId(port.id);
    record.SetKind(port.kind);
    record.SetHost(port.host);
    record.SetTcpPort(port.tcpPort);
    // The open flag has no field of its own in the record and travels as 1 or 0 in port value A.
    record.SetPortValueA(port.open ? 1 : 0);
    CVxBuffer buffer(64);
    record.Write(buffer);
    return Content(buffer);
}

Bytes DecoderManagerScript::DecoderBytes(const Decoder& decoder) {
    // The decoder's id stands in front of the record built from its values.
    return WireBytes().U32(decoder.id).Append(DecoderRecord(decoder.values)).Get();
}

// Follows a fixed order: the connection is announced, the server answers the connect, then the
// ports and after them the decoders arrive. With no ports or decoders the lists are still sent,
// with a count of zero.
void DecoderManagerScript::Connect(const std::vector<Port>& ports,
                                   const std::vector<Decoder>& decoders,
                                   const VdmTimebase& timebase) {
    m_comm.OnServerConnection(kDecoderManagerModule, kProcess, kComputer, true);
    Deliver(VDM_Connect, WireBytes().U32(0).Text("timing-server").Get());
    WireBytes portList;
    portList.I32(static_cast<int32_t>(ports.size()));
    for (const Port& port : ports) {
        portList.Append(PortBytes(port));
    }
    Deliver(VDM_PortList, portList.Get());
    DecoderList(decoders, timebase);
    // Drops what the client sent while connecting, so a test sees only the messages its own steps
    // cause. DecoderList does not do this when it is called alone.
    m_module.ClearSent();
}

void DecoderManagerScript::DecoderList(const std::vector<Decoder>& decoders,
                                       const VdmTimebase& timebase) {
    WireBytes decoderList;
    decoderList.I32(static_cast<int32_t>(decoders.size()));
    for (const Decoder& decoder : decoders) {
        // In the list a time block follows each decoder. The messages for a single added or
        // changed decoder carry the same record without one.
        decoderList.Append(DecoderBytes(decoder)).Append(TimeBlock());
    }
    // The timebase comes once, after the last decoder, and is sent even when the list is empty.
    decoderList.Append(PayloadBytes(timebase));
    Deliver(VDM_GetDecoders, decoderList.Get());
}

void DecoderManagerScript::AddPort(const Port& port) {
    Deliver(VDM_PortAdded, PortBytes(port));
}

void DecoderManagerScript::ChangePort(const Port& port) {
    Deliver(VDM_PortChanged, PortBytes(port));
}

void DecoderManagerScript::ClosePort(uint32_t portId) {
    // Only the id is sent, unlike the other port messages, which carry the whole record.
    Deliver(VDM_ClosePort, WireBytes().U32(portId).Get());
}

void DecoderManagerScript::AddDecoder(const Decoder& decoder) {
    Deliver(VDM_DecoderAdded, DecoderBytes(decoder));
}

void DecoderManagerScript::ChangeDecoder(const Decoder& decoder) {
    Deliver(VDM_DecoderChanged, DecoderBytes(decoder));
}

void DecoderManagerScript::StatusSample(const CDMStatus& sample) {
    CVxBuffer buffer(32);
    sample.WriteTo(buffer);
    Deliver(VDM_DecoderStatusSample, Content(buffer));
}

void DecoderManagerScript::LoopTrigger(const CDMLoopTrigger& trigger) {
    CVxBuffer buffer(64);
    // Serialize runs on a copy, which leaves the caller's const trigger alone. Passing false makes
    // it write, since the buffer's content is sent right after.
    CDMLoopTrigger copy = trigger;
    copy.Serialize(buffer, false);
    Deliver(VDM_LoopTrigger, Content(buffer));
}

void DecoderManagerScript::DecoderTimes(uint32_t decoderId, const std::array<int64_t, 6>& times,
                                        uint8_t syncSource) {
    // The sync source sits between the fourth and the fifth time, not at the end. The payload is 4
    // + 4 * 8 + 1 + 2 * 8 = 53 bytes, and moving the single byte would shift the last two times.
    Deliver(VDM_DecoderTimes, WireBytes()
                                  .U32(decoderId)
                                  .I64(times[0])
                                  .I64(times[1])
                                  .I64(times[2])
                                  .I64(times[3])
                                  .U8(syncSource)
                                  .I64(times[4])
                                  .I64(times[5])
                                  .Get());
}

void DecoderManagerScript::Passings(const std::vector<CBasePassing>& passings) {
    // Unlike the historical list, this one has a 32-bit 0xFFFFFFFF in front of the count. An empty
    // list is therefore eight bytes: four of FF and four of zero.
    Deliver(VDM_Passings, WireBytes().U32(0xFFFFFFFF).Append(PassingList(passings)).Get());
}

void DecoderManagerScript::SinglePassing(const CBasePassing& passing) {
    // One bare passing, with neither the prefix nor a count.
    Deliver(VDM_SinglePassing, PassingWireBytes(passing));
}

void DecoderManagerScript::HistoricalPassings(const std::vector<CBasePassing>& passings) {
    Deliver(VDM_HistoricalPassings, PassingList(passings));
}

void DecoderManagerScript::Timebase(const VdmTimebase& timebase) {
    Deliver(VDM_SetDecoderTimebase, PayloadBytes(timebase));
}

void DecoderManagerScript::ApplianceState(const VdmApplianceState& state) {
    Deliver(VDM_ApplianceState, PayloadBytes(state));
}

void DecoderManagerScript::ConnectionState(uint32_t state) {
    Deliver(VDM_ConnectionState, WireBytes().U32(state).Get());
}

void DecoderManagerScript::MasterState(int32_t state) {
    Deliver(VDM_MasterState, WireBytes().I32(state).Get());
}

void DecoderManagerScript::DisplayPicture(uint32_t decoderId, const std::vector<uint8_t>& picture) {
    // The empty braces fill the payload's first part, which comes before the id and the picture in
    // the aggregate. Without them the id would be taken for that part.
    Deliver(VDM_DecoderDisplay, PayloadBytes(VdmDecoderDisplay{{}, decoderId, picture}));
}

Bytes DecoderManagerScript::ApplianceBytes(const Appliance& appliance) {
    CKTXAppliance record(appliance.id);
    record.SetName(appliance.name);
    // The setters do not match the script's names: the address goes in through SetValue and the
    // type through SetState. Swapping them would put the right data in the wrong fields.
    record.SetValue(appliance.address);
    record.SetState(appliance.type);
    CVxBuffer buffer(64);
    record.Write(buffer);
    return Content(buffer);
}

void DecoderManagerScript::Appliances(const std::vector<Appliance>& appliances) {
    WireBytes list;
    // The count is unsigned here, while the port and decoder lists write theirs as signed.
    list.U32(static_cast<uint32_t>(appliances.size()));
    for (const Appliance& appliance : appliances) {
        list.Append(ApplianceBytes(appliance));
    }
    Deliver(VDM_GetAppliances, list.Get());
}

void DecoderManagerScript::AddAppliance(const Appliance& appliance) {
    Deliver(VDM_ApplianceAdded, ApplianceBytes(appliance));
}

void DecoderManagerScript::ChangeAppliance(const Appliance& appliance) {
    Deliver(VDM_ApplianceChanged, ApplianceBytes(appliance));
}

void DecoderManagerScript::RemoveAppliance(int64_t applianceId) {
    // Appliance ids are 64 bits wide, so this payload is eight bytes, where a removed terminal's
    // id takes four.
    Deliver(VDM_ApplianceRemoved, WireBytes().I64(applianceId).Get());
}

void DecoderManagerScript::SystemSetupPicture(const std::vector<uint8_t>& picture) {
    Deliver(VDM_SystemSetupPicture, PayloadBytes(VdmBytes{{}, picture}));
}

void DecoderManagerScript::IncompatibleTransponders(const std::vector<uint32_t>& codes) {
    VdmTransponders payload;
    payload.transponders = codes;
    Deliver(VDM_IncompatibleTransponders, PayloadBytes(payload));
}

void DecoderManagerScript::TranspondersWritten(int32_t result) {
    Deliver(VDM_TranspondersWritten, WireBytes().I32(result).Get());
}

void DecoderManagerScript::ApplianceCompetitors(
    const std::vector<ApplianceCompetitor>& competitors) {
    VdmApplianceCompetitors list;
    list.competitors = competitors;
    Deliver(VDM_ApplianceCompetitors, PayloadBytes(list));
}

void DecoderManagerScript::LoseServer() {
    // Uses the same module, process and computer as Connect, now with false, so the client can
    // match it to the server it knows. No message is delivered for it.
    m_comm.OnServerConnection(kDecoderManagerModule, kProcess, kComputer, false);
}

void DecoderManagerScript::IOEvents(const VdmIOEvents& events) {
    Deliver(VDM_GetIOEvents, PayloadBytes(events));
}

Bytes DecoderManagerScript::IOTerminalBytes(const IOTerminal& terminal) {
    // A signed id and then two texts, name before description. The list, the added and the changed
    // message share this layout, so a change here reaches all three.
    return WireBytes().I32(terminal.id).Text(terminal.name).Text(terminal.description).Get();
}

void DecoderManagerScript::IOTerminals(const std::vector<IOTerminal>& terminals) {
    WireBytes bytes;
    // The count must match the terminals appended below, because nothing else marks where the list
    // ends.
    bytes.U32(static_cast<uint32_t>(terminals.size()));
    for (const IOTerminal& terminal : terminals) {
        bytes.Append(IOTerminalBytes(terminal));
    }
    Deliver(VDM_GetIOTerminals, bytes.Get());
}

void DecoderManagerScript::AddIOTerminal(const IOTerminal& terminal) {
    Deliver(VDM_IOTerminalAdded, IOTerminalBytes(terminal));
}

void DecoderManagerScript::ChangeIOTerminal(const IOTerminal& terminal) {
    Deliver(VDM_IOTerminalChanged, IOTerminalBytes(terminal));
}

void DecoderManagerScript::RemoveIOTerminal(int32_t terminalId) {
    // The id is written as signed 32 bits, the same form it has at the front of a terminal's
    // record.
    Deliver(VDM_IOTerminalRemoved, WireBytes().I32(terminalId).Get());
}
