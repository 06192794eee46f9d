#pragma once

#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/ServerBinding.h"
#include "core/model/BasePassing.h"
#include "core/model/DM2WayMessage.h"
#include "core/model/DMCommInterface.h"
#include "core/model/DMDecoderList.h"
#include "core/model/DMPortList.h"
#include "core/model/ModifyVector.h"
#include "core/foundation/ObjectMap.h"
#include "core/model/ObserverList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CDMPingBox;
class CIOTerminal;
class CKTXAppliance;
class CMessage;

// The client of the server's virtual decoder manager (module 3): it binds to the module 3 of
// one server, mirrors what the module tells (ports, decoders, ping boxes, appliances, I/O
// terminals, connection and appliance state, historical passings), hands every other report to
// its observers and offers one operation per request. Consoles, the track simulator and the
// server's data, result and two-way managers each run one. Everything happens on the owner
// module's thread.
class CDMComm : public CDMCommInterface {
public:
    // The owner sends every request; not owned. The client kind goes out with VDM_Connect.
    CDMComm(CBaseModule* owner, int32_t clientKind);
    // Frees every record it holds; attached observers forget it without a notification.
    ~CDMComm() override;

    // CDMCommInterface
    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    void ForEachObserver(const std::function<void(CDMCommObserver&)>& call) override;
    void AddObserver(CDMCommObserver* observer) override;
    void RemoveObserver(CDMCommObserver* observer) override;
    CDMDecoder* FindDecoder(uint32_t decoderId) override { return m_decoders.FindDecoder(decoderId); }

    // Every change of a kernel link, from the owner's OnModuleInfo.
    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    // Every message from module 3; returns 0.
    virtual int HandleMessage(CMessage& message);
    // Hands a message made with NewMessage to the owner; false when there is none to send.
    bool SendMessage(std::unique_ptr<CMessage> message);

    // Requests. Each returns whether it was sent: nothing goes out while no server is bound, nor
    // for a port or decoder the lists don't hold.
    bool ClosePort(uint32_t portId);
    bool PowerOffDecoder(uint32_t decoderId);
    bool ResetDecoder(uint32_t decoderId);
    bool ClearDecoderMemory(uint32_t decoderId);
    bool DeleteDevice(uint32_t decoderId);
    bool SwitchFirmware(uint32_t decoderId, int32_t slot);
    bool SetDecoderDisplay(uint32_t decoderId, int32_t a, int32_t b);
    bool AssignDecoder(uint32_t decoderId, const DecoderAssignment& loop);
    bool AssignDecoderByAddress(const std::string& address, const DecoderAssignment& loop);
    bool CreateQuarnet(uint32_t deviceId);
    bool ConnectDecoders();
    bool TimelineCommand();
    bool SetDecoderTimebase(int8_t automatic, uint32_t value, int32_t zoneValue,
                            const std::string& zoneText);
    bool ConnectAppliance(const VdmConnectAppliance& request);
    bool DisconnectAppliance();
    bool ReadCompetitors();
    bool ReadTransponders();
    // Pairs go out in ascending transponder order.
    bool WriteTransponders(const std::map<uint32_t, uint32_t>& values);
    bool GetSystemSetupPicture();
    bool GetIOTerminals();
    bool GetIOEvents();
    bool SetIOEvents(const VdmIOEvents& events);
    bool SendSimulatedPassing(uint32_t a, uint32_t b, uint32_t c, int32_t d);

    // Mirrors.
    CDMPortList& GetPortList() { return m_ports; }
    CDMDecoderList& GetDecoderList() { return m_decoders; }
    CDMPort* FindPort(uint32_t portId) const { return m_ports.FindPort(portId); }
    CDMPort* FindPortByHost(const std::string& host) { return m_ports.FindPortByHost(host); }
    // Walk of the decoders in id order; null at the end.
    CDMDecoder* GetFirstDecoder();
    CDMDecoder* GetNextDecoder();
    size_t GetDecoderCount() const { return m_decoders.GetCount(); }
    // Null when the index is out of range.
    CDMDecoder* GetDecoderAt(size_t index);
    // Appends every ping box of the device number (only those whose last flag byte is set, when
    // asked).
    void FindPingBoxes(uint32_t deviceNumber, bool onlyFlagged, std::vector<CDMPingBox*>& out);
    CDMPingBox* FindPingBox(const std::string& key) const { return m_pingBoxes.Lookup(key); }
    size_t GetPingBoxCount() const { return m_pingBoxes.GetCount(); }
    CKTXAppliance* FindAppliance(int64_t id) const { return m_appliances.Lookup(id); }
    size_t GetApplianceCount() const { return m_appliances.GetCount(); }
    // The appliances in ascending id order.
    std::vector<CKTXAppliance*> GetAppliances();
    CIOTerminal* FindIOTerminal(int32_t id) const { return m_terminals.Lookup(id); }
    size_t GetIOTerminalCount() const { return m_terminals.GetCount(); }
    // The I/O terminals in ascending id order.
    std::vector<CIOTerminal*> GetIOTerminalList();
    const std::vector<std::unique_ptr<CBasePassing>>& GetHistoricalPassings() const {
        return m_historical;
    }
    const std::vector<std::unique_ptr<CBasePassing>>& GetChosenPassings() const {
        return m_chosen;
    }

