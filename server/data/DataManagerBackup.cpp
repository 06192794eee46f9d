// The data manager's backup, check and restore of its data folder.
#include "server/data/DataManager.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextEncoding.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataBackup.h"
#include "server/data/DataFileList.h"
#include "server/data/DataVersion.h"
#include "server/data/SQLiteLayer.h"

#include <cstring>
#include <filesystem>

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace

// The current package's path 1 wins when a package exists. Otherwise the root is derived from the
// data folder, which has to end in a separator: for "/srv/app/Data/" the first parent_path()
// strips the separator and the second strips "Data", giving "/srv/app". Without the separator the
// result would be one level too high.
std::string CDataManager::GetDataRoot() const {
    if (const CPackage* package = CPackage::Current()) {
        return package->GetPath(1);
    }
    // The data folder's parent ("<root>/Data/").
    return std::filesystem::path(m_dataFolder.GetFolder()).parent_path().parent_path().string();
}

// Answers with a status on every path: kRefused when the request cannot be read or names an
// unsuitable folder, kFailed when saving or copying goes wrong, kDone at the end. The order
// matters, as the target is checked before the lists are saved and the lists are saved before
// their files are copied.
std::unique_ptr<CMessage> CDataManager::OnCreateBackup(CMessage& message) {
    DMCreateBackup request;
    auto reply = std::make_unique<CMessage>(DM_CreateBackup, message);
    if (!request.ReadFrom(message)) {
        RefuseMessage(message, "backup");
        DMAnswerStatus{DMAnswerStatus::kRefused}.WriteTo(*reply);
        return reply;
    }
    const std::string target = CDataBackup::ResolveInside(request.folder, GetDataRoot());
    if (target.empty() || CDataBackup::IsSameFolder(target, m_dataFolder.GetFolder())) {
        WriteLog("backupcreate",
                 "Backup into directory " + request.folder +
                     " refused: it must be an existing folder inside the data root other than "
                     "the data folder",
                 kLevelError, 0);
        DMAnswerStatus{DMAnswerStatus::kRefused}.WriteTo(*reply);
        return reply;
    }
    // The files must be current: a list that cannot be saved makes the backup a failure.
    if (!SaveAllLists()) {
        WriteLog(
            "backupcreate",
            "Backup in directory " + request.folder + " failed: the data could not be saved first",
            kLevelError, 0);
        DMAnswerStatus{DMAnswerStatus::kFailed}.WriteTo(*reply);
        return reply;
    }
    CDataBackup backup(m_dataFolder.Operations(), m_dataFolder.GetFolder(),
                       m_dataFolder.GetBackupFolder());
    // Where the store is the SQLite layer, the backup gets a callback that lets the database write
    // its own copy. For another kind of store, or none, the cast gives null and an empty function
    // is passed. The lambda holds the bare pointer, so m_store has to stay in place until Backup
    // returns.
    auto* database = dynamic_cast<CSQLiteLayer*>(m_store.get());
    const CDataBackup::Result result = backup.Backup(
        target, database != nullptr
                    ? std::function<bool(const std::string&)>(
                          [database](const std::string& path) { return database->BackupTo(path); })
                    : std::function<bool(const std::string&)>());
    if (!result.Ok()) {
        WriteLog("backupcreate",
                 "Backup in directory " + request.folder + " failed: " + result.file + ": " +
                     ErrorText(result.error),
                 kLevelError, 0);
        DMAnswerStatus{DMAnswerStatus::kFailed}.WriteTo(*reply);
        return reply;
    }
    WriteLog("backupcreate", "Backup created in directory: " + request.folder, kLevelInfo, 0);
    DMAnswerStatus{DMAnswerStatus::kDone}.WriteTo(*reply);
    return reply;
}

