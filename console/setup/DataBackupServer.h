#pragma once

#include "console/setup/IBackupServer.h"

class CData;

// The backup wizard's requests sent through the console's data store to the server's data
// manager. User interface thread.
class CDataBackupServer : public IBackupServer {
public:
    explicit CDataBackupServer(CData* data) : m_data(data) {}
    bool CreateBackup(const std::string& folder) override;
    bool RestoreData(const std::string& folder, int32_t codePage) override;
    bool RestoreBackup(const std::string& folder, int32_t moveFlag, int32_t codePage) override;

private:
    CData* m_data;
};
