#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/setup/LegacyBackupReader.h"

class IArchiveOperation;
class IArchiver;
class IBackupServer;
class CVxLogWriter;
class ZProfile;

// The rules of the backup and restore wizard, without its window. A backup: the server copies
// its data files into the staging folder Data/RestoreBackup, then the archiver packs that folder
// and the console's own folders into one archive. A restore: the archive is unpacked into a
// folder of its own under the working folder and moved into place only when it unpacked
// cleanly (or an older single-file backup is read and checked whole), then the staging folder is
// handed to the server, which checks it and takes its data files over. The staging folder is
// emptied before each operation and after it (but not after the hand-over, whose files the
// server is still taking).
class CDataManagementModel {
public:
    enum class Mode { kCreate, kRestore };
    enum class Page { kChooseFile, kCodePage, kConfirm, kRunning, kEnded };
    enum class Step { kNone, kWaitingForServer, kPacking, kUnpacking, kChecking, kHandedOver };
    enum class Kind { kNone, kArchive, kOlderArchive, kOlderFile };
    enum class Outcome { kNone, kOk, kCancel };

    // A message box for the operator: a caption key (empty: the product's name), a text key and
    // the values of its placeholders, in order.
    struct Notice {
        std::string captionKey;
        std::string textKey;
        std::vector<std::string> args;
    };

    struct CodePage {
        int32_t codePage;
        const char* nameKey;
        const char* languagesKey;
    };
    // The code pages offered for older backups, in the order they are offered.
    static const std::vector<CodePage>& CodePages();
    // The code page preselected: Western European, the encoding of most older backups.
    static constexpr int32_t kDefaultCodePage = 1252;

    static constexpr uint64_t kMinFreeBytes = 10ull * 1024 * 1024;
    static constexpr const char* kStagingFolder = "Data/RestoreBackup";
    static constexpr const char* kUnpackFolder = "RestoreUnpack";
    static constexpr const char* kProfileSection = "Modules\\Administrator";
    // The console's folders in an archive, after the staging folder; "Log" when chosen.
    static const std::vector<std::string>& ArchiveFolders();

    using FreeSpace = std::function<std::optional<uint64_t>(const std::string& folder)>;
    using Clock = std::function<int64_t()>;  // local time in whole seconds since 1970

    // `profile` and `log` may be null. `freeSpace` defaults to statvfs, `now` to the system clock.
    CDataManagementModel(Mode mode, std::string workingFolder, IArchiver& archiver,
                         IBackupServer& server, ZProfile* profile, CVxLogWriter* log,
                         FreeSpace freeSpace = {}, Clock now = {});
    ~CDataManagementModel();

    // The dialog opens: the profile is read, the staging folder made, the points safety folder
    // named by the time of opening and an old one removed.
    void Open();
    // The window closes: the chosen files and the restore choices go into the profile.
    void Close();

    bool IsArchiverAvailable() const;

    // The file chosen through Browse. In create mode ".tjb" is added unless the name already ends
    // in it (any case).
    void SetFile(const std::string& path);
    const std::string& GetFile() const { return m_file; }
    void SetBackupLog(bool on) { m_backupLog = on; }
    bool GetBackupLog() const { return m_backupLog; }
    void SetRestoreEvents(bool on) { m_restoreEvents = on; }
    bool GetRestoreEvents() const { return m_restoreEvents; }
    void SetRestorePrint(bool on) { m_restorePrint = on; }
    bool GetRestorePrint() const { return m_restorePrint; }
    void SelectCodePage(int32_t codePage) { m_selectedCodePage = codePage; }
    int32_t GetSelectedCodePage() const { return m_selectedCodePage; }

    void Next();
    void Back();

    // The server's answers, passed on by the window.
    void OnBackupCreated(int32_t status);
    void OnRestoreResult(int32_t value);
    // The window's timer: progress, and the archiver's run polled without blocking.
    void OnTimer();

    Mode GetMode() const { return m_mode; }
    Page GetPage() const { return m_page; }
    Step GetStep() const { return m_step; }
    Kind GetKind() const { return m_kind; }
    Outcome GetOutcome() const { return m_outcome; }
    // Whether the run ended through a failure the operator was told of, as against the
    // operator's own Cancel: the close of the program goes on after a failed backup.
    bool HasFailed() const { return m_failed; }
    int GetProgress() const { return m_progress; }
    int32_t GetCodePageSent() const { return m_codePage; }
    bool CanGoBack() const;
    bool CanGoNext() const;
    // The confirmation text key and its value (the path), or lgLabel_No_Valid_Backup.
    const std::string& GetConfirmKey() const { return m_confirmKey; }
    // Message boxes to show, oldest first; taken by the window.
    std::vector<Notice> TakeNotices();

    std::string StagingPath() const;
    std::string PointsPath() const;
    std::string PointsSafetyPath() const { return m_pointsSafety; }

    // Bytes a backup needs in the archive's folder: the staging folder and the console's
    // folders, at least kMinFreeBytes.
    uint64_t NeededBytes() const;

private:
    void StartBackup();
    void StartPacking();
    void StartRestore();
    void FinishPacking();
    void FinishUnpacking();
    void HandOver();
    void End(Outcome outcome);
    void Fail(const std::string& textKey, std::vector<std::string> args = {});
    void EmptyStaging();
    void RestorePoints();
    void Log(const std::string& category, const std::string& text);
    bool MoveUnpackedIntoPlace();

    Mode m_mode;
    std::string m_working;
    IArchiver& m_archiver;
    IBackupServer& m_server;
    ZProfile* m_profile;
    CVxLogWriter* m_log;
    FreeSpace m_freeSpace;
    Clock m_now;

    Page m_page = Page::kChooseFile;
    Step m_step = Step::kNone;
    Kind m_kind = Kind::kNone;
    CLegacyBackupReader::Kind m_olderKind = CLegacyBackupReader::Kind::kTqf;
    Outcome m_outcome = Outcome::kNone;
    bool m_failed = false;
    std::string m_file;
    std::string m_lastCreateFile;
    std::string m_lastRestoreFile;
    bool m_backupLog = true;
    bool m_restoreEvents = true;
    bool m_restorePrint = false;
    int32_t m_selectedCodePage = kDefaultCodePage;
    int32_t m_codePage = 0;
    int m_progress = 0;
    std::string m_confirmKey;
    std::string m_pointsSafety;
    bool m_pointsMoved = false;
    std::unique_ptr<IArchiveOperation> m_operation;
    std::vector<Notice> m_notices;
};
