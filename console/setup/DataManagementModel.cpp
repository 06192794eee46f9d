/*
 * Runs the wizard as a state machine: m_page is what the window shows, m_step what the operation
 * waits for. For a backup the server puts its data into the staging folder, which is then packed
 * with the working folder's own folders. A restore reads an older file directly, or unpacks an
 * archive to a separate folder and moves it into place; the server then first checks the staged
 * data and afterwards takes it. Next starts the work, and server answers and OnTimer carry it on.
 * Messages wait in m_notices until the window takes them.
 */
#include "console/setup/DataManagementModel.h"

#include <sys/statvfs.h>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "console/setup/IBackupServer.h"
#include "console/ui/ZProfile.h"
#include "core/kernel/VxLogWriter.h"
#include "platform/archive/IArchiver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogCategory = "backuprestoregui";

// The result keeps its dot, so "Race.TJB" gives ".tjb" and a name without an extension gives an
// empty string. The cast to unsigned char is needed because tolower is undefined for negative
// values, which bytes of a UTF-8 name can be.
std::string LowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Counts the blocks open to ordinary users (f_bavail), not those reserved for root. A folder that
// cannot be queried gives no value, which StartPacking treats as too little space.
std::optional<uint64_t> StatvfsFreeSpace(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// Seconds shifted by the zone's offset, so that gmtime_r yields local wall time: 12:00:00 UTC in a
// zone two hours ahead becomes 14:00:00.
int64_t LocalSecondsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// A folder that does not exist counts as 0. A file whose size cannot be read is left out, and an
// error while walking ends the count with what was summed so far.
uint64_t FolderBytes(const fs::path& folder) {
    uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const uintmax_t size = it->file_size(sizeError);
            if (!sizeError)
                total += size;
        }
    }
    return total;
}

}  // namespace

const std::vector<CDataManagementModel::CodePage>& CDataManagementModel::CodePages() {
    static const std::vector<CodePage> pages = {
        {1250, "lgLabel_CodePage_CentralEuropean", "lgLabel_CodePage_CentralEuropeanLanguages"},
        {1251, "lgLabel_CodePage_Cyrillic", "lgLabel_CodePage_CyrillicLanguages"},
        {1252, "lgLabel_CodePage_WesternEuropean", "lgLabel_CodePage_WesternEuropeanLanguages"},
        {1253, "lgLabel_CodePage_Greek", "lgLabel_CodePage_GreekLanguages"},
        {1254, "lgLabel_CodePage_Turkish", "lgLabel_CodePage_TurkishLanguages"},
        {1255, "lgLabel_CodePage_Hebrew", "lgLabel_CodePage_HebrewLanguages"},
        {1256, "lgLabel_CodePage_Arabic", "lgLabel_CodePage_ArabicLanguages"},
        {1257, "lgLabel_CodePage_Baltic", "lgLabel_CodePage_BalticLanguages"},
        {1258, "lgLabel_CodePage_Vietnamese", "lgLabel_CodePage_VietnameseLanguages"},
        {932, "lgLabel_CodePage_Japanese", "lgLabel_CodePage_JapaneseLanguages"},
        {936, "lgLabel_CodePage_ChineseSimplified", "lgLabel_CodePage_ChineseSimplifiedLanguages"},
        {950, "lgLabel_CodePage_ChineseTraditional",
         "lgLabel_CodePage_ChineseTraditionalLanguages"},
        {949, "lgLabel_CodePage_Korean", "lgLabel_CodePage_KoreanLanguages"},
        {874, "lgLabel_CodePage_Thai", "lgLabel_CodePage_ThaiLanguages"},
    };
    return pages;
}

// The list serves both NeededBytes and StartPacking, so a folder added here is measured and packed
// alike. The staging folder and the optional log folder are added separately in both.
const std::vector<std::string>& CDataManagementModel::ArchiveFolders() {
    static const std::vector<std::string> folders = {"Points", "Tracks", "Print/A4", "Print/Letter",
                                                     "Templates"};
    return folders;
}

