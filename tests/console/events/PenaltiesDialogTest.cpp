// The penalties list offscreen over the scripted result manager: made by name for a run, it lists
// the corrected competitors with their corrections, offers every competitor of the run in its add
// menu, opens the shared correction editor for the chosen or selected competitors, deletes the
// selected rows' corrections in one commit, and fills itself once for a burst of changes, keeping
// the selection by competitor. Writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/controls/IResultListDialogs.h"
#include "console/events/EventDialogs.h"
#include "console/events/PenaltiesDialog.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QLabel>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;
// Time corrections are counted in microseconds, so -5 * kSecond takes five seconds off.
constexpr int64_t kSecond = 1'000'000;
using Dialog = CPenaltiesDialog;

// The dialog helper as the list reaches it: records which competitors the correction editor was
// opened for.
class RecordingDialogs : public IResultListDialogs {
public:
    // One entry per call in call order, as run, competitor and the show flag, so a test can check
    // both whom the editor was opened for and in what sequence.
    std::vector<std::tuple<uint32_t, uint32_t, bool>> prepared;

    bool EditCompetitorInRun(uint32_t, uint32_t, bool) override { return false; }
    bool ShowCompetitorDialog() override { return false; }
    // Answers IDOK without opening a window, so a command that walks over several competitors
    // carries on to the next one and the test never blocks in a modal editor.
    int PreparePenaltyDialog(uint32_t runId, uint32_t competitorId, bool show) override {
        prepared.emplace_back(runId, competitorId, show);
        return IDOK;
    }
    int ShowPenaltyDialog(uint32_t) override { return IDOK; }
    int PrintTemplate(const CParameters&, const std::string&, const std::any&) override {
        return IDCANCEL;
    }
    int ShowExportDialog(uint32_t, const std::any&) override { return IDCANCEL; }
};

