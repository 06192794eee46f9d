/*
 * Runs the backup and restore model without a window, on real files in a temporary folder. The
 * tests press Next and Back, hand in the server's answers and tick OnTimer, while a scripted
 * archiver and server write down what they are asked. A backup goes from the server's staging
 * folder to the archiver, and a tick then notices that the run has ended. A restore is unpacked
 * aside, moved into place, checked by the server and, after the answer 0, handed over. The last
 * test does the round trip with the real archiver.
 */
#include "console/setup/DataManagementModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/setup/IBackupServer.h"
#include "console/ui/ZProfile.h"
#include "core/kernel/VxLogWriter.h"
#include "platform/archive/7zArchiver.h"
#include "platform/archive/IArchiver.h"
#include "tests/console/setup/LegacyBackupFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using Model = CDataManagementModel;

// Makes missing parent folders and replaces an older file. The temporary stream closes within its
// statement, so the content is on disk for the next line.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Maps each file's path below root, with forward slashes, to its content, for example "A4/r.rtf"
// to "print". A missing folder and an empty one both give an empty map, so tests that care about
// the difference ask the file system directly.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[fs::relative(entry.path(), root).generic_string()] = text.str();
    }
    return files;
}

// A run that ends with the status it was given, after the test lets it. The model owns it and may
// drop it at any time (a run that failed to start goes at once), so the run clears the archiver's
// pointer to it as it goes: a test never reaches a run that is gone.
class ScriptedRun : public IArchiveOperation {
public:
    ScriptedRun(int status, ScriptedRun** current) : m_status(status), m_current(current) {}
    ~ScriptedRun() override {
        // Clears the pointer only if it still means this run, because a newer run may already have
        // taken its place.
        if (*m_current == this)
            *m_current = nullptr;
    }
    bool Poll() override { return m_ended; }
    // Ends the run at once, so a model that waits for it cannot hang the test.
    void Wait() override { m_ended = true; }
    // Until the run has ended the status is kArchiveNotStarted, so code that reads it too early
    // sees a failure and not the scripted result.
    int Status() const override { return m_ended ? m_status : kArchiveNotStarted; }
    const std::string& Error() const override { return m_error; }
    bool m_ended = false;

private:
    int m_status;
    ScriptedRun** m_current;
    std::string m_error = "scripted";
};

// Writes down each call; the test says how a run ends and what it leaves on disk.
class ScriptedArchiver : public IArchiver {
public:
    bool IsAvailable() const override { return true; }
    std::unique_ptr<IArchiveOperation> Create(const std::string& archive, const std::string& base,
                                              const std::vector<std::string>& entries,
                                              const std::vector<std::string>& excludes) override {
        calls.push_back("create " + archive);
        lastEntries = entries;
        lastExcludes = excludes;
        lastBase = base;
        // Called before the run is handed back: the files are already on disk while the run still
        // counts as going.
        if (onRun)
            onRun(archive);
        return Run();
    }
    std::unique_ptr<IArchiveOperation> Extract(const std::string& archive, const std::string& dest,
                                               const std::vector<std::string>& excludes) override {
        calls.push_back("extract " + archive);
        lastExcludes = excludes;
        // Here onRun gets the folder to unpack into, whereas Create gives it the path of the
        // archive.
        if (onRun)
            onRun(dest);
        return Run();
    }
    bool List(const std::string&, std::vector<ArchiveMember>&, std::string&) override {
        return false;
    }

    std::unique_ptr<IArchiveOperation> Run() {
        auto run = std::make_unique<ScriptedRun>(status, &current);
        // A run that never started has nothing to wait for, so it counts as ended from the
        // beginning.
        run->m_ended = status == kArchiveNotStarted;
        // Taken before ownership passes to the model. From then on the pointer is only borrowed,
        // and the run's destructor resets it.
        current = run.get();
        return run;
    }

    // Copied into each run when it is made, so a test must set it before the step that starts the
    // archiver.
    int status = kArchiveOk;
    std::function<void(const std::string&)> onRun;
    std::vector<std::string> calls;
    std::vector<std::string> lastEntries;
    std::vector<std::string> lastExcludes;
    std::string lastBase;
    ScriptedRun* current = nullptr;
};