// An empty freeSpace or now is replaced by the real disk query or local clock; passing functions
// lets the caller control both. The archiver, server, profile and log are not owned and must
// outlive the model.
CDataManagementModel::CDataManagementModel(Mode mode, std::string workingFolder,
                                           IArchiver& archiver, IBackupServer& server,
                                           ZProfile* profile, CVxLogWriter* log,
                                           FreeSpace freeSpace, Clock now)
    : m_mode(mode),
      m_working(std::move(workingFolder)),
      m_archiver(archiver),
      m_server(server),
      m_profile(profile),
      m_log(log),
      m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpace(StatvfsFreeSpace)),
      m_now(now ? std::move(now) : Clock(LocalSecondsNow)) {}

CDataManagementModel::~CDataManagementModel() = default;

std::string CDataManagementModel::StagingPath() const {
    return (fs::path(m_working) / kStagingFolder).string();
}

std::string CDataManagementModel::PointsPath() const {
    return (fs::path(m_working) / "Points").string();
}

void CDataManagementModel::Log(const std::string& category, const std::string& text) {
    if (m_log != nullptr)
        m_log->WriteLog(category, text, 100, 0);
}

// Prepares the model and must run before the pages are used: it loads the stored choices, makes
// the staging folder and picks the safety folder's name. Without stored values, events are
// restored and printouts are not.
void CDataManagementModel::Open() {
    if (m_profile != nullptr) {
        m_lastCreateFile =
            m_profile->GetProfileString(kProfileSection, "LastCreateBackupFile", m_working);
        m_lastRestoreFile =
            m_profile->GetProfileString(kProfileSection, "LastRestoreBackupFile", m_working);
        m_restoreEvents = m_profile->GetProfileInt(kProfileSection, "RestoreEvents", 1) != 0;
        m_restorePrint = m_profile->GetProfileInt(kProfileSection, "RestorePrint", 0) != 0;
    }
    // This choice is not kept in the profile, so each run starts with the log included.
    m_backupLog = true;
    std::error_code ec;
    fs::create_directories(StagingPath(), ec);
    const std::time_t seconds = static_cast<std::time_t>(m_now());
    std::tm time{};
    gmtime_r(&seconds, &time);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H%M%S", &time);
    // At 14:05:09 the safety folder is PointsBackup140509, next to Points. A leftover of that name
    // is removed now, because renaming Points onto a folder with files in it would fail later.
    m_pointsSafety = PointsPath() + "Backup" + stamp;
    fs::remove_all(m_pointsSafety, ec);
    if (ec)
        Log(kLogCategory, "Unable to remove folder '" + m_pointsSafety + "'");
    m_page = Page::kChooseFile;
}

void CDataManagementModel::Close() {
    if (m_profile == nullptr)
        return;
    // Only the mode's own path is replaced, and only when a file was chosen; the other is written
    // back as Open read it.
    if (m_mode == Mode::kCreate && !m_file.empty())
        m_lastCreateFile = m_file;
    if (m_mode == Mode::kRestore && !m_file.empty())
        m_lastRestoreFile = m_file;
    m_profile->WriteProfileString(kProfileSection, "LastCreateBackupFile", m_lastCreateFile);
    m_profile->WriteProfileString(kProfileSection, "LastRestoreBackupFile", m_lastRestoreFile);
    if (m_mode == Mode::kRestore) {
        m_profile->WriteProfileInt(kProfileSection, "RestoreEvents", m_restoreEvents ? 1 : 0);
        m_profile->WriteProfileInt(kProfileSection, "RestorePrint", m_restorePrint ? 1 : 0);
    }
}

bool CDataManagementModel::IsArchiverAvailable() const {
    return m_archiver.IsAvailable();
}

// An empty path keeps the earlier file. For a backup "race" becomes "race.tjb" and "race.zip"
// becomes "race.zip.tjb", while "race.TJB" stays, as case is ignored. A restore takes the path as
// given.
void CDataManagementModel::SetFile(const std::string& path) {
    if (path.empty())
        return;
    m_file = path;
    if (m_mode == Mode::kCreate && LowerExtension(m_file) != ".tjb")
        m_file += ".tjb";
}

bool CDataManagementModel::CanGoBack() const {
    return m_page == Page::kCodePage || m_page == Page::kConfirm;
}

bool CDataManagementModel::CanGoNext() const {
    if (m_page == Page::kRunning || m_page == Page::kEnded)
        return false;
    return !m_file.empty();
}

std::vector<CDataManagementModel::Notice> CDataManagementModel::TakeNotices() {
    std::vector<Notice> notices;
    notices.swap(m_notices);
    return notices;
}

