// The end of a timed race and its results, with the console against the real timing server as
// the operator has them on the server's own computer (this test program sits beside
// tramox-server, so the console shows its Setup and Timing tabs): the auto-finish prompt near
// the end of a race on time, the finish flag, a photo asked for without a camera, the stop that
// starts the next run of the schedule; then the result page's run result tabs, a merge whose
// rows the operator reorders by dragging, the qualified competitors copied into the next run,
// and the results exported and read back. Every step is an assertion: a failure names what was
// awaited and what arrived, with the transcript of every process and the console's log.
#include "console/app/Main.h"
#include "console/app/ResultFrameWnd.h"
#include "console/app/ResultPage.h"
#include "console/app/ResultPageModel.h"
#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMRunComboBox.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/controls/ResultInfoText.h"
#include "console/events/CopyCompetitorList.h"
#include "console/events/CopyCompetitorsDialog.h"
#include "console/events/CopyCompetitorsModel.h"
#include "console/events/EventTreeCtrl.h"
#include "console/events/RunMergeView.h"
#include "console/timing/AutoFinishDialog.h"
#include "console/timing/AutoFinishModel.h"
#include "console/timing/FinishPhotosDialog.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/MergeResultDialog.h"
#include "console/timing/MergeResultListCtrl.h"
#include "console/timing/PassingDialog.h"
#include "console/timing/PassingFlagButtons.h"
#include "console/timing/PassingInfoListCtrl.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/timing/PassingPhotosDialog.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultsOfLapDialog.h"
#include "console/timing/RunResultDialog.h"
#include "console/timing/RunResultTabs.h"
#include "console/timing/StopRunDialog.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingHeaderModel.h"
#include "console/timing/TimingPage.h"
#include "console/ui/ListExport.h"
#include "console/ui/TasksModel.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelHeaderColumn.h"
#include "console/ui/ZelTasksControl.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/ViewRows.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/ListExportReadBack.h"
#include "tests/integration/console/TimingEndToEnd.h"
#include "tests/integration/console/TimingRace.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A flag row's colour and kind (bits 16-18 and 19-21 of its flags).
constexpr uint32_t kWarmup = 0;
constexpr uint32_t kColourFlag = 0;
constexpr uint32_t kFinishKind = 2;
constexpr uint32_t kStopKind = 3;
// A race on time, 35 s from its green flag; and one whose first three qualify (a position below
// 4).
constexpr char kTimedRace[] =
    R"({"type": "race", "flags": ["startOnFlag"], "finishMethod": "time", "raceTime": "35"})";
constexpr char kQualifyingRace[] =
    R"({"type": "race", "flags": ["startOnFlag"], "qualificationType": 1, "qualificationValue": 4})";

uint32_t ColourOf(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kColourShift) & 7;
}

uint32_t KindOf(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kEventShift) & 7;
}

// The first visible widget of the class, or null: the timing window's operator dialogs and the
// modal dialogs are windows of their own.
template <typename Widget>
Widget* FindShown() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* found = dynamic_cast<Widget*>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

template <typename Widget>
Widget* FindAny() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* found = dynamic_cast<Widget*>(widget)) {
            return found;
        }
    }
    return nullptr;
}

// Acts on a modal dialog of the class once its loop runs, as the operator would; when the
// action leaves it open, every modal dialog is cancelled so that the test goes on.
template <typename Dialog>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(Dialog&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            Dialog* dialog = FindShown<Dialog>();
            if (dialog == nullptr) {
                return;
            }
            m_timer.stop();
            m_answered = true;
            m_act(*dialog);
            if (FindShown<Dialog>() != nullptr) {
                CZelDialog::CancelAllModalDialogs();
            }
        });
        m_timer.start();
    }

    bool Answered() const { return m_answered; }

private:
    std::function<void(Dialog&)> m_act;
    QTimer m_timer;
    bool m_answered = false;
};

class TimingFinishEndToEndTest : public TimingEndToEnd {
protected:
    // Six cars of the run, no unknown transponders, in the run given.
    static TimingRace Race(int laps, const char* run) {
        TimingRace::Options options;
        options.laps = laps;
        options.unknownCars = 0;
        options.run = run;
        return TimingRace(options);
    }

    CRMComm& Comm() const { return *m_console->Main()->GetRMComm(); }

    // A time of day of the server's rows on the case's clock, in microseconds.
    int64_t CaseTimeOf(int64_t serverTime) const {
        return serverTime - m_race.StartUtc() + RaceCaseText::kClockStart;
    }

    CPassingView& Passings() { return Timing().GetFrame().GetPassingView(); }