// Each call becomes one line of text with its arguments, so a single comparison checks order and
// values. The return value only says that the request went out; tests give the real answer through
// OnBackupCreated or OnRestoreResult.
class RecordingServer : public IBackupServer {
public:
    bool CreateBackup(const std::string& folder) override {
        calls.push_back("create " + folder);
        // Plays the server's part of writing its files into the folder, before any answer is
        // given.
        if (onCreate)
            onCreate(folder);
        return reachable;
    }
    bool RestoreData(const std::string& folder, int32_t codePage) override {
        calls.push_back("check " + folder + " " + std::to_string(codePage));
        return reachable;
    }
    bool RestoreBackup(const std::string& folder, int32_t move, int32_t codePage) override {
        calls.push_back("restore " + folder + " " + std::to_string(move) + " " +
                        std::to_string(codePage));
        return reachable;
    }
    bool reachable = true;
    std::function<void(const std::string&)> onCreate;
    std::vector<std::string> calls;
};

class RecordingLog : public CVxLogWriter {
public:
    void WriteLog(const std::string& category, const std::string& text, uint8_t,
                  uint32_t) override {
        // Joined as "category: text", so a test can look for both in one string.
        lines.push_back(category + ": " + text);
    }
    std::vector<std::string> lines;
};

// 13 x 3600 + 5 x 60 + 9 = 47109 seconds after the start of the day, 1800018309 in total, which
// still fits the int that the profile stores. The 130509 in the name of the Points safety folder
// comes from this time.
constexpr int64_t kNow = 1'799'971'200 + 13 * 3600 + 5 * 60 + 9;  // 13:05:09 local time

class DataManagementModelTest : public ::testing::Test {
protected:
    DataManagementModelTest()
        : work(dir.Path() / "work"),
          profile((dir.Path() / "profile.ini").string(), (dir.Path() / "profile.lock").string()) {
        fs::create_directories(work);
        WriteFile(work / "Points/old.pts", "old points");
        WriteFile(work / "Tracks/oval.xml", "oval");
        WriteFile(work / "Log/today.log", "log");
        // By default the server leaves one file in the staging folder, which the backup tests then
        // expect to find packed.
        server.onCreate = [this](const std::string& folder) {
            WriteFile(fs::path(folder) / "Objects.data", "objects");
        };
    }

    // The free space is read from freeBytes when the model asks, not when it is made, and the
    // clock stands still at kNow. Open is called here, so tests get a model that is ready to use.
    std::unique_ptr<Model> Make(Model::Mode mode) {
        auto model = std::make_unique<Model>(
            mode, work.string(), archiver, server, &profile, &log,
            [this](const std::string&) { return freeBytes; }, [] { return kNow; });
        model->Open();
        return model;
    }

    // Needs a run that is still there. The single tick makes the model see the end and finish its
    // work before this returns, so tests can check the result right away.
    void EndRun(Model& model) {
        archiver.current->m_ended = true;
        model.OnTimer();
    }

