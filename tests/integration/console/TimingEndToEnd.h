#pragma once

#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/support/TempDir.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBaseCompetitor;
class CFrameLibraryPage;
class CLapViewListCtrl;
class CRMLapViewRow;
class CTimingDialog;
class CTimingPage;
class CZelListCtrl;
class ConsoleUnderTest;
class QWidget;
class StandInWizard;
class TimingRace;

// What the timing tests share: an operator times a race with the console against the real
// timing server. The console runs in the test process as tramox-console runs it on the server's
// own computer (the test program sits beside tramox-server, so the console counts the server as
// local and shows its Setup and Timing tabs), offscreen, with its keys going through its key
// hook as the operator's keyboard does. The race console sets the race up and the operator
// starts it. Every step is an assertion: a failure names what was awaited and what arrived, with
// the transcript of every process and the console's log (printed when the test failed). Each
// test has its own data folders and ports.
class TimingEndToEnd : public ::testing::Test {
protected:
    static constexpr uint32_t kGreen = 1;
    static constexpr uint32_t kYellow = 2;
    static constexpr uint32_t kRed = 4;
    // The finish kind of a flag row's event bits.
    static constexpr uint32_t kFinishFlag = 2;
    // No row (row ids start at 0).
    static constexpr uint32_t kNoRow = 0xFFFFFFFF;
    // Any flag colour (a finish flag keeps the colour of the flag it ends).
    static constexpr uint32_t kAnyColour = 0xFF;

    TimingEndToEnd();
    ~TimingEndToEnd() override;

    void SetUp() override;
    void TearDown() override;

    // The race set up at the server with its run not started, and the console started against
    // it with both its pages built; the console must take the server for one of its own
    // computer and show the tabs a console there shows.
    void BeginRace(const TimingRace& race);

    template <typename Page>
    Page* FindPage() const;
    // The window's tabs by their captions, for failure reports.
    std::string Tabs() const;

    // The case's clock now, in seconds.
    double CaseTime() const;
    bool RunUntil(const std::function<bool()>& condition);
    // Runs the console until the case's clock shows the time.
    bool RunUntilCaseTime(double seconds);

    // A key the operator presses with the console's main window active: it reaches the window
    // and so the console's key hook, as the keyboard's do.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The operator picks the run in the timing tab's run box, as the box's list does.
    void PickRun(uint32_t runId);

    CTimingDialog& Timing();
    CLapViewListCtrl& PassingList();
    // The passing list's rows as the operator reads them, for failure reports.
    std::string DescribePassings();
    // The passing list's row of the id, or null.
    const CRMLapViewRow* PassingRow(uint32_t rowId);
    // The id of the passing list's newest flag row of the colour (and finish kind), or kNoRow.
    uint32_t FlagRow(uint32_t colour, uint32_t finish = 0);
    // Selects the passing list's row of the id alone, as a click on it does.
    void SelectPassing(uint32_t rowId);
    // The elapsed time of the open run's information row, or nothing.
    int64_t Elapsed();

    // The start: the operator picks the race's run on the Timing tab and presses F5. The header
    // shows the run running, a green flag row heads the passing list, the elapsed time moves,
    // and the button that switches to the current run is hidden.
    void StartTheRun(const TimingRace& race);
    // F8 once the leader is some laps in: a finish flag row in the passing list, and the run's
    // information row, which the header shows, says the run is finished.
    void GiveTheFinishFlag();

    // A competitor of the competitor database, kept there before the race (as a club keeps its
    // drivers).
    void AddToTheDatabase(const std::string& number, const std::string& lastName);
    // The list's row whose number cell holds the number, or -1.
    static int RowOfNumber(CZelListCtrl& list, const std::string& number);
    // The run's competitor that holds the transponder, or null.
    CBaseCompetitor* HolderOf(uint32_t transponder);

    // The row of the run's lap view as the race console holds it, for failure reports.
    std::string RaceConsoleRow(uint32_t rowId);
    // The message boxes the console showed the operator, for failure reports.
    std::string Told() const;

    // What no console logs while it times a race: a message its client leaves unread, a missing
    // picture or window template, a file it cannot load, an error.
    void ExpectAQuietLog();
    void WriteScreenshot(QWidget& window, const std::string& name);

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    std::unique_ptr<ConsoleUnderTest> m_console;
    std::unique_ptr<StandInWizard> m_groupWizard;
    CTimingPage* m_timingPage = nullptr;

private:
    CFrameLibraryPage* PageAt(size_t index) const;
    size_t PageCount() const;
};

template <typename Page>
Page* TimingEndToEnd::FindPage() const {
    for (size_t i = 0; i < PageCount(); ++i) {
        if (auto* page = dynamic_cast<Page*>(PageAt(i))) {
            return page;
        }
    }
    return nullptr;
}