    // Pending changes, sent by CommitChanges.
    // A copy of the held decoder to change; null when the decoder is not held.
    CModifyDecoder* ModifyDecoder(uint32_t decoderId);
    // Each queues a port change and commits; false when nothing could be sent.
    bool OpenSerialPort(uint8_t comPort, int32_t parameter);
    bool OpenHostPort(const std::string& host, int32_t tcpPort);
    bool OpenUsbPort();
    // Opens the host port of a held decoder that is on no port, on the TCP port its type uses.
    bool OpenDecoderPort(uint32_t decoderId);
    // Moves the passing from the historical list to the chosen one.
    void ChooseHistoricalPassing(const CBasePassing* passing);
    // A new two-way request, queued until the next commit; the caller fills it.
    CDM2WayMessage* New2WayMessage();
    // Sends the new and changed ports, the changed decoders, the chosen historical passings and
    // the queued two-way requests, in this order, and empties every queue.
    void CommitChanges();

    // The TCP port of a decoder type's host connection.
    static int32_t DecoderTcpPort(int32_t decoderType);
    // The key of a ping box: its name and its device number as a MAC text.
    static std::string PingBoxKey(const std::string& name, uint32_t deviceNumber);

    const CServerBinding& GetBinding() const { return m_binding; }
    void SetLocalComputer(uint64_t computerId) { m_binding.SetLocalComputer(computerId); }
    bool IsConnected() const { return m_connected; }
    uint32_t GetConnectValue() const { return m_connectValue; }
    int32_t GetClientKind() const { return m_clientKind; }
    const VdmTimebase& GetTimebase() const { return m_timebase; }
    uint32_t GetConnectionState() const { return m_connectionState; }
    const VdmApplianceState& GetApplianceState() const { return m_applianceState; }
    int32_t GetMasterState() const { return m_masterState; }

private:
    bool SendRequest(uint16_t id);
    template <typename Payload>
    bool SendPayload(uint16_t id, const Payload& payload);
    bool SendDecoderRequest(uint16_t id, uint32_t decoderId);
    void Notify(const std::function<void(CDMCommObserver&)>& call) { ForEachObserver(call); }
    // Forgets the server's mirrors; with lost set it also asks the kernel for its computers.
    void Reset(bool askKernel);
    void OnConnectReply(CMessage& message);
    // The time-base fields after the decoders.
    void ReadDecoders(CMessage& message);
    void ReadStatusSample(CMessage& message);
    void ReadPassings(CMessage& message);
    void ReadSinglePassing(CMessage& message);
    void ReadHistoricalPassings(CMessage& message);
    void ReadTwoWayPassings(CMessage& message);
    void ReadPingBoxes(CMessage& message);
    void ReadPingBox(CMessage& message, bool changed);
    void ReadAppliances(CMessage& message);
    void ReadAppliance(CMessage& message, bool changed);
    void ReadApplianceRemoved(CMessage& message);
    void ReadIOTerminals(CMessage& message);
    void ReadIOTerminal(CMessage& message, bool changed);
    void ReadIOTerminalRemoved(CMessage& message);
    void ReadLoopTrigger(CMessage& message);
    void ReadTwoWayStatus(CMessage& message);
    void ReadApplianceCompetitors(CMessage& message);
    // Reads an appliance from the message into the map; null when the message ran short.
    CKTXAppliance* ReadApplianceRecord(CMessage& message, bool& added);
    CIOTerminal* ReadIOTerminalRecord(CMessage& message, bool& added);
    void ClearRecords();

    CBaseModule* m_owner;
    int32_t m_clientKind;
    CServerBinding m_binding;
    bool m_connected = false;
    uint32_t m_connectValue = 0;
    VdmTimebase m_timebase;
    CObjectMap<std::string, CDMPingBox> m_pingBoxes;  // owned
    CObjectMap<int32_t, CIOTerminal> m_terminals;     // owned
    std::vector<CBasePassing> m_passingBatch;  // storage reused by VDM_Passings
    std::vector<std::unique_ptr<CBasePassing>> m_historical;
    std::vector<std::unique_ptr<CBasePassing>> m_chosen;
    CObjectMap<int64_t, CKTXAppliance> m_appliances;  // owned
    CModifyVector<CDM2WayMessage, CDM2WayMessage> m_twoWayRequests;
    uint32_t m_connectionState = 0;
    VdmApplianceState m_applianceState;
    int32_t m_masterState = 0;
    CDMPortList m_ports;
    CDMDecoderList m_decoders;
    CObserverList<CDMCommObserver> m_observers;
};
