/*
 * Drives a live console through a race: BeginRace sets the race up at the server, starts the
 * console against it and stores the Timing page, which the helpers for picking runs, reading rows
 * and pressing flag keys then use. BeginRace therefore has to pass before the other helpers are
 * called, and StartTheRun comes before GiveTheFinishFlag. Results arrive while the console's
 * events run, so a step presses a key or changes a control and then polls through RunUntil until
 * the lists or the information row show the effect. Rows are passed between helpers by id and
 * looked up afresh in the passing list.
 */
#include "tests/integration/console/TimingEndToEnd.h"

#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMCommImages.h"
#include "console/controls/RMRunComboBox.h"
#include "console/controls/ResultInfoText.h"
#include "console/setup/SystemSetupPage.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingPage.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Button.h"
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
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/integration/console/TimingRace.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <iostream>

// The constructor and destructor are defined here because the header only forward-declares
// ConsoleUnderTest and StandInWizard, and the unique_ptr members need the complete types to
// destroy them.
TimingEndToEnd::TimingEndToEnd() = default;
TimingEndToEnd::~TimingEndToEnd() = default;

// This has to come before BeginRace calls m_race.Begin: StartTheRun asserts that the run is not
// yet started and then starts it with F5.
void TimingEndToEnd::SetUp() {
    m_race.LeaveTheStartToTheOperator();
}

// The console may be null here when BeginRace failed early. Its log is read before the reset,
// which would take the log with it.
void TimingEndToEnd::TearDown() {
    if (HasFailure()) {
        std::cerr << m_session.Transcripts();
        if (m_console) {
            std::cerr << "--- console under test\n" << m_console->Log();
        }
    }
    m_console.reset();
}

// A failed ASSERT returns from this function only, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with m_console or m_timingPage still null.
void TimingEndToEnd::BeginRace(const TimingRace& race) {
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, TimingRace::kFinishLine}}));
    m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                   m_discovery.Port());
    // The race's event has no groups: the operator cancels the group wizard.
    m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
    // Set before Start, so that the answer is ready whenever the console opens the wizard; a modal
    // dialog nobody closes would hold up the test.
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
    // A borrowed pointer that PickRun, Timing and Elapsed dereference without a check, which is
    // why a missing page is fatal here.
    m_timingPage = FindPage<CTimingPage>();
    ASSERT_NE(m_timingPage, nullptr) << "no Timing tab among " << Tabs();
}

// PageAt and PageCount let the FindPage template in the header walk the pages without needing the
// definition of ConsoleUnderTest there.
CFrameLibraryPage* TimingEndToEnd::PageAt(size_t index) const {
    return m_console->Page(index);
}

size_t TimingEndToEnd::PageCount() const {
    return m_console->PageCount();
}

// A page that is null still takes a place, as "?", so the text shows how many tabs there were;
// with no pages the result is "{}".
std::string TimingEndToEnd::Tabs() const {
    std::string tabs;
    for (size_t i = 0; i < m_console->PageCount(); ++i) {
        CFrameLibraryPage* page = m_console->Page(i);
        tabs += (tabs.empty() ? "" : ", ") + (page != nullptr ? page->GetCaption() : "?");
    }
    return "{" + tabs + "}";
}

// The clock difference is in microseconds: 2,500,000 gives 2.5 seconds.
double TimingEndToEnd::CaseTime() const {
    return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6;
}

// Returns false when the condition has not come true within the usual wait, so callers have to
// check the result. The condition is evaluated repeatedly and may store what it last saw for the
// failure message.
bool TimingEndToEnd::RunUntil(const std::function<bool()>& condition) {
    return ConsoleUnderTest::RunUntil(condition, ConsoleUnderTest::Wait());
}

bool TimingEndToEnd::RunUntilCaseTime(double seconds) {
    // The time still to go is added to the usual wait, so a distant target does not time out
    // early. At 10.0 s with a target of 12.5 s this is 2500 ms; for a time already past it is 0,
    // and the condition holds at once.
    const auto left =
        std::chrono::milliseconds(static_cast<int64_t>(std::max(0.0, seconds - CaseTime()) * 1000));
    return ConsoleUnderTest::RunUntil([&] { return CaseTime() >= seconds; },
                                      left + ConsoleUnderTest::Wait());
}

void TimingEndToEnd::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // A widget has no window handle until its native window has been created, so the handle is
    // checked before the key is sent to it.
    QWindow* window = m_console->Frame()->windowHandle();
    ASSERT_NE(window, nullptr) << "the main frame has no window";
    QTest::keyClick(window, key, modifiers);
}