    bool Logged(const std::string& part) const {
        for (const std::string& line : log.lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Declared first because work and profile are built from it, and therefore also removed last.
    TempDir dir;
    fs::path work;
    ZProfile profile;
    ScriptedArchiver archiver;
    RecordingServer server;
    RecordingLog log;
    // 1 TiB, enough for any test that does not set its own value. No value means that the free
    // space could not be found out.
    std::optional<uint64_t> freeBytes = uint64_t{1} << 40;
};

// Only the end of the file name counts, in either case of letters. A .tjb in the middle of the
// name or in a folder name does not stop the extension from being added.
TEST_F(DataManagementModelTest, ChosenBackupFileGetsItsExtension) {
    auto model = Make(Model::Mode::kCreate);
    const std::pair<const char*, const char*> cases[] = {
        {"/media/Stick/Race Day", "/media/Stick/Race Day.tjb"},
        {"/media/Stick/Race.TJB", "/media/Stick/Race.TJB"},
        {"/media/Stick/x.tjb.old", "/media/Stick/x.tjb.old.tjb"},
        {"/media/My.tjb Folder/x", "/media/My.tjb Folder/x.tjb"}};
    for (const auto& [chosen, used] : cases) {
        model->SetFile(chosen);
        EXPECT_EQ(model->GetFile(), used);
    }
}

TEST_F(DataManagementModelTest, CreateBackupPacksTheStagingFolderAndTheConsoleFolders) {
    // Left over on purpose: the staging folder must be cleared before the server writes, or this
    // file would end up in the new archive.
    WriteFile(work / "Data/RestoreBackup/Stale.data", "from an earlier backup");
    auto model = Make(Model::Mode::kCreate);
    const fs::path file = dir.Path() / "Backups" / "Race";
    fs::create_directories(file.parent_path());
    WriteFile(dir.Path() / "Backups" / "Race.tjb", "an older archive of the name");
    model->SetFile(file.string());
    std::map<std::string, std::string> packed;
    // Looks into the staging folder at the moment packing starts, because the model empties it
    // again once the backup is over.
    archiver.onRun = [&](const std::string& archive) {
        packed = Tree(work / "Data/RestoreBackup");
        WriteFile(archive, "7z archive");
    };
    model->Next();
    EXPECT_EQ(server.calls, std::vector<std::string>{"create " + model->StagingPath()});
    EXPECT_EQ(model->GetStep(), Model::Step::kWaitingForServer);
    // A settings reset or another answer before ours starts nothing.
    model->OnRestoreResult(0);
    // A tick while waiting moves the progress on by one but does not start the archiver.
    model->OnTimer();
    EXPECT_TRUE(archiver.calls.empty());
    EXPECT_EQ(model->GetProgress(), 1);

    model->OnBackupCreated(0);
    ASSERT_EQ(archiver.calls, std::vector<std::string>{"create " + file.string() + ".tjb"});
    // The stale file is gone and only the server's file is packed.
    EXPECT_EQ(packed, (std::map<std::string, std::string>{{"Objects.data", "objects"}}));
    EXPECT_EQ(archiver.lastBase, work.string());
    // The entries are relative to lastBase, which lets the archive be unpacked into another
    // working folder.
    EXPECT_EQ(archiver.lastEntries,
              (std::vector<std::string>{"Data/RestoreBackup", "Points", "Tracks", "Log"}));
    // The run has not ended yet, so this tick must leave the page as it is.
    model->OnTimer();
    EXPECT_EQ(model->GetPage(), Model::Page::kRunning);
    EndRun(*model);
    EXPECT_EQ(model->GetOutcome(), Model::Outcome::kOk);
    EXPECT_FALSE(model->HasFailed());
    // The time of the last backup is stored only after the archive is known to be good.
    EXPECT_EQ(profile.GetProfileInt("General", "LastBackup", 0), static_cast<int>(kNow));
    // The staging folder is emptied but stays in place.
    EXPECT_TRUE(fs::is_empty(work / "Data/RestoreBackup"));
    EXPECT_TRUE(model->TakeNotices().empty());
}

TEST_F(DataManagementModelTest, LogFolderOnlyWhenChosen) {
    auto model = Make(Model::Mode::kCreate);
    model->SetBackupLog(false);
    model->SetFile((dir.Path() / "b").string());
    archiver.onRun = [](const std::string& archive) { WriteFile(archive, "x"); };
    // The run is never ended here: the entries are already recorded when it starts.
    model->Next();
    model->OnBackupCreated(0);
    EXPECT_EQ(archiver.lastEntries,
              (std::vector<std::string>{"Data/RestoreBackup", "Points", "Tracks"}));
}

// Whatever went wrong, the backup is not reported done and LastBackup stays.
TEST_F(DataManagementModelTest, FailedBackups) {
    struct Case {
        const char* name;
        int serverStatus;
        int archiverStatus;
        bool writesArchive;
        bool done;
    };
    // A status of kArchiveOk is not enough if no archive was written, while a warning with an
    // archive still counts as done. The first two rows stop at the server's answer, before the
    // archiver is started.
    const Case cases[] = {{"server status 3", 3, kArchiveOk, true, false},
                          {"server refused", 1, kArchiveOk, true, false},
                          {"archiver status 2", 0, 2, true, false},
                          {"archiver status 8", 0, 8, true, false},
                          {"archiver not started", 0, kArchiveNotStarted, false, false},
                          {"no archive written", 0, kArchiveOk, false, false},
                          {"archiver warning", 0, kArchiveWarning, true, true}};
    for (const Case& c : cases) {
        // 77 differs both from kNow and from the default 0, so a changed value and a lost one can
        // be told apart from an untouched one.
        profile.WriteProfileInt("General", "LastBackup", 77);
        // Resets the script and the records but not the object's address, which the runs keep a
        // pointer into.
        archiver = ScriptedArchiver();
        archiver.status = c.archiverStatus;
        archiver.onRun = [&](const std::string& archive) {
            if (c.writesArchive)
                WriteFile(archive, "7z");
        };
        log.lines.clear();
        auto model = Make(Model::Mode::kCreate);
        const fs::path file = dir.Path() / (std::string(c.name) + ".tjb");
        fs::remove(file);
        model->SetFile(file.string());
        model->Next();
        model->OnBackupCreated(c.serverStatus);
        // There is no run to end if the server failed, and a run that did not start has already
        // been dropped.
        if (archiver.current != nullptr && !archiver.current->m_ended)
            EndRun(*model);
        EXPECT_EQ(model->GetPage(), Model::Page::kEnded) << c.name;
        EXPECT_EQ(model->GetOutcome(), c.done ? Model::Outcome::kOk : Model::Outcome::kCancel)
            << c.name;
        EXPECT_EQ(model->HasFailed(), !c.done) << c.name;
        EXPECT_EQ(profile.GetProfileInt("General", "LastBackup", 0),
                  c.done ? static_cast<int>(kNow) : 77)
            << c.name;
        const auto notices = model->TakeNotices();
        // A failure gives exactly one notice, with the same text key whichever side failed.
        EXPECT_EQ(notices.size(), c.done ? 0u : 1u) << c.name;
        if (!c.done && !notices.empty()) {
            EXPECT_EQ(notices[0].textKey, "lgMsgGeneral_Unable_To_Create_Backup_File");
        }
        if (c.archiverStatus == kArchiveWarning) {
            EXPECT_TRUE(Logged("with warnings"));
        }
        EXPECT_TRUE(fs::is_empty(work / "Data/RestoreBackup")) << c.name;
    }
}

TEST_F(DataManagementModelTest, FreeSpaceFloorAndDataSize) {
    auto model = Make(Model::Mode::kCreate);
    EXPECT_EQ(model->NeededBytes(), Model::kMinFreeBytes);
    // Exactly the floor is enough and one byte less is not. An unknown amount of free space is
    // refused as well.
    const std::pair<std::optional<uint64_t>, bool> cases[] = {
        {Model::kMinFreeBytes - 1, false}, {Model::kMinFreeBytes, true}, {std::nullopt, false}};
    for (const auto& [free, accepted] : cases) {
        archiver = ScriptedArchiver();
        freeBytes = free;
        auto m = Make(Model::Mode::kCreate);
        m->SetFile((dir.Path() / "space").string());
        m->Next();
        m->OnBackupCreated(0);
        EXPECT_EQ(archiver.calls.size(), accepted ? 1u : 0u);
        if (!accepted) {
            // Too little space leads back to the file page instead of ending the wizard, so
            // another place can be chosen.
            EXPECT_EQ(m->GetPage(), Model::Page::kChooseFile);
            const auto notices = m->TakeNotices();
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].textKey, "lgMsgGeneral_Data_Files_To_Large");
            // The sizes are shown in whole KiB: one byte below the floor of 10240 KiB reads as
            // 10239, and an unknown size as 0.
            EXPECT_EQ(notices[0].args,
                      (std::vector<std::string>{"10240", dir.Path().string(),
                                                std::to_string(free.value_or(0) / 1024)}));
        }
    }
    // Beyond the floor the data itself counts: 12 MiB of passings need 12 MiB and more.
    WriteFile(work / "Tracks/big.bin", std::string(12 * 1024 * 1024, 'x'));
    // Strictly greater, because the small files from the fixture count too.
    EXPECT_GT(model->NeededBytes(), 12u * 1024 * 1024);
}

