// The correction dialog offscreen over the scripted result manager and its results view: made by
// name as the dialog helper makes its shared editor, it shows a competitor's present result beside
// the corrected one and stores the new difference, walks its queue with Next, refuses a competitor
// without a results row with a message and sends nothing for it, and corrects the position only
// in a stopped run. Writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/EventDialogs.h"
#include "console/events/PenaltyDialog.h"
#include "console/events/PenaltyRules.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;
constexpr int64_t kSecond = 1'000'000;
// Total time in competitor 1's results row, 600,000,000 microseconds. The row already includes the
// five seconds of correction.
constexpr int64_t kTenMinutes = 600 * kSecond;
using Dialog = CPenaltyDialog;

class PenaltyDialogTest : public testing::Test {
protected:
    // Stores competitor 1's corrections first and then scripts the results view, whose rows hold
    // corrected values. The tests rely on this when they work back to the uncorrected ones.
    PenaltyDialogTest() {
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
        CModifyCompetitor* first = m_echo.Comm().ModifyCompetitor(kRun, 1);
        first->SetCorrectionTotalTime(5 * kSecond);
        first->SetCorrectionLaps(-1);
        first->SetCorrectionPoints(2.5);
        // The points before correction. With the correction of 2.5 the dialog shows 10 and 12.5;
        // the results rows below carry no points.
        first->SetPoints(10);
        first->SetComment("Jump start");
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        // Competitor 2 has no results row yet.
        m_echo.SetCorrectionResults(kRun,
                                    {{1, 3, "12", "Anna Berg", 20, kTenMinutes, 60 * kSecond},
                                     {3, 1, "5", "Cleo Dunn", 22, 590 * kSecond, 58 * kSecond}});
        RegisterEventDialogs();
        DialogArgs args;
        // No run is given here, unlike for the list dialog; the tests set it with SetRunId before
        // opening.
        args.rmComm = &m_echo.Comm();
        m_made = CDialogFactory::CreateDialog("CPenaltyDialog", args);
        m_dialog = dynamic_cast<Dialog*>(m_made.get());
    }
    // The style table is a member, so the global pointer to it is cleared before it dies. The
    // dialog itself is declared after the result manager and the styles and is therefore destroyed
    // before them.
    ~PenaltyDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // As the dialog helper opens it, without the modal loop.
    void Open(std::initializer_list<uint32_t> ids) {
        // Competitors are queued before the dialog opens, as it shows the head of the queue.
        // Answer() then delivers what opening requested, so the fields are filled by the time a
        // test reads them.
        for (const uint32_t id : ids) {
            m_dialog->AddCompetitorId(id);
        }
        m_dialog->SetRunId(kRun);
        m_dialog->Open();
        m_echo.Answer();
        m_dialog->show();
    }
    // Answers after the click, so a commit made by the button has taken effect when the call
    // returns.
    void Click(int id) {
        dynamic_cast<QAbstractButton*>(m_dialog->GetDlgItem(id))->click();
        m_echo.Answer();
    }
    std::string Title() const {
        return dynamic_cast<QLabel*>(m_dialog->GetDlgItem(Dialog::kTitleId))->text().toStdString();
    }
    std::string Text(int id) const { return m_dialog->Edit(id).GetWindowTextUtf8(); }
    std::string LabelText(int id) const { return m_dialog->Label(id).text().toStdString(); }
    const CBaseCompetitor& Competitor(uint32_t id) {
        return *m_echo.Comm().FindCompetitor(kRun, id);
    }
    // Sets the flags as a whole through an ordinary run modification, so pass the full combination
    // wanted.
    void SetRunFlags(uint32_t flags) {
        m_echo.Comm().ModifyRun(kRun)->SetFlags(flags);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    size_t Modifications() { return m_echo.JournalOf(DM_ModifyCompetitor).size(); }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_watcher;
    std::unique_ptr<IFactoryDialog> m_made;
    Dialog* m_dialog = nullptr;
};

TEST_F(PenaltyDialogTest, ShowsThePresentResultBesideTheCorrectedOneAndStoresTheNewDifference) {
    ASSERT_NE(m_dialog, nullptr);
    Open({1});
    EXPECT_EQ(m_dialog->GetWindowTextUtf8(), "Correct the Result");
    EXPECT_EQ(Title(), "Correct the Result for 12 - " +
                           Competitor(1).GetDriverDisplayName(CBaseCompetitor::kEntryName));
    // The present result is the results row less the stored correction: 600 - 5 = 595 seconds. The
    // corrected field shows the row itself.
    EXPECT_EQ(m_dialog->Picker(Dialog::kTotalCurrentId).GetDuration(), kTenMinutes - 5 * kSecond);
    EXPECT_EQ(m_dialog->Picker(Dialog::kTotalCorrectedId).GetDuration(), kTenMinutes);
    EXPECT_EQ(LabelText(Dialog::kTotalDifferenceId),
              PenaltyRules::FormatTimeDifference(5 * kSecond));
    // Same rule with a negative correction: 20 - (-1) = 21 laps before it.
    EXPECT_EQ(Text(Dialog::kLapsCurrentId), "21");
    EXPECT_EQ(Text(Dialog::kLapsCorrectedId), "20");
    EXPECT_EQ(LabelText(Dialog::kLapsDifferenceId), "(-1)");
    EXPECT_EQ(m_dialog->Picker(Dialog::kBestCurrentId).GetDuration(), 60 * kSecond);
    EXPECT_EQ(LabelText(Dialog::kBestDifferenceId), "No Correction");
    EXPECT_EQ(Text(Dialog::kPointsCurrentId), "10");
    EXPECT_EQ(Text(Dialog::kPointsCorrectedId), "12.5");
    EXPECT_EQ(LabelText(Dialog::kPointsDifferenceId), "(+2.5)");
    EXPECT_EQ(Text(Dialog::kCommentId), "Jump start");
    EXPECT_FALSE(m_dialog->PositionBox().isEnabled()) << "the run has not stopped";
    // With one competitor queued there is nowhere to go next, so the button is hidden and OK is
    // the default.
    EXPECT_FALSE(m_dialog->NextButton().isVisible());
    EXPECT_TRUE(dynamic_cast<QPushButton*>(m_dialog->GetDlgItem(IDOK))->isDefault());
    EXPECT_EQ(m_dialog->Edit(Dialog::kLapsCorrectedId).maxLength(), 4);
    EXPECT_EQ(m_dialog->Edit(Dialog::kPointsCorrectedId).maxLength(), 6);

    // Changing a corrected field updates its difference at once, against the present result: 610 -
    // 595 = 15 seconds and, for the laps, 22 - 21 = 1.
    m_dialog->Picker(Dialog::kTotalCorrectedId).SetDuration(kTenMinutes + 10 * kSecond);
    m_dialog->Edit(Dialog::kLapsCorrectedId).SetWindowTextUtf8("22");
    EXPECT_EQ(LabelText(Dialog::kTotalDifferenceId),
              PenaltyRules::FormatTimeDifference(15 * kSecond));
    EXPECT_EQ(LabelText(Dialog::kLapsDifferenceId), "(+1)");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "events", "penalty-dialog")));
    const size_t before = Modifications();
    Click(IDOK);
    EXPECT_EQ(Modifications() - before, 1u);
    // The new difference replaces the old correction and is not added to it: laps go from -1 to 1,
    // not to 0. Points and comment were not edited and are stored as they were.
    EXPECT_EQ(Competitor(1).GetCorrectionTotalTime(), 15 * kSecond);
    EXPECT_EQ(Competitor(1).GetCorrectionLaps(), 1);
    EXPECT_EQ(Competitor(1).GetCorrectionPoints(), 2.5);
    EXPECT_EQ(Competitor(1).GetComment(), "Jump start");
    EXPECT_TRUE(m_dialog->Model()->Queue().empty());
    EXPECT_FALSE(m_dialog->isVisible());
    m_dialog->Close();
}

