/*
 * Passes attaching and detaching on to the observer's list of clients, which the destructor uses
 * to leave them.
 */
#include "core/model/CMCommObserver.h"

CCMCommObserver::~CCMCommObserver() {
    m_comms.DetachAll(this);
}

void CCMCommObserver::AttachComm(CCMCommInterface* comm) {
    m_comms.Attach(comm, this);
}

void CCMCommObserver::DetachComm(CCMCommInterface* comm) {
    m_comms.Detach(comm, this);
}

void CCMCommObserver::SubjectDestroyed(CCMCommInterface* comm) {
    m_comms.Forget(comm);
}