class PenaltiesDialogTest : public testing::Test {
protected:
    // Global state comes first, then the competitors, then their corrections, and the dialog last,
    // so it is made over a run that already has something to list.
    PenaltiesDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        IResultListDialogs::SetCurrent(&m_dialogs);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "12a", "Anna", "Berg", 1001},
                                     {2, "7", "Bert", "Cole", 1002},
                                     {3, "A3", "Cleo", "Dunn", 1003},
                                     {4, "30", "Dora", "Eck", 1004}});
        CRun* run = Comm().FindRun(kRun);
        // Each request is answered before the next is made. SetCompetitors only fills the scripted
        // side; after these two rounds the competitors can be looked up and modified through
        // Comm().
        m_watcher.Detach(run);
        m_echo.Answer();
        m_watcher.Attach(run);
        m_echo.Answer();
        // Competitors 1, 2 and 4 get corrections and 3 gets none, which lets the tests tell the
        // list of corrected competitors from the add menu with everyone in it. The changes are
        // gathered and leave in the single commit below.
        Comm().ModifyCompetitor(kRun, 1)->SetCorrectionTotalTime(-5 * kSecond);
        CModifyCompetitor* second = Comm().ModifyCompetitor(kRun, 2);
        second->SetCorrectionPoints(2.5);
        second->SetComment("Flag");
        CModifyCompetitor* fourth = Comm().ModifyCompetitor(kRun, 4);
        fourth->SetCorrectionLaps(-2);
        fourth->SetCorrectionPosition(3);
        Comm().CommitChanges(0, 0);
        m_echo.Answer();
        // Registration has to come before CreateDialog, which finds the dialog by its name.
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &Comm();
        args.id = kRun;
        m_made = CDialogFactory::CreateDialog("CPenaltiesDialog", args);
        // The cast gives null when no dialog or one of another type was made. Each test asserts on
        // that first, so a failed creation fails the test instead of crashing it.
        m_dialog = dynamic_cast<Dialog*>(m_made.get());
    }
    // The dialog goes first, while the style table and the dialog helper are still current. Both
    // globals point at members of this fixture and must be cleared before those members die.
    ~PenaltiesDialogTest() override {
        m_made.reset();
        IResultListDialogs::SetCurrent(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const PenaltiesListModel::Row& row : m_dialog->Rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    // Turns selected row indexes into competitor ids through Rows(), which relies on list row i
    // showing Rows()[i].
    std::vector<uint32_t> SelectedIds() const {
        std::vector<uint32_t> ids;
        for (const int row : m_dialog->List().GetSelectedRows()) {
            ids.push_back(m_dialog->Rows()[static_cast<size_t>(row)].id);
        }
        return ids;
    }
    // Adds to the present selection and clears nothing; a row selected earlier stays selected
    // until it is switched off by SetRowSelected(row, false).
    void Select(std::initializer_list<int> rows) {
        for (const int row : rows) {
            m_dialog->List().SetRowSelected(row, true);
        }
    }
    // The menu as shown, answering with the choice.
    const std::vector<ZMenuItem>& Menu(uint32_t choice) {
        // The choice is queued before the menu is shown because the runner takes its answer during
        // ShowMenu. The returned reference points into the runner's record, so keep a copy if
        // another menu is to be shown.
        m_services.menuRunner.choices.push_back(choice);
        m_dialog->ShowMenu(QPoint(5, 5));
        return m_services.menuRunner.shown.back();
    }
    // Counts messages, not competitors, and already includes the constructor's commit. Tests
    // therefore compare the count before and after a step.
    size_t Modifications() { return m_echo.JournalOf(DM_ModifyCompetitor).size(); }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    RecordingDialogs m_dialogs;
    // Declared before the watcher and the dialog, which use it, so it is destroyed after them.
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_watcher;
    std::unique_ptr<IFactoryDialog> m_made;
    // Borrowed from m_made, which owns the dialog.
    Dialog* m_dialog = nullptr;
};

TEST_F(PenaltiesDialogTest, ListsTheCorrectedCompetitorsWithTheirCorrections) {
    ASSERT_NE(m_dialog, nullptr);
    ASSERT_TRUE(m_dialog->Begin());
    m_dialog->show();
    EXPECT_EQ(m_dialog->GetWindowTextUtf8(), "Penalties and Corrections");
    const std::string name = Comm().FindRun(kRun)->GetRunName();
    EXPECT_EQ(dynamic_cast<QLabel*>(m_dialog->GetDlgItem(Dialog::kTitleId))->text().toStdString(),
              "Penalties of " + name);
    // Competitor 3 has no correction and is left out. The rows are not ordered by start number:
    // 12a stands before 7, unlike in the add menu.
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(m_dialog->List().GetHeaderText(0), "No.");
    EXPECT_EQ(m_dialog->List().GetItemText(0, 0), "12a");
    // Column 4 is the total time; only the sign is checked here. Column 3 holds the laps, which
    // competitor 1 has not had corrected, while competitor 4 shows -2 there.
    EXPECT_EQ(m_dialog->List().GetItemText(0, 4).substr(0, 1), "-");
    EXPECT_EQ(m_dialog->List().GetItemText(0, 3), "No Correction");
    EXPECT_EQ(m_dialog->List().GetItemText(1, 6), "+2.5");
    EXPECT_EQ(m_dialog->List().GetItemText(1, 7), "Flag");
    EXPECT_EQ(m_dialog->List().GetItemText(2, 3), "-2");
    EXPECT_EQ(m_dialog->List().GetItemText(2, 5), "+3");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "events", "penalties")));
    // Ending the dialog detaches it from the run, which shows in the title falling back to its
    // prompt.
    m_dialog->End();
    EXPECT_EQ(dynamic_cast<QLabel*>(m_dialog->GetDlgItem(Dialog::kTitleId))->text().toStdString(),
              "Select a Run");
}

TEST_F(PenaltiesDialogTest, TheMenuAddsForAnyCompetitorAndModifiesEachSelectedOne) {
    ASSERT_NE(m_dialog, nullptr);
    ASSERT_TRUE(m_dialog->Begin());
    m_dialog->show();
    // Add commands count up from kFirstAddCommand in menu order, so + 1 picks the second entry,
    // number 7, which is competitor 2.
    std::vector<ZMenuItem> menu = Menu(Dialog::kFirstAddCommand + 1);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, "&Add Penalty or Correction");
    ASSERT_EQ(menu[0].items.size(), 4u) << "every competitor, corrected or not";
    // The digits decide the order: A3, 7, 12a and 30 sort as 3, 7, 12 and 30, giving competitors
    // 3, 2, 1, 4. A menu index is therefore not a row index.
    EXPECT_EQ(menu[0].items[0].text.substr(0, 5), "A3   ");
    EXPECT_EQ(menu[0].items[1].text.substr(0, 4), "7   ");
    EXPECT_EQ(menu[0].items[2].text.substr(0, 6), "12a   ");
    EXPECT_EQ(menu[0].items[3].text.substr(0, 5), "30   ");
    EXPECT_FALSE(menu[1].pictures.empty()) << "modify and delete carry their pictures";
    EXPECT_FALSE(menu[2].pictures.empty());
    EXPECT_FALSE(menu[1].enabled) << "no row selected";
    EXPECT_FALSE(menu[2].enabled);
    ASSERT_EQ(m_dialogs.prepared.size(), 1u);
    EXPECT_EQ(m_dialogs.prepared[0], std::make_tuple(kRun, 2u, true)) << "the second entry";

    // Rows 0 and 2 hold competitors 1 and 4. Modify opens the editor once for each, so the record
    // grows from one entry to three.
    Select({0, 2});
    menu = Menu(Dialog::kModifyCommand);
    EXPECT_TRUE(menu[1].enabled);
    EXPECT_TRUE(menu[2].enabled);
    ASSERT_EQ(m_dialogs.prepared.size(), 3u);
    EXPECT_EQ(std::get<1>(m_dialogs.prepared[1]), 1u);
    EXPECT_EQ(std::get<1>(m_dialogs.prepared[2]), 4u);
    m_dialog->End();
}

