// An operator sets an event up with the console against the real timing server, and what the
// console wrote is read back by another client after a restart of the server. Each test is one
// group of steps with its own data folders and ports; every wait has a time-out, and a failure
// names what was awaited and what arrived, with the transcript of every process.
#include "tests/integration/console/SetupEventEndToEndTest.h"

#include "console/app/DialogLib.h"
#include "console/app/FrameHost.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/events/AnnouncementDialog.h"
#include "console/events/AnnouncementsDialog.h"
#include "console/events/CarDriverDialog.h"
#include "console/events/PenaltyDialog.h"
#include "console/events/TotaltimePenaltyDialog.h"
#include "console/setup/DataBackupServer.h"
#include "console/setup/DataManagementDialog.h"
#include "console/setup/DataManagementModel.h"
#include "console/setup/PluginSetupView.h"
#include "console/setup/SetupFrameWnd.h"
#include "console/setup/SystemSetupPage.h"
#include "console/setup/TimelinePassingDialog.h"
#include "console/setup/TrackRecordsDialog.h"
#include "console/ui/DurationFieldModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Package.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/archive/7zArchiver.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TabRowCheck.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/console/ConsoleRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/ModalOperator.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The texts of a "<word> <text>|<text>..." line of a console process.
std::vector<std::string> Texts(const std::string& line) {
    std::vector<std::string> texts;
    const size_t space = line.find(' ');
    if (space == std::string::npos) {
        return texts;
    }
    std::string rest = line.substr(space + 1);
    for (size_t start = 0;;) {
        const size_t bar = rest.find('|', start);
        texts.push_back(rest.substr(start, bar - start));
        if (bar == std::string::npos) {
            return texts;
        }
        start = bar + 1;
    }
}

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A File menu item of backups: its text names the backup or restore.
bool IsBackupItem(const std::string& item) {
    for (const char* word : {"Backup", "backup", "Restore", "restore"}) {
        if (item.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

constexpr int64_t kSecond = 1'000'000;

// Steps 7 and 10, corrections: a short race timed on the server and the run stopped; the
// operator corrects one competitor's total time, laps and position in the correction dialog and
// gives three others a total-time penalty, and adds an announcement to the run. After a restart of
// the server another client reads the corrections and the announcement as the operator entered
// them.
TEST_F(SetupEventEndToEndTest, RaceAndCorrections) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CMain* main = m_console->Main();
    ASSERT_NE(main, nullptr);
    CRMComm& comm = *main->GetRMComm();
    const uint32_t runId = m_race.RunId();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return CaseTime() > race.End() + 0.5; },
        std::chrono::milliseconds(static_cast<int64_t>((race.End() + 1 - CaseTime()) * 1000)) +
            ConsoleUnderTest::Wait()));
    ASSERT_TRUE(m_race.Tell("stop"));
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        CRun* run = comm.FindRun(runId);
        return run != nullptr && (run->GetFlags() & CBaseRun::kFlagStopped) != 0;
    })) << "the console's store does not show the run stopped";

    // The correction dialogs are opened from the penalties list and the timing page, which hold
    // the run's competitors open meanwhile: so does the operator's view here.
    CCompetitorsObserver competitors;
    competitors.Attach(comm.FindRun(runId));
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return comm.GetCompetitorCount(runId) == ConsoleRace::kCars;
    })) << "the run's competitors did not come to the console's store";

    // The first car: ten seconds more, a lap less and third place.
    const uint32_t corrected = m_race.CompetitorIds().at(ConsoleRace::Number(0));
    int64_t totalBefore = 0;
    int lapsBefore = 0;
    ModalOperator<CPenaltyDialog> correcting(
        [](CPenaltyDialog& dialog) {
            return dialog.Picker(CPenaltyDialog::kTotalCurrentId).GetDuration() > 0 &&
                   !dialog.Edit(CPenaltyDialog::kLapsCurrentId).GetWindowTextUtf8().empty() &&
                   dialog.PositionBox().isEnabled();
        },
        [&](CPenaltyDialog& dialog) {
            totalBefore = dialog.Picker(CPenaltyDialog::kTotalCurrentId).GetDuration();
            lapsBefore = std::stoi(dialog.Edit(CPenaltyDialog::kLapsCurrentId).GetWindowTextUtf8());
            dialog.Picker(CPenaltyDialog::kTotalCorrectedId)
                .SetDuration(totalBefore + 10 * kSecond);
            dialog.Edit(CPenaltyDialog::kLapsCorrectedId)
                .SetWindowTextUtf8(std::to_string(lapsBefore - 1));
            dialog.PositionBox().click();
            dialog.Edit(CPenaltyDialog::kPositionId).SetWindowTextUtf8("3");
            WriteScreenshot(dialog, "penalties");
            Click(dialog, IDOK);
        });
    EXPECT_EQ(CDialogLib::Get()->PreparePenaltyDialog(runId, corrected, true), IDOK);
    ASSERT_TRUE(correcting.Acted()) << "the correction dialog did not show the result";
    EXPECT_EQ(lapsBefore, 3) << "laps of the first car before the correction";

    // The next three cars: a total-time penalty of 5.5 s.
    std::vector<uint32_t> penalised;
    for (size_t car = 1; car <= 3; ++car) {
        penalised.push_back(m_race.CompetitorIds().at(ConsoleRace::Number(car)));
    }
    ModalOperator<CTotaltimePenaltyDialog> penalising(
        [](CTotaltimePenaltyDialog&) { return true; },
        [](CTotaltimePenaltyDialog& dialog) {
            dialog.PenaltyPicker().SetDuration(5'500'000);
            Click(dialog, IDOK);
        });
    EXPECT_EQ(CDialogLib::Get()->ShowTotalTimePenaltyDialog(runId, penalised), IDOK);
    ASSERT_TRUE(penalising.Acted());
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        for (const uint32_t id : penalised) {
            const CBaseCompetitor* competitor = comm.FindCompetitor(runId, id);
            if (competitor == nullptr || competitor->GetCorrectionTotalTime() == 0) {
                return false;
            }
        }
        return true;
    })) << "the penalties did not come back to the console's store";

    // An announcement added through the run's announcements list and its editor.
    const std::string announcement = "Car 22 penalised 5.5 s for a jump start";
    ModalOperator<CAnnouncementDialog> writing(
        [](CAnnouncementDialog&) { return true; },
        [&](CAnnouncementDialog& editor) {
            // For race control and the announcer.
            editor.TypeCombo().SetCurSel(1);
            editor.TextEdit().SetWindowTextUtf8(announcement);
            Click(editor, IDOK);
        });
    ModalOperator<CAnnouncementsDialog> listing(
        [](CAnnouncementsDialog&) { return true; },
        [&](CAnnouncementsDialog& list) {
            m_console->Services().menuRunner.choices = {CAnnouncementsDialog::kAddCommand};
            list.ShowMenu(QPoint(5, 5));
            Click(list, IDCANCEL);
        });
    CDialogLib::Get()->ShowAnnouncementsDialog(runId);
    ASSERT_TRUE(listing.Acted());
    ASSERT_TRUE(writing.Acted()) << "the announcement editor was not shown";
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return comm.GetAnnouncementCount(runId) == 1; }))
        << "the announcement did not come back to the console's store";
    EndConsole();

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    const std::string run = std::to_string(runId);
    const std::string key = run + "/" + std::to_string(corrected);
    EXPECT_EQ(stored->Get("competitor", key, "correction-total-time"), std::to_string(10 * kSecond))
        << stored->Describe("competitor", key);
    EXPECT_EQ(stored->Get("competitor", key, "correction-laps"), "-1");
    EXPECT_EQ(stored->Get("competitor", key, "correction-position"), "3");
    for (const uint32_t id : penalised) {
        const std::string penalty = run + "/" + std::to_string(id);
        EXPECT_EQ(stored->Get("competitor", penalty, "correction-total-time"), "5500000")
            << stored->Describe("competitor", penalty);
        EXPECT_EQ(stored->Get("competitor", penalty, "correction-laps"), "0");
    }
    const std::vector<std::string> notes = stored->Keys("announcement", run);
    ASSERT_EQ(notes.size(), 1u) << "announcements of the run";
    EXPECT_EQ(stored->Get("announcement", notes[0], "text"), announcement);
    // The editor's second type, race control and announcer, is the type's bit 1.
    EXPECT_EQ(stored->Get("announcement", notes[0], "type"), "2");
    // The others are as the race left them.
    for (size_t car = 4; car < ConsoleRace::kCars; ++car) {
        const std::string other =
            run + "/" + std::to_string(m_race.CompetitorIds().at(ConsoleRace::Number(car)));
        EXPECT_EQ(stored->Get("competitor", other, "correction-total-time"), "0")
            << stored->Describe("competitor", other);
    }
}

