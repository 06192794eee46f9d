/*
 * Passes changes of messages and passings on to the attached observers, and releases them when the
 * subject ends.
 */
#include "core/comm/TwoWayMessagesSubject.h"

#include "core/comm/TwoWayMessagesObserver.h"

C2WayMessagesSubject::~C2WayMessagesSubject() {
    // Any derived part of the subject is already destroyed here, so observers may use the pointer
    // only as this base.
    m_observers.ReleaseAll(this);
}

void C2WayMessagesSubject::NotifyMessages(int32_t kind,
                                          const std::vector<C2WayMessage*>& messages) {
    m_observers.ForEach([&](C2WayMessagesObserver* o) { o->On2WayMessagesChanged(kind, messages); });
}

void C2WayMessagesSubject::NotifyPassings(int32_t kind,
                                          const std::vector<CBase2WayPassing>& passings) {
    m_observers.ForEach([&](C2WayMessagesObserver* o) { o->On2WayPassings(kind, passings); });
}
