#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CClientList;
class CDMComm;
class CMailBox;

// Module 8, the two-way manager: keeps the two-way messages of the system per two-way decoder,
// numbers them, tells the subscribed consoles of each new message and each status change,
// passes the messages to the decoder manager (module 3) through its own client of it, applies
// the status notices that module 3 reports, withdraws messages whose time-out passed and
// forwards the two-way passings to the consoles.
//
// Threads: the module's own message thread.
class C2WayManager : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 8;
    static constexpr const char* kModuleName = "2-way Manager";
    static constexpr int32_t kTimerIntervalMs = 500;
    // What its decoder-manager client tells module 3 it is (a console's says 0).
    static constexpr int32_t kClientKind = 1;
    // The setting of how many held messages one console may have added.
    static constexpr const char* kMessagesPerConsoleKey = "TwoWay/MaxMessagesPerConsole";

    C2WayManager();
    // The client list goes first, then the mail box, then the decoder-manager client.
    ~C2WayManager() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnTimer() override;

    // An addressed copy of the message to every subscribed console.
    void SendToAllClients(const CMessage& message);

    CDMComm& GetDecoderManagerClient() { return *m_comm; }
    CMailBox& GetMailBox() { return *m_mailBox; }
    size_t GetClientCount() const;

private:
    std::unique_ptr<CMessage> OnConnect(CMessage& message);
    std::unique_ptr<CMessage> FromDecoderManager(CMessage& message);

    std::unique_ptr<CDMComm> m_comm;
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CMailBox> m_mailBox;
};

// The two-way manager's registration.
ModuleDefinition Get2WayManagerModuleInfo();
