/*
 * Fills a pending passing from another passing while holding on to its own reserved value.
 */
#include "core/model/ModifyPassing.h"

CModifyPassing::CModifyPassing() : CBasePassing(0) {}

CModifyPassing& CModifyPassing::operator=(const CBasePassing& passing) {
    // Saved before the base assignment and put back after it: with 5 here and 9 in the source, 5
    // remains.
    const int32_t reserved = GetReserved();
    CBasePassing::operator=(passing);
    SetReserved(reserved);
    return *this;
}
