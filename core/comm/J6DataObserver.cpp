/*
 * Keeps observer and clients linked both ways: a dying observer detaches from its clients, and a
 * dying client is forgotten.
 */
#include "core/comm/J6DataObserver.h"

#include "core/comm/J6DataComm.h"

CJ6DataObserver::~CJ6DataObserver() {
    m_comms.DetachAll(this);
}

void CJ6DataObserver::AttachComm(CJ6DataComm* comm) {
    m_comms.Attach(comm, this);
}

void CJ6DataObserver::DetachComm(CJ6DataComm* comm) {
    m_comms.Detach(comm, this);
}

void CJ6DataObserver::SubjectDestroyed(CJ6DataComm* comm) {
    m_comms.Forget(comm);
}
