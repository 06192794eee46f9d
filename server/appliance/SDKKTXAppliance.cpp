/*
 * Copies the id, name, value and state byte of an SDK appliance entry into the base record,
 * overwriting the earlier ones.
 */
#include "server/appliance/SDKKTXAppliance.h"

#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"

CSDKKTXAppliance::CSDKKTXAppliance() : CKTXAppliance(0) {}

CSDKKTXAppliance::~CSDKKTXAppliance() = default;

void CSDKKTXAppliance::UpdateFrom(const SdkAppliance& appliance) {
    SetId(static_cast<int64_t>(appliance.id));
    SetName(GetSdkText(appliance.name));
    SetValue(appliance.value);
    SetState(appliance.byte);
}
