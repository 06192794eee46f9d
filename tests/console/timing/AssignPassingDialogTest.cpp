// The manual passing assignment over a scripted result manager, offscreen: manual and photocell
// passings without competitor pop it up; the tree offers the run's and its group's competitors
// and their drivers; Assign writes the passing's transponder (a free manual number for a
// competitor without one, the driver in the top bits), adds a group competitor to the run
// first, writes a time only when the operator changed it; Delete, Close and the refusals.
#include "console/timing/AssignPassingDialog.h"
#include "console/ui/UTF8TreeCtrl.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Run.h"
#include "platform/ui/ZDialogTemplate.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidgetItem>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
constexpr uint32_t kManual = CRMLapViewRow::kKindManual;
constexpr uint32_t kPhotocell = CRMLapViewRow::kKindPhotocell;

RMLapRow Passing(uint32_t id, uint32_t kind, int32_t competitor = -1) {
    return LapRow(
        id, kTen + id * kSecond, competitor, kind,
        competitor > 0 ? 1000 + static_cast<uint32_t>(competitor) : CRMLapViewRow::kNoTransponder);
}

class AssignPassingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // Ben has no transponder; the team's two drivers share one.
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 0},
                                     {3, "21", "Team", "Blue", 1003}});
        // Cleo is registered in the event, not in the run.
        m_echo.SetCompetitors(kEvent,
                              {{1, "7", "Anna", "Berg", 1001}, {31, "5", "Cleo", "Dunn", 0}});
        m_echo.SetLapRows(kRun, {Passing(1, kManual)});
        m_dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        m_dialog.SetRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        CBaseCompetitor* team = m_echo.Comm().FindCompetitor(kRun, 3);
        ASSERT_NE(team, nullptr);
        team->SetDriverNames({"Dan", "Eve"});
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // A passing arrives at the server and at the console.
    void Arrive(const RMLapRow& row) {
        std::vector<RMLapRow> rows = m_echo.Rows(kRun);
        rows.push_back(row);
        m_echo.SetLapRows(kRun, rows);
        m_echo.DeliverRowAdded(row);
    }
    const RMLapRow& Held(uint32_t id) {
        const std::vector<RMLapRow>& rows = m_echo.Rows(kRun);
        return *std::find_if(rows.begin(), rows.end(),
                             [id](const RMLapRow& r) { return r.rowId == id; });
    }
    QString Text(int id) { return dynamic_cast<QLabel*>(m_dialog.GetDlgItem(id))->text(); }
    QAbstractButton* Button(int id) {
        return dynamic_cast<QAbstractButton*>(m_dialog.GetDlgItem(id));
    }
    // The tree's item of that text, anywhere.
    QTreeWidgetItem* Item(const std::string& text) {
        const QList<QTreeWidgetItem*> found = m_dialog.Tree().findItems(
            QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Choose(const std::string& text) {
        QTreeWidgetItem* item = Item(text);
        ASSERT_NE(item, nullptr) << text;
        m_dialog.Tree().setCurrentItem(item);
    }
    const CBaseCompetitor* Competitor(uint32_t id) {
        return m_echo.Comm().FindCompetitor(kRun, id);
    }

    // The application comes before every widget.
    const bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    QWidget m_main;
    CAssignPassingDialog m_dialog{&m_main};
};

TEST_F(AssignPassingDialogTest, PassingsWithoutCompetitorAreAssignedWithTheRightTransponder) {
    EXPECT_FALSE(m_dialog.isVisible()) << "the passing there before is not collected";
    Arrive(Passing(2, kManual));
    Arrive(Passing(3, kPhotocell));
    Arrive(Passing(4, kManual, 1));
    ASSERT_TRUE(m_dialog.isVisible());
    m_echo.Answer();
    EXPECT_EQ(m_dialog.GetModel().GetBuffer().GetIds(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Text(CAssignPassingDialog::kTitleId), "Assign a Passing");
    EXPECT_EQ(Text(CAssignPassingDialog::kInBufferId), "In buffer: 1");
    EXPECT_EQ(Button(IDOK)->text(), "&Assign");
    EXPECT_TRUE(m_dialog.Picker().isEnabled());
    EXPECT_EQ(m_dialog.Picker().GetDuration(), kTen + 2 * kSecond);
    EXPECT_FALSE(Button(CAssignPassingDialog::kInPitsId)->isEnabled())
        << "the track has no pit lane";
    // The run's competitors and the group's Cleo, with the team's drivers.
    QTreeWidgetItem* runRoot = m_dialog.GetRunRoot();
    ASSERT_NE(runRoot, nullptr);
    EXPECT_EQ(runRoot->text(0), "Competitors in run");
    EXPECT_EQ(m_dialog.GetManualRoot()->text(0), "Competitors with manual or photocell");
    for (const char* text : {"7 - Anna Berg", "12 - Ben Cole", "21 - Team Blue", "5 - Cleo Dunn"}) {
        ASSERT_NE(Item(text), nullptr) << text;
        EXPECT_EQ(Item(text)->parent(), runRoot) << text;
    }
    ASSERT_NE(Item("2 - Eve"), nullptr);
    EXPECT_EQ(Item("2 - Eve")->parent(), Item("21 - Team Blue"));
    EXPECT_EQ(Item("1 - Dan")->parent(), Item("21 - Team Blue"));
    m_dialog.Tree().expandAll();
    Choose("12 - Ben Cole");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "timing", "assign-passing")));

    // Ben has no transponder: he gets the first free manual number, and so does the passing;
    // the untouched picker writes no time.
    Button(IDOK)->click();
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size(), 1u);
    EXPECT_EQ(Competitor(2)->GetTransponderAt(0), 10000u);
    EXPECT_EQ(Held(2).transponder, 10000u);
    EXPECT_EQ(Held(2).passingTime, kTen + 2 * kSecond);
    EXPECT_EQ(Item("12 - Ben Cole")->parent(), m_dialog.GetManualRoot()) << "has a manual now";

    // The photocell passing: its time is the photocell's, the picker is off.
    EXPECT_EQ(Text(CAssignPassingDialog::kTitleId), "Assign a Photocell Passing");
    EXPECT_EQ(Text(CAssignPassingDialog::kInBufferId), "In buffer: 0");
    EXPECT_FALSE(m_dialog.Picker().isEnabled());
    // Eve has no transponder of her own: the team's, with her index in the top bits.
    Choose("2 - Eve");
    m_dialog.Assign();
    m_echo.Answer();
    EXPECT_EQ(Held(3).transponder, 1003u | (1u << 29));
    EXPECT_EQ(m_echo.JournalOf(DM_ModifyCompetitor).size(), 1u) << "the team keeps its own";
    EXPECT_FALSE(m_dialog.isVisible());

    // Cleo is of the group only: she joins the run with the next free number.
    Arrive(Passing(5, kManual));
    m_echo.Answer();
    Choose("5 - Cleo Dunn");
    const QTreeWidgetItem* cleo = m_dialog.Tree().currentItem();
    emit m_dialog.Tree().itemDoubleClicked(const_cast<QTreeWidgetItem*>(cleo), 0);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_AddCompetitor).size(), 1u);
    const CBaseCompetitor* joined = m_echo.Comm().FindCompetitorByText(kRun, "5");
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->GetFullName(), "Cleo Dunn");
    EXPECT_EQ(joined->GetTransponderAt(0), 10001u);
    EXPECT_EQ(Held(5).transponder, 10001u);
    EXPECT_EQ(m_echo.JournalOf(RM_LapRowsChanged).size(), 3u) << "one change a passing";
}