void TimingEndToEnd::PickRun(uint32_t runId) {
    CRMRunComboBox& runs = *m_timingPage->GetRunCombo();
    int line = -1;
    // The run box fills as data arrives from the server, so the search is repeated until the run
    // is listed. The line index is kept for the selection below.
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < runs.count(); ++i) {
            if (static_cast<uint32_t>(runs.GetItemData(i)) == runId) {
                line = i;
            }
        }
        return line >= 0;
    })) << "the run box of the Timing tab does not list the run "
        << runId << " among its " << runs.count() << " lines";
    // Qt does not emit activated when the index is set from code, only when a user chooses, so the
    // signal is emitted by hand; without it, slots tied to the operator's choice would not run.
    runs.setCurrentIndex(line);
    emit runs.activated(line);
    // Checked without waiting: the open run has to have changed by the time the signal's slots
    // return.
    CRun* open = m_timingPage->GetOpenRun();
    ASSERT_NE(open, nullptr) << "no run is open after the run was picked";
    ASSERT_EQ(open->GetId(), runId) << "the open run is " << open->GetRunName();
}

CTimingDialog& TimingEndToEnd::Timing() {
    return m_timingPage->GetContainer()->GetDialog();
}

CLapViewListCtrl& TimingEndToEnd::PassingList() {
    return Timing().GetFrame().GetPassingView().GetList();
}

// Each row starts with a line break, so the text can be appended straight to a failure message.
// Null rows are left out.
std::string TimingEndToEnd::DescribePassings() {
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
                std::to_string(row->GetTransponderNumber()) + " time " +
                std::to_string(row->GetPassingTime());
    }
    return text.empty() ? "\n  (no rows)" : text;
}

// Callers that wait between two looks keep the id and call this again, rather than holding the row
// pointer while the list is being updated.
const CRMLapViewRow* TimingEndToEnd::PassingRow(uint32_t rowId) {
    CLapViewListCtrl& list = PassingList();
    for (int i = 0; i < list.GetRowCount(); ++i) {
        const CRMLapViewRow* row = list.GetRowAt(i);
        if (row != nullptr && row->GetId() == rowId) {
            return row;
        }
    }
    return nullptr;
}

// Colour and finish kind are separate three-bit fields of the row's flags, hence the shift and the
// mask 7. Both must match: with the default finish of 0, a search for kGreen passes over a finish
// flag that kept the green colour. With yellow flags at times 40 and 90, the id of the one at 90
// is returned.
uint32_t TimingEndToEnd::FlagRow(uint32_t colour, uint32_t finish) {
    CLapViewListCtrl& list = PassingList();
    uint32_t id = kNoRow;
    int64_t newest = 0;
    for (int i = 0; i < list.GetRowCount(); ++i) {
        const CRMLapViewRow* row = list.GetRowAt(i);
        // The first match is taken whatever its time. After that, >= lets the row further down the
        // list win when two have the same time.
        if (row != nullptr && row->IsFlag() &&
            (colour == kAnyColour ||
             ((row->GetFlags() >> CRMLapViewRow::kColourShift) & 7) == colour) &&
            ((row->GetFlags() >> CRMLapViewRow::kEventShift) & 7) == finish &&
            (id == kNoRow || row->GetPassingTime() >= newest)) {
            id = row->GetId();
            newest = row->GetPassingTime();
        }
    }
    return id;
}

void TimingEndToEnd::SelectPassing(uint32_t rowId) {
    CLapViewListCtrl& list = PassingList();
    int index = -1;
    for (int i = 0; i < list.GetRowCount(); ++i) {
        const CRMLapViewRow* row = list.GetRowAt(i);
        if (row != nullptr && row->GetId() == rowId) {
            index = i;
        }
    }
    // The index is found before the wait below, and rows could move meanwhile; the closing
    // comparison of the selected ids would catch a wrong row.
    ASSERT_GE(index, 0) << "the passing list lacks the row " << rowId;
    // The list shows rows the lap view gave it as its item count catches up.
    ASSERT_TRUE(RunUntil([&] { return index < list.GetItemCount(); }))
        << "the passing list shows " << list.GetItemCount() << " of its " << list.GetRowCount()
        << " rows";
    // Clears any earlier selection first, since the check expects exactly one selected id.
    list.SelectAll(false);
    list.SetRowSelected(index, true);
    ASSERT_EQ(list.GetSelectedPassings(), std::vector<uint32_t>{rowId});
}

// A missing view or an empty one gives kNoTime instead of a failure, so StartTheRun can poll this
// while the header is still filling.
int64_t TimingEndToEnd::Elapsed() {
    CVxView* view = m_timingPage->GetContainer()->GetRunInfoView();
    if (view == nullptr || view->GetVisibleRowCount() == 0) {
        return ResultInfoText::kNoTime;
    }
    return ResultInfoText::Values::Read(*view, *view->GetVisibleRow(0)).elapsedUs;
}

