// The total-time penalty dialog offscreen over the scripted result manager: opened by name with
// the selected competitors, it adds the picker's signed duration to their total-time corrections
// only, in one commit, and writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/EventDialogs.h"
#include "console/events/TotaltimePenaltyDialog.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test follows one path: the fixture seeds three competitors and their corrections, the test
// sets the penalty picker and clicks a button, and the echo's answer brings the result into the
// store where Correction() reads it. The store is shared through m_echo.Comm(), which the dialog
// is given as well. Answer() therefore has to run between a click and a check. The journal is
// compared by its growth, since the seeding goes through the same connection.
constexpr uint32_t kRun = ResultManagerEcho::kRun;
// Picker durations and stored corrections share this unit, a microsecond count, so 5 * kSecond is
// 5'000'000.
constexpr int64_t kSecond = 1'000'000;

class TotaltimePenaltyDialogTest : public testing::Test {
protected:
    // Qt needs an application object before the first widget, so that call opens the body. The
    // corrections come last because they edit competitors that must already be in the run.
    TotaltimePenaltyDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "12", "Anna", "Berg", 1001},
                                     {2, "7", "Bert", "Cole", 1002},
                                     {3, "5", "Cleo", "Dunn", 1003}});
        CRun* run = m_echo.Comm().FindRun(kRun);
        m_watcher.Detach(run);
        m_echo.Answer();
        m_watcher.Attach(run);
        m_echo.Answer();
        m_echo.Comm().ModifyCompetitor(kRun, 1)->SetCorrectionTotalTime(10 * kSecond);
        // The largest int64 marks a competitor without a correction. Adding 5 seconds to it as a
        // plain number would overflow, so the dialog has to treat it as 0.
        m_echo.Comm().ModifyCompetitor(kRun, 3)->SetCorrectionTotalTime(
            std::numeric_limits<int64_t>::max());
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // The body runs before the members are destroyed, so the current table is cleared while
    // m_styles still exists and no pointer to it is left for the next test.
    ~TotaltimePenaltyDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }
    // The lookup's result is used directly, so id must be one of the seeded competitors 1 to 3.
    int64_t Correction(uint32_t id) {
        return m_echo.Comm().FindCompetitor(kRun, id)->GetCorrectionTotalTime();
    }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_watcher;
};

TEST_F(TotaltimePenaltyDialogTest, AddsTheSignedPenaltyToTheChosenCompetitorsOnly) {
    // Creation by name depends on this registration having run first.
    RegisterEventDialogs();
    DialogArgs args;
    args.rmComm = &m_echo.Comm();
    args.id = kRun;
    args.competitorIds = {1, 3};
    std::unique_ptr<IFactoryDialog> made =
        CDialogFactory::CreateDialog("CTotaltimePenaltyDialog", args);
    // The unique_ptr keeps ownership; this pointer is only a typed view that is null if the
    // factory made nothing or another type.
    auto* dialog = dynamic_cast<CTotaltimePenaltyDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    EXPECT_EQ(dialog->GetWindowTextUtf8(), "Total time penalties");
    const auto* title =
        dynamic_cast<QLabel*>(dialog->GetDlgItem(CTotaltimePenaltyDialog::kTitleId));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text().toStdString(), "Total time penalties");
    EXPECT_EQ(dialog->PenaltyPicker().GetDuration(), 0);
    EXPECT_TRUE(dialog->PenaltyPicker().GetAllowNegative());
    dialog->PenaltyPicker().SetDuration(5 * kSecond);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "events", "totaltime-penalty")));
    const size_t before = m_echo.JournalOf(DM_ModifyCompetitor).size();
    dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(IDOK))->click();
    m_echo.Answer();
    // Two competitors change but the journal grows by one entry, so both edits travel together.
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size() - before, 1u) << "one commit";
    EXPECT_EQ(Correction(1), 15 * kSecond);
    EXPECT_EQ(Correction(2), 0) << "not chosen";
    EXPECT_EQ(Correction(3), 5 * kSecond) << "no correction counts as 0";
}

// Competitor 9 is not in the run, and its presence in the selection must not stop the others: 10 -
// 3 gives 7 seconds and 0 - 3 gives -3.
TEST_F(TotaltimePenaltyDialogTest, ANegativePenaltyIsACredit) {
    CTotaltimePenaltyDialog dialog(&m_echo.Comm(), kRun, {1, 2, 9});
    dialog.show();
    dialog.PenaltyPicker().SetDuration(-3 * kSecond);
    EXPECT_EQ(dialog.PenaltyPicker().GetDuration(), -3 * kSecond);
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->click();
    m_echo.Answer();
    EXPECT_EQ(Correction(1), 7 * kSecond);
    EXPECT_EQ(Correction(2), -3 * kSecond);
}

TEST_F(TotaltimePenaltyDialogTest, CancelChangesNothing) {
    CTotaltimePenaltyDialog dialog(&m_echo.Comm(), kRun, {1});
    dialog.show();
    dialog.PenaltyPicker().SetDuration(5 * kSecond);
    const size_t before = m_echo.JournalOf(DM_ModifyCompetitor).size();
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDCANCEL))->click();
    // Answering even after a cancel lets a wrongly sent change reach the journal and the store
    // before the checks.
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size(), before);
    EXPECT_EQ(Correction(1), 10 * kSecond);
}

}  // namespace
