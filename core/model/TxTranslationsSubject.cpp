/*
 * Hands a translation change, with its kind and request number, to the attached observers, and
 * releases them when the subject is destroyed.
 */
#include "core/model/TxTranslationsSubject.h"

#include "core/model/TxTranslationsObserver.h"

CTxTranslationsSubject::~CTxTranslationsSubject() {
    ReleaseObservers();
}

void CTxTranslationsSubject::Notify(int32_t kind, CBaseTxTranslation* translation,
                                    int64_t requestNumber) {
    ForEachObserver([&](CTxTranslationsObserver* observer) {
        observer->OnTxTranslationsChanged(kind, translation, requestNumber);
    });
}
