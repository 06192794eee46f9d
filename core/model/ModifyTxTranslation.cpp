/*
 * Copies a translation's base fields into a pending change through the base's assignment.
 */
#include "core/model/ModifyTxTranslation.h"

CModifyTxTranslation::~CModifyTxTranslation() = default;

CModifyTxTranslation& CModifyTxTranslation::operator=(const CBaseTxTranslation& translation) {
    CBaseTxTranslation::operator=(translation);
    return *this;
}
