/*
 * Passes the backup wizard's requests on to the console's data store unchanged and returns its
 * answer; without a data store each request returns false, which the wizard takes as failure.
 */
#include "console/setup/DataBackupServer.h"

#include "core/comm/Data.h"

bool CDataBackupServer::CreateBackup(const std::string& folder) {
    return m_data != nullptr && m_data->CreateBackup(folder);
}

bool CDataBackupServer::RestoreData(const std::string& folder, int32_t codePage) {
    return m_data != nullptr && m_data->RestoreData(folder, codePage);
}

bool CDataBackupServer::RestoreBackup(const std::string& folder, int32_t moveFlag,
                                      int32_t codePage) {
    return m_data != nullptr && m_data->RestoreBackup(folder, moveFlag, codePage);
}
