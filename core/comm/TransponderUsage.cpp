/*
 * Reads, compares and changes the server setting that holds the transponder mode. The GetMode
 * overloads read one key from three kinds of source, and the yes-or-no checks compare its low 32
 * bits. Nothing is cached here, so a check reads the setting again. InitMode settles the starting
 * value and stores it through SetMode.
 */
#include "core/comm/TransponderUsage.h"

#include "core/foundation/Parameters.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/RMCommInterface.h"

#include <cstring>
#include <string>

namespace TransponderUsage {

namespace {

constexpr uint8_t kLogLevel = 100;

int32_t Low32(int64_t value) {
    // The absent value 0x7FFFFFFFFFFFFFFF is cut to 0xFFFFFFFF, which is -1 and matches none of
    // the three modes.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

void Log(CRMCommInterface& comm, const char* text, int32_t mode) {
    comm.WriteLog(kLogCategory, text + std::to_string(mode), kLogLevel, 0);
}

}  // namespace

int64_t GetMode(CRMCommInterface& comm) {
    return comm.GetSettingInt64(TransponderUsageModeKey);
}

int64_t GetMode(CBaseDataCommInterface& store) {
    return store.GetSettingInt64(TransponderUsageModeKey);
}

int64_t GetMode(const CParameters& settings) {
    return settings.GetInt64Value(TransponderUsageModeKey);
}

bool IsAutomatic(CBaseDataCommInterface& store) {
    return Low32(GetMode(store)) == kAutomatic;
}

bool IsManual(CRMCommInterface& comm) {
    return Low32(GetMode(comm)) == kManual;
}

bool IsManual(CBaseDataCommInterface& store) {
    return Low32(GetMode(store)) == kManual;
}

bool IsDriverId(CRMCommInterface& comm) {
    return Low32(GetMode(comm)) == kDriverId;
}

bool IsDriverId(CBaseDataCommInterface& store) {
    return Low32(GetMode(store)) == kDriverId;
}

bool IsModeKey(const char* bytes, size_t length) {
    const size_t keyLength = std::strlen(TransponderUsageModeKey);
    // Lengths are compared before the bytes, so memcmp stays within the input, which needs no
    // terminating zero.
    return bytes != nullptr && length == keyLength &&
           std::memcmp(bytes, TransponderUsageModeKey, keyLength) == 0;
}

bool SetMode(CRMCommInterface& comm, int32_t mode) {
    const bool sent = comm.SetSettingInt(TransponderUsageModeKey, mode);
    Log(comm, "Transponder usage mode setting is changed to ", mode);
    return sent;
}

void InitMode(CRMCommInterface& comm) {
    Log(comm, "Transponder usage mode setting is ", Low32(GetMode(comm)));
    int32_t mode = kAutomatic;
    if (comm.GetSettingInt64(kDriverIdKey) == 1) {
        // Cleared so that the next start does not force driver-id mode again over a mode chosen in
        // the meantime.
        comm.SetSettingInt64(kDriverIdKey, 0);
        mode = kDriverId;
    } else if (Low32(GetMode(comm)) != -1) {
        // A mode is already stored, automatic (0) included, and is kept.
        return;
    }
    SetMode(comm, mode);
}

}  // namespace TransponderUsage