// A request that cannot be read gets a null reply. Otherwise the check's result goes back as the
// progress value, and since it starts as kUnreadable, a folder outside the data root is reported
// the same way as an unreadable one.
std::unique_ptr<CMessage> CDataManager::ValidateBackup(CMessage& message) {
    DMRestoreData request;
    if (!request.ReadFrom(message)) {
        RefuseMessage(message, "backup check");
        return nullptr;
    }
    int result = CDataFileList::kUnreadable;
    const std::string folder = CDataBackup::ResolveInside(request.folder, GetDataRoot());
    if (folder.empty()) {
        WriteLog("backuprestore",
                 "Backup validation in directory '" + request.folder +
                     "' refused: it must be an existing folder inside the data root",
                 kLevelError, 0);
    } else {
        CDataFileList files(kDataVersion, folder, m_dataFolder.Operations());
        result = files.CheckAll();
        if (result != CDataFileList::kUsable) {
            WriteLog("backuprestore", "Backup validation: " + files.GetFailure(), kLevelInfo, 0);
        }
    }
    WriteLog("backuprestore",
             "Backup validation in directory: '" + request.folder + "' " +
                 (result == 0 ? "succeeded" : "failed"),
             kLevelInfo, 0);
    auto reply = std::make_unique<CMessage>(DM_Progress, message);
    DMProgress{result}.WriteTo(*reply);
    return reply;
}

void CDataManager::DisconnectAllClients() {
    if (!m_clients) {
        return;
    }
    // The notice has to go out before RemoveAll, since an emptied list has nobody left to send it
    // to.
    m_clients->SendToClients(CMessage(DM_Disconnect, 0, 0, 0));
    m_clients->RemoveAll();
}

// The failure text steers the whole method: while it is empty the next stage may run, and the
// checks of folder, code page and files come before the live data is touched. A message that
// cannot be read ends the method before clients or lists are affected.
void CDataManager::RestoreBackup(CMessage& message) {
    DMRestoreBackup request;
    if (!request.ReadFrom(message)) {
        RefuseMessage(message, "restore");
        return;
    }
    // What changed since the last save is kept, in the data folder or in the safety copies.
    SaveAllLists();
    const std::string folder = CDataBackup::ResolveInside(request.folder, GetDataRoot());
    std::string failure;
    if (folder.empty() || CDataBackup::IsSameFolder(folder, m_dataFolder.GetFolder())) {
        failure = "it must be an existing folder inside the data root other than the data folder";
    } else if (request.codePage < 0 ||
               !IsCodePageSupported(static_cast<unsigned>(request.codePage))) {
        // Texts of older records would convert to nothing.
        failure = "the code page " + std::to_string(request.codePage) + " is not supported";
    } else {
        CDataFileList files(kDataVersion, folder, m_dataFolder.Operations());
        if (const int check = files.CheckAll(); check != CDataFileList::kUsable) {
            failure = (check == CDataFileList::kNewer ? "a file is newer than this release ("
                                                      : "a file cannot be used (") +
                      files.GetFailure() + ")";
        }
    }
    if (failure.empty()) {
        // The code page is set ahead of the reload at the end, because older texts are converted
        // with it when they are read.
        SetCodePage(request.codePage);
        // The passing file and the store are let go before Restore replaces the files beneath
        // them. From the reset on m_store is null, so nothing may use it before the lists are
        // loaded again.
        if (m_passings) {
            m_passings->CloseFile();
        }
        m_store.reset();
        CDataBackup backup(m_dataFolder.Operations(), m_dataFolder.GetFolder(),
                           m_dataFolder.GetBackupFolder());
        std::string safety;
        const CDataBackup::Result result = backup.Restore(folder, request.moveFlag != 0, safety);
        if (result.Ok()) {
            WriteLog("backuprestore",
                     "Backup restored from directory: " + request.folder +
                         " (the replaced files are in " + safety + ")",
                     kLevelError, 0);
        } else {
            failure = result.file + ": " + ErrorText(result.error) + "; the previous data is back";
        }
    }
    if (!failure.empty()) {
        WriteLog("backuprestore",
                 "Backup restore from directory " + request.folder + " failed: " + failure,
                 kLevelError, 0);
    }
    // Reached after a failed or refused restore as well as after a successful one. Clients are
    // dropped before the reload, so none stays connected with a view of the lists held before.
    DisconnectAllClients();
    LoadAllLists();
}