// Step 11: a console on another computer. console_child sits in a folder without tramox-server,
// so it counts every server as remote: against the server it shows no Setup tab and no backup
// items in its File menu, and closes without a question.
TEST_F(SetupEventEndToEndTest, RemoteConsole) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    using Stream = Subprocess::Stream;
    Subprocess child(TestLocation("CONSOLE_CHILD"), {"administration"},
                     ConsoleEnvironment(m_childData));
    const auto line = [&](const std::string& word) {
        return child.WaitForLine(
            Stream::kOutput,
            [&](const std::string& text) {
                return text.rfind(word + " ", 0) == 0 || text == word ||
                       text.rfind("failed", 0) == 0;
            },
            RaceSession::Wait());
    };
    const std::optional<std::string> remote = line("remote");
    ASSERT_TRUE(remote) << child.Transcript();
    EXPECT_EQ(*remote, "remote 1") << "console_child must count the server as remote";

    const std::optional<std::string> pages = line("pages");
    ASSERT_TRUE(pages) << child.Transcript();
    const std::vector<std::string> captions = Texts(*pages);
    EXPECT_TRUE(Holds(captions, "Registration")) << *pages;
    EXPECT_FALSE(Holds(captions, "Setup")) << "a remote console shows the Setup tab: " << *pages;

    const std::optional<std::string> menu = line("file-menu");
    ASSERT_TRUE(menu) << child.Transcript();
    const std::vector<std::string> items = Texts(*menu);
    EXPECT_TRUE(Holds(items, "E&xit")) << *menu;
    for (const std::string& item : items) {
        EXPECT_FALSE(IsBackupItem(item))
            << "a remote console's File menu holds \"" << item << "\": " << *menu;
    }

    const std::optional<std::string> questions = line("questions");
    ASSERT_TRUE(questions) << child.Transcript();
    EXPECT_EQ(*questions, "questions 0") << "a remote console asked on closing\n"
                                         << child.Transcript();
    EXPECT_TRUE(line("ended")) << child.Transcript();
    EXPECT_EQ(child.Wait(RaceSession::Wait()), 0) << child.Transcript();
}

