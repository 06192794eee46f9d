// The operator's question dialogs over a scripted result manager, offscreen: the short-lap
// question pops up on the first short lap, even over a running modal dialog whose child it
// becomes for that time, takes the operator's Yes and No, and hides when its passings are
// answered or leave the lap view; the track-record question writes the record and announces it
// once per class.
#include "console/timing/AcceptPassingDialog.h"
#include "console/timing/AcceptTrackRecordDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// The run that the echo loads; laps, competitors and announcements in these tests belong to it.
constexpr uint32_t kRun = RMCommFixture::kRun;
// Times are in microseconds: kTen is 36,000 s, so 10:00:00 as a time of day, and kMinimum is a lap
// of one minute.
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
constexpr int64_t kMinimum = 60 * kSecond;

// Builds a lap whose other values follow from its id and competitor: Lap(3, 1, ...) passes at
// 10:00:03 with transponder 1001. The transponder has to match the one given to SetCompetitors.
// The flags are added with |=, so what LapRow set itself is kept.
RMLapRow Lap(uint32_t id, int32_t competitor, int64_t lapTime, uint32_t flags) {
    RMLapRow row = LapRow(id, kTen + id * kSecond, competitor, 0, 1000 + competitor);
    row.lapTime = lapTime;
    row.flags |= flags;
    return row;
}

class OperatorQueueDialogsTest : public ::testing::Test {
protected:
    OperatorQueueDialogsTest() { OffscreenApplication::Get(); }

    // Leaves the echo and the console in step: a run with two competitors, a minimum lap time of
    // 60 s and one invalid lap of 50 s that exists before a test opens its dialog. The minimum
    // goes the console's own way, as a change that is committed and then answered by the echo.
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
    // The current table is a global pointer to m_styles, which dies with this fixture, so it is
    // cleared before the next test can read it.
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // The id must belong to a label of the dialog, since the result of the cast is used unchecked.
    // Click asks the same of a button.
    static QString Text(CZelDialog& dialog, int id) {
        return dynamic_cast<QLabel*>(dialog.GetDlgItem(id))->text();
    }
    static void Click(CZelDialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    }

    // Declared first, so the language is in place before the other members are built and lasts
    // until they are gone. The expected texts below are the English ones.
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
};

TEST_F(OperatorQueueDialogsTest, ShortLapsPopUpOverAModalDialogAndTakeYesAndNo) {
    // The parent widget is declared before the dialog, so the dialog on the stack is destroyed
    // first. In the other order the parent would delete a child it did not allocate.
    QWidget main;
    CAcceptPassingDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    // Brings in the run's laps, among them the invalid lap 1, before the check that nothing is
    // asked.
    m_echo.Answer();
    EXPECT_FALSE(dialog.isVisible()) << "the short lap there before is not asked about";

    // The server holds the passings that are about to come.
    m_echo.SetLapRows(kRun, {Lap(1, 1, 50 * kSecond, CRMLapViewRow::kFlagInvalid),
                             Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid),
                             Lap(3, 1, 59 * kSecond + 500'000, CRMLapViewRow::kFlagInvalid),
                             Lap(4, 1, 61 * kSecond, 0)});
    // Destroyed before the question dialog, which is why the dialog must have left it by then: Qt
    // deletes the children of a dying widget, and the question dialog lives on the stack.
    CZelDialog modal(0, &main);
    bool checked = false;
    // A timer of 0 ms fires once an event loop runs, which here is the loop inside DoModal. The
    // steps below therefore happen while the modal dialog is open, and the locals they capture by
    // reference outlive that loop.
    QTimer::singleShot(0, &modal, [&] {
        // SetLapRows only changed what the server holds; these calls are what tells the console.
        // Laps 2 and 3, at 55 s and 59.5 s, are under the minimum and marked invalid, while lap 4
        // at 61 s is neither, so the queue becomes 2, 3.
        m_echo.DeliverRowAdded(Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid));
        m_echo.DeliverRowAdded(Lap(3, 1, 59 * kSecond + 500'000, CRMLapViewRow::kFlagInvalid));
        m_echo.DeliverRowAdded(Lap(4, 1, 61 * kSecond, 0));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetModalHost(), &modal);
        EXPECT_EQ(dialog.parentWidget(), &modal) << "takes input while the modal dialog runs";
        EXPECT_EQ(dialog.GetQueue().GetIds(), (std::vector<uint32_t>{2, 3}));
        // The question is about the head of the queue, lap 2, although lap 3 arrived after it.
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kQuestionId),
                  "Passing of [12] Ben Cole is below the minimum lap time.");
        // The difference is the minimum less the lap time: 60.000 - 55.000 = 5.000.
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kLapTimeId),
                  "Detected lap time 55.000 is 5.000 faster then the minimum lap time.\n"
                  "Delete this passing?");
        EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "short-laps")));
        // Yes deletes Ben's passing at the server.
        Click(dialog, CAcceptPassingDialog::kYesId);
        // The click only sends the change. The row in the lap view gets its deleted flag once the
        // echo has taken the message and answered.
        m_echo.Answer();
        EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 1u);
        // A deleted passing stays in the view with a flag, so the row is still found here.
        const CRMLapViewRow* ben = m_echo.Comm().FindLapView(kRun)->FindRow(2);
        ASSERT_NE(ben, nullptr);
        EXPECT_NE(ben->GetFlags() & CRMLapViewRow::kFlagDeleted, 0u);
        // Lap 2 is answered but lap 3 still waits, so the dialog stays open and moves on to Anna.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Text(dialog, CAcceptPassingDialog::kQuestionId),
                  "Passing of [7] Anna Berg is below the minimum lap time.");
        // Set after the last check, so the assertion behind DoModal fails if the modal dialog
        // closed without these steps having run.
        checked = true;
        modal.EndDialog(IDCANCEL);
    });
    modal.DoModal();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(dialog.isVisible()) << "Anna's lap still waits";
    EXPECT_EQ(dialog.parentWidget(), &main) << "back home when the modal dialog closed";
    // No keeps the passing as the server marked it and sends nothing.
    const size_t sent = m_echo.Journal().size();
    // The journal's length is taken before the click, so that any message at all sent for a No
    // would show, not just a changed row.
    Click(dialog, CAcceptPassingDialog::kNoId);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Journal().size(), sent);
    EXPECT_FALSE(dialog.isVisible()) << "nothing left to ask";
}

