#pragma once

#include "core/model/BaseTrack.h"

// A pending change of a track's own fields, kept by the data store until it commits. It takes
// every field of a live track through the base's assignment and never holds children.
class CModifyTrack : public CBaseTrack {
public:
    CModifyTrack();
    ~CModifyTrack() override;
};