// Moves one page on, depending on mode and page. A backup starts at once, without stopping at the
// confirm page. A restore goes from the file, through the code page for older backups, to the
// confirmation, and starts there.
void CDataManagementModel::Next() {
    if (!CanGoNext())
        return;
    if (m_mode == Mode::kCreate) {
        m_confirmKey = "lgMsgGeneral_Are_You_Sure_Create_Backup";
        m_page = Page::kConfirm;
        StartBackup();
        return;
    }
    if (m_page == Page::kConfirm) {
        StartRestore();
        return;
    }
    if (m_page == Page::kCodePage) {
        // The selection counts only from here on; Back resets m_codePage to 0 but leaves the
        // selection itself alone.
        m_codePage = m_selectedCodePage;
        m_confirmKey = "lgMsgGeneral_Are_You_Sure_Restore_Backup";
        m_page = Page::kConfirm;
        return;
    }
    // The kind comes from the extension alone, compared without case; the path stays as typed.
    const std::string extension = LowerExtension(m_file);
    std::error_code ec;
    m_kind = Kind::kNone;
    if (extension == ".kvb") {
        m_kind = Kind::kOlderFile;
        m_olderKind = CLegacyBackupReader::Kind::kKvb;
    } else if (extension == ".pwf") {
        // This kind goes through the archiver like a .tjb file, but asks for a code page first
        // because its texts come from an older backup.
        m_kind = Kind::kOlderArchive;
    } else if (extension == ".tjb") {
        m_kind = Kind::kArchive;
    } else if (fs::is_regular_file(m_file, ec)) {
        // For an unknown extension the legacy reader decides, and it may answer that the file is
        // no backup. Only this branch requires the file to exist; for the known extensions a
        // missing file shows up when the restore runs.
        m_kind = Kind::kOlderFile;
        m_olderKind = CLegacyBackupReader::KindOfPath(m_file);
    }
    // The page does not change, so the message stands on the first page and the operator can pick
    // another file.
    if (m_kind == Kind::kNone) {
        m_confirmKey = "lgLabel_No_Valid_Backup";
        return;
    }
    // An archive of the current kind needs no code page: 0 is passed on, and the code page's page
    // is skipped.
    if (m_kind == Kind::kArchive) {
        m_codePage = 0;
        m_confirmKey = "lgMsgGeneral_Are_You_Sure_Restore_Backup";
        m_page = Page::kConfirm;
        return;
    }
    m_page = Page::kCodePage;
}

// From the confirmation of an older backup this goes back one page, to the code page; in the other
// cases it returns to the file page and clears the message.
void CDataManagementModel::Back() {
    if (m_page == Page::kConfirm && m_mode == Mode::kRestore && m_kind != Kind::kArchive) {
        m_codePage = 0;
        m_page = Page::kCodePage;
        return;
    }
    if (CanGoBack()) {
        m_codePage = 0;
        m_confirmKey.clear();
        m_page = Page::kChooseFile;
    }
}

// Drops the archiver's operation, so its status and error text must be read before End or Fail is
// called.
void CDataManagementModel::End(Outcome outcome) {
    m_outcome = outcome;
    m_page = Page::kEnded;
    m_operation.reset();
}

// Queues the message, clears the staging folder and ends the operation. Once the server has been
// given the folder, its files are left alone.
void CDataManagementModel::Fail(const std::string& textKey, std::vector<std::string> args) {
    m_notices.push_back(Notice{{}, textKey, std::move(args)});
    m_failed = true;
    if (m_step != Step::kHandedOver)
        EmptyStaging();
    m_step = Step::kNone;
    End(Outcome::kCancel);
}

// Deletes the contents but keeps the folder, and creates it if it is gone, so the server finds an
// existing folder to write to. An entry that cannot be removed is logged and the rest are still
// tried.
void CDataManagementModel::EmptyStaging() {
    std::error_code ec;
    const fs::path staging = StagingPath();
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError)
            Log(kLogCategory, "Unable to remove file '" + it->path().string() + "'");
    }
    fs::create_directories(staging, ec);
}

// Adds up the sizes before compression, so the estimate is on the high side for packed data.
// kMinFreeBytes is the least ever asked for, even if the folders are nearly empty.
uint64_t CDataManagementModel::NeededBytes() const {
    uint64_t needed = FolderBytes(StagingPath());
    for (const std::string& folder : ArchiveFolders())
        needed += FolderBytes(fs::path(m_working) / folder);
    if (m_backupLog)
        needed += FolderBytes(fs::path(m_working) / "Log");
    return std::max(needed, kMinFreeBytes);
}