// One answer of the server to the check request: the text key of the notice it must give, null for
// none, and whether the restore request follows.
struct RestoreAnswerCase {
    int32_t value;
    const char* notice;
    bool handedOver;
};

class DataManagementRestoreAnswerTest : public DataManagementModelTest,
                                        public ::testing::WithParamInterface<RestoreAnswerCase> {};

TEST_P(DataManagementRestoreAnswerTest, ArchiveIsUnpackedMovedAndHandedOver) {
    const RestoreAnswerCase& c = GetParam();
    WriteFile(work / "Data/RestoreBackup/Stale.data", "stale");
    const fs::path file = dir.Path() / "Race.TJB";
    WriteFile(file, "archive");
    archiver.onRun = [&](const std::string& dest) {
        // The stale file must be gone before unpacking starts, or it would be handed to the server
        // along with the restored ones.
        EXPECT_TRUE(fs::is_empty(work / "Data/RestoreBackup"));
        WriteFile(fs::path(dest) / "Data/RestoreBackup/Objects.data", "restored objects");
        WriteFile(fs::path(dest) / "Points/new.pts", "new points");
        WriteFile(fs::path(dest) / "Tracks/oval.xml", "restored oval");
    };
    auto model = Make(Model::Mode::kRestore);
    model->SetFile(file.string());
    // The first Next only settles the kind of file and asks for confirmation; the second one
    // starts the archiver.
    model->Next();
    EXPECT_EQ(model->GetKind(), Model::Kind::kArchive);
    EXPECT_EQ(model->GetPage(), Model::Page::kConfirm);
    model->Next();
    ASSERT_EQ(archiver.calls, std::vector<std::string>{"extract " + file.string()});
    // Print is left out because it was not chosen; the log stays out even when Print is chosen, as
    // the next restore test shows.
    EXPECT_EQ(archiver.lastExcludes, (std::vector<std::string>{"Log", "Print"}));
    // Nothing is in place while the archive unpacks.
    EXPECT_EQ(Tree(work / "Points"),
              (std::map<std::string, std::string>{{"old.pts", "old points"}}));
    EndRun(*model);
    // Points is replaced as a whole, so old.pts is gone. Tracks is merged instead, which shows
    // where the archive has other file names.
    EXPECT_EQ(Tree(work / "Points"),
              (std::map<std::string, std::string>{{"new.pts", "new points"}}));
    EXPECT_EQ(Tree(work / "Tracks"),
              (std::map<std::string, std::string>{{"oval.xml", "restored oval"}}));
    EXPECT_FALSE(fs::exists(work / Model::kUnpackFolder));
    // The old points are set aside under a name made from the time, 13:05:09, and that copy is
    // gone once the new ones are in place.
    EXPECT_FALSE(fs::exists(model->PointsSafetyPath()));
    EXPECT_EQ(model->PointsSafetyPath(), (work / "PointsBackup130509").string());
    // A current archive sends 0 as its code page, since the user is not asked for one.
    ASSERT_EQ(server.calls, std::vector<std::string>{"check " + model->StagingPath() + " 0"});
    model->OnRestoreResult(c.value);
    // A restore ends with kCancel even when it went well, so the notices and the server calls tell
    // success from failure.
    EXPECT_EQ(model->GetOutcome(), Model::Outcome::kCancel);
    const auto notices = model->TakeNotices();
    if (c.notice != nullptr) {
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].textKey, c.notice);
    } else {
        EXPECT_TRUE(notices.empty());
    }
    if (c.handedOver) {
        // The two numbers are the move argument, 1, and the code page, 0.
        EXPECT_EQ(server.calls.back(), "restore " + model->StagingPath() + " 1 0");
        // The server takes these files now.
        EXPECT_EQ(Tree(work / "Data/RestoreBackup"),
                  (std::map<std::string, std::string>{{"Objects.data", "restored objects"}}));
    } else {
        EXPECT_EQ(server.calls.size(), 1u);
        // After a refusal the restored files are of no use to the server, so the staging folder is
        // emptied.
        EXPECT_TRUE(fs::is_empty(work / "Data/RestoreBackup"));
    }
}

