#pragma once

#include <cstdint>
#include <string>

// The server's data manager as the backup wizard asks it: copy its data files into a staging
// folder, check a staging folder, take a checked staging folder over. Each is false when nothing
// could be sent. The answers come back through the result manager's observers
// (OnBackupCreated, OnRestoreResult), which the wizard passes to its model.
class IBackupServer {
public:
    virtual ~IBackupServer() = default;
    virtual bool CreateBackup(const std::string& folder) = 0;
    virtual bool RestoreData(const std::string& folder, int32_t codePage) = 0;
    virtual bool RestoreBackup(const std::string& folder, int32_t moveFlag, int32_t codePage) = 0;
};
