// The short-lap question over a scripted result manager, offscreen: it pops up on the first
// short lap, even over a running modal dialog whose child it becomes for that time, takes the
// operator's Yes and No, and hides when its passings are answered or leave the lap view.
#include "console/timing/AcceptPassingDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZDialogTemplate.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
constexpr int64_t kMinimum = 60 * kSecond;

RMLapRow Lap(uint32_t id, int32_t competitor, int64_t lapTime, uint32_t flags) {
    RMLapRow row = LapRow(id, kTen + id * kSecond, competitor, 0, 1000 + competitor);
    row.lapTime = lapTime;
    row.flags |= flags;
    return row;
}

class OperatorQueueDialogsTest : public ::testing::Test {
protected:
    OperatorQueueDialogsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        m_echo.SetLapRows(kRun, {Lap(1, 1, 50 * kSecond, CRMLapViewRow::kFlagInvalid)});
        m_echo.Comm().ModifyRun(kRun)->SetMinimumLapTime(kMinimum);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    QString Text(CAcceptPassingDialog& dialog, int id) {
        return dynamic_cast<QLabel*>(dialog.GetDlgItem(id))->text();
    }
    void Click(CAcceptPassingDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
};

TEST_F(OperatorQueueDialogsTest, ShortLapsPopUpOverAModalDialogAndTakeYesAndNo) {
    QWidget main;
    CAcceptPassingDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    EXPECT_FALSE(dialog.isVisible()) << "the short lap there before is not asked about";

    // The server holds the passings that are about to come.
    m_echo.SetLapRows(kRun, {Lap(1, 1, 50 * kSecond, CRMLapViewRow::kFlagInvalid),
                             Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid),
                             Lap(3, 1, 59 * kSecond + 500'000, CRMLapViewRow::kFlagInvalid),
                             Lap(4, 1, 61 * kSecond, 0)});
    CZelDialog modal(0, &main);
    bool checked = false;
    QTimer::singleShot(0, &modal, [&] {
        m_echo.DeliverRowAdded(Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid));
        m_echo.DeliverRowAdded(Lap(3, 1, 59 * kSecond + 500'000, CRMLapViewRow::kFlagInvalid));
        m_echo.DeliverRowAdded(Lap(4, 1, 61 * kSecond, 0));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetModalHost(), &modal);
        EXPECT_EQ(dialog.parentWidget(), &modal) << "takes input while the modal dialog runs";
        EXPECT_EQ(dialog.GetQueue().GetIds(), (std::vector<uint32_t>{2, 3}));
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kQuestionId),
                  "Passing of [12] Ben Cole is below the minimum lap time.");
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kLapTimeId),
                  "Detected lap time 55.000 is 5.000 faster then the minimum lap time.\n"
                  "Delete this passing?");
        EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "short-laps")));
        // Yes deletes Ben's passing at the server.
        Click(dialog, CAcceptPassingDialog::kYesId);
        m_echo.Answer();
        EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 1u);
        const CRMLapViewRow* ben = m_echo.Comm().FindLapView(kRun)->FindRow(2);
        ASSERT_NE(ben, nullptr);
        EXPECT_NE(ben->GetFlags() & CRMLapViewRow::kFlagDeleted, 0u);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kQuestionId),
                  "Passing of [7] Anna Berg is below the minimum lap time.");
        checked = true;
        modal.EndDialog(IDCANCEL);
    });
    modal.DoModal();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(dialog.isVisible()) << "Anna's lap still waits";
    EXPECT_EQ(dialog.parentWidget(), &main) << "back home when the modal dialog closed";
    // No keeps the passing as the server marked it and sends nothing.
    const size_t sent = m_echo.Journal().size();
    Click(dialog, CAcceptPassingDialog::kNoId);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Journal().size(), sent);
    EXPECT_FALSE(dialog.isVisible()) << "nothing left to ask";
}

TEST_F(OperatorQueueDialogsTest, AShortLapLeavingTheViewOrValidatedElsewhereHidesTheQuestion) {
    QWidget main;
    CAcceptPassingDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    m_echo.DeliverRowAdded(Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid));
    m_echo.DeliverRowAdded(Lap(3, 1, 57 * kSecond, CRMLapViewRow::kFlagInvalid));
    EXPECT_TRUE(dialog.isVisible());
    // Validated at another console: no longer marked invalid.
    m_echo.DeliverRows(RM_LapRowsChanged, {Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagValidated)});
    EXPECT_EQ(dialog.GetQueue().GetIds(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kQuestionId),
              "Passing of [7] Anna Berg is below the minimum lap time.");
    // The server's full list: the waiting passing is gone, and so is the dialog.
    m_echo.DeliverRows(RM_LapRows, {Lap(1, 1, 50 * kSecond, CRMLapViewRow::kFlagInvalid)});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetQueue().IsEmpty());
}

}  // namespace
