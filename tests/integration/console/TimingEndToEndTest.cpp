// The race: the operator starts the run with F5, deals with the transponders nobody in the run
// holds as the cars first cross the line, gives a manual passing to a competitor, corrects a
// passing in the passing list and gives the finish flag.
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/AssignPassingModel.h"
#include "console/timing/LapRowIdQueue.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/timing/RelatedCompetitorListCtrl.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingManager.h"
#include "console/timing/UnrelatedActionList.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/UTF8TreeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/TimingEndToEnd.h"
#include "tests/integration/console/TimingRace.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

class TimingEndToEndTest : public TimingEndToEnd {
protected:
    std::string DescribeQueue(CUnrelatedDialog& dialog) {
        std::string text = dialog.isVisible() ? "shown" : "hidden";
        if (UnrelatedQueue* queue = dialog.GetQueue()) {
            text += ", transponders";
            for (const uint32_t code : queue->GetCodes()) {
                text += " " + std::to_string(code);
            }
        }
        return text + Told();
    }

    void PressOk(CUnrelatedDialog& dialog) {
        auto* ok = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr) << "the dialog has no OK button";
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    // The transponders no competitor of the run holds: the dialog pops up with them; the
    // operator creates #77 for the first, links the second to a database competitor, and keeps
    // the rest hidden with "Apply to all".
    void HandleTheUnknownTransponders(const TimingRace& race, const std::string& databaseNumber) {
        CUnrelatedDialog* dialog = Timing().GetManager().GetUnrelatedDialog();
        ASSERT_NE(dialog, nullptr) << "the timing window has no unrelated-transponder dialog";
        const size_t unknown = race.Cars() - TimingRace::kKnownCars;
        ASSERT_TRUE(RunUntil([&] {
            return dialog->isVisible() && dialog->GetQueue() != nullptr &&
                   dialog->GetQueue()->GetCount() == unknown;
        })) << "awaited the dialog with "
            << unknown << " transponders; it is " << DescribeQueue(*dialog);
        WriteScreenshot(*dialog, "unrelated");

        // Quick creation of #77.
        const uint32_t created = dialog->GetQueue()->GetFront();
        ASSERT_EQ(dialog->GetSelectedAction(), UnrelatedQueue::kCreate);
        CUTF8Edit* number = dialog->GetNumberEdit();
        ASSERT_NE(number, nullptr);
        QTest::keyClicks(number, "77");
        ASSERT_NO_FATAL_FAILURE(PressOk(*dialog));
        EXPECT_TRUE(RunUntil([&] {
            const CBaseCompetitor* holder = HolderOf(created);
            return holder != nullptr && holder->GetNumber() == "77";
        })) << "no competitor #77 holds the transponder "
            << created << " in the run; the dialog is " << DescribeQueue(*dialog);

        // A link to the database competitor, who joins the run with the transponder.
        ASSERT_TRUE(RunUntil([&] { return dialog->GetQueue()->GetFront() != created; }))
            << DescribeQueue(*dialog);
        const uint32_t linked = dialog->GetQueue()->GetFront();
        dialog->GetActionList().SelectItem(UnrelatedQueue::kLink);
        ASSERT_EQ(dialog->GetSelectedAction(), UnrelatedQueue::kLink);
        dialog->GetSourceTabs().setCurrentIndex(CUnrelatedDialog::kTabDatabase);
        // The tab shows the database competitors with the transponder; the operator asks for all.
        auto* showAll =
            dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(CUnrelatedDialog::kShowAllId));
        ASSERT_NE(showAll, nullptr) << "the dialog has no show-all button";
        ASSERT_TRUE(showAll->isVisible() && showAll->isEnabled())
            << "the show-all button is not offered on the database tab";
        QTest::mouseClick(showAll, Qt::LeftButton);
        CRelatedCompetitorListCtrl& list = dialog->GetCompetitorList();
        int row = -1;
        ASSERT_TRUE(RunUntil([&] {
            row = RowOfNumber(list, databaseNumber);
            return row >= 0;
        })) << "the database tab does not list #"
            << databaseNumber << " among its " << list.GetItemCount() << " rows";
        list.SetRowSelected(row, true);
        uint32_t owner = 0;
        uint32_t chosen = 0;
        ASSERT_TRUE(list.GetSelectedCompetitor(owner, chosen))
            << "the selected row " << row << " names no competitor (selected rows "
            << list.GetSelectedRows().size() << ", record " << list.GetItemRecordID(row)
            << ", owner " << list.GetOwner() << ")";
        ASSERT_EQ(owner, UnrelatedQueue::kDatabase) << "the selected competitor's owner";
        ASSERT_NE(m_console->Main()->GetRMComm()->FindCompetitor(owner, chosen), nullptr)
            << "the console's store does not hold the chosen database competitor " << chosen;
        ASSERT_NO_FATAL_FAILURE(PressOk(*dialog));
        EXPECT_TRUE(RunUntil([&] {
            const CBaseCompetitor* holder = HolderOf(linked);
            return holder != nullptr && holder->GetNumber() == databaseNumber;
        })) << "the database competitor #"
            << databaseNumber << " does not hold the transponder " << linked
            << " in the run; the dialog is " << DescribeQueue(*dialog);