// Only 0 leads on to the restore request. The answer 5 has no notice of its own and ends the
// wizard silently.
INSTANTIATE_TEST_SUITE_P(
    Answers, DataManagementRestoreAnswerTest,
    ::testing::Values(RestoreAnswerCase{0, nullptr, true},
                      RestoreAnswerCase{1, "lgMsgGeneral_Backup_Cannot_Be_Read", false},
                      RestoreAnswerCase{2, "lgMsgGeneral_Backup_Version_Newer", false},
                      RestoreAnswerCase{5, nullptr, false}));

TEST_F(DataManagementModelTest, RestoreWithoutEventsSendsNothing) {
    const fs::path file = dir.Path() / "Race.tjb";
    WriteFile(file, "archive");
    archiver.onRun = [&](const std::string& dest) {
        WriteFile(fs::path(dest) / "Tracks/new.xml", "new");
        WriteFile(fs::path(dest) / "Print/A4/r.rtf", "print");
    };
    auto model = Make(Model::Mode::kRestore);
    model->SetRestoreEvents(false);
    model->SetRestorePrint(true);
    model->SetFile(file.string());
    model->Next();
    model->Next();
    // Without events the Data folder is not unpacked at all, and choosing Print takes it off the
    // list of exclusions.
    EXPECT_EQ(archiver.lastExcludes, (std::vector<std::string>{"Log", "Data"}));
    EndRun(*model);
    // With nothing for the server to check, the restore is over as soon as the folders are in
    // place.
    EXPECT_TRUE(server.calls.empty());
    EXPECT_EQ(model->GetOutcome(), Model::Outcome::kCancel);
    // No Points in the archive: the old one stays.
    EXPECT_EQ(Tree(work / "Points"),
              (std::map<std::string, std::string>{{"old.pts", "old points"}}));
    EXPECT_EQ(Tree(work / "Print"), (std::map<std::string, std::string>{{"A4/r.rtf", "print"}}));
    // The new file joins oval.xml, which is not in the archive and stays.
    EXPECT_EQ(Tree(work / "Tracks"),
              (std::map<std::string, std::string>{{"new.xml", "new"}, {"oval.xml", "oval"}}));
    model->Close();
    // The defaults given here are the opposite of the expected values, so a setting that was never
    // written fails the check.
    EXPECT_EQ(profile.GetProfileInt(Model::kProfileSection, "RestoreEvents", 1), 0);
    EXPECT_EQ(profile.GetProfileInt(Model::kProfileSection, "RestorePrint", 0), 1);
    EXPECT_EQ(profile.GetProfileString(Model::kProfileSection, "LastRestoreBackupFile"),
              file.string());
}