TEST_F(PenaltyDialogTest, NextWalksTheQueueAndACompetitorWithoutAResultCannotBeSaved) {
    ASSERT_NE(m_dialog, nullptr);
    // Competitor 2 is added twice but queued once, so the queue has three entries.
    Open({1, 2, 3, 2});
    ASSERT_EQ(m_dialog->Model()->Queue().size(), 3u);
    EXPECT_TRUE(m_dialog->NextButton().isVisible());
    EXPECT_TRUE(dynamic_cast<QPushButton*>(&m_dialog->NextButton())->isDefault());

    size_t before = Modifications();
    // Next saves competitor 1 before moving on, and sends a message even though no value was
    // edited.
    Click(Dialog::kNextId);
    EXPECT_EQ(Modifications() - before, 1u) << "Next saves the head";
    EXPECT_EQ(Competitor(1).GetCorrectionTotalTime(), 5 * kSecond) << "unchanged values";
    // Competitor 2: shown by its name, every field cleared and closed, never competitor 1's.
    EXPECT_NE(Title().find("7 - "), std::string::npos);
    // Empty fields matter here: values left over from competitor 1 could otherwise be taken for
    // competitor 2's.
    EXPECT_EQ(Text(Dialog::kLapsCorrectedId), "");
    EXPECT_EQ(Text(Dialog::kPointsCorrectedId), "");
    EXPECT_EQ(Text(Dialog::kCommentId), "");
    EXPECT_FALSE(m_dialog->Picker(Dialog::kTotalCorrectedId).isEnabled());
    EXPECT_FALSE(m_dialog->Edit(Dialog::kLapsCorrectedId).isEnabled());
    before = Modifications();
    // OK is refused with a message and the dialog stays open, so the user can still move on or
    // cancel.
    Click(IDOK);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "This competitor has no result in this run yet, so there is nothing to correct.");
    EXPECT_EQ(Modifications(), before) << "nothing sent";
    EXPECT_TRUE(m_dialog->isVisible());

    // Next can leave a competitor that cannot be saved, so one without a result does not block the
    // rest of the queue.
    Click(Dialog::kNextId);
    EXPECT_NE(Title().find("5 - "), std::string::npos);
    EXPECT_EQ(Text(Dialog::kLapsCorrectedId), "22");
    EXPECT_FALSE(m_dialog->NextButton().isVisible()) << "the last of the queue";
    EXPECT_TRUE(dynamic_cast<QPushButton*>(m_dialog->GetDlgItem(IDOK))->isDefault());
    // Cancel empties the queue too, so nothing remains for the next time this shared dialog is
    // opened.
    Click(IDCANCEL);
    EXPECT_TRUE(m_dialog->Model()->Queue().empty());
    EXPECT_EQ(Competitor(2).GetCorrectionTotalTime(), 0);
    m_dialog->Close();
}