        // The rest stay unrelated and hidden, all with one OK.
        ASSERT_TRUE(RunUntil([&] { return dialog->GetQueue()->GetFront() != linked; }))
            << DescribeQueue(*dialog);
        std::vector<uint32_t> hidden = dialog->GetQueue()->GetCodes();
        ASSERT_EQ(hidden.size(), unknown - 2) << DescribeQueue(*dialog);
        dialog->GetActionList().SelectItem(UnrelatedQueue::kKeepUnrelated);
        ASSERT_TRUE(dialog->GetApplyToAll().isVisible() && dialog->GetApplyToAll().isEnabled())
            << "\"Apply to all\" is not offered with " << hidden.size() << " transponders";
        dialog->GetApplyToAll().setChecked(true);
        ASSERT_NO_FATAL_FAILURE(PressOk(*dialog));
        EXPECT_TRUE(RunUntil([&] { return !dialog->isVisible(); }))
            << "the dialog stays after the rest were kept hidden: " << DescribeQueue(*dialog);
        for (const uint32_t code : hidden) {
            EXPECT_EQ(HolderOf(code), nullptr) << "the transponder " << code << " kept hidden "
                                               << "belongs to a competitor of the run";
        }
    }

    // F10 during the race: a manual passing waits in "Assign a Passing"; the operator gives it
    // to #23, and the run's lap view holds it as #23's passing.
    void AssignAManualPassing() {
        CAssignPassingDialog* dialog = nullptr;
        // The timing window's dialogs are its child windows.
        for (QWidget* child : Timing().findChildren<QWidget*>()) {
            if (auto* assign = dynamic_cast<CAssignPassingDialog*>(child)) {
                dialog = assign;
            }
        }
        ASSERT_NE(dialog, nullptr) << "the timing window has no assign-passing dialog";
        ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F10));
        ASSERT_TRUE(RunUntil([&] {
            return dialog->isVisible() && dialog->GetModel().GetBuffer().FindFront() != nullptr;
        })) << "awaited the manual passing in \"Assign a Passing\"; the dialog is "
            << (dialog->isVisible() ? "shown" : "hidden") << " with "
            << dialog->GetModel().GetBuffer().GetCount() << " passings" << Told();
        const CRMLapViewRow* manual = dialog->GetModel().GetBuffer().FindFront();
        ASSERT_TRUE(manual->IsManual()) << "the passing before the operator is no manual one";
        const uint32_t rowId = manual->GetId();
        QTreeWidgetItem* chosen = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            QTreeWidgetItemIterator it(&dialog->Tree());
            for (; *it != nullptr; ++it) {
                if ((*it)->text(0).contains(QStringLiteral("Dorn"))) {
                    chosen = *it;
                }
            }
            return chosen != nullptr;
        })) << "the competitor tree does not list #23 Dorn";
        dialog->Tree().setCurrentItem(chosen);
        WriteScreenshot(*dialog, "assign");
        auto* ok = dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        const CBaseCompetitor* dorn = m_console->Main()->GetRMComm()->FindCompetitorByTransponder(
            m_race.RunId(), TimingRace::Transponder(2));
        ASSERT_NE(dorn, nullptr);
        EXPECT_TRUE(RunUntil([&] {
            CLapViewListCtrl& list = PassingList();
            for (int i = 0; i < list.GetRowCount(); ++i) {
                const CRMLapViewRow* row = list.GetRowAt(i);
                if (row != nullptr && row->GetId() == rowId) {
                    return row->GetCompetitorId() == static_cast<int32_t>(dorn->GetId());
                }
            }
            return false;
        })) << "the manual passing "
            << rowId << " is not #23's passing:" << DescribePassings() << RaceConsoleRow(rowId);
        EXPECT_TRUE(RunUntil([&] { return !dialog->isVisible(); }))
            << "\"Assign a Passing\" stays with nothing to assign";
    }

    // Corrections in the passing list on a lap of #24: the Delete key deletes it, the context
    // menu undeletes, invalidates and validates it. Each comes back from the server in the
    // row's flags before the next is made; the server's lap view (the race console's) holds
    // the last.
    void CorrectAPassing() {
        uint32_t rowId = 0;
        ASSERT_TRUE(RunUntil([&] {
            CLapViewListCtrl& list = PassingList();
            for (int i = 0; i < list.GetRowCount(); ++i) {
                const CRMLapViewRow* row = list.GetRowAt(i);
                if (row != nullptr && row->GetKind() == CRMLapViewRow::kKindTransponder &&
                    row->GetTransponderNumber() == TimingRace::Transponder(3) &&
                    row->GetFields().lap >= 1) {
                    rowId = row->GetId();
                }
            }
            return rowId != 0;
        })) << "no lap of #24 in the passing list:"
            << DescribePassings();
        const auto flagsAre = [&](uint32_t mask, uint32_t value) {
            return RunUntil([&] {
                const CRMLapViewRow* row = PassingRow(rowId);
                return row != nullptr && (row->GetFlags() & mask) == value;
            });
        };
        const auto flagsOf = [&] {
            const CRMLapViewRow* row = PassingRow(rowId);
            return row != nullptr ? std::to_string(row->GetFlags()) : std::string("(row gone)");
        };
        ASSERT_NO_FATAL_FAILURE(SelectPassing(rowId));
        QTest::keyClick(&PassingList(), Qt::Key_Delete);
        EXPECT_TRUE(flagsAre(CRMLapViewRow::kFlagDeleted, CRMLapViewRow::kFlagDeleted))
            << "the row " << rowId << " is not deleted after the Delete key: flags " << flagsOf()
            << Told();

        struct Correction {
            uint32_t command;
            uint32_t mask;
            uint32_t value;
            const char* what;
        };
        const Correction corrections[] = {
            {PassingMenuBuilder::kUndelete, CRMLapViewRow::kFlagDeleted, 0, "undeleted"},
            {PassingMenuBuilder::kInvalidate, CRMLapViewRow::kFlagInvalid,
             CRMLapViewRow::kFlagInvalid, "invalid"},
            {PassingMenuBuilder::kValidate, CRMLapViewRow::kFlagInvalid, 0, "valid again"},
        };
        for (const Correction& correction : corrections) {
            ASSERT_NO_FATAL_FAILURE(SelectPassing(rowId));
            m_console->Services().menuRunner.choices = {correction.command};
            PassingList().ShowContextMenuAtCursor();
            EXPECT_TRUE(flagsAre(correction.mask, correction.value))
                << "the row " << rowId << " is not " << correction.what
                << " after the menu command: flags " << flagsOf() << Told();
        }
        std::string why;
        const auto rows = m_session.Dump(why);
        ASSERT_TRUE(rows) << why;
        const auto atServer = std::find_if(rows->begin(), rows->end(),
                                           [&](const RaceRow& row) { return row.id == rowId; });
        ASSERT_NE(atServer, rows->end()) << "the server's lap view lacks the row " << rowId;
        EXPECT_EQ(atServer->flags & (CRMLapViewRow::kFlagDeleted | CRMLapViewRow::kFlagInvalid), 0u)
            << "at the server: " << atServer->Describe();
    }
};

// The race: the start with F5, the unknown transponders dealt with as the cars first cross the
// line.
TEST_F(TimingEndToEndTest, Race) {
    const TimingRace race(6);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(AddToTheDatabase("88", "Keller"));
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    const double consoleCpu = CpuSeconds(getpid());
    const double serverCpu = CpuSeconds(m_session.Server().Pid());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(HandleTheUnknownTransponders(race, "88"));
    ASSERT_NO_FATAL_FAILURE(AssignAManualPassing());
    ASSERT_NO_FATAL_FAILURE(CorrectAPassing());
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.First() + 12; }));
    WriteScreenshot(*m_console->Frame(), "timing-running");
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.First() + 20; }));
    ASSERT_NO_FATAL_FAILURE(GiveTheFinishFlag());
    // For the closing notes, never asserted: the console's processor time beside the server's
    // while the operator timed the race.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[figure] processor time during " << wall << " s of timing: console "
              << CpuSeconds(getpid()) - consoleCpu << " s, server "
              << CpuSeconds(m_session.Server().Pid()) - serverCpu << " s" << std::endl;
    ExpectAQuietLog();
}

}  // namespace