void TimingEndToEnd::StartTheRun(const TimingRace& race) {
    m_console->ShowPage(m_timingPage);
    ASSERT_NO_FATAL_FAILURE(PickRun(m_race.RunId()));
    CRun* run = m_timingPage->GetOpenRun();
    ASSERT_FALSE(run->HasFlag(CBaseRun::kFlagStarted)) << "the run runs before the start";
    // Taken before F5, because the running picture is checked as an offset from the resting one.
    const int resting = CRMCommImages::GetRunImageIndex(*run);

    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F5));
    const double pressed = CaseTime();
    // A late start would miss crossings and make later lap counts meaningless, so it ends the test
    // here.
    ASSERT_LT(pressed, race.First())
        << "the console was ready only after the cars had started crossing the line";
    ASSERT_TRUE(RunUntil([&] { return run->HasFlag(CBaseRun::kFlagStarted); }))
        << "the run is not running after F5: its flags are " << run->GetFlags();
    // From here on the checks are EXPECTs: the run is going, and one wrong display should not hide
    // the others.
    EXPECT_EQ(CRMCommImages::GetRunImageIndex(*run), resting + CRMCommImages::kRunningOffset)
        << "the header's picture of the run is not the running one";
    EXPECT_TRUE(RunUntil([&] { return FlagRow(kGreen) != kNoRow; }))
        << "no green flag row in the passing list:" << DescribePassings();
    int64_t first = ResultInfoText::kNoTime;
    EXPECT_TRUE(RunUntil([&] {
        first = Elapsed();
        return first != ResultInfoText::kNoTime;
    })) << "the header shows no elapsed time";
    // A second, strictly larger reading proves that the time moves; the first alone could be a
    // fixed value.
    EXPECT_TRUE(RunUntil([&] {
        const int64_t now = Elapsed();
        return now != ResultInfoText::kNoTime && now > first;
    })) << "the elapsed time stays at "
        << first << " us";
    EXPECT_TRUE(m_timingPage->GetCurrentRunButton()->isHidden())
        << "the current-run button is shown while the open run runs";
}

void TimingEndToEnd::GiveTheFinishFlag() {
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F8));
    EXPECT_TRUE(RunUntil([&] { return FlagRow(kAnyColour, kFinishFlag) != kNoRow; }))
        << "no finish flag row in the passing list after F8:" << DescribePassings();
    // Holds the last flag state read, for the failure message; it stays 0 if the information row
    // never appeared.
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

void TimingEndToEnd::AddToTheDatabase(const std::string& number, const std::string& lastName) {
    // The console keeps no list of the database open: the server has it once a list shows it.
    CRMComm& comm = *m_console->Main()->GetRMComm();
    CModifyCompetitor* competitor = comm.NewCompetitor(UnrelatedQueue::kDatabase);
    ASSERT_NE(competitor, nullptr) << "the console's store holds no competitor database";
    competitor->SetNumber(number);
    competitor->SetFirstName("Dana");
    competitor->SetLastName(lastName);
    competitor->SetRegistration("DB" + number);
    // Committed after the fields are set, so they go out together; number "12" has the
    // registration "DB12". Success here does not wait for the server to list the competitor.
    ASSERT_TRUE(comm.CommitChanges(0, 0));
}

// The column is found by its internal name, so its position and caption do not matter. The text
// must match exactly, and the first matching row is returned.
int TimingEndToEnd::RowOfNumber(CZelListCtrl& list, const std::string& number) {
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

CBaseCompetitor* TimingEndToEnd::HolderOf(uint32_t transponder) {
    return m_console->Main()->GetRMComm()->FindCompetitorByTransponder(m_race.RunId(), transponder);
}

// Reads the server's side anew on each call. Streamed into an assertion it runs only on failure,
// and a failed read becomes part of the text instead of a second failure.
std::string TimingEndToEnd::RaceConsoleRow(uint32_t rowId) {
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

std::string TimingEndToEnd::Told() const {
    std::string text;
    for (const FakeMessageBox::Shown& box : m_console->Services().messageBox.shown) {
        text += "\n  \"" + box.caption + "\": " + box.text;
    }
    return text.empty() ? "; no message box was shown" : "; message boxes:" + text;
}

// Covers only what has been logged so far, so it belongs at the end of a test. The search is
// case-sensitive: "Error" is caught, "error" is not.
void TimingEndToEnd::ExpectAQuietLog() {
    const std::string log = m_console->Log();
    for (const char* fault : {"not implemented", "resource missing", "Unable to load", "Error"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the console logged \"" << fault << "\"\n"
                                                      << log;
    }
}

void TimingEndToEnd::WriteScreenshot(QWidget& window, const std::string& name) {
    // Lets pending layout and paint events run first, so the picture shows the window's current
    // state.
    QCoreApplication::processEvents();
    const std::string path = Screenshot::Write(window, "e2e06", name);
    EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
    // An empty path passes here, so a screenshot that was not written is reported once, by the
    // check above.
    EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
}
