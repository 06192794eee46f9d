#pragma once

#include <cstdint>
#include <string>

class CBaseDataCommInterface;

// What the unit conversion helper asks of the console's communication facade: its data store
// and the store's integer settings.
class CRMCommInterface {
public:
    CRMCommInterface() = default;
    CRMCommInterface(const CRMCommInterface&) = delete;
    CRMCommInterface& operator=(const CRMCommInterface&) = delete;
    virtual ~CRMCommInterface();

    // The connection's data store, or null when there is none.
    virtual CBaseDataCommInterface* GetDataStore() = 0;
    // The integer value of the setting as the data store keeps it.
    virtual int64_t GetIntegerSetting(const std::string& key) = 0;
    // Stores the setting in the data store, which sends it to the data manager.
    virtual void SetIntegerSetting(const std::string& key, int32_t value) = 0;
};
