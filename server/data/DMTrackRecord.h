#pragma once

#include "core/model/BaseTrackRecord.h"

// A best lap of a class on a track the data manager keeps: the record model's track record, made
// by the server's track so that the server's objects carry their own class.
class CDMTrackRecord : public CBaseTrackRecord {
public:
    CDMTrackRecord() = default;
};