TEST_F(DataManagementModelTest, FailedUnpackingLeavesEverythingInPlace) {
    for (const int status : {2, 8, kArchiveNotStarted}) {
        archiver = ScriptedArchiver();
        archiver.status = status;
        // Leaves half-written files in the unpack folder, to show that they do not reach the
        // working folders when the run fails.
        archiver.onRun = [&](const std::string& dest) {
            WriteFile(fs::path(dest) / "Points/half.pts", "half");
            WriteFile(fs::path(dest) / "Tracks/half.xml", "half");
        };
        const fs::path file = dir.Path() / "Broken.tjb";
        WriteFile(file, "archive");
        auto model = Make(Model::Mode::kRestore);
        model->SetFile(file.string());
        model->Next();
        model->Next();
        // A run that did not start has already failed during Next, and there is none left to end.
        if (status != kArchiveNotStarted)
            EndRun(*model);
        EXPECT_EQ(model->GetOutcome(), Model::Outcome::kCancel);
        EXPECT_EQ(Tree(work / "Points"),
                  (std::map<std::string, std::string>{{"old.pts", "old points"}}));
        EXPECT_EQ(Tree(work / "Tracks"),
                  (std::map<std::string, std::string>{{"oval.xml", "oval"}}));
        EXPECT_FALSE(fs::exists(work / Model::kUnpackFolder));
        EXPECT_TRUE(server.calls.empty());
        const auto notices = model->TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].textKey, "lgMsgGeneral_Unable_To_Restore_Backup_File");
    }
    // The log is not cleared between the rounds, so the line from the first one, with status 2, is
    // still there.
    EXPECT_TRUE(Logged("restoregui: Unable to restore backup file (exitcode: 2)"));
}

