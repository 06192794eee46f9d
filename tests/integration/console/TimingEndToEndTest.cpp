// The race: the operator starts the run with F5, deals with the transponders nobody in the run
// holds as the cars first cross the line, gives a manual passing to a competitor, corrects a
// passing in the passing list and gives the finish flag.
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/timing/AcceptPassingDialog.h"
#include "console/timing/AcceptTrackRecordDialog.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/AssignPassingModel.h"
#include "console/timing/LapRowIdQueue.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/timing/RelatedCompetitorListCtrl.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingPage.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/timing/TimingResultMenu.h"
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
#include "core/foundation/Clock.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "core/model/event.h"
#include "platform/ui/ZMenuItem.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TextFitCheck.h"
#include "tests/integration/PeerProcess.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/ViewRows.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/PassingListLatency.h"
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
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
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

    CAssignPassingDialog* AssignDialog() {
        // The timing window's dialogs are its child windows.
        for (QWidget* child : Timing().findChildren<QWidget*>()) {
            if (auto* assign = dynamic_cast<CAssignPassingDialog*>(child)) {
                return assign;
            }
        }
        return nullptr;
    }

    // F10: a manual passing waits in "Assign a Passing"; the operator picks the competitor
    // whose tree item names `name` and clicks Assign. The passing's row id.
    uint32_t GiveAManualPassingTo(const std::string& name, const std::string& screenshot = "") {
        CAssignPassingDialog* dialog = AssignDialog();
        EXPECT_NE(dialog, nullptr) << "the timing window has no assign-passing dialog";
        if (dialog == nullptr) {
            return kNoRow;
        }
        // The console takes the same key at most once in 100 ms: the operator's next F10 comes
        // later than that.
        if (!RunUntil([&] {
                return CClock::Current().GetClockTimeUs() > m_lastManualKey + kKeyRepeatUs;
            })) {
            ADD_FAILURE() << "the clock stands";
            return kNoRow;
        }
        m_lastManualKey = CClock::Current().GetClockTimeUs();
        PressKey(Qt::Key_F10);
        if (!RunUntil([&] {
                return dialog->isVisible() && dialog->GetModel().GetBuffer().FindFront() != nullptr;
            })) {
            ADD_FAILURE() << "awaited the manual passing in \"Assign a Passing\"; the dialog is "
                          << (dialog->isVisible() ? "shown" : "hidden") << " with "
                          << dialog->GetModel().GetBuffer().GetCount() << " passings" << Told()
                          << DescribePassings();
            return kNoRow;
        }
        const CRMLapViewRow* manual = dialog->GetModel().GetBuffer().FindFront();
        EXPECT_TRUE(manual->IsManual()) << "the passing before the operator is no manual one";
        const uint32_t rowId = manual->GetId();
        QTreeWidgetItem* chosen = nullptr;
        if (!RunUntil([&] {
                QTreeWidgetItemIterator it(&dialog->Tree());
                for (; *it != nullptr; ++it) {
                    if ((*it)->text(0).contains(QString::fromStdString(name))) {
                        chosen = *it;
                    }
                }
                return chosen != nullptr;
            })) {
            ADD_FAILURE() << "the competitor tree does not list " << name;
            return kNoRow;
        }
        dialog->Tree().setCurrentItem(chosen);
        if (!screenshot.empty()) {
            WriteScreenshot(*dialog, screenshot);
        }
        auto* ok = dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(IDOK));
        EXPECT_NE(ok, nullptr);
        if (ok == nullptr) {
            return kNoRow;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(RunUntil([&] { return !dialog->isVisible(); }))
            << "\"Assign a Passing\" stays with nothing to assign";
        return rowId;
    }

    // The row of the passing list of the id, once it holds what `holds` wants.
    bool AwaitPassing(uint32_t rowId, const std::function<bool(const CRMLapViewRow&)>& holds) {
        return RunUntil([&] {
            const CRMLapViewRow* row = PassingRow(rowId);
            return row != nullptr && holds(*row);
        });
    }

    // The row of the server's lap view (the race console's) of the id, once it holds what
    // `holds` wants; false with what it held then.
    bool AwaitServerRow(uint32_t rowId, const std::function<bool(const RaceRow&)>& holds,
                        std::string& held) {
        return RunUntil([&] {
            std::string why;
            const auto rows = m_session.Dump(why);
            held = rows ? "the row " + std::to_string(rowId) + " is missing" : why;
            for (const RaceRow& row : rows ? *rows : std::vector<RaceRow>()) {
                if (row.id == rowId) {
                    held = row.Describe();
                    return holds(row);
                }
            }
            return false;
        });
    }

    // F10 during the race: a manual passing waits in "Assign a Passing"; the operator gives it
    // to #23, and the run's lap view holds it as #23's passing.
    void AssignAManualPassing() {
        const uint32_t rowId = GiveAManualPassingTo("Dorn", "assign");
        ASSERT_NE(rowId, kNoRow);
        const CBaseCompetitor* dorn = m_console->Main()->GetRMComm()->FindCompetitorByTransponder(
            m_race.RunId(), TimingRace::Transponder(2));
        ASSERT_NE(dorn, nullptr);
        EXPECT_TRUE(AwaitPassing(rowId,
                                 [&](const CRMLapViewRow& row) {
                                     return row.GetCompetitorId() ==
                                            static_cast<int32_t>(dorn->GetId());
                                 }))
            << "the manual passing " << rowId << " is not #23's passing:" << DescribePassings()
            << RaceConsoleRow(rowId);
    }

    // The race's run in a group "Heats" of its event, where one more driver is registered who
    // does not drive in the run: #99 Nina Vogt, without a transponder. The console's store
    // sends them as the registration page does.
    void PutTheRunInAGroupWithAnotherDriver() {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        CRun* run = comm.FindRun(m_race.RunId());
        ASSERT_NE(run, nullptr);
        const uint32_t eventId = run->GetEventId();
        CModifyEvent* group = comm.NewEvent();
        ASSERT_NE(group, nullptr);
        group->SetEventName("Heats");
        group->SetParentId(eventId);
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] {
            for (Cevent* event = comm.GetFirstEvent(); event != nullptr;
                 event = comm.GetNextEvent()) {
                if (event->GetEventName() == "Heats" && event->GetParentId() == eventId) {
                    m_groupId = event->GetId();
                }
            }
            return m_groupId != 0;
        })) << "the server sent no group \"Heats\" back";
        CModifyRun* moved = comm.ModifyRun(m_race.RunId());
        ASSERT_NE(moved, nullptr);
        moved->SetEventId(m_groupId);
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        // The group's competitors are mirrored while someone looks at them.
        m_groupWatch.Attach(comm.FindEvent(m_groupId));
        ASSERT_TRUE(RunUntil([&] {
            CRun* held = comm.FindRun(m_race.RunId());
            Cevent* heats = comm.FindEvent(m_groupId);
            return held != nullptr && held->GetEventId() == m_groupId && heats != nullptr &&
                   heats->GetCompetitors() != nullptr;
        })) << "the server did not send the run in the group \"Heats\" back";
        CModifyCompetitor* driver = comm.NewCompetitor(m_groupId);
        ASSERT_NE(driver, nullptr);
        driver->SetNumber("99");
        driver->SetFirstName("Nina");
        driver->SetLastName("Vogt");
        driver->SetRegistration("R99");
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] { return GroupDriver("99") != nullptr; }))
            << "the server did not send #99 of the group \"Heats\" back";
        ASSERT_TRUE(GroupDriver("99")->GetTransponders().empty() ||
                    GroupDriver("99")->GetTransponders()[0] == 0)
            << "#99 has a transponder of its own";
    }

    const CBaseCompetitor* GroupDriver(const std::string& number) {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        for (CBaseCompetitor* competitor = comm.GetFirstCompetitor(m_groupId);
             competitor != nullptr; competitor = comm.GetNextCompetitor(m_groupId)) {
            if (competitor->GetNumber() == number) {
                return competitor;
            }
        }
        return nullptr;
    }

    // F10 again, given to #99 of the group, who does not drive in the run: #99 joins the run
    // with the first free manual number, 10000, as a transponder, and the passing is #99's with
    // that number, in the console and at the server; the group keeps #99.
    void AssignAManualPassingToAGroupDriver() {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        ASSERT_EQ(comm.FindCompetitorByTransponder(m_race.RunId(), kFirstManualNumber), nullptr)
            << "a competitor of the run holds " << kFirstManualNumber << " before the assignment";
        const uint32_t rowId = GiveAManualPassingTo("Vogt");
        ASSERT_NE(rowId, kNoRow);
        const CBaseCompetitor* joined = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            joined = comm.FindCompetitorByTransponder(m_race.RunId(), kFirstManualNumber);
            return joined != nullptr;
        })) << "no competitor of the run holds the manual number "
            << kFirstManualNumber << Told();
        EXPECT_EQ(joined->GetNumber(), "99");
        EXPECT_EQ(joined->GetRegistration(), "R99");
        const uint32_t joinedId = joined->GetId();
        EXPECT_TRUE(AwaitPassing(rowId,
                                 [&](const CRMLapViewRow& row) {
                                     return row.GetCompetitorId() ==
                                                static_cast<int32_t>(joinedId) &&
                                            row.GetTransponderNumber() == kFirstManualNumber;
                                 }))
            << "the manual passing " << rowId << " is not #99's with " << kFirstManualNumber << ":"
            << DescribePassings();
        std::string held;
        EXPECT_TRUE(AwaitServerRow(
            rowId,
            [&](const RaceRow& row) {
                return row.competitor == static_cast<int32_t>(joinedId) &&
                       (row.transponder & AssignPassingModel::kMaxNumber) == kFirstManualNumber;
            },
            held))
            << "at the server: " << held;
        const std::string entry = std::to_string(joinedId) + "=";
        EXPECT_TRUE(RunUntil([&] {
            const auto words = m_race.Tell("competitors");
            return words && std::any_of(words->begin(), words->end(), [&](const std::string& w) {
                       return w.rfind(entry, 0) == 0;
                   });
        })) << "the server's run lacks #99 ("
            << joinedId << ")";
        EXPECT_NE(GroupDriver("99"), nullptr) << "#99 left the group";
    }

    static constexpr uint32_t kFirstManualNumber = 10000;
    static constexpr int64_t kKeyRepeatUs = 100'000;
    int64_t m_lastManualKey = 0;
    uint32_t m_groupId = 0;
    CCompetitorsObserver m_groupWatch;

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

    // The track record of the class at the track of the race's run, made before the start as
    // the track's records are kept from earlier meetings.
    void KeepATrackRecord(const std::string& className, int64_t lapTimeUs) {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        CRun* run = comm.FindRun(m_race.RunId());
        ASSERT_NE(run, nullptr);
        ASSERT_NE(run->GetTrack(), nullptr) << "the race's run has no track";
        const uint32_t trackId = run->GetTrack()->GetId();
        CModifyTrackRecord* record = comm.NewTrackRecord(trackId);
        ASSERT_NE(record, nullptr);
        record->SetClass(className);
        record->SetLapTime(lapTimeUs);
        record->SetComment("kept");
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] { return TrackRecordOf(className) != nullptr; }))
            << "the track record of " << className << " did not come back from the server";
    }

    CTrackRecord* TrackRecordOf(const std::string& className) {
        CRun* run = m_console->Main()->GetRMComm()->FindRun(m_race.RunId());
        auto* track = run != nullptr ? dynamic_cast<CTrack*>(run->GetTrack()) : nullptr;
        return track != nullptr ? track->FindTrackRecord(className) : nullptr;
    }

    // The timing window's operator dialog of the class (its child window).
    template <typename Dialog>
    Dialog* OperatorDialog() {
        for (QWidget* child : Timing().findChildren<QWidget*>()) {
            if (auto* dialog = dynamic_cast<Dialog*>(child)) {
                return dialog;
            }
        }
        return nullptr;
    }

    // The run's announcements the console holds (the server's), one a line.
    std::string Announcements() {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        std::string text;
        for (CBaseAnnouncement* announcement = comm.GetFirstAnnouncement(m_race.RunId());
             announcement != nullptr; announcement = comm.GetNextAnnouncement(m_race.RunId())) {
            text += "\n  \"" + announcement->GetText() + "\"";
        }
        return text.empty() ? "\n  (none)" : text;
    }

    // The result list of the timing window (its first tab, the results).
    CTimingResultListCtrl& ResultList() {
        return Timing().GetFrame().GetResultView().GetResultList();
    }

    // The operator's command from the result list's context menu on the competitor's row; the
    // menu must offer it enabled.
    void ResultMenuCommand(const std::string& number, uint32_t command) {
        CTimingResultListCtrl& list = ResultList();
        int row = -1;
        ASSERT_TRUE(RunUntil([&] { return (row = RowOfNumber(list, number)) >= 0; }))
            << "the result list has no row of #" << number;
        list.SelectAll(false);
        list.SetRowSelected(row, true);
        FakeMenuRunner& menus = m_console->Services().menuRunner;
        const size_t shown = menus.shown.size();
        menus.choices = {command};
        list.ShowTimingMenu(ZPoint{-1, -1});
        ASSERT_EQ(menus.shown.size(), shown + 1) << "no menu on the row of #" << number;
        const std::function<const ZMenuItem*(const std::vector<ZMenuItem>&)> find =
            [&](const std::vector<ZMenuItem>& items) -> const ZMenuItem* {
            for (const ZMenuItem& item : items) {
                if (item.command == command && !item.IsPopup()) {
                    return &item;
                }
                if (const ZMenuItem* inner = find(item.items)) {
                    return inner;
                }
            }
            return nullptr;
        };
        const ZMenuItem* offered = find(menus.shown.back());
        ASSERT_NE(offered, nullptr)
            << "the menu of #" << number << " lacks the command " << command;
        EXPECT_TRUE(offered->enabled) << "the menu greys \"" << offered->text << "\"";
    }

    // The race console's view of the run's results from the server, awaited until it holds
    // what `holds` wants; false with what it held then.
    bool AwaitServerResults(const std::function<bool(const ViewRows&)>& holds, std::string& held) {
        // The lines that have come are looked at as the console under test goes on, so that
        // what it sends meanwhile leaves it.
        std::unique_ptr<ViewRows> view;
        const bool arrived = RunUntil([&] {
            view = std::make_unique<ViewRows>("lgView_Results");
            return m_session.Console()
                .Expect(
                    [&](const std::vector<std::string>& words) {
                        return view->Take(words) && holds(*view);
                    },
                    m_resultsMark, std::chrono::milliseconds(0))
                .has_value();
        });
        held = view ? view->Describe() : std::string();
        return arrived;
    }

    static const ViewRows::Row* RowOf(const ViewRows& view, const std::string& number) {
        for (const auto& [id, row] : view.Rows()) {
            if (ViewRows::Value(row, "lgHeader_No") == number) {
                return &row;
            }
        }
        return nullptr;
    }

    static uint32_t PositionOf(const ViewRows& view, const std::string& number) {
        const ViewRows::Row* row = RowOf(view, number);
        const std::string packed = row != nullptr ? ViewRows::Value(*row, "lgHeader_Pos") : "";
        // The view packs the class key into the position's high half.
        return packed.empty() ? 0 : static_cast<uint32_t>(std::stoul(packed)) & 0xFFFF;
    }

    static std::string LapsOf(const ViewRows& view, const std::string& number) {
        const ViewRows::Row* row = RowOf(view, number);
        return row != nullptr ? ViewRows::Value(*row, "lgHeader_Laps") : "";
    }

    // The result status of the competitor at the server, as another console reads it.
    std::string StatusAtTheServer(const std::string& number) {
        const auto words = m_race.Tell("competitors");
        if (!words) {
            return "(no answer)";
        }
        const std::string id = std::to_string(m_race.CompetitorIds().at(number)) + "=";
        for (const std::string& word : *words) {
            if (word.rfind(id, 0) == 0) {
                return word.substr(id.size());
            }
        }
        return "(not in the run)";
    }

    size_t m_resultsMark = 0;
};