void CDataManagementModel::StartBackup() {
    m_page = Page::kRunning;
    m_progress = 0;
    // Data files left by an earlier backup or restore must not go into this one.
    EmptyStaging();
    // A false here means the request did not go out, so there is no answer to wait for. Otherwise
    // packing starts only in OnBackupCreated, when the server has reported its files.
    if (!m_server.CreateBackup(StagingPath())) {
        Fail("lgMsgGeneral_Unable_To_Create_Backup_File");
        return;
    }
    m_step = Step::kWaitingForServer;
}

void CDataManagementModel::OnBackupCreated(int32_t status) {
    // A late or repeated answer is ignored; otherwise it could start a second packing over the
    // first.
    if (m_step != Step::kWaitingForServer)
        return;
    if (status != 0) {
        Log(kLogCategory,
            "The server could not copy its data files (status " + std::to_string(status) + ")");
        Fail("lgMsgGeneral_Unable_To_Create_Backup_File");
        return;
    }
    StartPacking();
}

void CDataManagementModel::StartPacking() {
    const fs::path file(m_file);
    // A bare file name has no parent folder, so the space is checked in the working folder
    // instead.
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : m_working;
    const uint64_t needed = NeededBytes();
    const std::optional<uint64_t> free = m_freeSpace(folder);
    // Unknown free space counts as none. Both sizes are shown in KB, so 5242880 needed bytes read
    // as 5120. Unlike other failures this one returns to the first page, where the operator can
    // choose another place.
    if (!free || *free < needed) {
        m_notices.push_back(Notice{
            {},
            "lgMsgGeneral_Data_Files_To_Large",
            {std::to_string(needed / 1024), folder, std::to_string(free.value_or(0) / 1024)}});
        EmptyStaging();
        m_step = Step::kNone;
        m_page = Page::kChooseFile;
        return;
    }
    std::error_code ec;
    // Removed only after the space check, so a refused backup leaves the existing file alone. If
    // it stayed, FinishPacking could take the old file for the new one.
    fs::remove(m_file, ec);
    std::vector<std::string> entries = {kStagingFolder};
    entries.insert(entries.end(), ArchiveFolders().begin(), ArchiveFolders().end());
    if (m_backupLog)
        entries.push_back("Log");
    // Folders that do not exist would only make the archiver warn.
    std::vector<std::string> present;
    for (const std::string& entry : entries) {
        if (fs::exists(fs::path(m_working) / entry, ec))
            present.push_back(entry);
    }
    m_operation = m_archiver.Create(m_file, m_working, present, {});
    // An operation that could not start is already finished at the first Poll, so it is reported
    // here instead of on the next tick.
    if (m_operation->Poll() && m_operation->Status() == kArchiveNotStarted) {
        Log(kLogCategory, "Unable to start the archiver: " + m_operation->Error());
        Fail("lgMsgGeneral_Unable_To_Create_Backup_File");
        return;
    }
    m_step = Step::kPacking;
}

// The progress is only a sign of life, not a measure: it climbs by one per tick, to 40 at most
// while waiting for the server and to 99 while the archiver works. Only a finished backup sets
// 100. In the remaining steps a tick does nothing.
void CDataManagementModel::OnTimer() {
    if (m_step == Step::kWaitingForServer) {
        if (m_progress < 40)
            ++m_progress;
        return;
    }
    if (m_step != Step::kPacking && m_step != Step::kUnpacking)
        return;
    if (!m_operation->Poll()) {
        if (m_progress < 99)
            ++m_progress;
        return;
    }
    if (m_step == Step::kPacking) {
        FinishPacking();
    } else {
        FinishUnpacking();
    }
}