// Step 8, track records: three added to the race's track in the track records editor and
// exported; a second track that holds a record of one of the classes imports the file, and the
// operator answers No to overwriting it. After a restart of the server another client reads
// the three records on the first track, and on the second the two imported beside its own.
TEST_F(SetupEventEndToEndTest, TrackRecords) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = *m_console->Main()->GetRMComm();
    CRun* run = comm.FindRun(m_race.RunId());
    ASSERT_NE(run, nullptr);
    Cevent* event = comm.FindEvent(run->GetEventId());
    ASSERT_NE(event, nullptr);
    const uint32_t first = event->GetTrackId();

    // The second track, with its own record of class B, as the tracks dialog makes one.
    const std::string secondName = "Second track";
    comm.NewTrack()->SetName(secondName);
    comm.CommitChanges(0, 0);
    uint32_t second = 0;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        for (CTrack* track = comm.GetFirstTrack(); track != nullptr; track = comm.GetNextTrack()) {
            if (track->GetName() == secondName) {
                second = track->GetId();
            }
        }
        return second != 0;
    })) << "the second track did not come to the console's store";
    CModifyTrackRecord* own = comm.NewTrackRecord(second);
    ASSERT_NE(own, nullptr);
    own->SetClass("Class B");
    own->SetLapTime(70 * kSecond);
    own->SetComment("kept");
    comm.CommitChanges(0, 0);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return comm.FindTrack(second)->GetTrackRecords().GetCount() == 1; }));

    struct Entry {
        const char* className;
        int64_t lapTime;
        const char* comment;
    };
    const Entry entries[] = {{"Class A", 61'500'000, "A. Ash, dry"},
                             {"Class B", 62'250'000, "B. Birch"},
                             {"Class C", 63'000'000, "C. Cedar, damp"}};
    const std::string file = (m_consoleData.Path() / "records.xml").string();
    FakeServices& services = m_console->Services();
    {
        CTrackRecordsDialog dialog(m_console->Frame());
        dialog.SetContext(&comm, first);
        ModalOperator<CTrackRecordsDialog> adding(
            [](CTrackRecordsDialog&) { return true; },
            [&](CTrackRecordsDialog& shown) {
                for (const Entry& entry : entries) {
                    shown.OnNew();
                    shown.ClassBox().lineEdit()->setText(entry.className);
                    shown.StoreClass();
                    // The time set, then its seconds stepped up and down again as the operator
                    // does with the arrow keys: the editor takes what the field shows.
                    shown.LapTime().SetDuration(entry.lapTime);
                    shown.LapTime().SetCurrentField(DurationFieldModel::Field::kSeconds);
                    QTest::keyClick(&shown.LapTime(), Qt::Key_Up);
                    QTest::keyClick(&shown.LapTime(), Qt::Key_Down);
                    shown.Comment().SetWindowTextUtf8(entry.comment);
                }
                services.fileDialog.answers.push_back({true, file, 0});
                shown.OnExport();
                WriteScreenshot(shown, "track-records");
                Click(shown, IDOK);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_TRUE(adding.Acted());
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << "the export wrote no file";
    {
        CTrackRecordsDialog dialog(m_console->Frame());
        dialog.SetContext(&comm, second);
        const size_t asked = services.messageBox.shown.size();
        ModalOperator<CTrackRecordsDialog> importing(
            [](CTrackRecordsDialog&) { return true; },
            [&](CTrackRecordsDialog& shown) {
                services.fileDialog.answers.push_back({true, file, 0});
                services.messageBox.answers = {IDNO};
                shown.OnImport();
                Click(shown, IDOK);
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_TRUE(importing.Acted());
        EXPECT_EQ(services.messageBox.shown.size(), asked + 1)
            << "one question: overwriting the second track's record of class B";
    }
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return comm.FindTrack(first)->GetTrackRecords().GetCount() == 3 &&
               comm.FindTrack(second)->GetTrackRecords().GetCount() == 3;
    })) << "the track records did not come back to the console's store";
    EndConsole();

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    // A track's records by class: lap time and comment.
    const auto records = [&](uint32_t track) {
        std::map<std::string, std::pair<std::string, std::string>> held;
        for (const std::string& key : stored->Keys("record", std::to_string(track))) {
            held[stored->Get("record", key, "class").value_or("")] = {
                stored->Get("record", key, "lap-time").value_or(""),
                stored->Get("record", key, "comment").value_or("")};
        }
        return held;
    };
    using Held = std::map<std::string, std::pair<std::string, std::string>>;
    EXPECT_EQ(records(first), (Held{{"Class A", {"61500000", "A. Ash, dry"}},
                                    {"Class B", {"62250000", "B. Birch"}},
                                    {"Class C", {"63000000", "C. Cedar, damp"}}}));
    EXPECT_EQ(records(second), (Held{{"Class A", {"61500000", "A. Ash, dry"}},
                                     {"Class B", {"70000000", "kept"}},
                                     {"Class C", {"63000000", "C. Cedar, damp"}}}));
}

// Step 9, backup: a backup with the logs through the backup wizard, then a competitor deleted
// and a setting changed, then the backup restored: the console's store comes back, without the
// program ending, with the competitor and the setting as before. A backup whose archiver fails
// is reported as failed and leaves the time of the last backup as it was.
TEST_F(SetupEventEndToEndTest, BackupAndRestore) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    // The console on the server's computer works in the server's data folder.
    ASSERT_NO_FATAL_FAILURE(StartConsole(m_serverData.Path()));
    CMain* main = m_console->Main();
    CRMComm& comm = *main->GetRMComm();
    const uint32_t runId = m_race.RunId();
    CCompetitorsObserver competitors;
    competitors.Attach(comm.FindRun(runId));
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return comm.GetCompetitorCount(runId) == ConsoleRace::kCars; }));
    const std::string settingKey = "BackupTestSetting";
    comm.SetSetting(settingKey, "before");
    comm.CommitChanges(0, 0);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        std::string value;
        return comm.GetSetting(settingKey, value) && value == "before";
    }));

    FakeServices& services = m_console->Services();
    const std::filesystem::path folder = m_consoleData.Path() / "backups";
    std::filesystem::create_directories(folder);
    const std::string archive = (folder / "club.tjb").string();
    const auto runWizard = [&](CDataManagementModel::Mode mode, IArchiver& archiver,
                               const std::string& file, const std::string& screenshot) {
        CDataBackupServer server(&comm.GetStore());
        CDataManagementDialog dialog(mode, &comm, server, CPackage::Current()->GetPath(1), archiver,
                                     ZProfile::Current(), main, m_console->Frame());
        ModalOperator<CDataManagementDialog> operating(
            [](CDataManagementDialog&) { return true; },
            [&](CDataManagementDialog& shown) {
                services.fileDialog.answers.push_back({true, file, 0});
                Click(shown, CDataManagementDialog::kBrowseId);
                if (!screenshot.empty()) {
                    WriteScreenshot(shown, screenshot);
                }
                // Restoring asks to confirm on a page of its own.
                Click(shown, CDataManagementDialog::kNextId);
                if (shown.Model().GetPage() == CDataManagementModel::Page::kConfirm) {
                    Click(shown, CDataManagementDialog::kNextId);
                }
            });
        const int result = dialog.DoModal();
        EXPECT_TRUE(operating.Acted());
        return std::make_pair(result, dialog.Model().HasFailed());
    };

    C7zArchiver archiver;
    ASSERT_TRUE(archiver.IsAvailable()) << "7z is not installed (scripts/install-deps.sh)";
    const auto backupStarted = std::chrono::steady_clock::now();
    const auto [backedUp, backupFailed] =
        runWizard(CDataManagementModel::Mode::kCreate, archiver, archive, "backup");
    const double backupMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - backupStarted)
            .count();
    ASSERT_EQ(backedUp, IDOK) << "the backup did not finish";
    EXPECT_FALSE(backupFailed);
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
    const int lastBackup = ZProfile::Current()->GetProfileInt("General", "LastBackup", 0);
    EXPECT_NE(lastBackup, 0) << "the backup's time was not kept";

    // The operator changes things after the backup.
    const uint32_t deleted = m_race.CompetitorIds().at(ConsoleRace::Number(2));
    comm.DeleteCompetitor(runId, deleted);
    comm.SetSetting(settingKey, "after");
    comm.CommitChanges(0, 0);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        std::string value;
        return comm.FindCompetitor(runId, deleted) == nullptr &&
               comm.GetSetting(settingKey, value) && value == "after";
    })) << "the changes did not come back to the console's store";

    const auto restoreStarted = std::chrono::steady_clock::now();
    const auto [restored, restoreFailed] =
        runWizard(CDataManagementModel::Mode::kRestore, archiver, archive, "");
    // A restore ends once the server has the files (the wizard's OK is a finished backup's).
    EXPECT_FALSE(restoreFailed) << "the restore failed, result " << restored;
    // The store loads the server's data again; the program goes on.
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        std::string value;
        CRun* run = comm.FindRun(runId);
        if (run != nullptr) {
            competitors.Attach(run);
        }
        return comm.GetSetting(settingKey, value) && value == "before" &&
               comm.FindCompetitor(runId, deleted) != nullptr;
    })) << "the console's store does not show the state before the change";
    const double restoreMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - restoreStarted)
            .count();
    std::cout << "[figure] backup " << backupMs << " ms, restore " << restoreMs << " ms"
              << std::endl;
    EXPECT_NE(m_console->Main(), nullptr) << "the administration ended";

    // An archive whose entry climbs out of the folder it is unpacked into is refused, and
    // nothing of it is written.
    const std::string escapeName = "h136-escaped-entry.txt";
    const std::filesystem::path climbing = m_consoleData.Path() / "climbing";
    std::filesystem::create_directories(climbing / "inner");
    std::ofstream(climbing / escapeName) << "outside\n";
    const std::string hostile = (folder / "hostile.tjb").string();
    Subprocess pack("/bin/sh", {"-c", "cd '" + (climbing / "inner").string() + "' && 7z a -spf '" +
                                          hostile + "' ../" + escapeName});
    ASSERT_EQ(pack.Wait(RaceSession::Wait()), 0) << pack.Transcript();
    const size_t before = services.messageBox.shown.size();
    const auto [refusedResult, refusedReported] =
        runWizard(CDataManagementModel::Mode::kRestore, archiver, hostile, "");
    EXPECT_NE(refusedResult, IDOK);
    EXPECT_TRUE(refusedReported) << "the hostile archive was not refused";
    EXPECT_GT(services.messageBox.shown.size(), before) << "the operator was told nothing";
    const std::filesystem::path working = CPackage::Current()->GetPath(1);
    for (const std::filesystem::path& place :
         {working / escapeName, working.parent_path() / escapeName,
          working / CDataManagementModel::kStagingFolder / escapeName}) {
        EXPECT_FALSE(std::filesystem::exists(place)) << place << " was written";
    }
    {
        std::string value;
        EXPECT_TRUE(comm.GetSetting(settingKey, value) && value == "before")
            << "the refused restore changed the server's data: " << value;
    }

    // An archiver that fails: a "7z" that exits with an error.
    const std::filesystem::path failing = m_consoleData.Path() / "failing-bin" / "7z";
    std::filesystem::create_directories(failing.parent_path());
    std::ofstream(failing) << "#!/bin/sh\necho 'simulated failure' >&2\nexit 2\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    C7zArchiver broken(failing.string());
    const size_t messages = services.messageBox.shown.size();
    const auto [failedResult, failedReported] = runWizard(
        CDataManagementModel::Mode::kCreate, broken, (folder / "broken.tjb").string(), "");
    EXPECT_NE(failedResult, IDOK);
    EXPECT_TRUE(failedReported) << "the failed backup was not reported as failed";
    EXPECT_GT(services.messageBox.shown.size(), messages) << "the operator was told nothing";
    EXPECT_EQ(ZProfile::Current()->GetProfileInt("General", "LastBackup", 0), lastBackup)
        << "a failed backup changed the time of the last backup";
    EndConsole();
}