TEST_F(OperatorQueueDialogsTest, AShortLapTakesItsAnswerWhileAMessageBoxAsks) {
    QWidget main;
    CAcceptPassingDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    m_echo.SetLapRows(kRun, {Lap(1, 1, 50 * kSecond, CRMLapViewRow::kFlagInvalid),
                             Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid)});
    QWidget* box = nullptr;
    // The box does not exist yet, as Show creates it further down, so the timer is tied to the
    // main widget and looks the box up as the active modal widget once it runs.
    QTimer::singleShot(0, &main, [&] {
        box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        m_echo.DeliverRowAdded(Lap(2, 2, 55 * kSecond, CRMLapViewRow::kFlagInvalid));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.parentWidget(), box) << "takes input while the box asks";
        Click(dialog, CAcceptPassingDialog::kYesId);
        m_echo.Answer();
        EXPECT_NE(
            m_echo.Comm().FindLapView(kRun)->FindRow(2)->GetFlags() & CRMLapViewRow::kFlagDeleted,
            0u);
        // Lap 2 was the only one waiting, so its answer hides the dialog while the box is still
        // open. It has to go home at that moment and not when the box closes, or it would be
        // deleted along with the box if that were destroyed first.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.parentWidget(), &main) << "home once hidden";
        // The operator answers the box.
        dynamic_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    QtMessageBox messageBox;
    // Show blocks until the timer's steps have clicked No, and IDNO shows that the box still got
    // its own answer after the question dialog had been its child.
    EXPECT_EQ(messageBox.Show(&main, "Go on?", "Question", MB_YESNO), IDNO);
    // Only compared with null: the box may be gone once Show has returned.
    EXPECT_NE(box, nullptr);
}

