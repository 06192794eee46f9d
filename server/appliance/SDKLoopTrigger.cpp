/*
 * Copies an SDK loop trigger into the trigger record, converting its scaled integers.
 */
#include "server/appliance/SDKLoopTrigger.h"

#include "server/appliance/SdkRecords.h"

void CSDKLoopTrigger::SetFromSdkLoopTrigger(const SdkLoopTrigger& trigger) {
    SetUtcTime(trigger.utcTime);
    SetTimeOfDay(trigger.localTime);
    SetNumber(trigger.values[0]);
    SetValueA(trigger.values[1]);
    SetCode(trigger.values[2]);
    SetValueB(static_cast<uint32_t>(trigger.loopId));
    // Dividing by 100.0 keeps the fraction: 1250 becomes 12.5.
    SetStrength(trigger.strengthHundredths / 100.0);
    SetTemperature(trigger.temperatureTenths / 10.0);
    // Only the low byte is kept.
    SetValueC(static_cast<uint16_t>(trigger.value & 0xFF));
}
