// The passing import wizard: its pages' answers, the pickers' rules and the list's cells without
// windows, and the wizard offscreen as the timing page opens it through the dialog helper: files
// chosen, read, a window picked, a running run refused with the page kept, and the closing
// message, with screenshots.
#include "console/exchange/ExchangeDialogs.h"
#include "console/exchange/PassingImport.h"
#include "console/exchange/PassingImportDialog.h"
#include "console/exchange/PassingImportFinishPage.h"
#include "console/exchange/PassingImportGeneralPage.h"
#include "console/exchange/PassingImportListCtrl.h"
#include "console/exchange/PassingImportPages.h"
#include "console/exchange/PassingImportProgressPage.h"
#include "console/exchange/PassingImportSelectPage.h"

#include "console/app/DialogLib.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/RunPassingsForm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderPassingFile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDate>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTime>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Pages = PassingImportPages;
// The loaded data has kRun running, which blocks an import into kTarget until the import test
// stops kRun.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kTarget = RMCommFixture::kOtherRun;

// Table-driven, with no widget involved: each row asks AnswersOf for one page and busy state, and
// SCOPED_TRACE names the row when an expectation fails.
TEST(PassingImportPagesTest, EachPageAnswersTheWizardAsItsStepNeeds) {
    struct Case {
        Pages::Page page;
        bool busy;
        Pages::Answers answers;  // back, next, cancel, finish page, timer moves on
    };
    // The progress page appears twice because its answers depend on the worker: while busy every
    // answer is false, and once idle the timer may move on. Back is false in all five rows, so the
    // wizard runs one way.
    const Case cases[] = {
        {Pages::kGeneral, false, {false, true, true, false, false}},
        {Pages::kProgress, true, {false, false, false, false, false}},
        {Pages::kProgress, false, {false, false, false, false, true}},
        {Pages::kSelect, false, {false, true, true, false, false}},
        {Pages::kFinish, false, {false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " busy " << c.busy);
        const Pages::Answers a = Pages::AnswersOf(c.page, c.busy);
        EXPECT_EQ(a.back, c.answers.back);
        EXPECT_EQ(a.next, c.answers.next);
        EXPECT_EQ(a.cancel, c.answers.cancel);
        EXPECT_EQ(a.finishPage, c.answers.finishPage);
        EXPECT_EQ(a.timerMovesOn, c.answers.timerMovesOn);
    }
    // The fraction maps onto 0 to 1000 and is cut, not rounded: 0.4567 gives 456.7 and so 456.
    EXPECT_EQ(Pages::ProgressPosition(0.0), 0);
    EXPECT_EQ(Pages::ProgressPosition(0.4567), 456);
    EXPECT_EQ(Pages::ProgressPosition(1.0), 1000);
}

TEST(PassingImportPagesTest, PickersKeepTheStartBeforeTheEnd) {
    // A start date after the end date takes the end date along.
    Pages::Range range{{2026, 5, 10}, {9, 0}, {2026, 5, 9}, {18, 0}};
    // The date just picked wins: the start moves past the end, so the end follows from 9 May to 10
    // May and the start stays.
    Pages::StartDateChanged(range);
    EXPECT_EQ(range.endDate, (Pages::Date{2026, 5, 10}));
    EXPECT_EQ(range.startDate, (Pages::Date{2026, 5, 10}));
    // The end date set before the start date, then the start time touched: the start date
    // comes back to the end date.
    range.endDate = {2026, 5, 8};
    // This repair runs the other way from StartDateChanged: the end date of 8 May stays and the
    // start date gives way. Swapping the two handlers would move the wrong picker.
    Pages::StartTimeChanged(range);
    EXPECT_EQ(range.startDate, (Pages::Date{2026, 5, 8}));
    // In order, nothing moves.
    Pages::Range ordered{{2026, 5, 1}, {9, 0}, {2026, 5, 2}, {8, 0}};
    // The end's clock time, 08:00, is earlier than the start's 09:00, but it lies on the next day.
    // Comparing the times without their dates would wrongly move something here.
    Pages::StartDateChanged(ordered);
    Pages::StartTimeChanged(ordered);
    EXPECT_EQ(ordered.startDate, (Pages::Date{2026, 5, 1}));
    EXPECT_EQ(ordered.endDate, (Pages::Date{2026, 5, 2}));
    // The window of the minutes shown, seconds 0, as local wall-clock microseconds.
    const auto [from, to] = Pages::Window(ordered);
    // The wall-clock time is counted as if it were UTC, so the expected numbers do not depend on
    // the machine's time zone. The two ends lie 82800 seconds, or 23 hours, apart.
    EXPECT_EQ(from, 1777626000LL * 1000000);  // 2026-05-01 09:00
    EXPECT_EQ(to, 1777708800LL * 1000000);    // 2026-05-02 08:00
    EXPECT_EQ(Pages::TimeFormat(true), "hh:mm AP");
    EXPECT_EQ(Pages::TimeFormat(false), "HH:mm");
}

TEST(PassingImportPagesTest, ListCellsPicturesAndColours) {
    CBasePassing passing(0);
    // 61'234'500 microseconds are one minute and 1.2345 seconds. The cells below cut the fraction
    // to the asked precision: .234 with three digits, .2 with one.
    passing.SetTime(1777626000LL * 1000000 + 61'234'500);  // 2026-05-01 09:01:01.2345
    passing.SetTransponderCode(4711);
    passing.SetHits(17);
    passing.SetStrength(131);
    EXPECT_EQ(Pages::CellText(passing, Pages::kNumber, 3), "");
    EXPECT_EQ(Pages::CellText(passing, Pages::kDate, 3), "01/05/2026");
    EXPECT_EQ(Pages::CellText(passing, Pages::kTimeOfDay, 3), "9:01:01.234");
    EXPECT_EQ(Pages::CellText(passing, Pages::kTimeOfDay, 1), "9:01:01.2");
    EXPECT_EQ(Pages::CellText(passing, Pages::kTransponder, 3), "4711");
    // Quality has no text because it is shown as a picture, checked through QualityImage below.
    EXPECT_EQ(Pages::CellText(passing, Pages::kQuality, 3), "");
    EXPECT_EQ(Pages::CellText(passing, Pages::kHits, 3), "17");
    EXPECT_EQ(Pages::CellText(passing, Pages::kStrength, 3), "131");
    // Quality levels 0-3 (calculated bits 18-20: 0, 1, 2, 4) show pictures 5-2.
    const uint32_t levelBits[] = {0, 1, 2, 4};
    // The bits are not the level itself: level 3 is the value 4, so 4 << 18 sets bit 20 alone and
    // must give picture 5 - 3 = 2.
    for (int level = 0; level < 4; ++level) {
        passing.SetCalculatedBits(levelBits[level] << 18);
        EXPECT_EQ(Pages::QualityImage(passing), 5 - level);
    }
    // True stands for a passing inside the chosen span and gives black; false gives grey. Both
    // values read the same in RGB and BGR order.
    EXPECT_EQ(Pages::TextColor(true), 0x000000u);
    EXPECT_EQ(Pages::TextColor(false), 0xC0C0C0u);
    EXPECT_EQ(std::string(Pages::ColumnOf(Pages::kTransponder).name), "lgHeader_Car_Transponders");
}

// Gives each wizard test a fake server, scripted dialogs, default styles and a folder of its own.
// The tests drive the real wizard through its pages and then look at what the fakes recorded.
class PassingImportWizardTest : public ::testing::Test {
protected:
    PassingImportWizardTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.Answer();
        RegisterExchangeDialogs();
    }
    // The current style table is a global pointer into m_styles. The destructor body runs before
    // the members are destroyed, so the pointer is cleared while the table still exists.
    ~PassingImportWizardTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Commits the flags and lets the echo answer before returning, so a caller inside the modal
    // wizard can press Next straight afterwards.
    void SetFlags(uint32_t runId, uint32_t flags) {
        m_echo.Comm().ModifyRun(runId)->SetFlags(flags);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    std::string Path(const char* name) const { return (m_folder.Path() / name).string(); }
    // Uses EXPECT, so a blank picture fails the test but lets the remaining steps run.
    void Shot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "exchange", name);
        EXPECT_TRUE(Screenshot::IsNotBlank(path)) << name;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    // Supplies the file dialog's answers and records what was asked and which messages were shown,
    // so that no real dialog waits for a user.
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    TempDir m_folder;
};