// Step 1, in part: a fresh data folder. The console on the server's computer shows the Setup tab
// and the event wizard opens by itself (the fixture's operator cancels it). The figures of the
// start are written to the output, never asserted.
TEST_F(SetupEventEndToEndTest, SetupTabOnAFreshServer) {
    std::string why;
    ASSERT_TRUE(m_session.StartServer(why)) << why;
    const auto started = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    };
    m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                   m_discovery.Port());
    ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
    CSystemSetupPage* setup = nullptr;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        setup = SetupTab(*m_console);
        return setup != nullptr && setup->isVisible();
    })) << "the Setup tab was not shown";
    const double tabShown = since();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return m_console->EventWizardsCancelled() > 0; }))
        << "the event wizard did not open by itself";
    const double wizardOpened = since();
    std::cout << "[figure] console start to the Setup tab shown: " << tabShown
              << " ms; to the event wizard open: " << wizardOpened << " ms" << std::endl;
    EXPECT_EQ(setup->GetCaption(), "Setup");
    // As wide as an operator's screen, so that every tab shows.
    m_console->Frame()->resize(900, 900);
    if (auto* child = qobject_cast<QMdiSubWindow*>(m_console->Window()->parentWidget())) {
        child->showMaximized();
    }
    QCoreApplication::processEvents();
    WriteScreenshot(*m_console->Frame(), "setup-tab");
    // The live windows keep their minimum beside the track views, with their tab row whole.
    CPluginSetupView& plugins = setup->SetupFrame()->Plugins();
    EXPECT_GE(plugins.width(), CSetupFrameWnd::kLiveWindowsMinimum);
    EXPECT_EQ(TabRowFault(plugins.Tabs(), plugins.Passings(), plugins), "");
    EndConsole();
}

