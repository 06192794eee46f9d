/*
 * Attaching and detaching go through the comm's own observer list, and the comm calls back to keep
 * the list held here in step.
 */
#include "core/comm/RMCommObserver.h"

#include "core/comm/RMComm.h"

#include <algorithm>

CRMCommObserver::~CRMCommObserver() {
    // Each detach must shorten m_comms through ForgetComm, or this loop would never end.
    while (!m_comms.empty()) {
        DetachComm(m_comms.front());
    }
}

void CRMCommObserver::AttachComm(CRMComm* comm) {
    if (comm != nullptr) {
        comm->AddObserver(this);
    }
}

void CRMCommObserver::DetachComm(CRMComm* comm) {
    if (comm != nullptr) {
        comm->RemoveObserver(this);
    }
}

void CRMCommObserver::RememberComm(CRMComm* comm) {
    if (std::find(m_comms.begin(), m_comms.end(), comm) == m_comms.end()) {
        m_comms.push_back(comm);
    }
}

void CRMCommObserver::ForgetComm(CRMComm* comm) {
    m_comms.erase(std::remove(m_comms.begin(), m_comms.end(), comm), m_comms.end());
}