void CDataManagementModel::FinishPacking() {
    const int status = m_operation->Status();
    std::error_code ec;
    // The exit status alone is not enough: the file must also exist and not be empty. The error
    // code is tested last because file_size sets it.
    const bool written = fs::is_regular_file(m_file, ec) && fs::file_size(m_file, ec) > 0 && !ec;
    if (!IsArchiveSuccess(status) || !written) {
        Log(kLogCategory, "Unable to create backup file '" + m_file + "' (exitcode: " +
                              std::to_string(status) + ") " + m_operation->Error());
        Fail("lgMsgGeneral_Unable_To_Create_Backup_File");
        return;
    }
    if (status == kArchiveWarning)
        Log(kLogCategory, "Backup file '" + m_file + "' created with warnings");
    if (m_profile != nullptr)
        m_profile->WriteProfileInt("General", "LastBackup", static_cast<int>(m_now()));
    EmptyStaging();
    m_step = Step::kNone;
    m_progress = 100;
    End(Outcome::kOk);
}

// Undoes the move of the old Points folder and does nothing if it was never moved. The
// half-restored Points must go first, since a rename cannot replace a folder that has files in it.
void CDataManagementModel::RestorePoints() {
    if (!m_pointsMoved)
        return;
    std::error_code ec;
    fs::remove_all(PointsPath(), ec);
    fs::rename(m_pointsSafety, PointsPath(), ec);
    if (ec)
        Log(kLogCategory,
            "Unable to rename file '" + m_pointsSafety + "' to '" + PointsPath() + "'");
    m_pointsMoved = false;
}

void CDataManagementModel::StartRestore() {
    m_page = Page::kRunning;
    m_progress = 0;
    EmptyStaging();
    // An older file is read here in one go, within the Next call, so the window stands still
    // meanwhile. It then goes straight to the server without an unpacking step.
    if (m_kind == Kind::kOlderFile) {
        CLegacyBackupReader::Options options;
        options.restoreEvents = m_restoreEvents;
        options.restorePrint = m_restorePrint;
        size_t written = 0;
        std::string error;
        const auto result = CLegacyBackupReader::Restore(m_olderKind, m_file, m_working, options,
                                                         written, error, m_log);
        if (result != CLegacyBackupReader::Result::kOk) {
            Log(kLogCategory, "Unable to restore backup file '" + m_file + "': " + error);
            // This failure brings its own caption and tells a newer version apart from other
            // errors, so it queues the notice itself instead of calling Fail.
            m_notices.push_back(
                Notice{"lgTitle_Unable_To_Restore_Backup",
                       result == CLegacyBackupReader::Result::kNewerVersion
                           ? "lgMsgGeneral_Unable_to_Restore_Backup_Created_With_New_Version"
                           : "lgMsgGeneral_Unable_to_Restore_Backup",
                       {}});
            EmptyStaging();
            End(Outcome::kCancel);
            return;
        }
        HandOver();
        return;
    }
    std::error_code ec;
    // Unpacking goes to a separate folder, cleared first, so a broken archive fails before any
    // current file is touched. It lies under the working folder, which lets the files be renamed
    // into place rather than copied.
    const fs::path unpack = fs::path(m_working) / kUnpackFolder;
    fs::remove_all(unpack, ec);
    fs::create_directories(unpack, ec);
    // Logs are never restored, even when the archive has them; printouts and event data are left
    // out unless chosen.
    std::vector<std::string> excludes = {"Log"};
    if (!m_restorePrint)
        excludes.push_back("Print");
    if (!m_restoreEvents)
        excludes.push_back("Data");
    m_operation = m_archiver.Extract(m_file, unpack.string(), excludes);
    if (m_operation->Poll() && m_operation->Status() == kArchiveNotStarted) {
        Log(kLogCategory, "Unable to start the archiver: " + m_operation->Error());
        fs::remove_all(unpack, ec);
        Fail("lgMsgGeneral_Unable_To_Restore_Backup_File");
        return;
    }
    m_step = Step::kUnpacking;
}

