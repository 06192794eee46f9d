#pragma once

#include "core/model/BaseFrameData.h"

// A frame block made from another for a change request: it takes the block's id, exposure, gain,
// values A to D, line rate, flags, image, second and header bytes, the two clock offsets and the
// spare time, and keeps its own camera, start and end times, values E and F and sensor kind.
class CModifyFrameData : public CBaseFrameData {
public:
    explicit CModifyFrameData(const CBaseFrameData& block);
    ~CModifyFrameData() override;
};
