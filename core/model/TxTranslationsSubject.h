#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseTxTranslation;
class CTxTranslationsObserver;

// The transponder translations of the data store. Observers derive from CTxTranslationsObserver and
// attach to it. A copy of the subject starts without observers: they watch an object, not a value.
class CTxTranslationsSubject {
public:
    CTxTranslationsSubject() = default;
    CTxTranslationsSubject(const CTxTranslationsSubject& other);
    CTxTranslationsSubject& operator=(const CTxTranslationsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CTxTranslationsSubject();

    // Called by CTxTranslationsObserver::Attach and CTxTranslationsObserver::Detach: add the
    // observer when absent, remove it when present.
    void Attach(CTxTranslationsObserver* observer);
    void Detach(CTxTranslationsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTxTranslation* translation, int64_t requestNumber);

private:
    CObserverList<CTxTranslationsObserver> m_observers;
};
