/*
 * Copies another range's base fields into a pending change, leaving its index alone.
 */
#include "core/model/ModifyRange.h"

CModifyRange::~CModifyRange() = default;

CModifyRange& CModifyRange::operator=(const CBaseRange& range) {
    CBaseRange::operator=(range);
    return *this;
}