// The competitor editor's opening with a competitor database of 10,000: the database is filled
// in one commit and read back by the console's store, and the editor opened for a new competitor
// of the race's event; the time from the request until it is shown is written to the output,
// never asserted.
TEST_F(SetupEventEndToEndTest, CompetitorEditorWithALargeDatabase) {
    constexpr size_t kDatabase = 10'000;
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = *m_console->Main()->GetRMComm();
    const uint32_t eventId = comm.FindRun(m_race.RunId())->GetEventId();
    Cevent* database = comm.FindEvent(CBaseEvent::kCompetitorDatabaseId);
    ASSERT_NE(database, nullptr) << "the console's store holds no competitor database";
    CCompetitorsObserver held;
    held.Attach(database);
    const size_t before = comm.GetCompetitorCount(CBaseEvent::kCompetitorDatabaseId);
    for (size_t i = 0; i < kDatabase; ++i) {
        CModifyCompetitor* competitor = comm.NewCompetitor(CBaseEvent::kCompetitorDatabaseId);
        ASSERT_NE(competitor, nullptr);
        competitor->SetNumber(std::to_string(1000 + i));
        competitor->SetFirstName("Driver");
        competitor->SetLastName("Number " + std::to_string(i));
        competitor->SetClass(i % 2 == 0 ? "Open" : "Junior");
        competitor->SetTransponders({static_cast<uint32_t>(100'000 + i)});
    }
    comm.CommitChanges(0, 0);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return comm.GetCompetitorCount(CBaseEvent::kCompetitorDatabaseId) == before + kDatabase;
    })) << "the database holds "
        << comm.GetCompetitorCount(CBaseEvent::kCompetitorDatabaseId) << " competitors";

    const auto asked = std::chrono::steady_clock::now();
    double shownMs = 0;
    ModalOperator<CCarDriverDialog> looking(
        [](CCarDriverDialog&) { return true; },
        [&](CCarDriverDialog& editor) {
            shownMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                    .count();
            WriteScreenshot(editor, "competitor-editor");
            Click(editor, IDCANCEL);
        });
    EXPECT_FALSE(CDialogLib::Get()->NewCompetitorInEvent(eventId, ""));
    ASSERT_TRUE(looking.Acted()) << "the competitor editor was not shown";
    std::cout << "[figure] competitor editor open with " << kDatabase
              << " database competitors: " << shownMs << " ms" << std::endl;
    EndConsole();
}

}  // namespace
