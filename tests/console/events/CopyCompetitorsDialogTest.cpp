// The copy competitors window offscreen over a scripted result manager: opened by name as the
// result page opens it, it lists the run's results with their check marks and the event's groups
// and runs; a task marks rows, a group as the target leaves it open, OK copies the marked
// competitors into the chosen run and closes it, and a Cancel in the duplicate question keeps the
// two copied before it, says so and closes it. Writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/CopyCompetitorList.h"
#include "console/events/CopyCompetitorsDialog.h"
#include "console/events/CopyCompetitorsModel.h"
#include "console/events/EventDialogs.h"
#include "console/timing/IQuestionPrompt.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/ScriptedQuestionPrompt.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kFinals = 0x80000011;
constexpr uint32_t kHeat = RMCommFixture::kRun;
constexpr uint32_t kFinal = RMCommFixture::kOtherRun;
// 20255 times 86400, so a midnight in universal time: a start of kDay + 52200 reads as 14:30.
constexpr uint32_t kDay = 1'750'032'000;
using Dialog = CCopyCompetitorsDialog;
using Model = CopyCompetitorsModel;

// Holds what the window works on and outlives it: each test keeps its dialog in a local, which is
// destroyed before the fixture's members.
class CopyCompetitorsDialogTest : public testing::Test {
protected:
    // The application object comes first because Qt needs it before a widget is built. Groups are
    // delivered before the runs that are moved into them, and the lists and results are scripted
    // last.
    CopyCompetitorsDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        for (const auto& [id, name] : {std::pair{kHeats, "Heats"}, std::pair{kFinals, "Finals"}}) {
            CModifyEvent group;
            group.SetId(id);
            group.SetEventName(name);
            group.SetParentId(kEvent);
            m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        }
        for (const auto& [id, group, name, start] :
             {std::tuple{kHeat, kHeats, "Heat 1", 9 * 3600},
              std::tuple{kFinal, kFinals, "A Final", 14 * 3600 + 30 * 60}}) {
            CModifyRun run;
            // Assigns the base part of the run already held, so the modification carries its other
            // values along and changes just the group, name and start.
            static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(id);
            run.SetEventId(group);
            run.SetRunName(name);
            run.SetDateTime(kDay + static_cast<uint32_t>(start));
            m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        }
        m_echo.SetCompetitors(kHeat, {{1, "7", "Anna", "Berg", 1001},
                                      {2, "12", "Ben", "Cole", 1002},
                                      {3, "23", "Clara", "Dahl", 1003},
                                      {4, "31", "David", "Eck", 1004},
                                      {5, "44", "Eva", "Fink", 1005}});
        // Shares "23" with the heat's Clara under another last name, so copying her raises the
        // duplicate question and an update shows as Dahlberg turning into Dahl.
        m_echo.SetCompetitors(kFinal, {{20, "23", "Clara", "Dahlberg", 2023}});
        // The first value is the competitor's id, the second the position. The rows run 3, 1, 5,
        // 2, 4, unlike the id order, so a mix-up of the two would show.
        m_echo.SetResults(kHeat, {{3, 1, "23", "Clara Dahl", 10, "1:01.000", "", ""},
                                  {1, 2, "7", "Anna Berg", 10, "1:02.000", "", ""},
                                  {5, 3, "44", "Eva Fink", 10, "1:03.000", "", ""},
                                  {2, 4, "12", "Ben Cole", 9, "1:04.000", "", ""},
                                  {4, 5, "31", "David Eck", 8, "1:05.000", "", ""}});
        // Flags Clara, Anna and Eva, the first three rows; the qualified task and the text colour
        // go by this.
        m_echo.SetResultFlags(kHeat, {{3, 1}, {1, 1}, {5, 1}});
    }
    // The current table points at m_styles, which is destroyed with the fixture, so the pointer is
    // cleared first.
    ~CopyCompetitorsDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }
    CRMComm& Comm() { return m_echo.Comm(); }

    // Creates the window by its registered name, shows it, plays the answers to what it asked for
    // and waits until the five result rows are listed. The caller owns the window and casts it to
    // Dialog.
    std::unique_ptr<IFactoryDialog> Open() {
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &Comm();
        args.eventId = kEvent;
        args.id = kHeat;
        args.text = "lgView_Results";
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CCopyCompetitorsDialog", args);
        auto* dialog = dynamic_cast<Dialog*>(made.get());
        if (dialog == nullptr) {
            ADD_FAILURE() << "not built";
            return made;
        }
        // Set before OK can be pressed, so a duplicate question is answered from the script and
        // the test does not wait for a person.
        dialog->SetQuestionPrompt(&m_answers);
        dialog->show();
        m_echo.Answer();
        EXPECT_TRUE(ProcessEventsUntil([dialog] { return dialog->List().GetItemCount() == 5; }));
        return made;
    }
    // Chooses a target as a user would. Qt does not emit activated for a setCurrentIndex made from
    // code, so it is emitted by hand. The comparison keeps the low 32 bits of the item data, so an
    // id with its top bit set, such as 0x80000011, matches whatever the upper half holds.
    static void Choose(Dialog& dialog, uint32_t id) {
        CUTF8ComboBoxEx& box = dialog.TargetBox();
        for (int i = 0; i < box.count(); ++i) {
            if (static_cast<uint32_t>(box.GetItemData(i) & 0xFFFFFFFF) == id) {
                box.setCurrentIndex(i);
                emit box.activated(i);
                return;
            }
        }
        ADD_FAILURE() << "no target " << id;
    }
    // Presses a button and then delivers the answers to what it sent, so a test can look at the
    // result at once.
    void Click(Dialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
        m_echo.Answer();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    ScriptedQuestionPrompt m_answers;
};

