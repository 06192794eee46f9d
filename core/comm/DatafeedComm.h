#pragma once

#include "core/comm/AppFeedLocalComm.h"
#include "core/comm/DatafeedSubject.h"
#include "core/comm/KDSComm.h"
#include "core/comm/ScoreboardComm.h"
#include "core/comm/ServerBinding.h"
#include "core/comm/VandrelComm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;

// The console's client of one feed module (the server's data-feed module 32, or the console's
// own app feed 67): its binding, the module's host name, addresses and COM ports, and the four
// feed clients that mirror each feed's settings and queues. Everything happens on the owner
// module's thread.
class CDatafeedComm : public CDatafeedSubject {
public:
    CDatafeedComm(CBaseModule* owner, uint16_t feedModuleId);
    ~CDatafeedComm() override;

    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    virtual int HandleMessage(CMessage& message);

    // A message to the bound module; null while not connected.
    std::unique_ptr<CMessage> NewMessage(uint16_t id) const;
    // Sends a message without payload while connected.
    bool SendRequest(uint16_t id);
    bool SendRunId(uint16_t id, uint32_t runId);
    bool Send(std::unique_ptr<CMessage> message);

    CScoreboardComm* GetScoreboardComm() { return &m_scoreboard; }
    CVandrelComm* GetVandrelComm() { return &m_vandrel; }
    CKDSComm* GetKDSComm() { return &m_kds; }
    CAppFeedLocalComm* GetAppFeedComm() { return &m_appFeed; }
    const std::string& GetHostName() const { return m_hostName; }
    // The module's IPv4 addresses, dotted, joined with ", ".
    const std::string& GetAddressText() const { return m_addressText; }
    uint32_t GetComPortMask() const { return m_comPortMask; }
    bool IsConnected() const { return m_connected; }
    const CServerBinding& GetBinding() const { return m_binding; }
    void SetLocalComputer(uint64_t computerId) { m_binding.SetLocalComputer(computerId); }

    void NotifyConnected();
    void NotifyDisconnected();
    // Called by the windows after they sent settings.
    void NotifySettingsChanged();
    void NotifyDefaultRates();

private:
    void ReadConnectReply(CMessage& message);
    // Unbound and not connected; with askKernel, the kernel is asked for its computers.
    void Reset(bool askKernel);

    CBaseModule* m_owner;
    CServerBinding m_binding;
    bool m_connected = false;
    std::string m_hostName;
    std::string m_addressText;
    uint32_t m_comPortMask = 0;
    std::vector<uint32_t> m_addresses;
    CScoreboardComm m_scoreboard{this};
    CVandrelComm m_vandrel{this};
    CKDSComm m_kds{this};
    CAppFeedLocalComm m_appFeed{this};
};
