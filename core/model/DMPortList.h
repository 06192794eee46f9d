#pragma once

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/ObjectMap.h"
#include "core/model/DMPort.h"
#include "core/model/ModifyPort.h"
#include "core/model/ModifyVector.h"

#include <cstdint>
#include <string>

class CBaseModule;
class CDMCommInterface;
class CMessage;

// The ports of the server's virtual decoder manager, as its client mirrors them: it applies
// the manager's port messages, tells the client's observers, holds the pending port changes
// of dialogs and sends them. Used on the thread of the client's module.
class CDMPortList {
public:
    // Neither is owned.
    CDMPortList(CBaseModule* module, CDMCommInterface* comm);
    // Deletes every port and pending port.
    virtual ~CDMPortList();
    CDMPortList(const CDMPortList&) = delete;
    CDMPortList& operator=(const CDMPortList&) = delete;

    void RequestPorts();
    // Each sends nothing for a port the list doesn't hold.
    void ClosePort(uint32_t portId);
    void SetPortValue(uint32_t portId, int32_t value);

    // Applies a port message of the manager; other ids are ignored, and so are changes and
    // closures of ports the list doesn't hold. A port that arrives again under a held id is
    // read into the held one and told as changed. A short or corrupt message is logged; the
    // ports read before the fault are kept and told.
    void HandleMessage(CMessage& message);

    // Pending changes, owned by the list until the next commit; the caller fills them.
    CModifyPort* CreateNewPort();
    // A copy of the held port; null when the list doesn't hold it.
    CModifyPort* CreateModifyPort(uint32_t portId);
    // Sends each added port, then each modified one, and discards every pending port.
    void CommitPorts();
    // Deletes every port.
    void ClearPorts();

    CDMPort* FindPort(uint32_t portId) const { return m_ports.Lookup(portId); }
    // The first port, in id order, whose host is the text; null when none.
    CDMPort* FindPortByHost(const std::string& host);
    size_t GetCount() const { return m_ports.GetCount(); }
    // Walk in id order.
    CDMPort* GetFirst() { return m_ports.GetFirst(); }
    CDMPort* GetNext() { return m_ports.GetNext(); }

private:
    // Reads a port id and the port after it into the held port or a new stored one; null
    // when the message ran short. added tells which.
    CDMPort* ReadPort(CMessage& message, bool& added);
    void SendPortMessage(uint16_t id, uint32_t portId, const int32_t* value);

    CBaseModule* m_module;
    CDMCommInterface* m_comm;
    CObjectMap<uint32_t, CDMPort> m_ports;  // owned
    CModifyVector<CDMPort, CModifyPort> m_pending;
};