TEST_F(PenaltyDialogTest, ThePositionIsCorrectedInAStoppedRunOnly) {
    ASSERT_NE(m_dialog, nullptr);
    // With 0x4 alone the position can be corrected; further down, adding 0x2 closes it again.
    SetRunFlags(0x4);
    Open({3});
    EXPECT_TRUE(m_dialog->PositionBox().isEnabled());
    EXPECT_FALSE(m_dialog->PositionBox().isChecked());
    // The run's state enables the check box, and the check box in turn enables the edit, which
    // until then shows the position from the results row.
    EXPECT_FALSE(m_dialog->Edit(Dialog::kPositionId).isEnabled());
    EXPECT_EQ(Text(Dialog::kPositionId), "1");
    // The points arrows step from the number shown and write into the edit.
    auto* points = dynamic_cast<QSpinBox*>(m_dialog->GetDlgItem(Dialog::kPointsSpinId));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->minimum(), -9999);
    // Competitor 3 has no points, so one step down from 0 gives -1, and the difference label
    // follows as if it had been typed.
    points->stepDown();
    EXPECT_EQ(Text(Dialog::kPointsCorrectedId), "-1");
    EXPECT_EQ(LabelText(Dialog::kPointsDifferenceId), "(-1)");
    m_dialog->PositionBox().click();
    EXPECT_TRUE(m_dialog->Edit(Dialog::kPositionId).isEnabled());
    m_dialog->Edit(Dialog::kPositionId).SetWindowTextUtf8("2");
    Click(IDOK);
    // A position is stored as the place typed, not as a difference: the row says 1 and the edit 2,
    // and 2 is kept, where a difference would be 1.
    EXPECT_EQ(Competitor(3).GetCorrectionPosition(), 2);
    EXPECT_EQ(Competitor(3).GetCorrectionPoints(), -1.0);
    m_dialog->Close();

    // The same dialog is reopened for the same competitor, which now has a position correction of
    // 2 stored.
    SetRunFlags(0x4 | 0x2);
    Open({3});
    EXPECT_FALSE(m_dialog->PositionBox().isEnabled()) << "timing again";
    EXPECT_FALSE(m_dialog->PositionBox().isChecked());
    Click(IDOK);
    // Saving with the box unchecked writes 0, so the earlier position correction is removed and
    // not merely left alone.
    EXPECT_EQ(Competitor(3).GetCorrectionPosition(), 0);
    m_dialog->Close();
}

TEST_F(PenaltyDialogTest, WithoutARunTheFieldsStayEmptyAndOnlyCancelCloses) {
    ASSERT_NE(m_dialog, nullptr);
    // Opened directly and with an empty queue, for a run id the result manager does not know, so
    // there is neither a run nor a competitor to show.
    m_dialog->SetRunId(0x40000999);
    m_dialog->Open();
    m_dialog->show();
    EXPECT_EQ(Text(Dialog::kLapsCorrectedId), "");
    const size_t before = Modifications();
    // OK has nothing to save: it sends no message and leaves the dialog open, and Cancel is what
    // closes it.
    Click(IDOK);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(Modifications(), before);
    Click(IDCANCEL);
    EXPECT_FALSE(m_dialog->isVisible());
    m_dialog->Close();
}

}  // namespace
