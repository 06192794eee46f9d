#pragma once

#include "core/model/DMLoopTrigger.h"

struct SdkLoopTrigger;

// A loop trigger as the appliance reports it; the connector gives it the timeline of its loop's
// decoder (the record's decoder field).
class CSDKLoopTrigger : public CDMLoopTrigger {
public:
    void SetFromSdkLoopTrigger(const SdkLoopTrigger& trigger);
};