bool CDataManagementModel::MoveUnpackedIntoPlace() {
    const fs::path unpack = fs::path(m_working) / kUnpackFolder;
    std::error_code ec;
    // Points is replaced as a whole: the old one waits in its safety folder until the new one
    // is in place, and comes back when the archive has none.
    if (fs::is_directory(unpack / "Points", ec)) {
        if (fs::exists(PointsPath(), ec)) {
            fs::rename(PointsPath(), m_pointsSafety, ec);
            if (ec) {
                Log(kLogCategory,
                    "Unable to rename file '" + PointsPath() + "' to '" + m_pointsSafety + "'");
                return false;
            }
            m_pointsMoved = true;
        }
        fs::rename(unpack / "Points", PointsPath(), ec);
        if (ec) {
            Log(kLogCategory, "Unable to rename file '" + (unpack / "Points").string() + "' to '" +
                                  PointsPath() + "'");
            return false;
        }
    }
    // Every other file replaces its namesake; the folders' other files stay.
    std::vector<fs::path> files;
    // The paths are collected before anything moves, because moving files out would change the
    // tree under the iterator. Points is no longer among them, as it has already been renamed away
    // as a whole.
    for (fs::recursive_directory_iterator it(unpack, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_regular_file(kindError))
            files.push_back(it->path());
    }
    if (ec)
        return false;
    for (const fs::path& file : files) {
        // The path below the unpack folder is kept: Print/A4/list.pdf in there becomes
        // Print/A4/list.pdf in the working folder, and folders missing on the way are created.
        const fs::path target = fs::path(m_working) / fs::relative(file, unpack);
        std::error_code moveError;
        fs::create_directories(target.parent_path(), moveError);
        fs::rename(file, target, moveError);
        if (moveError) {
            Log(kLogCategory,
                "Unable to rename file '" + file.string() + "' to '" + target.string() + "'");
            return false;
        }
    }
    return true;
}

void CDataManagementModel::FinishUnpacking() {
    const int status = m_operation->Status();
    const fs::path unpack = fs::path(m_working) / kUnpackFolder;
    std::error_code ec;
    // The files are moved only if the archiver succeeded. If either part fails, the old Points
    // folder comes back, and the error text is logged before Fail drops the operation.
    if (!IsArchiveSuccess(status) || !MoveUnpackedIntoPlace()) {
        fs::remove_all(unpack, ec);
        RestorePoints();
        Log("restoregui",
            "Unable to restore backup file (exitcode: " + std::to_string(status) + ")");
        if (!m_operation->Error().empty())
            Log(kLogCategory, m_operation->Error());
        Fail("lgMsgGeneral_Unable_To_Restore_Backup_File");
        return;
    }
    if (status == kArchiveWarning)
        Log(kLogCategory, "Backup restored with warnings: " + m_file);
    fs::remove_all(unpack, ec);
    // The old Points folder is given up only now, when every file is in place and RestorePoints
    // can no longer be needed.
    if (m_pointsMoved) {
        fs::remove_all(m_pointsSafety, ec);
        if (ec)
            Log(kLogCategory, "Unable to remove folder '" + m_pointsSafety + "'");
        m_pointsMoved = false;
    }
    // OnTimer polls the operation while the step is kUnpacking, so each path from here must change
    // the step before returning.
    m_operation.reset();
    // Without events there is nothing for the server to take, and the restore ends here. kCancel
    // is no failure: a restore ends with it even when it succeeds, and kOk is left to finished
    // backups.
    if (!m_restoreEvents) {
        EmptyStaging();
        m_step = Step::kNone;
        End(Outcome::kCancel);
        return;
    }
    HandOver();
}

// Asks the server to check the staged data; nothing is taken over yet. The answer comes through
// OnRestoreResult, and until then the staging folder must stay as it is.
void CDataManagementModel::HandOver() {
    if (!m_server.RestoreData(StagingPath(), m_codePage)) {
        Fail("lgMsgGeneral_Unable_To_Restore_Backup_File");
        return;
    }
    m_step = Step::kChecking;
}

void CDataManagementModel::OnRestoreResult(int32_t value) {
    if (m_step != Step::kChecking)
        return;
    // 0 means the data can be taken, so the second request follows. If that cannot be sent, the
    // step is still kChecking and Fail empties the staging folder.
    if (value == 0) {
        if (!m_server.RestoreBackup(StagingPath(), 1, m_codePage)) {
            Fail("lgMsgGeneral_Unable_To_Restore_Backup_File");
            return;
        }
        // The server now takes the staging folder's files; they are not ours to remove.
        m_step = Step::kHandedOver;
        End(Outcome::kCancel);
        return;
    }
    if (value == 1)
        m_notices.push_back(Notice{{}, "lgMsgGeneral_Backup_Cannot_Be_Read", {}});
    if (value == 2)
        m_notices.push_back(Notice{{}, "lgMsgGeneral_Backup_Version_Newer", {}});
    // The server refused the data, so the staged files are still ours and are removed.
    EmptyStaging();
    m_step = Step::kNone;
    End(Outcome::kCancel);
}
