#pragma once

#include "core/model/BaseTrackRecord.h"

// A pending change of a track record: a new record with the defaults, or one that took every
// field of a live record through the base's copy.
class CModifyTrackRecord : public CBaseTrackRecord {
public:
    CModifyTrackRecord();
    ~CModifyTrackRecord() override;
};
