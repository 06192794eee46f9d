#pragma once

#include <cstddef>
#include <cstdint>

class CBaseDataCommInterface;
class CParameters;
class CRMCommInterface;

// The transponder usage mode: how the result calculation treats a competitor's several
// transponders. One server setting holds it as a decimal number; everything reads it through
// GetMode. An absent setting reads 0x7FFFFFFFFFFFFFFF, whose low 32 bits are -1; modes are
// compared as the low 32 bits.
namespace TransponderUsage {

// The key of the setting.
inline constexpr const char* TransponderUsageModeKey = "transponderusage";
// The older setting: 1 meant driver-id mode.
inline constexpr const char* kDriverIdKey = "DriverID";
inline constexpr const char* kLogCategory = "transponderusage";

// The first detected transponder of a competitor counts.
inline constexpr int32_t kAutomatic = 0;
// Only the selected transponder of a competitor counts.
inline constexpr int32_t kManual = 1;
// One transponder number per driver.
inline constexpr int32_t kDriverId = 2;

int64_t GetMode(CRMCommInterface& comm);
int64_t GetMode(CBaseDataCommInterface& store);
int64_t GetMode(const CParameters& settings);

bool IsAutomatic(CBaseDataCommInterface& store);
bool IsManual(CRMCommInterface& comm);
bool IsManual(CBaseDataCommInterface& store);
bool IsDriverId(CRMCommInterface& comm);
bool IsDriverId(CBaseDataCommInterface& store);

// Whether the bytes are exactly the key: same length, same bytes.
bool IsModeKey(const char* bytes, size_t length);

// Stores the mode and logs the change; false when the setting could not be sent.
bool SetMode(CRMCommInterface& comm, int32_t mode);
// At the administration console's start: logs the mode in force, turns an older driver-id
// setting into driver-id mode, and gives a server without a mode the automatic one.
void InitMode(CRMCommInterface& comm);

}  // namespace TransponderUsage