// The race: the start with F5, the unknown transponders dealt with as the cars first cross the
// line, two manual passings given (to a competitor of the run, then to a driver of the run's group
// who joins the run with it), a passing corrected, and the finish flag.
TEST_F(TimingEndToEndTest, Race) {
    const TimingRace race(6);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(AddToTheDatabase("88", "Keller"));
    ASSERT_NO_FATAL_FAILURE(PutTheRunInAGroupWithAnotherDriver());
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    const PassingListLatency latency(PassingList());
    const double consoleCpu = CpuSeconds(getpid());
    const double serverCpu = CpuSeconds(m_session.Server().Pid());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(HandleTheUnknownTransponders(race, "88"));
    ASSERT_NO_FATAL_FAILURE(AssignAManualPassing());
    ASSERT_NO_FATAL_FAILURE(AssignAManualPassingToAGroupDriver());
    ASSERT_NO_FATAL_FAILURE(CorrectAPassing());
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.First() + 12; }));
    // The Timing tab lists the appliance's decoder on the finish line that it times, not the
    // finish line waiting for a decoder.
    ASSERT_NE(m_timingPage->GetTimelineList(), nullptr);
    const TimelineItemsModel& timelines = m_timingPage->GetTimelineList()->Model();
    const auto listed = [&](TimelineItemsModel::Kind kind, uint32_t key) {
        return timelines.Find(kind, key, TimingRace::kFinishLine) != nullptr;
    };
    EXPECT_TRUE(RunUntil([&] { return listed(TimelineItemsModel::Kind::kDecoder, 1); }));
    EXPECT_FALSE(listed(TimelineItemsModel::Kind::kTimeline, TimingRace::kFinishLine));
    // The run's name, longer than the narrow run box, is readable: cut with the whole name as
    // the tool tip.
    ASSERT_NE(m_timingPage->GetRunCombo(), nullptr);
    EXPECT_EQ(ComboTextFault(*m_timingPage->GetRunCombo()), "");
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
    std::cout << "[figure] passing reported by the appliance to its row in the console's "
                 "passing list: "
              << latency.Describe() << std::endl;
    ExpectAQuietLog();
}

