#pragma once

#include <cstdint>
#include <string>

class CBaseDataCommInterface;

// What code outside the result-manager client asks of it (the unit converter, the transponder
// usage setting): its data store, its owner's log and the server settings. The setters send the
// setting to the server, which echoes it to every store; each is false when nothing could be
// sent (no server).
//
// Used on the thread of the module that owns the client.
class CRMCommInterface {
public:
    CRMCommInterface() = default;
    CRMCommInterface(const CRMCommInterface&) = delete;
    CRMCommInterface& operator=(const CRMCommInterface&) = delete;
    virtual ~CRMCommInterface();

    // The connection's data store, or null when there is none.
    virtual CBaseDataCommInterface* GetDataStore() = 0;
    // A line for the owner module's log.
    virtual void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                          uint32_t context) = 0;
    // The setting as a signed 64-bit number; 0x7FFFFFFFFFFFFFFF when the store does not hold it.
    virtual int64_t GetSettingInt64(const std::string& key) = 0;
    virtual bool SetSetting(const std::string& key, const std::string& value) = 0;
    // Stored in the parameter set's double text form (six decimals, a decimal point).
    virtual bool SetSettingDouble(const std::string& key, double value) = 0;
    virtual bool SetSettingInt64(const std::string& key, int64_t value) = 0;
    virtual bool SetSettingInt(const std::string& key, int32_t value) = 0;
    virtual bool SetSettingUInt(const std::string& key, uint32_t value) = 0;
    virtual bool SetSettingUInt16(const std::string& key, uint16_t value) = 0;
};
