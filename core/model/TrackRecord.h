#pragma once

#include "core/model/BaseTrackRecord.h"

// A track record as the track keeps it.
class CTrackRecord : public CBaseTrackRecord {
public:
    CTrackRecord();
    ~CTrackRecord() override;

    CTrackRecord(const CTrackRecord&) = delete;
    CTrackRecord& operator=(const CTrackRecord&) = delete;
};
