/*
 * Mirrors a remote set of ports. Requests go out through SendPortMessage, and the held map m_ports
 * changes when HandleMessage applies what the manager sends back, not when a request or commit is
 * sent. HandleMessage updates the map first and then tells the observers of m_comm, except for a
 * closure, where they are told while the port still exists. Edits are collected in m_pending as
 * separate objects, which CommitPorts sends and then discards.
 */
#include "core/model/DMPortList.h"

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/DMCommObserver.h"
#include "core/model/KeyedRecords.h"
#include "core/model/RecordMessages.h"

#include <memory>
#include <utility>

using namespace DecoderManagerMessageIds;

CDMPortList::CDMPortList(CBaseModule* module, CDMCommInterface* comm)
    : m_module(module), m_comm(comm) {}

CDMPortList::~CDMPortList() {
    ClearPorts();
}

void CDMPortList::RequestPorts() {
    SendPortMessage(VDM_PortList, 0, nullptr);
}

// The port stays in the map until the manager's own VDM_ClosePort message comes back through
// HandleMessage.
void CDMPortList::ClosePort(uint32_t portId) {
    if (FindPort(portId) != nullptr) {
        SendPortMessage(VDM_ClosePort, portId, nullptr);
    }
}

void CDMPortList::SetPortValue(uint32_t portId, int32_t value) {
    if (FindPort(portId) != nullptr) {
        SendPortMessage(VDM_SetPortValue, portId, &value);
    }
}

// The value is passed by pointer so that 0 can be told from no value: SetPortValue(5, 0) sends 5
// and then 0, while ClosePort(5) sends just 5.
void CDMPortList::SendPortMessage(uint16_t id, uint32_t portId, const int32_t* value) {
    std::unique_ptr<CMessage> message = m_comm->NewMessage(id);
    if (!message) {
        return;
    }
    // A request for the whole list concerns no single port, so it carries no id.
    if (id != VDM_PortList) {
        message->PutUInt32(portId);
    }
    if (value != nullptr) {
        message->PutInt32(*value);
    }
    m_module->KernelSendMessage(std::move(message));
}

CDMPort* CDMPortList::ReadPort(CMessage& message, bool& added) {
    return ReadKeyedRecord(
        message, m_ports, added,
        [](uint32_t id) {
            // The id was already taken from the message as the map key, so it is set here and Read
            // takes the fields after it.
            auto made = std::make_unique<CDMPort>();
            made->SetId(id);
            return made;
        },
        [&message](CDMPort& read) { read.Read(message); });
}

void CDMPortList::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case VDM_PortList: {
            int32_t count = 0;
            message.GetInt32(count);
            // The failure check ends the loop at the first short read, however large the count
            // claims to be.
            for (int32_t i = 0; i < count && !message.Failed(); ++i) {
                bool added = false;
                ReadPort(message, added);
            }
            NotifyDMCommObservers(*m_comm, [](CDMCommObserver& o) { o.OnPortsRefreshed(); });
            break;
        }
        case VDM_PortAdded: {
            bool added = false;
            // Null means the message ran short, and then no observer is called.
            if (CDMPort* port = ReadPort(message, added)) {
                NotifyDMCommObservers(*m_comm, [port, added](CDMCommObserver& o) {
                    if (added) {
                        o.OnPortAdded(port);
                    } else {
                        o.OnPortChanged(port);
                    }
                });
            }
            break;
        }
        case VDM_PortChanged: {
            uint32_t id = 0;
            // The lookup consumes the id, which leaves the message at the port's fields for Read.
            CDMPort* port = FindKeyedRecord(message, m_ports, id);
            if (port != nullptr) {
                port->Read(message);
                if (!message.Failed()) {
                    NotifyDMCommObservers(*m_comm,
                                          [port](CDMCommObserver& o) { o.OnPortChanged(port); });
                }
            }
            break;
        }
        case VDM_ClosePort: {
            uint32_t id = 0;
            CDMPort* port = FindKeyedRecord(message, m_ports, id);
            if (port != nullptr) {
                // Observers get the pointer before the port leaves the map and is deleted; they
                // must not keep it after the call.
                NotifyDMCommObservers(*m_comm,
                                      [port](CDMCommObserver& o) { o.OnPortRemoved(port); });
                m_ports.RemoveKey(id);
                delete port;
            }
            break;
        }
        default:
            // Returns past the check below, so a message meant for another handler isn't logged as
            // a bad port message.
            return;
    }
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "port");
    }
}

CModifyPort* CDMPortList::CreateNewPort() {
    return m_pending.New();
}

CModifyPort* CDMPortList::CreateModifyPort(uint32_t portId) {
    const CDMPort* port = FindPort(portId);
    return port == nullptr ? nullptr : m_pending.Modify(*port);
}

void CDMPortList::CommitPorts() {
    const std::pair<CObjectVector<CModifyPort>*, uint16_t> lists[] = {
        {&m_pending.GetAdditions(), VDM_PortAdded}, {&m_pending.GetModifications(), VDM_PortChanged}};
    for (const auto& [list, id] : lists) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            if (std::unique_ptr<CMessage> message = m_comm->NewMessage(id)) {
                list->GetAt(i)->Write(*message);
                m_module->KernelSendMessage(std::move(message));
            }
        }
    }
    // Pending ports go even when no message could be made for them, so pointers from CreateNewPort
    // and CreateModifyPort end here.
    m_pending.ClearAll();
}

void CDMPortList::ClearPorts() {
    for (CDMPort* port = m_ports.GetFirst(); port != nullptr; port = m_ports.GetNext()) {
        delete port;
    }
    m_ports.RemoveAll();
}

CDMPort* CDMPortList::FindPortByHost(const std::string& host) {
    // The walk position is kept in the map, so this search disturbs a GetFirst/GetNext walk that a
    // caller has under way.
    for (CDMPort* port = m_ports.GetFirst(); port != nullptr; port = m_ports.GetNext()) {
        if (port->GetHost() == host) {
            return port;
        }
    }
    return nullptr;
}