    // The first row of the passing list that holds, or null.
    const CRMLapViewRow* FindPassing(const std::function<bool(const CRMLapViewRow&)>& wanted) {
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row != nullptr && wanted(*row)) {
                return row;
            }
        }
        return nullptr;
    }

    // The open run's information row as the header reads it, or nothing.
    std::optional<ResultInfoText::Values> RunInfo() {
        CVxView* view = m_timingPage->GetContainer()->GetRunInfoView();
        if (view == nullptr || view->GetVisibleRowCount() == 0) {
            return std::nullopt;
        }
        return ResultInfoText::Values::Read(*view, *view->GetVisibleRow(0));
    }

    // The run of the schedule after the race's: "Final" of the group "Finals" of the race's
    // event, an hour after the race's run, as the operator set the day up.
    void AddTheFinal() {
        CRMComm& comm = Comm();
        CRun* race = comm.FindRun(m_race.RunId());
        ASSERT_NE(race, nullptr);
        const uint32_t eventId = race->GetEventId();
        CModifyEvent* group = comm.NewEvent();
        ASSERT_NE(group, nullptr);
        group->SetEventName("Finals");
        group->SetParentId(eventId);
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        uint32_t groupId = 0;
        ASSERT_TRUE(RunUntil([&] {
            for (Cevent* event = comm.GetFirstEvent(); event != nullptr;
                 event = comm.GetNextEvent()) {
                if (event->GetEventName() == "Finals" && event->GetParentId() == eventId) {
                    groupId = event->GetId();
                }
            }
            return groupId != 0;
        })) << "the server sent no group \"Finals\" back";
        CModifyRun* final = comm.NewRun();
        ASSERT_NE(final, nullptr);
        final->SetRunName("Final");
        final->SetEventId(groupId);
        final->SetType(race->GetType());
        final->SetDateTime(race->GetDateTime() + 3600);
        ASSERT_TRUE(comm.CommitChanges(0, 0));
        ASSERT_TRUE(RunUntil([&] {
            for (CRun* run = comm.GetFirstRun(); run != nullptr; run = comm.GetNextRun()) {
                if (run->GetRunName() == "Final" && run->GetEventId() == groupId) {
                    m_finalId = run->GetId();
                }
            }
            return m_finalId != 0;
        })) << "the server sent no run \"Final\" back";
    }

    // Under 30 s before the race's time is up, the auto-finish prompt stands over the console
    // with the seconds that remain, counting down.
    void SeeTheAutoFinishPrompt() {
        CAutoFinishDialog* prompt = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            prompt = FindShown<CAutoFinishDialog>();
            return prompt != nullptr;
        })) << "no auto-finish prompt; the run information shows "
            << (RunInfo() ? std::to_string(RunInfo()->timeToGoUs) + " us to go"
                          : std::string("no row"));
        const AutoFinishModel::Prompt shown = prompt->GetModel().GetPrompt();
        EXPECT_EQ(shown.kind, AutoFinishModel::Kind::kTime);
        EXPECT_EQ(prompt->windowTitle().toStdString(), "Seconds remaining");
        auto* line = dynamic_cast<QLabel*>(prompt->GetDlgItem(CAutoFinishDialog::kLineId));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), "Prepare for finish on time");
        EXPECT_TRUE(prompt->GetDlgItem(CAutoFinishDialog::kPlusId)->isHidden())
            << "a time prompt offers another lap";
        const auto seconds = [](const std::string& counter) {
            // Seconds only, or m:ss.
            const size_t colon = counter.find(':');
            return colon == std::string::npos ? std::stoi(counter)
                                              : std::stoi(counter.substr(0, colon)) * 60 +
                                                    std::stoi(counter.substr(colon + 1));
        };
        const int first = seconds(shown.counter);
        EXPECT_GT(first, 0);
        EXPECT_LT(first, 30) << "the prompt came with " << shown.counter << " to go";
        EXPECT_TRUE(RunUntil([&] {
            return !prompt->GetModel().GetPrompt().counter.empty() &&
                   seconds(prompt->GetModel().GetPrompt().counter) < first;
        })) << "the prompt's counter stays at "
            << shown.counter;
    }

    // F8 (the finish flag row, the run information row says finished); the header's "To go" no
    // longer counts down: it reads "Finished", or is left out once the server has nothing more
    // to go.
    void FinishAndReadTheHeader() {
        ASSERT_NO_FATAL_FAILURE(GiveTheFinishFlag());
        std::string remaining;
        EXPECT_TRUE(RunUntil([&] {
            const auto info = RunInfo();
            remaining = info ? TimingHeaderModel::Remaining(*info) : "(no row)";
            return remaining.empty() || remaining == "Finished";
        })) << "the header's \"To go\" reads \""
            << remaining << "\" after the finish flag";
    }

    // A photo of a competitor's finish passing asked for in the passing list without a camera
    // client: the passing is selected and loaded into the passing details, the photo windows
    // stay hidden; asked for its information, the details show it without a photo button.
    void AskForAPhoto() {
        const CRMLapViewRow* finish = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            finish = FindPassing([](const CRMLapViewRow& row) {
                return row.GetKind() == CRMLapViewRow::kKindTransponder &&
                       row.GetCompetitorId() >= 0 && KindOf(row) == kFinishKind;
            });
            return finish != nullptr;
        })) << "no competitor's finish passing in the passing list:"
            << DescribePassings();
        const uint32_t rowId = finish->GetId();
        const std::string number = finish->GetCompetitorNumber();
        CPassingDialog* details = FindAny<CPassingDialog>();
        ASSERT_NE(details, nullptr) << "the timing window has no passing details";
        ASSERT_FALSE(details->isVisible());
        CLapViewListCtrl& list = PassingList();
        list.SelectAll(false);
        for (int i = 0; i < list.GetRowCount(); ++i) {
            if (list.GetRowAt(i) != nullptr && list.GetRowAt(i)->GetId() == rowId) {
                ASSERT_TRUE(RunUntil([&] { return i < list.GetItemCount(); }));
                list.SetRowSelected(i, true);
            }
        }
        ASSERT_EQ(list.GetSelectedPassings(), std::vector<uint32_t>{rowId});
        m_console->Services().menuRunner.choices = {PassingMenuBuilder::kShowPassingPhoto};
        list.ShowContextMenuAtCursor();
        EXPECT_TRUE(RunUntil([&] { return details->GetModel().GetShownId() == rowId; }))
            << "the passing details hold the passing " << details->GetModel().GetShownId()
            << ", not the finish passing " << rowId;
        EXPECT_FALSE(details->isVisible()) << "the photo request showed the passing details";
        for (QWidget* photos : {static_cast<QWidget*>(FindAny<CFinishPhotosDialog>()),
                                static_cast<QWidget*>(FindAny<CPassingPhotosDialog>())}) {
            EXPECT_TRUE(photos == nullptr || !photos->isVisible())
                << "a photo window opened without a camera";
        }
        EXPECT_EQ(list.GetSelectedPassings(), std::vector<uint32_t>{rowId})
            << "the photo request's passing is not the one selected";

        m_console->Services().menuRunner.choices = {PassingMenuBuilder::kShowPassingInfo};
        list.ShowContextMenuAtCursor();
        ASSERT_TRUE(RunUntil([&] { return details->isVisible(); }))
            << "the passing details are not shown on request";
        EXPECT_TRUE(details->GetDlgItem(CPassingDialog::kPhotoId)->isHidden())
            << "the passing details offer a photo without a camera";
        const CPassingInfoListCtrl& lines = details->GetList();
        EXPECT_EQ(lines.GetItemText(0, 1), number) << "the number line of the passing details";
        WriteScreenshot(*details, "passing-details");
        details->hide();
    }

    // The stop with "start next run": the operator stops the run with the flag button, ticks
    // the box and takes the run the dialog offers, the Final. The race's run is stopped with a
    // stop row at the server; the Final opens in the Timing tab, running, with a warm-up row at
    // the stop's time.
    void StopAndStartTheNextRun() {
        CRun* race = m_timingPage->GetOpenRun();
        ASSERT_NE(race, nullptr);
        ASSERT_EQ(race->GetId(), m_race.RunId());
        const std::string raceName = race->GetRunName();
        uint32_t offered = 0;
        std::string text;
        ModalAnswer<CStopRunDialog> answer([&](CStopRunDialog& dialog) {
            if (auto* label = dynamic_cast<QLabel*>(dialog.GetDlgItem(CStopRunDialog::kTextId))) {
                text = label->text().toStdString();
            }
            QCheckBox& next = dialog.SelectNext();
            EXPECT_TRUE(next.isEnabled()) << "\"start the next run\" is not offered";
            EXPECT_FALSE(dialog.RunCombo().isEnabled())
                << "the run box is open to a choice before the box is ticked";
            QTest::mouseClick(&next, Qt::LeftButton, {}, QPoint(8, next.height() / 2));
            EXPECT_TRUE(next.isChecked()) << "the click did not tick \"start the next run\"";
            EXPECT_TRUE(dialog.RunCombo().isEnabled()) << "the ticked box leaves the runs closed";
            const int current = dialog.RunCombo().currentIndex();
            offered =
                current >= 0 ? static_cast<uint32_t>(dialog.RunCombo().GetItemData(current)) : 0;
            WriteScreenshot(dialog, "stop-run");
            QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(&Passings().GetFlagButton(PassingFlagButtons::kStop), Qt::LeftButton);
        ASSERT_TRUE(RunUntil([&] { return answer.Answered(); }))
            << "the stop button brought no stop dialog";
        EXPECT_NE(text.find(raceName), std::string::npos)
            << "the stop dialog asks \"" << text << "\" without the run's name " << raceName;
        EXPECT_EQ(offered, m_finalId) << "the run offered after the race's is not the Final";

        CRMComm& comm = Comm();
        EXPECT_TRUE(RunUntil([&] {
            const CRun* open = m_timingPage->GetOpenRun();
            return open != nullptr && open->GetId() == m_finalId;
        })) << "the Timing tab does not show the Final after the stop";
        CRun* final = comm.FindRun(m_finalId);
        ASSERT_NE(final, nullptr);
        EXPECT_TRUE(RunUntil([&] { return final->HasFlag(CBaseRun::kFlagStarted); }))
            << "the Final is not running: its flags are " << final->GetFlags();
        CRMRunComboBox& runs = *m_timingPage->GetRunCombo();
        EXPECT_TRUE(RunUntil([&] {
            return runs.currentIndex() >= 0 &&
                   static_cast<uint32_t>(runs.GetItemData(runs.currentIndex())) == m_finalId;
        })) << "the Timing tab's run box shows "
            << runs.currentText().toStdString() << ", not the Final it times";
        const CRMLapViewRow* warmup = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            warmup = FindPassing([](const CRMLapViewRow& row) {
                return row.IsFlag() && ColourOf(row) == kWarmup && KindOf(row) == kColourFlag;
            });
            return warmup != nullptr;
        })) << "no warm-up row in the Final's passing list:"
            << DescribePassings();
        const int64_t warmupAt = CaseTimeOf(warmup->GetFields().passingTime);

        EXPECT_TRUE(RunUntil([&] {
            CRun* stopped = comm.FindRun(m_race.RunId());
            return stopped != nullptr && stopped->HasFlag(CBaseRun::kFlagStopped);
        })) << "the server does not report the race's run stopped";
        std::string why;
        const auto rows = m_session.Dump(why);
        ASSERT_TRUE(rows) << why;
        const auto stop = std::find_if(rows->begin(), rows->end(), [](const RaceRow& row) {
            return row.kind == CRMLapViewRow::kKindFlag && row.FinishKind() == kStopKind;
        });
        ASSERT_NE(stop, rows->end()) << "the server's lap view of the race holds no stop row";
        ASSERT_TRUE(stop->time.has_value()) << stop->Describe();
        EXPECT_EQ(*stop->time, warmupAt)
            << "the Final's warm-up row is not at the time of the race's stop row "
            << stop->Describe();
    }

    // The result page with the run or merge chosen in its event tree, as the operator clicks it.
    CRunMergeView& ShowInTheResultPage(uint32_t id, bool merge) {
        auto* page = dynamic_cast<CResultPage*>(m_console->ResultPage());
        EXPECT_NE(page, nullptr) << "no result page";
        m_console->ShowPage(page);
        CEventTreeCtrl* tree = nullptr;
        EXPECT_TRUE(RunUntil([&] {
            const QList<CEventTreeCtrl*> trees = page->findChildren<CEventTreeCtrl*>();
            tree = trees.isEmpty() ? nullptr : trees.front();
            return tree != nullptr && tree->FindItem(id) != nullptr;
        })) << "the result page's event tree does not list "
            << id << "; it holds " << TreeTexts(tree) << ", the console's merges " << Merges();
        if (merge) {
            tree->SelectMerge(id);
        } else {
            tree->SelectRun(id);
        }
        auto* view = dynamic_cast<CRunMergeView*>(page->GetFrame()->GetView());
        EXPECT_NE(view, nullptr) << "the result page shows no run and merge view";
        return *view;
    }

    static std::string TreeTexts(const QTreeWidget* tree) {
        std::string text;
        if (tree != nullptr) {
            for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it != nullptr; ++it) {
                text += " [" + (*it)->text(0).toStdString() + "]";
            }
        }
        return text.empty() ? " (nothing)" : text;
    }

    std::string Merges() {
        std::string text;
        for (CMerge* merge = Comm().GetFirstMerge(); merge != nullptr;
             merge = Comm().GetNextMerge()) {
            text += " " + std::to_string(merge->GetId()) + " \"" + merge->GetName() +
                    "\" of event " + std::to_string(merge->GetEventId()) + " flags " +
                    std::to_string(merge->GetFlags());
        }
        return text.empty() ? " (none)" : text;
    }

    std::string MergeRows(uint32_t mergeId) {
        std::string text;
        if (CMerge* merge = Comm().FindMerge(mergeId)) {
            CObjectVector<CBaseMergeRow>& rows = merge->GetRowOrder();
            for (size_t i = 0; i < rows.GetCount(); ++i) {
                text += " " + std::to_string(rows.GetAt(i)->GetRowKey()) + "@" +
                        std::to_string(rows.GetAt(i)->GetPosition());
            }
        }
        return text.empty() ? " (none)" : text;
    }

    static std::string ListRowIds(const CRMListCtrl& list) {
        std::string text;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            text += " " + std::to_string(list.GetItemRecordID(row));
        }
        return text.empty() ? " (none)" : text;
    }

    // The rows of a server's view as another client (the race console) reads them once they
    // satisfy the condition, or as they stand after the time-out.
    ViewRows ServerView(const std::string& name, const std::string& parameters,
                        const std::function<bool(const ViewRows&)>& done) {
        const size_t mark = m_session.Console().Mark();
        ViewRows rows(name);
        EXPECT_TRUE(m_race.Tell("view " + name + " " + parameters));
        EXPECT_TRUE(RunUntil([&] {
            rows = ViewRows(name);
            m_session.Console().Expect(
                [&](const std::vector<std::string>& words) {
                    rows.Take(words);
                    return false;
                },
                mark, std::chrono::milliseconds(0));
            return done(rows);
        })) << name
            << " at the server:\n"
            << rows.Describe();
        EXPECT_TRUE(m_race.Tell("unview " + name));
        return rows;
    }

    // The server's rows of the view in the order of a number column, each as the values of the
    // keys.
    static std::vector<std::vector<std::string>> Ordered(const ViewRows& rows,
                                                         const std::string& orderKey,
                                                         const std::vector<std::string>& keys) {
        std::vector<std::pair<int, std::vector<std::string>>> ordered;
        for (const auto& [id, row] : rows.Rows()) {
            std::vector<std::string> values;
            for (const std::string& key : keys) {
                values.push_back(ViewRows::Value(row, key));
            }
            const std::string order = ViewRows::Value(row, orderKey);
            ordered.emplace_back(order.empty() ? 0 : std::stoi(order), values);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::vector<std::string>> values;
        for (auto& entry : ordered) {
            values.push_back(std::move(entry.second));
        }
        return values;
    }

    // The list's cells of the columns of the keys, row by row in list order.
    static std::vector<std::vector<std::string>> ListCells(const CRMListCtrl& list,
                                                           const std::vector<std::string>& keys) {
        std::vector<int> columns;
        for (const std::string& key : keys) {
            int found = -1;
            for (int column = 0; column < list.GetColumnCount(); ++column) {
                const CZelHeaderColumn* definition =
                    list.Columns().FindColumn(list.GetHeaderItemData(column));
                if (definition != nullptr && definition->m_internalName == key) {
                    found = column;
                }
            }
            columns.push_back(found);
        }
        std::vector<std::vector<std::string>> cells;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::vector<std::string> values;
            for (const int column : columns) {
                values.push_back(column >= 0 ? list.GetItemText(row, column) : "(no column)");
            }
            cells.push_back(values);
        }
        return cells;
    }

    static std::string Describe(const std::vector<std::vector<std::string>>& rows) {
        std::string text;
        for (const auto& row : rows) {
            text += "\n ";
            for (const std::string& value : row) {
                text += " " + value;
            }
        }
        return text.empty() ? "\n  (no rows)" : text;
    }

    // A click on the tab of the kind in the run result window's tab row.
    void ClickTab(CRunResultDialog& window, int32_t kind) {
        const std::vector<int32_t> kinds = window.GetTabKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        ASSERT_NE(at, kinds.end()) << "no tab of the kind " << kind;
        CUTF8TabCtrl& tabs = window.GetTabControl();
        const int index = static_cast<int>(at - kinds.begin());
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(index).center());
    }

    // A click on a task of a task pane, as the operator points at it and clicks.
    static void ClickTask(CZelTasksControl& pane, uint32_t command) {
        const TasksModel::Task* task = pane.Tasks().FindTask(command);
        ASSERT_NE(task, nullptr) << "no task " << command;
        ASSERT_TRUE(task->enabled) << "the task " << task->caption << " is disabled";
        const QPoint at((task->link.left + task->link.right) / 2,
                        (task->link.top + task->link.bottom) / 2);
        // The pane follows the pointer without a button held: the move goes to it.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(pane.mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &move);
        ASSERT_EQ(pane.Tasks().GetHotTask(), task)
            << "the pointer at " << at.x() << "," << at.y() << " of the pane (" << pane.width()
            << " x " << pane.height() << ", shown " << pane.isVisible() << ") is not on "
            << task->caption;
        QTest::mouseClick(&pane, Qt::LeftButton, {}, at);
    }

    // The list written as CSV, TXT, HTML (through the export's file dialog, scripted) and XML,
    // each file read back by its own rules: the list's header and rows, in its order.
    void ExportAndReadBack(const CRMListCtrl& list, const std::string& name) {
        ExpectListExportsReadBack(list, m_console->Frame(), m_console->Services().fileDialog,
                                  m_consoleData.Path() / "exports", name,
                                  {name, "Export results", "Tramox", "Results", "Finish", name});
    }

    uint32_t m_finalId = 0;
};