// The prompts and the corrections of the results in a race with a minimum lap time and a track
// record of a class: a lap below the minimum is deleted with Yes; two laps of #21 beat the
// record of its class in turn, each accepted, with one announcement of the class kept up to
// date. The operator's yellow flag is dragged later in the passing list; after the race #23 is
// set out of the race (DNF, not keeping the place) and #24 given a lap more in the result list.
// The server's results follow each change.
TEST_F(TimingEndToEndTest, PromptsAndResultCorrections) {
    TimingRace::Options options;
    options.laps = 8;
    options.unknownCars = 0;
    options.run = R"({"type": "race", "flags": ["startOnFlag"], "minimumLapTime": 4000000})";
    options.classes = {"Pro", "Club", "Club", "Club", "Club", "Club"};
    // #26 crosses the line again 2.5 s after ending its second lap (its third lap is 6.65 s).
    options.extra = {{5, {2, 2.5}}};
    const TimingRace race(options);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    // #21 alone drives in Pro: its third lap (5.2 s) and then its seventh (5.0 s) beat the
    // record; no other lap of it does.
    ASSERT_NO_FATAL_FAILURE(KeepATrackRecord("Pro", 5'300'000));
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    m_resultsMark = m_session.Console().Mark();
    ASSERT_TRUE(m_race.Tell("view lgView_Results UniqueID=" + std::to_string(m_race.RunId()) +
                            ",ShowDNF=1"));

    // The short lap: "Short lap time detected" with #26's passing; Yes deletes it.
    auto* shortLaps = OperatorDialog<CAcceptPassingDialog>();
    ASSERT_NE(shortLaps, nullptr) << "the timing window has no short-lap dialog";
    uint32_t shortRow = 0;
    ASSERT_TRUE(RunUntilCaseTime(race.Crossing(5, 2) + 2.5));
    ASSERT_TRUE(RunUntil([&] {
        shortRow = shortLaps->GetQueue().GetFront();
        return shortLaps->isVisible() && shortRow != 0;
    })) << "no short lap was put to the operator:"
        << DescribePassings();
    const CRMLapViewRow* shortLap = PassingRow(shortRow);
    ASSERT_NE(shortLap, nullptr);
    EXPECT_EQ(shortLap->GetTransponderNumber(), TimingRace::Transponder(5));
    EXPECT_NEAR(static_cast<double>(shortLap->GetFields().lapTime), 2.5e6, 1e3);
    QTest::mouseClick(
        dynamic_cast<QAbstractButton*>(shortLaps->GetDlgItem(CAcceptPassingDialog::kYesId)),
        Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] {
        const CRMLapViewRow* row = PassingRow(shortRow);
        return row != nullptr && (row->GetFlags() & CRMLapViewRow::kFlagDeleted) != 0;
    })) << "the short lap "
        << shortRow << " is not deleted after Yes" << RaceConsoleRow(shortRow);
    EXPECT_TRUE(RunUntil([&] { return !shortLaps->isVisible(); }))
        << "the short-lap dialog stays with nothing to ask";

    // The records of Pro: each lap asked about in turn, accepted, and written into the record.
    auto* records = OperatorDialog<CAcceptTrackRecordDialog>();
    ASSERT_NE(records, nullptr) << "the timing window has no track record dialog";
    for (const double lapTime : {5.2, 5.0}) {
        uint32_t recordRow = 0;
        ASSERT_TRUE(RunUntilCaseTime(race.Crossing(0, lapTime > 5.1 ? 3 : 7)));
        ASSERT_TRUE(RunUntil([&] {
            recordRow = records->GetQueue().GetFront();
            return records->isVisible() && recordRow != 0;
        })) << "no lap of #21 of "
            << lapTime << " s was offered as Pro's record:" << DescribePassings();
        const CRMLapViewRow* lap = PassingRow(recordRow);
        ASSERT_NE(lap, nullptr);
        EXPECT_EQ(lap->GetTransponderNumber(), TimingRace::Transponder(0));
        EXPECT_NEAR(static_cast<double>(lap->GetFields().lapTime), lapTime * 1e6, 1e3);
        const int64_t lapUs = lap->GetFields().lapTime;
        QTest::mouseClick(
            dynamic_cast<QAbstractButton*>(records->GetDlgItem(CAcceptTrackRecordDialog::kYesId)),
            Qt::LeftButton);
        EXPECT_TRUE(RunUntil([&] {
            const CTrackRecord* record = TrackRecordOf("Pro");
            return record != nullptr && record->GetLapTime() == lapUs;
        })) << "Pro's record is not the lap of "
            << lapTime << " s after Yes";
        EXPECT_TRUE(RunUntil([&] {
            return Announcements() == "\n  \"New Track Record (" +
                                          std::string(lapTime > 5.1 ? "5.200" : "5.000") +
                                          ") for Pro by Alex Berg.\"";
        })) << "the run's announcements after the record of "
            << lapTime << " s:" << Announcements();
    }
    EXPECT_EQ(records->GetQueue().GetCount(), 0u) << "another lap waits as a record";

    // The yellow flag, given during the race, is dragged onto a later passing: it lands a
    // millisecond after it, at the server too.
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F6));
    uint32_t yellow = 0;
    ASSERT_TRUE(RunUntil([&] { return (yellow = FlagRow(kYellow)) != kNoRow; }))
        << "no yellow flag row after F6:" << DescribePassings();
    const int64_t given = PassingRow(yellow)->GetPassingTime();
    uint32_t later = 0;
    ASSERT_TRUE(RunUntil([&] {
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount() && later == 0; ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row->GetKind() == CRMLapViewRow::kKindTransponder &&
                row->GetPassingTime() > given + 2'000'000 && i < list.GetItemCount()) {
                later = row->GetId();
            }
        }
        return later != 0;
    })) << "no passing came two seconds after the yellow flag";
    const int64_t target = PassingRow(later)->GetPassingTime();
    {
        CLapViewListCtrl& list = PassingList();
        int from = -1;
        int onto = -1;
        for (int i = 0; i < list.GetRowCount(); ++i) {
            from = list.GetRowAt(i)->GetId() == yellow ? i : from;
            onto = list.GetRowAt(i)->GetId() == later ? i : onto;
        }
        ASSERT_TRUE(list.CanStartDrag(from)) << "the yellow flag cannot be dragged";
        list.scrollTo(list.model()->index(onto, 1));
        QCoreApplication::processEvents();
        const QPoint over =
            list.viewport()->mapToGlobal(list.visualRect(list.model()->index(onto, 1)).center());
        list.OnDragOver(&list, over.x(), over.y());
        ASSERT_EQ(list.GetDropHighlight(), onto) << "the drop is not over the later passing";
        list.OnDragEnd(&list);
    }
    EXPECT_TRUE(RunUntil([&] {
        const CRMLapViewRow* row = PassingRow(yellow);
        return row != nullptr && row->GetPassingTime() == target + 1000;
    })) << "the yellow flag was not moved after the passing "
        << later << RaceConsoleRow(yellow) << RaceConsoleRow(later);
    // The console shows the move as soon as its own list has it; the server's stored rows may
    // follow a moment later on a busy machine.
    std::string atServer;
    EXPECT_TRUE(RunUntil([&] {
        const auto rows = m_session.Dump(atServer);
        if (!rows) {
            return false;
        }
        std::optional<int64_t> flagAt;
        std::optional<int64_t> passingAt;
        for (const RaceRow& row : *rows) {
            flagAt = row.id == yellow ? row.time : flagAt;
            passingAt = row.id == later ? row.time : passingAt;
        }
        atServer = "flag " + (flagAt ? std::to_string(*flagAt) : std::string("missing")) +
                   ", passing " + (passingAt ? std::to_string(*passingAt) : std::string("missing"));
        return flagAt && passingAt && *flagAt == *passingAt + 1000;
    })) << "the yellow flag was not moved after the passing at the server: " << atServer
        << RaceConsoleRow(yellow) << RaceConsoleRow(later);

    // After the last lap: #23 out of the race, not keeping its place; #24 a lap more.
    ASSERT_TRUE(RunUntilCaseTime(race.End() + 1));
    std::string held;
    ASSERT_TRUE(AwaitServerResults(
        [&](const ViewRows& view) {
            return view.Rows().size() == TimingRace::kKnownCars && LapsOf(view, "24") == "8";
        },
        held))
        << "the server's results after the race:\n"
        << held;
    ASSERT_NO_FATAL_FAILURE(ResultMenuCommand("23", TimingResultMenu::kDnf));
    EXPECT_TRUE(AwaitServerResults(
        [&](const ViewRows& view) { return PositionOf(view, "23") == TimingRace::kKnownCars; },
        held))
        << "#23 is not last in the server's results after DNF:\n"
        << held;
    EXPECT_EQ(StatusAtTheServer("23"), "4");
    ASSERT_NO_FATAL_FAILURE(ResultMenuCommand("24", TimingResultMenu::kAddLap));
    EXPECT_TRUE(AwaitServerResults(
        [&](const ViewRows& view) {
            return LapsOf(view, "24") == "9" && PositionOf(view, "23") == TimingRace::kKnownCars;
        },
        held))
        << "#24 has not a lap more in the server's results:\n"
        << held;
    ExpectAQuietLog();
}

}  // namespace