TEST_F(AssignPassingDialogTest, RefusalsDeleteCloseAndAnEditedTime) {
    CBaseCompetitor* team = m_echo.Comm().FindCompetitor(kRun, 3);
    team->SetDriverNames({"A", "B", "C", "D", "E", "F", "G", "H", "Ninth"});
    Arrive(Passing(2, kManual));
    m_echo.Answer();
    const size_t sent = m_echo.Journal().size();
    // The ninth driver does not fit the transponder code's three driver bits.
    Choose("9 - Ninth");
    m_dialog.Assign();
    m_echo.Answer();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Assign a Passing");
    EXPECT_EQ(m_services.messageBox.shown[0].text.rfind("A passing can carry the driver numbers 1 "
                                                        "to 8 only.",
                                                        0),
              0u);
    EXPECT_EQ(m_echo.Journal().size(), sent) << "nothing assigned";
    EXPECT_TRUE(m_dialog.isVisible());

    // A changed time is written, to the microsecond of the picker.
    Choose("8 - H");
    m_dialog.Picker().stepBy(1);
    m_dialog.Assign();
    m_echo.Answer();
    EXPECT_EQ(Held(2).passingTime, kTen + 2 * kSecond + 3600 * kSecond);
    EXPECT_EQ(Held(2).transponder, 1003u | (7u << 29));

    // Delete marks the passing deleted; Close forgets the rest and sends nothing.
    Arrive(Passing(3, kManual));
    Arrive(Passing(4, kPhotocell));
    Arrive(Passing(5, kManual));
    m_echo.Answer();
    Button(CAssignPassingDialog::kDeleteId)->click();
    m_echo.Answer();
    EXPECT_NE(Held(3).flags & CRMLapViewRow::kFlagDeleted, 0u);
    EXPECT_EQ(m_dialog.GetModel().GetBuffer().GetIds(), (std::vector<uint32_t>{4, 5}));
    const size_t before = m_echo.Journal().size();
    m_dialog.reject();
    m_echo.Answer();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.GetModel().GetBuffer().IsEmpty());
    EXPECT_EQ(Held(4).transponder, CRMLapViewRow::kNoTransponder);
    // Only the views and the group's list are let go.
    const std::vector<std::string> released = {"0x8022", "0x0034"};
    for (size_t i = before; i < m_echo.Journal().size(); ++i) {
        const std::string id = m_echo.Journal()[i].substr(0, 6);
        EXPECT_NE(std::find(released.begin(), released.end(), id), released.end())
            << m_echo.Journal()[i];
    }
}