TEST_F(PenaltiesDialogTest, DeleteClearsTheSelectedCorrectionsInOneCommitAndTheListFollows) {
    ASSERT_NE(m_dialog, nullptr);
    ASSERT_TRUE(m_dialog->Begin());
    m_dialog->show();
    // The list has been filled before this point, so only the growth of the counter says anything
    // about the deletion.
    const int fills = m_dialog->RefillCount();
    Select({0, 1, 2});
    // Leaves rows 0 and 2 selected, with an unselected row between them, so a deletion that took
    // the whole range would wrongly reach competitor 2.
    m_dialog->List().SetRowSelected(1, false);
    const size_t before = Modifications();
    Menu(Dialog::kDeleteCommand);
    m_echo.Answer();
    EXPECT_EQ(Modifications() - before, 1u) << "one commit";
    EXPECT_EQ(Comm().FindCompetitor(kRun, 1)->GetCorrectionTotalTime(), 0);
    EXPECT_EQ(Comm().FindCompetitor(kRun, 4)->GetCorrectionPosition(), 0);
    EXPECT_EQ(Comm().FindCompetitor(kRun, 2)->GetCorrectionPoints(), 2.5) << "not selected";
    // The refill is deferred to the event loop. Until events are processed, Rows() still holds the
    // old content.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_dialog->IsRefillPending(); }));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{2}));
    // Two competitors changed, yet the list was filled once.
    EXPECT_EQ(m_dialog->RefillCount() - fills, 1);
    m_dialog->End();
}

TEST_F(PenaltiesDialogTest, ABurstOfChangesFillsTheListOnceKeepingTheSelectionById) {
    ASSERT_NE(m_dialog, nullptr);
    ASSERT_TRUE(m_dialog->Begin());
    m_dialog->show();
    Select({1});
    ASSERT_EQ(SelectedIds(), (std::vector<uint32_t>{2}));
    const int fills = m_dialog->RefillCount();
    // Competitor 3 gains a correction and moves in before the selected row; 1 loses its own.
    Comm().ModifyCompetitor(kRun, 3)->SetCorrectionBestLapTime(kSecond);
    // Separate commits on purpose: they make three changes arrive one after the other, where a
    // single commit would not test the gathering.
    Comm().CommitChanges(0, 0);
    // The total time was competitor 1's sole correction, so setting it to 0 takes its row out of
    // the list.
    Comm().ModifyCompetitor(kRun, 1)->SetCorrectionTotalTime(0);
    Comm().CommitChanges(0, 0);
    Comm().ModifyCompetitor(kRun, 4)->SetComment("Checked");
    Comm().CommitChanges(0, 0);
    m_echo.Answer();
    // The changes have arrived and asked for a refill, but no events have run yet, so the counter
    // must not have moved.
    EXPECT_TRUE(m_dialog->IsRefillPending());
    EXPECT_EQ(m_dialog->RefillCount(), fills) << "not filled while the burst arrives";
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_dialog->IsRefillPending(); }));
    EXPECT_EQ(m_dialog->RefillCount() - fills, 1);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{2, 3, 4}));
    // Competitor 2 was in row 1 and is now in row 0. A selection kept by row index would have
    // ended up on competitor 3.
    EXPECT_EQ(SelectedIds(), (std::vector<uint32_t>{2}));
    m_dialog->End();
}

TEST_F(PenaltiesDialogTest, ARunNotKnownClosesAtOnce) {
    ASSERT_NE(m_dialog, nullptr);
    // Replaces the run given at creation with an id the result manager does not have. DoModal must
    // then return by itself, as nobody is there to close the dialog.
    m_dialog->SetRunId(0x40000999);
    EXPECT_EQ(m_dialog->DoModal(), IDCANCEL);
    EXPECT_FALSE(m_dialog->isVisible());
}

}  // namespace