TEST_F(OperatorQueueDialogsTest, AShortLapLeavingTheViewOrValidatedElsewhereHidesTheQuestion) {
    QWidget main;
    CAcceptPassingDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    // The server's own list is left as it was, since this test sends no command that would have to
    // find laps 2 and 3 there.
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

// A race on a track whose class A record is 61 s and class B record 59.5 s; Anna and Ben drive
// in class A, Cleo in B.
class TrackRecordDialogTest : public OperatorQueueDialogsTest {
protected:
    // The base sets up the run first, then its competitors and laps are replaced. Lap 1 at 58 s
    // would beat the 61 s record of class A, which lets a test show that laps from before the
    // dialog opened are not offered.
    void SetUp() override {
        OperatorQueueDialogsTest::SetUp();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 0, "", "A"},
                                     {2, "12", "Ben", "Cole", 1002, 0, "", "A"},
                                     {3, "5", "Cleo", "Dunn", 1003, 0, "", "B"}});
        m_echo.SetLapRows(kRun, {Lap(1, 1, 58 * kSecond, 0)});
        m_echo.SetTrackRecords(RMCommFixture::kEvent,
                               {{1, "A", 61 * kSecond}, {2, "B", 59 * kSecond + 500'000}});
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        // A fatal failure here keeps the test body from running, where Record would otherwise use
        // a track that is not there.
        ASSERT_NE(m_echo.Comm().FindRun(kRun)->GetTrack(), nullptr);
    }

    // Looks the record up anew on each call, so it shows the state after the latest answer. The
    // track and the class must exist, as neither result is checked.
    const CBaseTrackRecord& Record(const char* className) {
        return *m_echo.Comm().FindTrack(1)->FindTrackRecord(className);
    }
    // Joins id, type and text into one string per announcement, so one comparison covers their
    // number, order and content. The walk keeps its position inside the comm object, so it must
    // not be mixed with another walk over the announcements.
    std::vector<std::string> Announcements() {
        std::vector<std::string> texts;
        for (CBaseAnnouncement* a = m_echo.Comm().GetFirstAnnouncement(kRun); a != nullptr;
             a = m_echo.Comm().GetNextAnnouncement(kRun)) {
            texts.push_back(std::to_string(a->GetId()) + " " + std::to_string(a->GetType()) + " " +
                            a->GetText());
        }
        return texts;
    }
    // The answer has to come before a test delivers laps: it brings in those the run already has,
    // which count as old.
    void OpenOn(CAcceptTrackRecordDialog& dialog) {
        dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        dialog.SetRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
    }

    // Holds the setting behind the announce box, which a test can write before the dialog is built
    // and read after it is gone.
    TestProfile m_profile;
};

TEST_F(TrackRecordDialogTest, TwoRecordsOfAClassMakeOneAnnouncementThatTheSecondUpdates) {
    QWidget main;
    CAcceptTrackRecordDialog dialog(&main);
    OpenOn(dialog);
    EXPECT_FALSE(dialog.isVisible()) << "the lap there before is not offered";

    m_echo.SetLapRows(kRun, {Lap(1, 1, 58 * kSecond, 0), Lap(2, 2, 60 * kSecond, 0),
                             Lap(3, 1, 58 * kSecond + 250'000, 0), Lap(4, 3, 60 * kSecond, 0),
                             Lap(5, 1, 57 * kSecond, 0)});
    // Ben's 60 s and Anna's 58.25 s both beat the 61 s of class A. Cleo's 60 s does not beat the
    // 59.5 s of class B. Lap 5 is already at the server, but the console hears of it only later.
    m_echo.DeliverRowAdded(Lap(2, 2, 60 * kSecond, 0));
    m_echo.DeliverRowAdded(Lap(3, 1, 58 * kSecond + 250'000, 0));
    m_echo.DeliverRowAdded(Lap(4, 3, 60 * kSecond, 0));
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetQueue().GetIds(), (std::vector<uint32_t>{2, 3})) << "Cleo is slower";
    EXPECT_EQ(dialog.windowTitle(), "Track Record Detected");
    EXPECT_EQ(Text(dialog, CAcceptTrackRecordDialog::kQuestionId),
              "New Track Record for A by [12] Ben Cole");
    EXPECT_EQ(Text(dialog, CAcceptTrackRecordDialog::kLapTimeId),
              "Detected track record is 1:00.000.\nAccept this new track record?");
    auto* announce =
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(CAcceptTrackRecordDialog::kAnnounceId));
    EXPECT_TRUE(announce->isChecked()) << "announces unless the operator said otherwise";
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "track-record")));

    // Another console makes 59 s the record of A: Ben's 60 s lap is no record any more.
    CModifyTrackRecord elsewhere;
    elsewhere.SetId(1);
    elsewhere.SetClass("A");
    elsewhere.SetLapTime(59 * kSecond);
    // Comes in as a message from the server, so it is not in the journal, and the count of one
    // further down is the console's own write. The queue is checked again against 59 s: lap 3 at
    // 58.25 s stays, lap 2 at 60 s goes.
    m_echo.Deliver(DM_ModifyTrackRecord, [&elsewhere](CVxBuffer& b) {
        b.PutUInt32(1);
        WriteVxObject(b, elsewhere);
    });
    EXPECT_EQ(dialog.GetQueue().GetIds(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Text(dialog, CAcceptTrackRecordDialog::kQuestionId),
              "New Track Record for A by [7] Anna Berg");

    Click(dialog, CAcceptTrackRecordDialog::kYesId);
    // Checked before the answer: the dialog hides as soon as its queue is empty and does not wait
    // for the server.
    EXPECT_FALSE(dialog.isVisible());
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyTrackRecord).size(), 1u);
    EXPECT_EQ(m_echo.JournalOf(DM_AddAnnouncement), (std::vector<std::string>{"0x0046 40000001"}));
    EXPECT_EQ(Record("A").GetLapTime(), 58 * kSecond + 250'000);
    // The record is dated with the passing time of lap 3, 10:00:03, and not with the moment of the
    // click.
    EXPECT_EQ(Record("A").GetDate(), kTen + 3 * kSecond);
    EXPECT_EQ(Record("A").GetComment(), "by [7] Anna Berg");
    EXPECT_EQ(Record("A").GetClass(), "A");
    EXPECT_EQ(Announcements(),
              (std::vector<std::string>{"500 1 New Track Record (58.250) for A by Anna Berg."}));
    // The rule keeps the id the server gave, 500, under the class name. The next record of class A
    // needs it to update that announcement.
    EXPECT_EQ(dialog.GetRule().FindAnnouncement("A"), 500u);

    // Anna again, faster: the class's announcement is updated, not added a second time.
    m_echo.DeliverRowAdded(Lap(5, 1, 57 * kSecond, 0));
    ASSERT_TRUE(dialog.isVisible());
    Click(dialog, CAcceptTrackRecordDialog::kYesId);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_AddAnnouncement).size(), 1u);
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyAnnouncement),
              (std::vector<std::string>{"0x0047 40000001"}));
    // Still id 500 and still a single entry; only the time in the text has changed.
    EXPECT_EQ(Announcements(),
              (std::vector<std::string>{"500 1 New Track Record (57.000) for A by Anna Berg."}));
    EXPECT_EQ(Record("A").GetLapTime(), 57 * kSecond);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TrackRecordDialogTest, WithoutTheAnnouncementOnlyTheRecordIsWrittenAndNoLeavesItAlone) {
    // Written before the dialog is built, so that its announce box starts unchecked.
    m_profile.Profile().WriteProfileInt("TrackRecords", "CreateAnnouncement", 0);
    {
        QWidget main;
        CAcceptTrackRecordDialog dialog(&main);
        OpenOn(dialog);
        m_echo.SetLapRows(kRun, {Lap(1, 1, 58 * kSecond, 0), Lap(2, 3, 59 * kSecond, 0),
                                 Lap(3, 2, 60 * kSecond, 0)});
        // Cleo's 59 s beats 59.5 s in class B and Ben's 60 s beats 61 s in class A, so two classes
        // wait in one queue and Cleo is asked about first.
        m_echo.DeliverRowAdded(Lap(2, 3, 59 * kSecond, 0));
        m_echo.DeliverRowAdded(Lap(3, 2, 60 * kSecond, 0));
        auto* announce = dynamic_cast<QAbstractButton*>(
            dialog.GetDlgItem(CAcceptTrackRecordDialog::kAnnounceId));
        EXPECT_FALSE(announce->isChecked());
        EXPECT_EQ(Text(dialog, CAcceptTrackRecordDialog::kQuestionId),
                  "New Track Record for B by [5] Cleo Dunn");
        Click(dialog, CAcceptTrackRecordDialog::kYesId);
        m_echo.Answer();
        EXPECT_EQ(Record("B").GetLapTime(), 59 * kSecond);
        EXPECT_EQ(Record("B").GetComment(), "by [5] Cleo Dunn");
        EXPECT_TRUE(m_echo.JournalOf(DM_AddAnnouncement).empty());
        EXPECT_TRUE(m_echo.JournalOf(DM_ModifyAnnouncement).empty());
        EXPECT_TRUE(Announcements().empty());
        // No: Ben's lap leaves the queue and the record of A stays as it was.
        const size_t sent = m_echo.Journal().size();
        Click(dialog, CAcceptTrackRecordDialog::kNoId);
        m_echo.Answer();
        EXPECT_EQ(m_echo.Journal().size(), sent);
        EXPECT_EQ(Record("A").GetLapTime(), 61 * kSecond);
        EXPECT_FALSE(dialog.isVisible());
        // The operator's last choice is kept for the next time.
        announce->setChecked(true);
    }
    // Read after the dialog is gone, so it does not matter whether the choice is stored at the
    // change or on closing. The default of 0 differs from the expected 1, so the value must really
    // have been written.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("TrackRecords", "CreateAnnouncement", 0), 1);
}

}  // namespace
