#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"
#include "server/app/KTXConnectorInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class CClientList;

// Module 3, the virtual decoder manager: the kernel face of the appliance link. It keeps the
// module's clients (consoles and the server's own modules), answers their greeting, hands every
// other request to the appliance connector and sends the connector's reports to all clients.
// Requests that only the server's own modules send are refused when they come over a kernel
// link. Without a connector it logs, once per request kind, what it cannot serve.
//
// Threads: the module's own message thread.
class CVirtualDecoderManager : public CBaseModule, public CKTXConnectorInterface::Owner {
public:
    static constexpr uint16_t kModuleId = 3;
    static constexpr const char* kModuleName = "Virtual Decoder Manager";
    static constexpr int32_t kTimerIntervalMs = 5000;

    // Makes the module's connector with the module as its owner; an empty factory, or one that
    // gives nothing, leaves the module without a connector.
    using ConnectorFactory =
        std::function<std::unique_ptr<CKTXConnectorInterface>(CKTXConnectorInterface::Owner&)>;

    explicit CVirtualDecoderManager(const ConnectorFactory& connectorFactory = {});
    // The connector shuts down before anything else goes.
    ~CVirtualDecoderManager() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnTimer() override;

    // CKTXConnectorInterface::Owner
    void SendToClients(const CMessage& message) override;
    void SendToOnboardClients(const CMessage& message) override;
    CBaseModule& GetModule() override { return *this; }

    size_t GetClientCount() const;
    bool HasConnector() const { return m_connector != nullptr; }

    // Whether the request is one that only the server's own modules send.
    static bool IsOwnModulesOnly(uint16_t id);

private:
    std::unique_ptr<CMessage> OnConnect(CMessage& message);
    std::unique_ptr<CMessage> Dispatch(CMessage& message);
    void LogUnserved(const CMessage& message);

    // The key under which the clients that take onboard reports are listed besides key 0.
    static constexpr int32_t kOnboardClientKey = 1;

    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CKTXConnectorInterface> m_connector;
    // The request ids already logged as not served without a connector.
    std::set<uint16_t> m_unservedLogged;
};

// The virtual decoder manager's registration, with the connector the factory makes (none
// without a factory).
ModuleDefinition GetVirtualDecoderManagerModuleInfo(
    CVirtualDecoderManager::ConnectorFactory connectorFactory = {});