TEST_F(DataManagementModelTest, OlderFileGoesThroughTheCodePage) {
    const fs::path file = dir.Path() / "Old Race.tqf";
    // Packed with backslashes in the names; the checks below expect them to become real folders.
    WriteFile(file, legacybackup::MakeTqf(CLegacyBackupReader::kOwnVersion,
                                          {{"Data\\RestoreBackup\\Objects.data", "old objects"},
                                           {"Points\\old2.pts", "p2"}}));
    auto model = Make(Model::Mode::kRestore);
    model->SetFile(file.string());
    model->Next();
    EXPECT_EQ(model->GetKind(), Model::Kind::kOlderFile);
    EXPECT_EQ(model->GetPage(), Model::Page::kCodePage);
    EXPECT_EQ(model->GetSelectedCodePage(), 1252);
    model->SelectCodePage(1250);
    model->Next();
    EXPECT_EQ(model->GetPage(), Model::Page::kConfirm);
    // Going back and forth must keep the chosen 1250 and not return to the default 1252; the check
    // request below proves it.
    model->Back();
    EXPECT_EQ(model->GetPage(), Model::Page::kCodePage);
    model->Next();
    model->Next();
    // This kind is unpacked without the archiver, within the last Next, so no run has to be ended.
    EXPECT_TRUE(archiver.calls.empty());
    EXPECT_EQ(Tree(work / "Data/RestoreBackup"),
              (std::map<std::string, std::string>{{"Objects.data", "old objects"}}));
    EXPECT_EQ(server.calls, std::vector<std::string>{"check " + model->StagingPath() + " 1250"});
    model->OnRestoreResult(0);
    // The code page goes out with both requests, the check and the restore.
    EXPECT_EQ(server.calls.back(), "restore " + model->StagingPath() + " 1 1250");
}

// An older archive unpacks like a current one but sends the chosen code page.
TEST_F(DataManagementModelTest, OlderArchiveSendsItsCodePage) {
    // The upper-case extension is recognised like a lower-case one.
    const fs::path file = dir.Path() / "Season.PWF";
    WriteFile(file, "archive");
    archiver.onRun = [&](const std::string& dest) {
        WriteFile(fs::path(dest) / "Data/RestoreBackup/Objects.data", "cyrillic objects");
    };
    auto model = Make(Model::Mode::kRestore);
    model->SetFile(file.string());
    model->Next();
    EXPECT_EQ(model->GetKind(), Model::Kind::kOlderArchive);
    ASSERT_EQ(model->GetPage(), Model::Page::kCodePage);
    model->SelectCodePage(1251);
    model->Next();
    model->Next();
    ASSERT_EQ(archiver.calls, std::vector<std::string>{"extract " + file.string()});
    EndRun(*model);
    // Only the code page differs from a current archive, which would send 0 here.
    EXPECT_EQ(server.calls, std::vector<std::string>{"check " + model->StagingPath() + " 1251"});
}

TEST_F(DataManagementModelTest, CreateModeKeepsItsFileInTheProfile) {
    // A value from an earlier restore, which create mode must leave alone: each mode has its own
    // key.
    profile.WriteProfileString(Model::kProfileSection, "LastRestoreBackupFile", "/old/restore.tjb");
    auto model = Make(Model::Mode::kCreate);
    model->SetFile("/media/Stick/Race");
    model->Close();
    EXPECT_EQ(profile.GetProfileString(Model::kProfileSection, "LastCreateBackupFile"),
              "/media/Stick/Race.tjb");
    EXPECT_EQ(profile.GetProfileString(Model::kProfileSection, "LastRestoreBackupFile"),
              "/old/restore.tjb");
    // 7 is the default passed in, so getting it back shows that create mode wrote no restore
    // setting.
    EXPECT_EQ(profile.GetProfileInt(Model::kProfileSection, "RestoreEvents", 7), 7);
}

