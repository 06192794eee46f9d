#pragma once

#include "core/model/DMCommInterface.h"
#include "core/model/SubjectList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBase2WayPassing;
class CBasePassing;
class CDM2WayMessage;
class CDMDecoder;
class CDMLoopTrigger;
class CDMPingBox;
class CDMPort;
class CDMStatus;
class CIOTerminal;
class CKTXAppliance;
struct VdmMessage0x005A;
struct VdmMessage0x005B;

// A class that shows what the server's virtual decoder manager reports derives from it,
// implements the notifications it needs (the others do nothing) and attaches to the clients it
// follows. Records handed to a notification belong to the client, batches to the message being
// handled: an observer that wants to keep one copies it. It leaves every client when it is
// destroyed.
class CDMCommObserver {
public:
    CDMCommObserver() = default;
    CDMCommObserver(const CDMCommObserver&) = delete;
    CDMCommObserver& operator=(const CDMCommObserver&) = delete;
    virtual ~CDMCommObserver();

    // Records the client and attaches to it; each pair is kept once. A null client is ignored.
    void AttachComm(CDMCommInterface* comm);
    void DetachComm(CDMCommInterface* comm);
    // Called only by a dying client: forgets it.
    void SubjectDestroyed(CDMCommInterface* comm);

    virtual void OnVersionRefused() {}
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    // The whole port list arrived.
    virtual void OnPortsRefreshed() {}
    virtual void OnPortAdded(CDMPort* /*port*/) {}
    virtual void OnPortChanged(CDMPort* /*port*/) {}
    // The port is freed after the call.
    virtual void OnPortRemoved(CDMPort* /*port*/) {}
    virtual void OnDecodersRefreshed() {}
    virtual void OnDecoderAdded(CDMDecoder* /*decoder*/) {}
    virtual void OnDecoderChanged(CDMDecoder* /*decoder*/) {}
    // The decoder reports to another timeline (or moved to another link).
    virtual void OnDecoderTimelineChanged(CDMDecoder* /*decoder*/, uint32_t /*oldTimelineId*/) {}
    virtual void OnDecoderSecondTimelineChanged(CDMDecoder* /*decoder*/,
                                                uint32_t /*oldSecondTimelineId*/) {}
    // The decoder's clock values changed.
    virtual void OnDecoderStateChanged(CDMDecoder* /*decoder*/) {}
    virtual void OnPingBoxesRefreshed() {}
    virtual void OnPingBoxAdded(CDMPingBox* /*box*/) {}
    virtual void OnPingBoxChanged(CDMPingBox* /*box*/) {}
    virtual void OnDecoderDisplay(uint32_t /*decoderId*/, const std::vector<uint8_t>& /*picture*/) {}
    virtual void OnPassings(const std::vector<CBasePassing>& /*passings*/) {}
    virtual void OnSinglePassing(CBasePassing* /*passing*/) {}
    virtual void OnTwoWayPassings(const std::vector<CBase2WayPassing>& /*passings*/) {}
    virtual void OnMessage0x005A(const VdmMessage0x005A& /*record*/) {}
    virtual void OnMessage0x005B(const VdmMessage0x005B& /*record*/) {}
    virtual void OnDecoderStatusSample(CDMStatus* /*sample*/) {}
    virtual void OnIncompatibleTransponders(const std::vector<uint32_t>& /*transponders*/) {}
    // The client's historical passings were replaced by a list of at least one.
    virtual void OnHistoricalPassings() {}
    virtual void OnMessage0x0054(uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    virtual void OnTwoWayMessageStatus(CDM2WayMessage* /*message*/) {}
    virtual void OnMessage0x0112(int8_t /*value8*/, uint32_t /*value32*/) {}
    virtual void OnMessage0x0113(uint32_t /*value32*/, int64_t /*value64*/) {}
    // A language key for the operator.
    virtual void OnOperatorNotice(const std::string& /*key*/) {}
    virtual void OnConnectionState(uint32_t /*state*/) {}
    virtual void OnApplianceState(const std::string& /*hostName*/,
                                  const std::string& /*hostAddress*/,
                                  const std::string& /*userName*/,
                                  const std::string& /*password*/, int32_t /*connected*/,
                                  uint32_t /*mac*/, int32_t /*allowServerChanges*/) {}
    virtual void OnIOEvents(int32_t /*terminalId*/, int32_t /*channel*/,
                            const std::array<uint32_t, 8>& /*events*/) {}
    virtual void OnAppliancesRefreshed() {}
    virtual void OnApplianceAdded(CKTXAppliance* /*appliance*/) {}
    virtual void OnApplianceChanged(CKTXAppliance* /*appliance*/) {}
    // The appliance is freed after the call.
    virtual void OnApplianceRemoved(CKTXAppliance* /*appliance*/) {}
    // One comma-separated line per competitor that the appliance holds.
    virtual void OnApplianceCompetitors(const std::vector<std::string>& /*lines*/) {}
    virtual void OnMasterState(int32_t /*state*/) {}
    virtual void OnSystemSetupPicture(const std::vector<uint8_t>& /*picture*/) {}
    virtual void OnLoopTrigger(CDMLoopTrigger* /*trigger*/) {}
    // 1 written, 0 not.
    virtual void OnTranspondersWritten(int32_t /*result*/) {}
    virtual void OnIOTerminalsRefreshed() {}
    virtual void OnIOTerminalAdded(CIOTerminal* /*terminal*/) {}
    virtual void OnIOTerminalChanged(CIOTerminal* /*terminal*/) {}
    // The terminal is freed after the call.
    virtual void OnIOTerminalRemoved(CIOTerminal* /*terminal*/) {}

private:
    CSubjectList<CDMCommInterface> m_comms;
};

// Calls call(observer) for every observer of the client.
template <typename Call>
void NotifyDMCommObservers(CDMCommInterface& comm, Call call) {
    comm.ForEachObserver([&call](CDMCommObserver& observer) { call(observer); });
}
