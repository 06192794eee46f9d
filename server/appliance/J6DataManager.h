#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CClientList;
class CDMComm;
class CJ6DataConnector;
class COnboardStatusRelay;
class CRMComm;

// Module 19, the J6 data manager: it carries the results to the appliance through its data
// connector, which reads the result manager's views and the decoder manager's passings, and it
// answers the consoles that switch the connector's competitor export, onboard feed and passing
// trigger on and off. The consoles' main modules are its clients: every switch change goes to all
// of them, and so do the onboard reports that the decoder manager publishes. What arrives while
// the module works off its queue is passed on as one batch: each car's newest result row, and of
// each onboard message's delivery states those that a console's onboard window keeps something
// of. A car's display is sent a new message only under a
// number that no message the appliance may still hold carries.
//
// Threads: the module's own message thread; the comm clients and the connector run on it.
class CJ6DataManager : public CBaseModule, public CRMCommObserver {
public:
    static constexpr uint16_t kModuleId = 19;
    static constexpr const char* kModuleName = "J6 Data Manager";
    // The consoles' main module, whose instances are the clients.
    static constexpr uint16_t kConsoleMainModule = 56;
    static constexpr uint16_t kDecoderManager = 3;
    static constexpr uint16_t kResultManager = 5;
    // The module's note to itself that ends a batch of onboard delivery states: it comes after
    // every message that was queued when the first state of the batch arrived.
    static constexpr uint16_t kOnboardStatusNote = 0x7F02;
    // How often the module looks for cars whose onboard message number has freed.
    static constexpr int32_t kTimerMs = 250;

    CJ6DataManager();
    // The connector goes first, then the clients, the decoder-manager client and the
    // result-manager client.
    ~CJ6DataManager() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    // Cars waiting for a free onboard message number get their newest row sent once it frees.
    void OnTimer() override;

    // CRMCommObserver
    void OnDisconnected() override;
    void OnCurrentRun(CRun* run) override;

    // Null before the start.
    CJ6DataConnector* GetConnector() const { return m_connector.get(); }
    CRMComm* GetResultComm() const { return m_resultComm.get(); }
    CDMComm* GetDecoderComm() const { return m_decoderComm.get(); }
    size_t GetClientCount() const;

private:
    std::unique_ptr<CMessage> FromServerModule(CMessage& message);
    // One of the module's own notes of the id, not a message of another that uses the id.
    bool IsOwnNote(const CMessage& message, uint16_t id) const;
    // A delivery state of an onboard message waits for the end of its batch; at once when no note
    // can be posted. Those of other messages (the displays' lap triggers) go to no console.
    void RelayStatus(const CMessage& status);
    // A set message: the switch takes the value, is saved and logged, and every client hears
    // its new state.
    void SetSwitch(CMessage& message);
    std::unique_ptr<CMessage> AnswerState(CMessage& message);
    void LogSwitch(uint16_t stateId, int32_t value);

    std::unique_ptr<CRMComm> m_resultComm;
    std::unique_ptr<CDMComm> m_decoderComm;
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CJ6DataConnector> m_connector;
    std::unique_ptr<COnboardStatusRelay> m_statusRelay;
    bool m_statusNotePosted = false;
};

// The J6 data manager's registration.
ModuleDefinition GetJ6DataManagerModuleInfo();