// Runs the whole import through CDialogLib. ImportPassings blocks in the wizard's modal loop, so
// the steps are queued beforehand as a zero timer and run inside that loop; the closing message is
// checked after it returns.
TEST_F(PassingImportWizardTest, TheTimingPagesCommandImportsTheChosenSpanIntoTheRun) {
    // 2026-05-01, 09:00 to 09:04, one passing a minute.
    constexpr int64_t kNine = 1777626000LL * 1000000;
    DecoderPassingFile file;
    // Row n holds passing n + 1, transponder 1001 + n and the time 09:00 plus n minutes, so row 2
    // is transponder 1003 at 09:02.
    for (uint32_t minute = 0; minute < 5; ++minute) {
        file.Add({.passingId = minute + 1,
                  .transponder = 1001 + minute,
                  .rtcTime = kNine + int64_t{minute} * 60'000'000,
                  .hits = static_cast<uint16_t>(10 + minute)});
    }
    // A damaged record: its transponder field is two bytes short.
    file.Append(DecoderPassingFile::RawRecord(
        1, {{3, DecoderPassingFile::U16(5)}, {129, DecoderPassingFile::U32(7)}}));
    // Just stick.k5 is written. gone.k5 is chosen as well but does not exist, which puts it into
    // the closing message's list of unreadable files.
    ASSERT_TRUE(file.Write(Path("stick.k5")));
    m_services.fileDialog.answers = {{true, "", 0, {Path("stick.k5"), Path("gone.k5")}}};
    int result = 0;
    QTimer::singleShot(0, [&] {
        // ImportPassings creates the wizard itself, so the test reaches it as the topmost modal
        // dialog.
        auto* wizard = dynamic_cast<CPassingImportDialog*>(CZelDialog::ModalStack().back());
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->GetRunId(), kTarget);
        auto& general = *dynamic_cast<CPassingImportGeneralPage*>(wizard->GetPage(0));
        EXPECT_FALSE(general.FilesEdit().isEnabled()) << "filled through Browse only";
        Shot(*wizard, "passing-import-general");
        // Without a file the page stays and Browse opens.
        wizard->OnNext();
        EXPECT_EQ(wizard->GetCurrentIndex(), Pages::kGeneral);
        ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
        EXPECT_EQ(m_services.fileDialog.asked[0].kind, "open many");
        EXPECT_EQ(m_services.fileDialog.asked[0].title, "Select the Decoder Passing File");
        // Several chosen files share the one edit, joined by semicolons.
        EXPECT_EQ(general.FilesEdit().GetWindowTextUtf8(),
                  Path("stick.k5") + ";" + Path("gone.k5"));
        // The first Next filled the edit and stayed on the page, so a second one is needed to
        // start reading.
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentIndex(), Pages::kProgress);
        EXPECT_FALSE(wizard->BackButton().isEnabled());
        EXPECT_FALSE(wizard->CancelButton().isEnabled());
        Shot(*wizard, "passing-import-progress");
        // No Next is pressed here: the progress page moves on by its timer once the worker is
        // idle, so the test has to keep events running until then.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return wizard->GetCurrentIndex() == Pages::kSelect; }));
        auto& select = *dynamic_cast<CPassingImportSelectPage*>(wizard->GetPage(2));
        CPassingImportListCtrl& list = select.List();
        // Neither the damaged record nor the missing file adds a row, leaving the five good
        // passings.
        ASSERT_EQ(list.GetItemCount(), 5);
        EXPECT_EQ(select.Picker(CPassingImportSelectPage::kStartTimeId).displayFormat(),
                  QString("HH:mm"));
        EXPECT_EQ(select.Picker(CPassingImportSelectPage::kStartDateId).minimumDate(),
                  QDate(2008, 1, 1));
        // The span 09:01 to 09:03: the passings stamped at those minutes are black, the others
        // grey.
        select.SetRange({{2026, 5, 1}, {9, 1}, {2026, 5, 1}, {9, 3}});
        // Both ends of the span count: rows 1 and 3, stamped exactly 09:01 and 09:03, are black,
        // while 09:00 and 09:04 stay grey.
        const uint32_t colours[] = {0xC0C0C0, 0, 0, 0, 0xC0C0C0};
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(list.GetCellColors(row, 1).text, colours[row]) << row;
        }
        EXPECT_EQ(list.GetItemText(2, 2), "9:02:00.000");
        EXPECT_EQ(list.GetItemText(2, 3), "1003");
        EXPECT_EQ(list.GetItemImage(2, 4), 5);
        // A click recolours the list and highlights no row.
        const QPoint at = list.visualRect(list.model()->index(1, 1)).center();
        // Item views take mouse input on their viewport, so press and release are sent there, in
        // viewport coordinates, to act as a full click.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list.viewport(), &click);
        }
        EXPECT_FALSE(list.IsRowSelected(1)) << "rows are never highlighted";
        // A start date after the end date takes the end date along.
        select.Picker(CPassingImportSelectPage::kStartDateId).setDate(QDate(2026, 5, 2));
        EXPECT_EQ(select.Picker(CPassingImportSelectPage::kEndDateId).date(), QDate(2026, 5, 2));
        // The date change moved the span to 2 May, where no passing lies. Restoring it is what
        // makes three passings importable below.
        select.SetRange({{2026, 5, 1}, {9, 1}, {2026, 5, 1}, {9, 3}});
        Shot(*wizard, "passing-import-select");
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentIndex(), Pages::kFinish);
        // While a run runs, Finish says so and the page stays.
        m_echo.Deliver(DM_GetPassings, [](CVxBuffer& b) {
            CRunPassingsForm::Write(b, kTarget, std::vector<CBasePassing>{});
        });
        // The run in the way is kRun, not the target: a different run that is running is enough to
        // refuse the import.
        wizard->OnNext();
        EXPECT_EQ(wizard->GetCurrentIndex(), Pages::kFinish);
        ASSERT_FALSE(m_services.messageBox.shown.empty());
        EXPECT_EQ(m_services.messageBox.shown.back().text,
                  "A run is running. Stop it before passings are imported.");
        EXPECT_TRUE(m_echo.MessagesTo(RMCommFixture::kResultManager, DM_AddPassings).empty());
        SetFlags(kRun, CBaseRun::kFlagStopped);
        // With kRun stopped, the same button now imports and closes the wizard, which ends the
        // modal loop with IDOK.
        wizard->OnNext();
    });
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    result = lib.ImportPassings(kTarget);
    EXPECT_EQ(result, IDOK);
    ASSERT_FALSE(m_services.messageBox.shown.empty());
    // Three passings are those at 09:01, 09:02 and 09:03. None is skipped, as the target's
    // passings were delivered as an empty list.
    EXPECT_EQ(m_services.messageBox.shown.back().text,
              "3 passings added to the run; 0 passings already in the run skipped.\n\n"
              "1 damaged passing records were dropped.\n\n"
              "These files could not be read (missing, unreadable or empty):\n" +
                  Path("gone.k5"));
    // The three passings travel in one message, and the refused attempt added none to the count.
    ASSERT_EQ(m_echo.MessagesTo(RMCommFixture::kResultManager, DM_AddPassings).size(), 1u);
}

