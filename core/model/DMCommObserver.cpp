/*
 * Keeps the clients an observer follows in one list and detaches from them all on destruction.
 */
#include "core/model/DMCommObserver.h"

CDMCommObserver::~CDMCommObserver() {
    m_comms.DetachAll(this);
}

void CDMCommObserver::AttachComm(CDMCommInterface* comm) {
    m_comms.Attach(comm, this);
}

void CDMCommObserver::DetachComm(CDMCommInterface* comm) {
    m_comms.Detach(comm, this);
}

void CDMCommObserver::SubjectDestroyed(CDMCommInterface* comm) {
    m_comms.Forget(comm);
}
