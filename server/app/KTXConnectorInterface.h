#pragma once

#include <memory>

class CBaseModule;
class CMessage;

// What the virtual decoder manager (module 3) asks of its appliance connector: one operation
// per request it hands on, the start-up, the periodic tick and the shutdown. The operations that
// return a message give the reply to the request; the others reply, if at all, through the
// owner's SendToClients. Everything runs on module 3's thread.
class CKTXConnectorInterface {
public:
    // The module that owns the connector, as the connector sees it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // A copy of the message to every client of module 3.
        virtual void SendToClients(const CMessage& message) = 0;
        // A copy of an onboard report (reply, delivery status, GPS position) to the clients
        // that relay them to the onboard windows; the other clients do not read them.
        virtual void SendToOnboardClients(const CMessage& message) = 0;
        // The module itself, for messages, settings and the log.
        virtual CBaseModule& GetModule() = 0;
    };

    virtual ~CKTXConnectorInterface() = default;

    // At the module's start, in this order; CheckTimeSync on every tick of its timer; Shutdown
    // first when the module goes.
    virtual void InitSdk() = 0;
    virtual void Start() = 0;
    virtual void CheckTimeSync() = 0;
    virtual void Shutdown() = 0;

    // Requests answered with a reply (null when there is none to give).
    virtual std::unique_ptr<CMessage> HandleGetPortList(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetSystemSetup(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetApplianceState(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetAppliances(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetConnectionState(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetIOEvents(CMessage& request) = 0;
    virtual std::unique_ptr<CMessage> HandleGetIOTerminals(CMessage& request) = 0;

    // Requests without a reply.
    virtual void HandleAddPort(CMessage& request) = 0;
    virtual void HandleClosePort(CMessage& request) = 0;
    virtual void HandleDecoderChanged(CMessage& request) = 0;
    virtual void HandleAssignDecoder(CMessage& request) = 0;
    virtual void HandleDeleteDevice(CMessage& request) = 0;
    virtual void HandleRestorePassings(CMessage& request) = 0;
    virtual void HandleCreateQuarnet(CMessage& request) = 0;
    virtual void HandleConnectAppliance(CMessage& request) = 0;
    virtual void HandleDisconnectAppliance(CMessage& request) = 0;
    virtual void HandleReadCompetitors(CMessage& request) = 0;
    virtual void HandleWriteTransponders(CMessage& request) = 0;
    virtual void HandleReadTransponders(CMessage& request) = 0;
    virtual void HandleSetSportType(CMessage& request) = 0;
    virtual void HandleGetSystemSetupPicture(CMessage& request) = 0;
    virtual void HandleOnboardMessage(CMessage& request) = 0;
    virtual void HandleExportCompetitors(CMessage& request) = 0;
    virtual void HandleMessage0x0141(CMessage& request) = 0;
    virtual void HandleMessage0x0143(CMessage& request) = 0;
    virtual void HandleSetIOEvents(CMessage& request) = 0;
    virtual void HandleMessage0x0146(CMessage& request) = 0;
    virtual void ProcessSdkMessages(CMessage& request) = 0;
};