TEST_F(AssignPassingDialogTest, ThePitLaneMarkIsOfferedOnATrackThatTimesThePitLane) {
    // The run's track gains the pit lane's start/finish line.
    CModifyTimeline pitLane;
    pitLane.SetId(CAssignPassingDialog::kPitTimeline);
    m_echo.Deliver(DM_AddTimeline, [&pitLane](CVxBuffer& b) {
        b.PutUInt32(1);
        WriteVxObject(b, pitLane);
    });
    m_echo.SetTrackRecords(kEvent, {});
    // The run read again takes its event's track.
    m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    Arrive(Passing(2, kManual));
    Arrive(Passing(3, kManual));
    m_echo.Answer();
    QAbstractButton* inPits = Button(CAssignPassingDialog::kInPitsId);
    ASSERT_TRUE(inPits->isEnabled());
    EXPECT_FALSE(inPits->isChecked());
    inPits->setChecked(true);
    Choose("7 - Anna Berg");
    m_dialog.Assign();
    m_echo.Answer();
    EXPECT_EQ(Held(2).transponder, 1001u);
    EXPECT_NE(Held(2).flags & AssignPassingModel::kInPitsFlag, 0u);
    // The next passing starts unmarked.
    EXPECT_FALSE(inPits->isChecked());
    Choose("7 - Anna Berg");
    m_dialog.Assign();
    m_echo.Answer();
    EXPECT_EQ(Held(3).flags & AssignPassingModel::kInPitsFlag, 0u);
}

}  // namespace
