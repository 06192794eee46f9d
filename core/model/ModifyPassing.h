#pragma once

#include "core/model/BasePassing.h"

// A pending passing: a new one (id 0, the initial values) or a changed copy of a stored one.
class CModifyPassing : public CBasePassing {
public:
    CModifyPassing();
    CModifyPassing(const CModifyPassing&) = default;
    CModifyPassing& operator=(const CModifyPassing&) = default;

    // Takes over every field of the passing but the reserved one, which is not the console's
    // to send back.
    CModifyPassing& operator=(const CBasePassing& passing);
};