// The end of the race: the auto-finish prompt, the finish flag, a photo without a camera, and the
// stop that starts the Final.
TEST_F(TimingFinishEndToEndTest, End) {
    const TimingRace race = Race(4, kTimedRace);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(AddTheFinal());
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    ASSERT_NO_FATAL_FAILURE(SeeTheAutoFinishPrompt());
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.First() + 11; }));
    ASSERT_NO_FATAL_FAILURE(FinishAndReadTheHeader());
    ASSERT_NO_FATAL_FAILURE(AskForAPhoto());
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.End() + 1; }));
    ASSERT_NO_FATAL_FAILURE(StopAndStartTheNextRun());
    ExpectAQuietLog();
}

// The results, the race started by the race console and raced to its end without the operator.
class TimingResultsEndToEndTest : public TimingFinishEndToEndTest {
protected:
    void SetUp() override {}

    // The run result window of the result page: its tabs are the run's, each shows its list, the
    // results as the server ranks them; the results exported and read back.
    void LookAtTheRunResults() {
        const uint32_t runId = m_race.RunId();
        CRunMergeView& view = ShowInTheResultPage(runId, false);
        CRunResultDialog& window = view.GetRunWindow();
        ASSERT_TRUE(RunUntil([&] {
            return view.IsRunShown() && window.GetRun() != nullptr &&
                   window.GetRun()->GetId() == runId;
        })) << "the result page does not show the race's run";
        // A race on a track without pits and sections, one transponder per car.
        EXPECT_EQ(window.GetTabKinds(), (std::vector<int32_t>{1, 2, 5, 3, 6, 10}))
            << "the run result window's tabs";
        EXPECT_EQ(window.GetSelectedTabKind(), RunResultTabs::kResults);

        const std::string unique = "UniqueID=" + std::to_string(runId);
        const ViewRows results = ServerView("lgView_Results", unique, [](const ViewRows& rows) {
            return rows.Rows().size() == TimingRace::kKnownCars;
        });
        const auto ranked = Ordered(results, "lgHeader_Pos", {"lgHeader_No"});
        CRMRunResultListCtrl& list = window.GetRunResultList();
        EXPECT_TRUE(RunUntil([&] { return ListCells(list, {"lgHeader_No"}) == ranked; }))
            << "the results tab's numbers:" << Describe(ListCells(list, {"lgHeader_No"}))
            << "\nthe server's ranking:" << Describe(ranked);
        WriteScreenshot(*m_console->Frame(), "run-result");
        ASSERT_NO_FATAL_FAILURE(ExportAndReadBack(list, "run-results"));

        // Results by class: the same cars (all of one class).
        ASSERT_NO_FATAL_FAILURE(ClickTab(window, RunResultTabs::kResultsByClass));
        EXPECT_TRUE(RunUntil([&] {
            auto numbers = ListCells(list, {"lgHeader_No"});
            auto server = ranked;
            std::sort(numbers.begin(), numbers.end());
            std::sort(server.begin(), server.end());
            return window.GetCurrentKind() == RunResultTabs::kResultsByClass && numbers == server;
        })) << "the results by class:"
            << Describe(ListCells(list, {"lgHeader_No"}));

        // The reports: the flags as the server's lap view holds them, the leaders, the results
        // of the second lap (asked for) of every car, and the run's one information row.
        std::string why;
        const auto rows = m_session.Dump(why);
        ASSERT_TRUE(rows) << why;
        const size_t flags =
            static_cast<size_t>(std::count_if(rows->begin(), rows->end(), [](const RaceRow& row) {
                return row.kind == CRMLapViewRow::kKindFlag;
            }));
        CRMReportListCtrl& report = window.GetReportList();
        struct Report {
            int32_t kind;
            std::function<bool(int)> rows;
            const char* what;
        };
        const Report reports[] = {
            {5, [&](int count) { return count == static_cast<int>(flags); }, "the flags"},
            {3, [](int count) { return count >= 1; }, "at least the first leader"},
            {6, [](int count) { return count == static_cast<int>(TimingRace::kKnownCars); },
             "every car on its second lap"},
            {10, [](int count) { return count == 1; }, "one row"},
        };
        for (const Report& shown : reports) {
            SCOPED_TRACE("report " + std::to_string(shown.kind));
            ModalAnswer<CResultsOfLapDialog> lap([](CResultsOfLapDialog& dialog) {
                auto* box =
                    dynamic_cast<QAbstractSpinBox*>(dialog.GetDlgItem(CResultsOfLapDialog::kLapId));
                ASSERT_NE(box, nullptr);
                box->selectAll();
                QTest::keyClicks(box, "2");
                QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
            });
            ASSERT_NO_FATAL_FAILURE(ClickTab(window, shown.kind));
            EXPECT_EQ(lap.Answered(), shown.kind == 6) << "the lap question";
            EXPECT_TRUE(RunUntil([&] {
                return window.GetCurrentKind() == shown.kind && report.isVisible() &&
                       report.GetView() != nullptr && !report.GetView()->IsWaiting() &&
                       shown.rows(report.GetItemCount());
            })) << "the report does not show "
                << shown.what << ": " << report.GetItemCount() << " rows (" << flags
                << " flag rows at the server)";
        }
        ASSERT_NO_FATAL_FAILURE(ClickTab(window, RunResultTabs::kResults));
        EXPECT_TRUE(RunUntil([&] { return ListCells(list, {"lgHeader_No"}) == ranked; }));
    }