TEST_F(CopyCompetitorsDialogTest, ListsTheResultsWithMarksAndTheTargets) {
    std::unique_ptr<IFactoryDialog> made = Open();
    auto& dialog = dynamic_cast<Dialog&>(*made);
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Copy competitors to run or group");
    CCopyCompetitorList& list = dialog.List();
    EXPECT_EQ(list.GetItemTextUtf8(0, 1), "23") << "in the order of the positions";
    dialog.OnCommand(Model::kSelectEven);
    // Even counts the rows from one: the second and fourth of 3, 1, 5, 2, 4 hold the ids 1 and 2.
    EXPECT_EQ(dialog.Model()->Marked(), (std::vector<uint32_t>{1, 2}));
    for (const int task : {Model::kSelectAll, Model::kSelectEven, Model::kSelectOdd}) {
        const TasksModel::Task* shown =
            dialog.Tasks().Tasks().FindTask(static_cast<uint32_t>(task));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->bold, task == Model::kSelectEven) << "the current task stands out";
    }
    // Here the row counts from zero, so the marked ones are 1 and 3. The colour does not follow
    // the marks: rows 0 to 2 are the flagged results and black, rows 3 and 4 take the other
    // colour.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        ZListItem item;
        item.item = row;
        item.subItem = 0;
        list.FillItem(item);
        EXPECT_EQ(item.image, row % 2 == 1 ? CCopyCompetitorList::kMarkedImage
                                           : CCopyCompetitorList::kUnmarkedImage);
        ZListCustomDraw draw;
        draw.item = row;
        list.GetItemColors(draw);
        EXPECT_EQ(draw.clrText, row < 3 ? COLORREF{0} : CCopyCompetitorList::kOtherText);
    }
    const CUTF8ComboBoxEx& box = dialog.TargetBox();
    // Two groups with a run each; Finals comes before Heats although it was delivered second.
    ASSERT_EQ(box.count(), 4);
    std::string text;
    box.GetLBTextUtf8(0, text);
    EXPECT_EQ(text, "Finals");
    box.GetLBTextUtf8(1, text);
    EXPECT_EQ(text, "[14:30] A Final");
    EXPECT_EQ(box.GetItemIndent(1), 3);
    Choose(dialog, kFinal);
    EXPECT_EQ(dialog.Model()->ChosenRun(), kFinal);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "copy-competitors")));
}

TEST_F(CopyCompetitorsDialogTest, AGroupStaysOpenAndARunTakesTheMarkedCompetitors) {
    std::unique_ptr<IFactoryDialog> made = Open();
    auto& dialog = dynamic_cast<Dialog&>(*made);
    dialog.OnCommand(Model::kSelectQualified);
    Choose(dialog, kFinals);
    // Counted before OK to prove that a group as the target sends nothing.
    const size_t sent = m_echo.Sent().size();
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_echo.Sent().size(), sent);

    Choose(dialog, kFinal);
    // Brings in the final's competitors before OK, as the model does not copy while they are not
    // held.
    m_echo.Answer();
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(Dialog::kResetId))->setChecked(true);
    // One answer is enough: of Clara, Anna and Eva, just Clara is in the final already.
    m_answers.answers = {IQuestionPrompt::kYes};
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(m_answers.questions.size(), 1u) << "Clara is in the final";
    for (const char* registration : {"7", "44"}) {
        SCOPED_TRACE(registration);
        const CBaseCompetitor* copied = Comm().FindCompetitorByText(kFinal, registration);
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->GetTransponders().empty() || copied->GetTransponderAt(0) == 0);
    }
    EXPECT_EQ(Comm().FindCompetitorByText(kFinal, "23")->GetLastName(), "Dahl");
    EXPECT_EQ(Comm().FindCompetitorByText(kFinal, "12"), nullptr) << "not marked";
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(CopyCompetitorsDialogTest, CancelAfterTwoCopiesKeepsThemAndSaysSo) {
    std::unique_ptr<IFactoryDialog> made = Open();
    auto& dialog = dynamic_cast<Dialog&>(*made);
    dialog.OnCommand(Model::kSelectAll);
    // Clara leads the results; the rows go in their order: Clara first would be asked at once,
    // so she is unmarked and Ben, after Anna and Eva, is the duplicate.
    dialog.OnCommand(Model::kDeselectAll);
    // The order of the ids here does not matter: the copy follows the rows, so Anna and Eva are
    // added, Ben is asked about and David is not reached.
    dialog.Model()->SetMarked({1, 5, 2, 4}, true);
    // Puts a Ben in the place of the final's Clara, before the run is chosen, so the copy meets
    // him.
    m_echo.SetCompetitors(kFinal, {{20, "12", "Ben", "Colemann", 2012}});
    Choose(dialog, kFinal);
    m_echo.Answer();
    m_answers.answers = {IQuestionPrompt::kCancel};
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Cancelled. The 2 competitor(s) added or updated before it are kept.");
    EXPECT_NE(Comm().FindCompetitorByText(kFinal, "7"), nullptr);
    EXPECT_NE(Comm().FindCompetitorByText(kFinal, "44"), nullptr);
    EXPECT_EQ(Comm().FindCompetitorByText(kFinal, "31"), nullptr);
}

}  // namespace
