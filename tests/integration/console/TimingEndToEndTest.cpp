// An operator times a race with the console against the real timing server: the console runs in
// this process as tramox-console runs it on the server's own computer (this test program sits
// beside tramox-server, so the console counts the server as local and shows its Setup and Timing
// tabs), offscreen, with its keys going through its key hook as the operator's keyboard does.
// The simulated appliance plays eight cars, two of them with transponders no competitor holds;
// the race console sets the race up and the operator starts it. Every step is an assertion: a
// failure names what was awaited and what arrived, with the transcript of every process and the
// console's log. The screenshots are for looking at.
#include "console/app/ConsoleApp.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMCommImages.h"
#include "console/controls/RMRunComboBox.h"
#include "console/controls/ResultInfoText.h"
#include "console/setup/SystemSetupPage.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/AssignPassingModel.h"
#include "console/timing/LapRowIdQueue.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/timing/PassingView.h"
#include "console/timing/RelatedCompetitorListCtrl.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingPage.h"
#include "console/timing/UnrelatedActionList.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/UTF8TreeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelHeaderColumn.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/foundation/Package.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFinishLine = 257;
constexpr uint32_t kGreen = 1;
// The finish kind of a flag row's event bits.
constexpr uint32_t kFinishFlag = 2;

// The race: ten cars on one finish line, each lap between 5 and 8 s. The first six are the
// run's competitors; the last four carry transponders no competitor of the run holds. The cars
// first cross the line well after the console is up, so that the operator starts the run before
// them.
class TimingRace {
public:
    static constexpr size_t kCars = 10;
    static constexpr size_t kKnownCars = 6;

    explicit TimingRace(int laps) {
        m_case.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
            .Run(R"({"flags": ["startOnFlag"]})")
            .Settings(R"({"transponderusage": 0})");
        for (size_t car = 0; car < kKnownCars; ++car) {
            static const char* const kNames[] = {"Berg", "Cole", "Dorn", "Eck", "Falk", "Gray"};
            m_case.Competitor(static_cast<uint32_t>(car + 1), Number(car), Transponder(car), "",
                              "Alex", kNames[car], "R" + Number(car));
        }
        m_first = 2 * LiveRace::Lead();
        for (size_t car = 0; car < kCars; ++car) {
            double at = m_first + 0.15 * static_cast<double>(car);
            for (int lap = 0; lap <= laps; ++lap) {
                if (lap > 0) {
                    at += 5.0 + 0.25 * static_cast<double>(car) +
                          0.2 * static_cast<double>((car * 3 + static_cast<size_t>(lap) * 5) % 7);
                }
                m_case.Passing(at, Transponder(car), kFinishLine);
                m_end = std::max(m_end, at);
            }
        }
    }

    const RaceCaseText& Case() const { return m_case; }
    // The first crossing of the line, and the last, in seconds of the case's clock.
    double First() const { return m_first; }
    double End() const { return m_end; }
    static std::string Number(size_t car) { return std::to_string(21 + car); }
    static uint32_t Transponder(size_t car) { return 8001 + static_cast<uint32_t>(car); }

private:
    RaceCaseText m_case{"timing"};
    double m_first = 0;
    double m_end = 0;
};

class TimingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { m_race.LeaveTheStartToTheOperator(); }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
            if (m_console) {
                std::cerr << "--- console under test\n" << m_console->Log();
            }
        }
        m_console.reset();
    }

    // The race set up at the server with its run not started, and the console started against
    // it with both its pages built; the console must take the server for one of its own
    // computer and show the tabs a console there shows.
    void BeginRace(const TimingRace& race) {
        ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, kFinishLine}}));
        m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                       m_discovery.Port());
        // The race's event has no groups: the operator cancels the group wizard.
        m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
        m_groupWizard->whileShown = [] { CZelDialog::CancelAllModalDialogs(); };
        std::string why;
        ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
        ASSERT_TRUE(m_console->WaitForPages(why)) << why;
        ASSERT_NE(CPackage::Current(), nullptr);
        ASSERT_FALSE(CPackage::Current()->IsRemote())
            << "the console counts the server on its own computer as remote; its program folder "
            << CPackage::Current()->GetPath(0) << " holds "
            << (std::filesystem::exists(CPackage::Current()->GetPath(0) +
                                        CPackage::Current()->GetServerFileName())
                    ? "the server program"
                    : "no server program");
        ASSERT_NE(FindPage<CSystemSetupPage>(), nullptr) << "no Setup tab among " << Tabs();
        m_timingPage = FindPage<CTimingPage>();
        ASSERT_NE(m_timingPage, nullptr) << "no Timing tab among " << Tabs();
    }

    template <typename Page>
    Page* FindPage() const {
        for (size_t i = 0; i < m_console->PageCount(); ++i) {
            if (auto* page = dynamic_cast<Page*>(m_console->Page(i))) {
                return page;
            }
        }
        return nullptr;
    }

    // The window's tabs by their captions, for failure reports.
    std::string Tabs() const {
        std::string tabs;
        for (size_t i = 0; i < m_console->PageCount(); ++i) {
            CFrameLibraryPage* page = m_console->Page(i);
            tabs += (tabs.empty() ? "" : ", ") + (page != nullptr ? page->GetCaption() : "?");
        }
        return "{" + tabs + "}";
    }

    // The case's clock now, in seconds.
    double CaseTime() const {
        return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6;
    }

    bool RunUntil(const std::function<bool()>& condition) {
        return ConsoleUnderTest::RunUntil(condition, ConsoleUnderTest::Wait());
    }

    // A key the operator presses with the console's main window active: it reaches the window
    // and so the console's key hook, as the keyboard's do.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* window = m_console->Frame()->windowHandle();
        ASSERT_NE(window, nullptr) << "the main frame has no window";
        QTest::keyClick(window, key, modifiers);
    }

    // The operator picks the run in the timing tab's run box, as the box's list does.
    void PickRun(uint32_t runId) {
        CRMRunComboBox& runs = *m_timingPage->GetRunCombo();
        int line = -1;
        ASSERT_TRUE(RunUntil([&] {
            for (int i = 0; i < runs.count(); ++i) {
                if (static_cast<uint32_t>(runs.GetItemData(i)) == runId) {
                    line = i;
                }
            }
            return line >= 0;
        })) << "the run box of the Timing tab does not list the run "
            << runId << " among its " << runs.count() << " lines";
        runs.setCurrentIndex(line);
        emit runs.activated(line);
        CRun* open = m_timingPage->GetOpenRun();
        ASSERT_NE(open, nullptr) << "no run is open after the run was picked";
        ASSERT_EQ(open->GetId(), runId) << "the open run is " << open->GetRunName();
    }

    CTimingDialog& Timing() { return m_timingPage->GetContainer()->GetDialog(); }
    CLapViewListCtrl& PassingList() { return Timing().GetFrame().GetPassingView().GetList(); }

    // The passing list's rows as the operator reads them, for failure reports.
    std::string DescribePassings() {
        CLapViewListCtrl& list = PassingList();
        std::string text;
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row == nullptr) {
                continue;
            }
            text += "\n  row " + std::to_string(row->GetId()) + " kind " +
                    std::to_string(row->GetKind()) + " flags " + std::to_string(row->GetFlags()) +
                    " #" + row->GetCompetitorNumber() + " transponder " +
                    std::to_string(row->GetTransponderNumber());
        }
        return text.empty() ? "\n  (no rows)" : text;
    }

    // The elapsed time of the open run's information row, or nothing.
    int64_t Elapsed() {
        CVxView* view = m_timingPage->GetContainer()->GetRunInfoView();
        if (view == nullptr || view->GetVisibleRowCount() == 0) {
            return ResultInfoText::kNoTime;
        }
        return ResultInfoText::Values::Read(*view, *view->GetVisibleRow(0)).elapsedUs;
    }

    // What no console logs while it times a race: a message its client leaves unread, a missing
    // picture or window template, a file it cannot load, an error.
    void ExpectAQuietLog() {
        const std::string log = m_console->Log();
        for (const char* fault :
             {"not implemented", "resource missing", "Unable to load", "Error"}) {
            EXPECT_EQ(log.find(fault), std::string::npos)
                << "the console logged \"" << fault << "\"\n"
                << log;
        }
    }

    void WriteScreenshot(QWidget& window, const std::string& name) {
        QCoreApplication::processEvents();
        const std::string path = Screenshot::Write(window, "e2e06", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    // The start: the operator picks the race's run on the Timing tab and presses F5. The header
    // shows the run running, a green flag row heads the passing list, the elapsed time moves,
    // and the button that switches to the current run is hidden.
    void StartTheRun(const TimingRace& race) {
        m_console->ShowPage(m_timingPage);
        ASSERT_NO_FATAL_FAILURE(PickRun(m_race.RunId()));
        CRun* run = m_timingPage->GetOpenRun();
        ASSERT_FALSE(run->HasFlag(CBaseRun::kFlagStarted)) << "the run runs before the start";
        const int resting = CRMCommImages::GetRunImageIndex(*run);

        ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F5));
        const double pressed = CaseTime();
        ASSERT_LT(pressed, race.First())
            << "the console was ready only after the cars had started crossing the line";
        ASSERT_TRUE(RunUntil([&] { return run->HasFlag(CBaseRun::kFlagStarted); }))
            << "the run is not running after F5: its flags are " << run->GetFlags();
        EXPECT_EQ(CRMCommImages::GetRunImageIndex(*run), resting + CRMCommImages::kRunningOffset)
            << "the header's picture of the run is not the running one";
        const auto greenRow = [&] {
            CLapViewListCtrl& list = PassingList();
            for (int i = 0; i < list.GetRowCount(); ++i) {
                const CRMLapViewRow* row = list.GetRowAt(i);
                if (row != nullptr && row->IsFlag() &&
                    ((row->GetFlags() >> CRMLapViewRow::kColourShift) & 7) == kGreen) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(RunUntil(greenRow))
            << "no green flag row in the passing list:" << DescribePassings();
        int64_t first = ResultInfoText::kNoTime;
        EXPECT_TRUE(RunUntil([&] {
            first = Elapsed();
            return first != ResultInfoText::kNoTime;
        })) << "the header shows no elapsed time";
        EXPECT_TRUE(RunUntil([&] {
            const int64_t now = Elapsed();
            return now != ResultInfoText::kNoTime && now > first;
        })) << "the elapsed time stays at "
            << first << " us";
        EXPECT_TRUE(m_timingPage->GetCurrentRunButton()->isHidden())
            << "the current-run button is shown while the open run runs";
    }

    // A competitor of the competitor database, kept there before the race (as a club keeps its
    // drivers). The console keeps no list of the database open: the server has it once the
    // dialog's database tab shows it.
    void AddToTheDatabase(const std::string& number, const std::string& lastName) {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        CModifyCompetitor* competitor = comm.NewCompetitor(UnrelatedQueue::kDatabase);
        ASSERT_NE(competitor, nullptr) << "the console's store holds no competitor database";
        competitor->SetNumber(number);
        competitor->SetFirstName("Dana");
        competitor->SetLastName(lastName);
        competitor->SetRegistration("DB" + number);
        ASSERT_TRUE(comm.CommitChanges(0, 0));
    }

    // The list's row whose number cell holds the number, or -1.
    static int RowOfNumber(CZelListCtrl& list, const std::string& number) {
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            const CZelHeaderColumn* definition =
                list.Columns().FindColumn(list.GetHeaderItemData(column));
            if (definition == nullptr || definition->m_internalName != "lgHeader_No") {
                continue;
            }
            for (int row = 0; row < list.GetItemCount(); ++row) {
                if (list.GetItemText(row, column) == number) {
                    return row;
                }
            }
        }
        return -1;
    }

    // The run's competitor that holds the transponder, or null.
    CBaseCompetitor* HolderOf(uint32_t transponder) {
        return m_console->Main()->GetRMComm()->FindCompetitorByTransponder(m_race.RunId(),
                                                                           transponder);
    }

    // The row of the run's lap view as the race console holds it, for failure reports.
    std::string RaceConsoleRow(uint32_t rowId) {
        std::string why;
        const auto rows = m_session.Dump(why);
        if (!rows) {
            return "\nthe race console's lap view could not be read: " + why;
        }
        for (const RaceRow& row : *rows) {
            if (row.id == rowId) {
                return "\nat the race console: " + row.Describe();
            }
        }
        return "\nthe race console's lap view lacks the row " + std::to_string(rowId);
    }

    // The message boxes the console showed the operator, for failure reports.
    std::string Told() const {
        std::string text;
        for (const FakeMessageBox::Shown& box : m_console->Services().messageBox.shown) {
            text += "\n  \"" + box.caption + "\": " + box.text;
        }
        return text.empty() ? "; no message box was shown" : "; message boxes:" + text;
    }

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
    void HandleTheUnknownTransponders(const std::string& databaseNumber) {
        CUnrelatedDialog* dialog = Timing().GetManager().GetUnrelatedDialog();
        ASSERT_NE(dialog, nullptr) << "the timing window has no unrelated-transponder dialog";
        const size_t unknown = TimingRace::kCars - TimingRace::kKnownCars;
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

    // F8 once the leader is some laps in: a finish flag row in the passing list, and the run's
    // information row, which the header shows, says the run is finished.
    void GiveTheFinishFlag() {
        ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F8));
        const auto finishRow = [&] {
            CLapViewListCtrl& list = PassingList();
            for (int i = 0; i < list.GetRowCount(); ++i) {
                const CRMLapViewRow* row = list.GetRowAt(i);
                if (row != nullptr && row->IsFlag() &&
                    ((row->GetFlags() >> CRMLapViewRow::kEventShift) & 7) == kFinishFlag) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(RunUntil(finishRow))
            << "no finish flag row in the passing list after F8:" << DescribePassings();
        uint32_t special = 0;
        EXPECT_TRUE(RunUntil([&] {
            CVxView* view = m_timingPage->GetContainer()->GetRunInfoView();
            if (view == nullptr || view->GetVisibleRowCount() == 0) {
                return false;
            }
            special = ResultInfoText::Values::Read(*view, *view->GetVisibleRow(0)).flagSpecial;
            return special == ResultInfoText::kSpecialFinished;
        })) << "the run's information row shows the flag state "
            << special << ", not finished";
    }

    // The passing list's row of the id, or null.
    const CRMLapViewRow* PassingRow(uint32_t rowId) {
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row != nullptr && row->GetId() == rowId) {
                return row;
            }
        }
        return nullptr;
    }

    // Selects the passing list's row of the id alone, as a click on it does.
    void SelectPassing(uint32_t rowId) {
        CLapViewListCtrl& list = PassingList();
        int index = -1;
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row != nullptr && row->GetId() == rowId) {
                index = i;
            }
        }
        ASSERT_GE(index, 0) << "the passing list lacks the row " << rowId;
        // The list shows rows the lap view gave it as its item count catches up.
        ASSERT_TRUE(RunUntil([&] { return index < list.GetItemCount(); }))
            << "the passing list shows " << list.GetItemCount() << " of its " << list.GetRowCount()
            << " rows";
        list.SelectAll(false);
        list.SetRowSelected(index, true);
        ASSERT_EQ(list.GetSelectedPassings(), std::vector<uint32_t>{rowId});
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

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    std::unique_ptr<ConsoleUnderTest> m_console;
    std::unique_ptr<StandInWizard> m_groupWizard;
    CTimingPage* m_timingPage = nullptr;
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
    ASSERT_NO_FATAL_FAILURE(HandleTheUnknownTransponders("88"));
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
