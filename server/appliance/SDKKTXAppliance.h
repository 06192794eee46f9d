#pragma once

#include "core/model/KTXAppliance.h"

struct SdkAppliance;

// An appliance of the appliance list as consoles receive it, filled from the SDK's entry.
class CSDKKTXAppliance : public CKTXAppliance {
public:
    CSDKKTXAppliance();
    ~CSDKKTXAppliance() override;

    void UpdateFrom(const SdkAppliance& appliance);
};
