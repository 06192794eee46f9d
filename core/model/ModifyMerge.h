#pragma once

#include "core/model/BaseMerge.h"

// A pending change of a merge's own fields, kept by the data store until it commits. It takes
// a merge's fields through the base's assignment and never holds rows or announcements.
class CModifyMerge : public CBaseMerge {
public:
    CModifyMerge();
    ~CModifyMerge() override;
};