TEST_F(DataManagementModelTest, DamagedOlderFileSendsNothing) {
    const fs::path file = dir.Path() / "Old.backup";
    // The extension lets the file through to the confirm page; its content is first read at the
    // third Next.
    WriteFile(file, "not zlib at all");
    WriteFile(work / "Data/RestoreBackup/Stale.data", "stale");
    auto model = Make(Model::Mode::kRestore);
    model->SetFile(file.string());
    model->Next();
    model->Next();
    model->Next();
    EXPECT_EQ(model->GetOutcome(), Model::Outcome::kCancel);
    EXPECT_TRUE(server.calls.empty());
    // Even the stale file is gone, so nothing is left that could be taken for restored data.
    EXPECT_TRUE(fs::is_empty(work / "Data/RestoreBackup"));
    const auto notices = model->TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    // Another text key than the one for an archive that failed to unpack.
    EXPECT_EQ(notices[0].textKey, "lgMsgGeneral_Unable_to_Restore_Backup");
}

// Neither file exists. The extension alone decides here: .zip is refused and the wizard stays on
// the file page, while .tjb is accepted. The second try shows that a refusal does not stick.
TEST_F(DataManagementModelTest, UnknownMissingFileIsNoBackup) {
    auto model = Make(Model::Mode::kRestore);
    model->SetFile((dir.Path() / "nothing.zip").string());
    model->Next();
    EXPECT_EQ(model->GetPage(), Model::Page::kChooseFile);
    EXPECT_EQ(model->GetConfirmKey(), "lgLabel_No_Valid_Backup");
    // Chosen again as a current archive, it is one.
    model->SetFile((dir.Path() / "x.tjb").string());
    model->Next();
    EXPECT_EQ(model->GetKind(), Model::Kind::kArchive);
    EXPECT_EQ(model->GetCodePageSent(), 0);
}

// The order is part of the check, as the lists are compared entry by entry.
TEST_F(DataManagementModelTest, CodePagesOfOlderBackups) {
    std::vector<int32_t> pages;
    for (const auto& page : Model::CodePages())
        pages.push_back(page.codePage);
    EXPECT_EQ(pages, (std::vector<int32_t>{1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                                           932, 936, 950, 949, 874}));
}

// The whole path with the real archiver: a backup made and restored into another working folder.
TEST_F(DataManagementModelTest, BackupAndRestoreThroughTheArchiver) {
    C7zArchiver sevenZip;
    const fs::path file = dir.Path() / "Round trip";
    {
        // This model lives in its own block, so it is gone before the restore begins.
        Model model(
            Model::Mode::kCreate, work.string(), sevenZip, server, &profile, &log,
            [](const std::string&) { return uint64_t{1} << 40; }, [] { return kNow; });
        model.Open();
        model.SetFile(file.string());
        model.Next();
        model.OnBackupCreated(0);
        // A real program is running now, so the model is ticked until it sees the end; the wait
        // itself gives up in time if that never comes.
        ASSERT_TRUE(WaitUntil([&] {
            model.OnTimer();
            return model.GetPage() == Model::Page::kEnded;
        }));
        ASSERT_EQ(model.GetOutcome(), Model::Outcome::kOk);
    }
    const fs::path other = dir.Path() / "other";
    // Must disappear, because the restored Points folder replaces this one.
    WriteFile(other / "Points/other.pts", "other");
    Model model(Model::Mode::kRestore, other.string(), sevenZip, server, &profile, &log);
    model.Open();
    model.SetRestorePrint(true);
    // Create mode added the extension to the name, so it has to be given here.
    model.SetFile(file.string() + ".tjb");
    model.Next();
    model.Next();
    // Waits for the end of unpacking and not for the last page, which would need an answer from
    // the server.
    ASSERT_TRUE(WaitUntil([&] {
        model.OnTimer();
        return model.GetStep() != Model::Step::kUnpacking;
    }));
    // today.log was packed but is not restored, since a restore leaves the log folder out.
    EXPECT_EQ(Tree(other),
              (std::map<std::string, std::string>{{"Data/RestoreBackup/Objects.data", "objects"},
                                                  {"Points/old.pts", "old points"},
                                                  {"Tracks/oval.xml", "oval"}}));
    // The server has been asked to check but has not answered, so its file is still in the staging
    // folder.
    EXPECT_EQ(model.GetStep(), Model::Step::kChecking);
}

}  // namespace
