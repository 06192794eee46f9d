#pragma once

#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/kernel/ComputerId.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/FakeModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBasePassing;
class CDMLoopTrigger;
class CDMStatus;
class CMessage;

// The server's virtual decoder manager (module 3 of kProcess on kComputer) as a real decoder
// manager client on a FakeModule sees it, for the tests of the decoder windows. Connect binds the
// client and plays the greeting's answer, the port list and the decoder list with its time base;
// the other calls play one report each. Every message reaches the client's HandleMessage at
// once, not over a link. The module's Sent() shows what the windows sent. Test thread.
class DecoderManagerScript {
public:
    static constexpr uint32_t kProcess = 77;
    static constexpr ComputerId kComputer = 0x0000B1B2B3B4B5B6;

    struct Decoder {
        uint32_t id = 0;
        DecoderRecordValues values;
    };
    struct Appliance {
        int64_t id = 0;
        std::string name;
        uint32_t address = 0;  // network byte order
        uint8_t type = 255;
    };
    struct Port {
        uint32_t id = 0;
        std::string host;
        int32_t tcpPort = 5403;
        bool open = true;
        uint8_t kind = CDMPort::kTcpIpHost;
    };

    DecoderManagerScript();

    CDMComm& Comm() { return m_comm; }
    FakeModule& Module() { return m_module; }
    // The ids of the messages the client sent (log items left out), in order.
    std::vector<uint16_t> SentIds() const;
    // The payload of the last message sent with that id; empty when none was sent.
    Bytes LastSent(uint16_t id) const;
    void ClearSent() { m_module.ClearSent(); }

    // Binds the client, answers its greeting and sends the lists; then forgets what the client
    // sent while connecting.
    void Connect(const std::vector<Port>& ports, const std::vector<Decoder>& decoders,
                 const VdmTimebase& timebase = {});

    // A new decoder list (0x0040) that replaces every decoder record the client holds.
    void DecoderList(const std::vector<Decoder>& decoders, const VdmTimebase& timebase = {});
    void AddPort(const Port& port);
    void ChangePort(const Port& port);
    void ClosePort(uint32_t portId);
    void AddDecoder(const Decoder& decoder);
    void ChangeDecoder(const Decoder& decoder);
    void StatusSample(const CDMStatus& sample);
    void LoopTrigger(const CDMLoopTrigger& trigger);
    // The decoder's clock values in the order they travel (last sync, sync offset, network lag,
    // clock correction, hardware RTC, hardware UTC) and its synchronisation source.
    void DecoderTimes(uint32_t decoderId, const std::array<int64_t, 6>& times, uint8_t syncSource);
    void Passings(const std::vector<CBasePassing>& passings);
    void SinglePassing(const CBasePassing& passing);
    void HistoricalPassings(const std::vector<CBasePassing>& passings);
    void Timebase(const VdmTimebase& timebase);
    void ApplianceState(const VdmApplianceState& state);
    void ConnectionState(uint32_t state);
    void MasterState(int32_t state);
    void DisplayPicture(uint32_t decoderId, const std::vector<uint8_t>& picture);
    // The appliance list replaced, one appliance added, changed or removed.
    void Appliances(const std::vector<Appliance>& appliances);
    void AddAppliance(const Appliance& appliance);
    void ChangeAppliance(const Appliance& appliance);
    void RemoveAppliance(int64_t applianceId);
    void SystemSetupPicture(const std::vector<uint8_t>& picture);
    // Transponders the appliance finds incompatible with the sport (0x005D).
    void IncompatibleTransponders(const std::vector<uint32_t>& codes);
    // The answer to a write of transponder numbers to the appliance (0x0140): 1 written, 0 not.
    void TranspondersWritten(int32_t result);
    // The appliance's competitor list (0x0129), as asked for with 0x0128.
    void ApplianceCompetitors(const std::vector<ApplianceCompetitor>& competitors);
    // The kernel link to the server went: the client forgets the server and tells its observers.
    void LoseServer();
    // The answer to the I/O events request: terminal, restrict flag and the eight channels.
    void IOEvents(const VdmIOEvents& events);
    struct IOTerminal {
        int32_t id = 0;
        std::string name;
        std::string description = {};
    };
    // The I/O terminal list replaced, one terminal added, renamed or removed.
    void IOTerminals(const std::vector<IOTerminal>& terminals);
    void AddIOTerminal(const IOTerminal& terminal);
    void ChangeIOTerminal(const IOTerminal& terminal);
    void RemoveIOTerminal(int32_t terminalId);

private:
    void Deliver(uint16_t id, const Bytes& payload);
    static Bytes PortBytes(const Port& port);
    static Bytes DecoderBytes(const Decoder& decoder);
    static Bytes ApplianceBytes(const Appliance& appliance);
    static Bytes IOTerminalBytes(const IOTerminal& terminal);

    FakeModule m_module;
    CDMComm m_comm{&m_module, 0};
};