// Covers two ways out during a read: a modal wizard cancelled from outside, and a shown wizard
// that is destroyed.
TEST_F(PassingImportWizardTest, ClosingTheWizardWhileItReadsStopsTheWorker) {
    DecoderPassingFile file;
    const DecoderPassingFile::Bytes record = DecoderPassingFile::Record({});
    // The file must be large enough that the worker is still reading when IsBusy is checked right
    // after Next; a small one could be finished by then.
    for (int i = 0; i < 200'000; ++i) {
        file.Append(record);
    }
    ASSERT_TRUE(file.Write(Path("big.k5")));
    CPassingImportDialog wizard;
    wizard.SetData(&m_echo.Comm());
    wizard.SetRunId(kTarget);
    QTimer::singleShot(0, [&] {
        auto& general = *dynamic_cast<CPassingImportGeneralPage*>(wizard.GetPage(0));
        // The edit is disabled for users, but its text can be set from code, which skips the file
        // dialog.
        general.FilesEdit().SetWindowTextUtf8(Path("big.k5"));
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), Pages::kProgress);
        EXPECT_TRUE(wizard.Importer().IsBusy());
        // Cancelled from outside, as when the server goes.
        CZelDialog::CancelAllModalDialogs();
    });
    // The result is IDCANCEL although the wizard's own Cancel button is disabled during a read:
    // cancelling from outside does not go through that button.
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    // The worker was stopped and waited for before the wizard returned.
    EXPECT_FALSE(wizard.Importer().IsBusy());

    // A wizard destroyed while its worker reads stops it before the importer goes.
    auto shown = std::make_unique<CPassingImportDialog>();
    shown->SetData(&m_echo.Comm());
    shown->SetRunId(kTarget);
    shown->show();
    dynamic_cast<CPassingImportGeneralPage*>(shown->GetPage(0))
        ->FilesEdit()
        .SetWindowTextUtf8(Path("big.k5"));
    shown->OnNext();
    EXPECT_EQ(shown->GetCurrentIndex(), Pages::kProgress);
    // Nothing is left to ask afterwards, so the check is that destruction returns without a hang
    // or a crash.
    shown.reset();
}

}  // namespace
