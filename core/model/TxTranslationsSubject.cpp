#include "core/model/TxTranslationsSubject.h"

#include "core/model/TxTranslationsObserver.h"

CTxTranslationsSubject::CTxTranslationsSubject(const CTxTranslationsSubject&) {}

CTxTranslationsSubject& CTxTranslationsSubject::operator=(const CTxTranslationsSubject&) {
    return *this;
}

CTxTranslationsSubject::~CTxTranslationsSubject() {
    m_observers.ReleaseAll(this);
}

void CTxTranslationsSubject::Attach(CTxTranslationsObserver* observer) {
    m_observers.Add(observer);
}

void CTxTranslationsSubject::Detach(CTxTranslationsObserver* observer) {
    m_observers.Remove(observer);
}

void CTxTranslationsSubject::Notify(int32_t kind, CBaseTxTranslation* translation,
                                    int64_t requestNumber) {
    m_observers.ForEach([&](CTxTranslationsObserver* observer) {
        observer->OnTxTranslationsChanged(kind, translation, requestNumber);
    });
}