    // The race merge of the run in the result page: the operator drags its fifth row to the
    // second place, says Yes, and the server's merged result has the rows renumbered, as the
    // list shows and its export reads.
    void MoveAMergeRow(uint32_t mergeId) {
        CRunMergeView& view = ShowInTheResultPage(mergeId, true);
        ASSERT_TRUE(RunUntil([&] { return view.IsMergeShown() && view.GetMergeWindow(); }))
            << "the result page does not show the merge";
        CMergeResultListCtrl& list = view.GetMergeWindow()->GetList();
        const std::string unique = "UniqueID=" + std::to_string(mergeId);
        const auto all = [](const ViewRows& rows) {
            return rows.Rows().size() == TimingRace::kKnownCars;
        };
        const auto before = Ordered(ServerView("lgView_MergeResults", unique, all), "lgHeader_Pos",
                                    {"lgHeader_No"});
        ASSERT_EQ(before.size(), TimingRace::kKnownCars);
        ASSERT_TRUE(RunUntil([&] {
            return list.GetItemCount() == static_cast<int>(TimingRace::kKnownCars) &&
                   ListCells(list, {"lgHeader_No"}) == before;
        })) << "the merge list:"
            << Describe(ListCells(list, {"lgHeader_No"})) << "\nthe server's:" << Describe(before);
        auto moved = before;
        std::rotate(moved.begin() + 1, moved.begin() + 4, moved.begin() + 5);

        m_console->Services().messageBox.answers.push_back(IDYES);
        const auto rowCentre = [&](int row) {
            return list.visualRect(list.model()->index(row, 1)).center();
        };
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, rowCentre(4));
        QTest::mouseMove(list.viewport(), rowCentre(4) + QPoint(30, 2));
        ASSERT_TRUE(list.IsDragging()) << "the drag of the fifth row did not start";
        QTest::mouseMove(list.viewport(), rowCentre(1));
        QWidget* under = QApplication::widgetAt(list.viewport()->mapToGlobal(rowCentre(1)));
        const std::string over =
            std::string(under != nullptr ? under->metaObject()->className() : "nothing") + " " +
            (under != nullptr ? under->objectName().toStdString() : "") + ", drop row " +
            std::to_string(list.GetDropHighlight());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, rowCentre(1));
        ASSERT_FALSE(m_console->Services().messageBox.shown.empty())
            << "no question before the move; the merge's rows at the console:" << MergeRows(mergeId)
            << "; the list's rows:" << ListRowIds(list) << "; under the mouse " << over;
        EXPECT_NE(m_console->Services().messageBox.shown.back().text.find("to position 2"),
                  std::string::npos)
            << m_console->Services().messageBox.shown.back().text;
        const auto after =
            Ordered(ServerView("lgView_MergeResults", unique,
                               [&](const ViewRows& rows) {
                                   return all(rows) &&
                                          Ordered(rows, "lgHeader_Pos", {"lgHeader_No"}) == moved;
                               }),
                    "lgHeader_Pos", {"lgHeader_No"});
        EXPECT_EQ(after, moved) << "the server's merged result after the move";
        EXPECT_TRUE(RunUntil([&] { return ListCells(list, {"lgHeader_No"}) == moved; }))
            << "the merge list after the move:" << Describe(ListCells(list, {"lgHeader_No"}));
        ASSERT_NO_FATAL_FAILURE(ExportAndReadBack(list, "merge-results"));
    }

    // "Copy to Run" of the result page on the race's run: the operator selects the qualified,
    // chooses the Final and copies; the server stores the first three of the race in the Final.
    void CopyTheQualifiedToTheFinal() {
        const uint32_t runId = m_race.RunId();
        CRunMergeView& view = ShowInTheResultPage(runId, false);
        ASSERT_TRUE(RunUntil([&] {
            return view.IsRunShown() && view.GetRunWindow().GetRun() != nullptr &&
                   view.GetRunWindow().GetRun()->GetId() == runId;
        }));
        const auto ranked = Ordered(
            ServerView(
                "lgView_Results", "UniqueID=" + std::to_string(runId),
                [](const ViewRows& rows) { return rows.Rows().size() == TimingRace::kKnownCars; }),
            "lgHeader_Pos", {"lgHeader_No"});
        ASSERT_EQ(ranked.size(), TimingRace::kKnownCars);
        std::vector<std::string> qualified;
        for (size_t i = 0; i < 3; ++i) {
            qualified.push_back(ranked[i][0]);
        }
        std::vector<std::string> marked;
        std::string rows;
        int task = 0;
        ModalAnswer<CCopyCompetitorsDialog> copy([&](CCopyCompetitorsDialog& dialog) {
            ASSERT_TRUE(RunUntil([&] {
                return dialog.List().GetItemCount() == static_cast<int>(TimingRace::kKnownCars);
            })) << "the copy window lists "
                << dialog.List().GetItemCount() << " results";
            ASSERT_NO_FATAL_FAILURE(
                ClickTask(dialog.Tasks(), CopyCompetitorsModel::kSelectQualified));
            // The pane posts its command to the window.
            EXPECT_TRUE(RunUntil([&] {
                return dialog.Model()->CurrentTask() == CopyCompetitorsModel::kSelectQualified;
            })) << "the click on \"Select qualified\" did not reach the window";
            for (const uint32_t id : dialog.Model()->Marked()) {
                const CBaseCompetitor* competitor = Comm().FindCompetitor(runId, id);
                marked.push_back(competitor != nullptr ? competitor->GetNumber()
                                                       : "(id " + std::to_string(id) + ")");
            }
            for (const CopyCompetitorsModel::Row& row : dialog.Model()->Rows()) {
                rows += " " + std::to_string(row.id) + ":" + std::to_string(row.flags);
            }
            task = dialog.Model()->CurrentTask();
            CUTF8ComboBoxEx& targets = dialog.TargetBox();
            int final = -1;
            for (int i = 0; i < targets.count(); ++i) {
                if (static_cast<uint32_t>(targets.GetItemData(i)) == m_finalId) {
                    final = i;
                }
            }
            ASSERT_GE(final, 0) << "the copy window does not offer the Final";
            targets.setCurrentIndex(final);
            emit targets.activated(final);
            // Until the Final's competitors are held the copy only asks for them, and the
            // operator presses OK again, for as long as the test waits for anything.
            const auto giveUp = std::chrono::steady_clock::now() + ConsoleUnderTest::Wait();
            while (dialog.isVisible() && std::chrono::steady_clock::now() < giveUp) {
                QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                ConsoleUnderTest::RunUntil([&] { return !dialog.isVisible(); },
                                           std::chrono::seconds(2));
            }
            EXPECT_FALSE(dialog.isVisible()) << "the copy window stayed open after OK";
        });
        ClickTask(*dynamic_cast<CResultPage*>(m_console->ResultPage())->Tasks(),
                  ResultPageModel::kCopyToRun);
        ASSERT_TRUE(RunUntil([&] { return copy.Answered(); })) << "no copy window";
        std::sort(marked.begin(), marked.end());
        auto first3 = qualified;
        std::sort(first3.begin(), first3.end());
        EXPECT_EQ(marked, first3) << "the qualified rows marked; the rows (id:flags)" << rows
                                  << ", the task " << task;

        StoredDataReader reader(m_session, m_readerData.Path(), m_discovery.Port());
        std::string why;
        std::vector<std::string> stored;
        ASSERT_TRUE(RunUntil([&] {
            const auto data = reader.Read(why);
            stored.clear();
            if (data) {
                for (const std::string& key : data->Keys("competitor", std::to_string(m_finalId))) {
                    stored.push_back(data->Get("competitor", key, "number").value_or("?"));
                }
            }
            std::sort(stored.begin(), stored.end());
            return stored == first3;
        })) << "the server stores the Final's competitors";
    }

    TempDir m_readerData;
};

TEST_F(TimingResultsEndToEndTest, Results) {
    const TimingRace race = Race(3, kQualifyingRace);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(AddTheFinal());
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return CaseTime() >= race.End() + 1; },
                                           3 * ConsoleUnderTest::Wait()));
    ASSERT_TRUE(m_race.Tell("merge"));
    uint32_t mergeId = 0;
    ASSERT_TRUE(RunUntil([&] {
        for (CMerge* merge = Comm().GetFirstMerge(); merge != nullptr;
             merge = Comm().GetNextMerge()) {
            mergeId = merge->GetId();
        }
        return mergeId != 0;
    })) << "the console holds no merge";
    ASSERT_NO_FATAL_FAILURE(LookAtTheRunResults());
    ASSERT_NO_FATAL_FAILURE(MoveAMergeRow(mergeId));
    ASSERT_NO_FATAL_FAILURE(CopyTheQualifiedToTheFinal());
    ExpectAQuietLog();
}

}  // namespace
