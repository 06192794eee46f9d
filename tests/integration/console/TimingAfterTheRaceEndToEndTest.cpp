// The timing console's later steps against the real timing server, with the console running in
// this process as tramox-console runs it on the server's own computer (this test program sits
// beside tramox-server), offscreen, its keys going through its key hook as the keyboard's do:
// - the announcer: once the administration has ended, the announcer console on two screens
//   follows the running race, pages, goes full screen and back, and keeps each screen's font and
//   template in its settings file, which the next announcer console reads again;
// - the server restarted in the middle of a run the operator is timing: the console drops its
//   pages and ends in order with its operator dialogs holding passings; started again, it builds
//   its pages once, reopens the running run by itself and no dialog holds a passing the new
//   server's lap view lacks.
// Each test has its own data folders and ports; every wait has a time-out, and a failure names
// what was awaited and what arrived, with the transcript of every process and the console's log.
#include "console/app/ConsoleApp.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/monitor/MonitorCatalog.h"
#include "console/monitor/MonitorInfo.h"
#include "console/timing/AnnouncerDialog.h"
#include "console/timing/AnnouncerListCtrl.h"
#include "console/timing/AnnouncerPage.h"
#include "console/timing/AnnouncerPaging.h"
#include "console/timing/AnnouncerSettingsFile.h"
#include "console/timing/AnnouncerViews.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/AssignPassingModel.h"
#include "console/timing/LapRowIdQueue.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingPage.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/ColumnMenu.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelHeaderColumn.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/foundation/Package.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TextFitCheck.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/integration/console/TimingEndToEnd.h"
#include "tests/integration/console/TimingRace.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Screens = std::vector<CMonitorCatalog::Screen>;

// The shared timing fixture with one console at a time in this process: a console ended keeps
// its log for the failure report.
class TimingAfterTheRaceFixture : public TimingEndToEnd {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_consoleLogs;
        }
        TimingEndToEnd::TearDown();
        CMonitorCatalog::SetScreenSource(nullptr);
    }

    // Ends the console in order, keeping its log for a failure report.
    void EndTheConsole(const std::string& name) {
        if (!m_console) {
            return;
        }
        std::string why;
        EXPECT_TRUE(m_console->End(why)) << name << ": " << why;
        m_consoleLogs += "--- " + name + "\n" + m_console->Log();
        m_console.reset();
        m_groupWizard.reset();
        m_timingPage = nullptr;
    }

    // The administration console started again against the server, with its pages built.
    void StartTheAdministrationAgain() {
        m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                       m_discovery.Port());
        m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
        m_groupWizard->whileShown = [] { CZelDialog::CancelAllModalDialogs(); };
        std::string why;
        ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
        ASSERT_TRUE(m_console->WaitForPages(why)) << why;
        m_timingPage = FindPage<CTimingPage>();
        ASSERT_NE(m_timingPage, nullptr) << "no Timing tab among " << Tabs();
    }

    // What no console logs; the fixture's check names the console.
    void ExpectAQuietLog(const std::string& name) {
        SCOPED_TRACE("the " + name);
        TimingEndToEnd::ExpectAQuietLog();
    }

    std::string m_consoleLogs;
};

// ---------------------------------------------------------------------------------------------
// The announcer.

// Answers the font dialog as the operator does: the face and size chosen, then OK.
class FontDialogAnswer {
public:
    explicit FontDialogAnswer(QFont font) : m_font(std::move(font)) {
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                m_look.stop();
                dialog->setCurrentFont(m_font);
                m_answered = dialog->currentFont();
                dialog->accept();
            }
        });
        m_look.start(10);
    }
    // The font the dialog held when it was accepted.
    const std::optional<QFont>& Answered() const { return m_answered; }

private:
    QFont m_font;
    QTimer m_look;
    std::optional<QFont> m_answered;
};

class TimingAnnouncerEndToEndTest : public TimingAfterTheRaceFixture {
protected:
    static constexpr size_t kCars = 16;

    // Two screens side by side, as the monitor list of the announcer's computer gives them.
    static Screens TwoScreens() {
        return {{"DP-1", "Speaker", {0, 0, 1024, 600}}, {"DP-2", "Public", {1024, 0, 2048, 600}}};
    }

    CAnnouncerPage* AnnouncerPage() const {
        CMainFrame* frame = m_console ? m_console->Frame() : nullptr;
        if (frame == nullptr) {
            return nullptr;
        }
        for (QWidget* child : frame->findChildren<QWidget*>()) {
            if (auto* page = dynamic_cast<CAnnouncerPage*>(child)) {
                return page;
            }
        }
        return nullptr;
    }

    // The announcer console on the two screens, its page built with a window per screen.
    void StartTheAnnouncer(CAnnouncerPage*& page) {
        CMonitorCatalog::SetScreenSource([] { return TwoScreens(); });
        m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                       m_discovery.Port());
        std::string why;
        ASSERT_TRUE(m_console->Start("127.0.0.1 announcer", why)) << why;
        ASSERT_TRUE(RunUntil([&] { return AnnouncerPage() != nullptr; }))
            << "the announcer console shows no announcer page";
        page = AnnouncerPage();
        ASSERT_EQ(page->GetWindowCount(), 2u) << "one window for each of the two screens";
        ASSERT_EQ(page->GetTabControl().count(), 2);
        EXPECT_EQ(page->GetTabControl().GetItemTextUtf8(0), "Monitor 1");
        EXPECT_EQ(page->GetTabControl().GetItemTextUtf8(1), "Monitor 2");
    }

    // Both windows follow the server's current run, the race's.
    void ExpectBothWindowsOnTheRace(CAnnouncerPage& page) {
        for (size_t i = 0; i < page.GetWindowCount(); ++i) {
            CAnnouncerDialog& window = *page.GetWindow(i);
            EXPECT_TRUE(RunUntil([&] {
                return window.GetRun() != nullptr && window.GetRun()->GetId() == m_race.RunId() &&
                       window.GetList().GetView() != nullptr &&
                       window.GetList().GetView()->GetVisibleRowCount() > 0;
            })) << "the window of monitor "
                << i + 1 << " does not show the race's run with rows: it shows "
                << (window.GetRun() != nullptr ? std::to_string(window.GetRun()->GetId())
                                               : std::string("no run"));
        }
    }

    static std::string FileText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path SettingsFile(int monitor) const {
        return m_consoleData.Path() / "Config" / ("Announcer" + std::to_string(monitor) + ".xml");
    }

    // The window's settings file holds exactly what the window keeps, and reads back the same.
    void ExpectTheFileOf(const CAnnouncerDialog& window, const std::string& when) {
        const std::filesystem::path path = SettingsFile(window.GetMonitor().GetNumber());
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " was not written " << when;
        EXPECT_EQ(FileText(path), AnnouncerSettingsFile::Write(window.GetSettings()))
            << path << " " << when;
        AnnouncerSettingsFile::Settings read;
        EXPECT_TRUE(AnnouncerSettingsFile::Load(path.string(), read)) << path;
        EXPECT_EQ(read, window.GetSettings()) << path << " read back " << when;
    }

    // The page's button of the caption; the test fails without one.
    static QAbstractButton& ButtonOf(CAnnouncerPage& page, const char* caption) {
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            if (button->text() == QString::fromUtf8(caption)) {
                return *button;
            }
        }
        ADD_FAILURE() << "the announcer page has no button \"" << caption << "\"";
        return page.GetFullScreenButton();
    }

    static int ColumnOf(CAnnouncerListCtrl& list, const std::string& key) {
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            const CZelHeaderColumn* shown =
                list.Columns().FindColumn(list.GetHeaderItemData(column));
            if (shown != nullptr && shown->m_internalName == key) {
                return column;
            }
        }
        return -1;
    }

    static std::vector<int> ColumnWidths(CAnnouncerListCtrl& list) {
        std::vector<int> widths;
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            widths.push_back(list.GetColumnWidth(column));
        }
        return widths;
    }

    // The list's first data item shows the view row of the page offset.
    static std::string FirstShown(CAnnouncerListCtrl& list) {
        const int item = list.IsFullScreen() ? 1 : 0;
        return list.GetItemCount() > item ? list.GetItemTextUtf8(item, 0) : std::string("(none)");
    }
};

// Once the administration has ended, the announcer console on two screens follows the race: it
// pages by itself and with the keys, goes full screen on both screens and comes back with
// Escape; each screen's font and template are written to its settings file, and the next
// announcer console reads them again.
TEST_F(TimingAnnouncerEndToEndTest, Announcer) {
    TimingRace::Options options;
    options.laps = 12;
    options.knownCars = kCars;
    options.unknownCars = 0;
    const TimingRace race(options);

    // The administration starts the race, and ends before the announcer starts: one console
    // lives at a time.
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));
    EndTheConsole("administration");

    CAnnouncerPage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartTheAnnouncer(page));
    ASSERT_TRUE(page->GetAutoSwitchBox().isChecked()) << "the windows follow the current run";
    ASSERT_NO_FATAL_FAILURE(ExpectBothWindowsOnTheRace(*page));
    CAnnouncerDialog& speaker = *page->GetWindow(0);
    CAnnouncerDialog& audience = *page->GetWindow(1);
    EXPECT_EQ(speaker.GetList().GetColumnSetName(), "announcers_race_columns0");
    EXPECT_EQ(audience.GetList().GetColumnSetName(), "announcers_race_columns1");
    // Nothing is kept in the profile yet: both show a race's columns, not the results view's
    // defaults.
    for (CAnnouncerDialog* window : {&speaker, &audience}) {
        std::vector<std::string> names;
        window->GetList().GetColumnNames(names);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                            "lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_Diff",
                                            "lgHeader_Gap", "lgHeader_LastTm"}))
            << "monitor " << window->GetMonitor().GetNumber() + 1;
    }

    // The speaker's screen gets a larger font through the font dialog; its file keeps it.
    page->GetTabControl().setCurrentIndex(0);
    ASSERT_EQ(page->GetCurrentWindow(), &speaker);
    const AnnouncerFont::LogFont before = speaker.GetSettings().font;
    {
        QFont wanted(QStringLiteral("DejaVu Sans"));
        wanted.setPointSize(14);
        wanted.setBold(true);
        FontDialogAnswer answer(wanted);
        QAbstractButton* button = &ButtonOf(*page, "Change font");
        QTimer guard;
        guard.setSingleShot(true);
        // Should the answer not come, the test closes the dialog and says so.
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        guard.start(ConsoleUnderTest::Wait());
        QTest::mouseClick(button, Qt::LeftButton);
        guard.stop();
        ASSERT_TRUE(answer.Answered().has_value()) << "the font dialog did not come";
        EXPECT_EQ(speaker.GetSettings().font.faceName, answer.Answered()->family().toStdString());
    }
    EXPECT_NE(speaker.GetSettings().font, before) << "the chosen font was not taken";
    ASSERT_NO_FATAL_FAILURE(ExpectTheFileOf(speaker, "after the font was chosen"));

    // The public's screen shows the cars at the line.
    page->GetTabControl().setCurrentIndex(1);
    ASSERT_EQ(page->GetCurrentWindow(), &audience);
    page->GetTemplateCombo().SetCurSel(AnnouncerViews::kAtTheLine);
    emit page->GetTemplateCombo().activated(AnnouncerViews::kAtTheLine);
    EXPECT_EQ(audience.GetTemplate(), AnnouncerViews::kAtTheLine);
    EXPECT_EQ(audience.GetList().GetColumnSetName(), "announcers_atheline_columns");
    EXPECT_TRUE(RunUntil([&] {
        return audience.GetList().GetView() != nullptr &&
               audience.GetList().GetView()->GetVisibleRowCount() > 0;
    })) << "the at-the-line view shows no crossing";

    // The speaker's screen turns its page every second.
    page->GetTabControl().setCurrentIndex(0);
    ASSERT_EQ(page->GetCurrentWindow(), &speaker);
    page->GetSecondsEdit().selectAll();
    QTest::keyClicks(&page->GetSecondsEdit(), "1");
    EXPECT_EQ(speaker.GetList().GetPaging().GetPeriodMs(), 1000u);
    EXPECT_EQ(audience.GetList().GetPaging().GetPeriodMs(), 10000u)
        << "the seconds are the selected screen's";
    // Every car has crossed the line a few times; the speaker fits the columns to the larger
    // font with "Choose columns", "Size to fit".
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= race.First() + 14; }));
    const std::vector<int> narrow = ColumnWidths(speaker.GetList());
    m_console->Services().menuRunner.choices = {ColumnMenu::kSizeToFit};
    QTest::mouseClick(&ButtonOf(*page, "Choose columns"), Qt::LeftButton);
    EXPECT_NE(ColumnWidths(speaker.GetList()), narrow)
        << "the columns kept their widths after \"Size to fit\"";
    // The names of the cars further down may be longer: the Name column is dragged wider.
    const int name = ColumnOf(speaker.GetList(), "lgHeader_Name");
    ASSERT_GE(name, 0) << "the speaker's list shows no Name column";
    speaker.GetList().horizontalHeader()->resizeSection(
        name, speaker.GetList().GetColumnWidth(name) + 60);
    const std::vector<int> fitted = ColumnWidths(speaker.GetList());
    EXPECT_EQ(ColumnFitFault(speaker.GetList()), "");
    EXPECT_EQ(WidgetFitFault(*page->GetAutoSwitchBox().parentWidget()->parentWidget()), "")
        << "the strip above the tabs in a page " << page->width() << " wide";
    WriteScreenshot(*m_console->Frame(), "announcer-page");

    // Full screen: each window covers its screen; the settings are written on the way.
    auto* fullScreen = &page->GetFullScreenButton();
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    ASSERT_TRUE(page->IsFullScreen());
    EXPECT_EQ(fullScreen->text().toStdString(), "Exit full screen");
    const Screens screens = TwoScreens();
    for (size_t i = 0; i < 2; ++i) {
        CAnnouncerDialog& window = *page->GetWindow(i);
        EXPECT_TRUE(window.isWindow() && window.isVisible()) << "monitor " << i + 1;
        const ZRect& rect = screens[i].geometry;
        EXPECT_EQ(window.geometry(), QRect(rect.left, rect.top, rect.Width(), rect.Height()))
            << "monitor " << i + 1;
        EXPECT_TRUE(window.GetList().IsFullScreen()) << "monitor " << i + 1;
        ASSERT_NO_FATAL_FAILURE(ExpectTheFileOf(window, "on the way to full screen"));
    }

    // The speaker's list has more cars than a page holds: it turns by itself.
    CAnnouncerListCtrl& list = speaker.GetList();
    const AnnouncerPaging& paging = list.GetPaging();
    ASSERT_TRUE(RunUntil([&] {
        return list.GetView() != nullptr &&
               static_cast<int>(list.GetView()->GetVisibleRowCount()) > paging.PageSize();
    })) << "the speaker's page holds "
        << paging.PageSize() << " rows, the view has "
        << (list.GetView() != nullptr ? list.GetView()->GetVisibleRowCount() : 0);
    ASSERT_GT(paging.Step(), 0) << "the page holds " << paging.PageSize() << " rows";
    EXPECT_TRUE(RunUntil([&] { return paging.GetOffset() == paging.Step(); }))
        << "the page did not turn by itself: offset " << paging.GetOffset();
    EXPECT_EQ(FirstShown(list), std::to_string(paging.Step() + 1))
        << "the second page starts after the first";
    // The fitted columns still hold every number of the page the race has come to.
    EXPECT_EQ(ColumnFitFault(list), "");
    WriteScreenshot(speaker, "announcer");

    // Enter stops the paging; Left and Right turn the pages by hand.
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_Return));
    ASSERT_TRUE(RunUntil([&] { return !paging.IsPagingOn(); })) << "Enter did not stop paging";
    const int second = paging.GetOffset();
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_Left));
    EXPECT_TRUE(RunUntil([&] { return paging.GetOffset() != second; }))
        << "Left did not turn the page back from " << second;
    const int back = paging.GetOffset();
    EXPECT_EQ(FirstShown(list), std::to_string(back + 1));
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_Right));
    EXPECT_TRUE(RunUntil([&] { return paging.GetOffset() != back; }))
        << "Right did not turn the page on from " << back;
    EXPECT_FALSE(paging.IsPagingOn()) << "the arrow keys leave paging off";

    // Escape brings both windows back into their tabs.
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_Escape));
    EXPECT_TRUE(RunUntil([&] { return !page->IsFullScreen(); })) << "Escape left full screen on";
    EXPECT_EQ(fullScreen->text().toStdString(), "Display full screen");
    for (size_t i = 0; i < 2; ++i) {
        CAnnouncerDialog& window = *page->GetWindow(i);
        EXPECT_FALSE(window.isWindow()) << "monitor " << i + 1;
        EXPECT_EQ(window.parentWidget(), &page->GetTabControl()) << "monitor " << i + 1;
        EXPECT_FALSE(window.GetList().IsFullScreen()) << "monitor " << i + 1;
    }
    EXPECT_TRUE(speaker.isVisible()) << "the selected tab's window";
    EXPECT_FALSE(audience.isVisible());
    ExpectAQuietLog("announcer");

    // The console's end writes each window's file once more; the next announcer reads them.
    const AnnouncerFont::LogFont chosen = speaker.GetSettings().font;
    const AnnouncerSettingsFile::Settings speakerKept = speaker.GetSettings();
    const AnnouncerSettingsFile::Settings audienceKept = audience.GetSettings();
    std::filesystem::remove(SettingsFile(0));
    std::filesystem::remove(SettingsFile(1));
    EndTheConsole("first announcer");
    EXPECT_EQ(FileText(SettingsFile(0)), AnnouncerSettingsFile::Write(speakerKept))
        << "the speaker's screen's file after the end";
    EXPECT_EQ(FileText(SettingsFile(1)), AnnouncerSettingsFile::Write(audienceKept))
        << "the public's screen's file after the end";

    ASSERT_NO_FATAL_FAILURE(StartTheAnnouncer(page));
    EXPECT_EQ(page->GetWindow(0)->GetSettings().font, chosen) << "the speaker's font read again";
    EXPECT_TRUE(RunUntil([&] { return ColumnWidths(page->GetWindow(0)->GetList()) == fitted; }))
        << "the speaker's columns are not the ones fitted before";
    EXPECT_EQ(page->GetWindow(0)->GetTemplate(), AnnouncerViews::kResults);
    EXPECT_EQ(page->GetWindow(1)->GetTemplate(), AnnouncerViews::kAtTheLine)
        << "the public's template read again";
    page->GetTabControl().setCurrentIndex(1);
    EXPECT_EQ(page->GetTemplateCombo().GetCurSel(), AnnouncerViews::kAtTheLine);
    ASSERT_NO_FATAL_FAILURE(ExpectBothWindowsOnTheRace(*page));
    EXPECT_EQ(page->GetWindow(1)->GetList().GetColumnSetName(), "announcers_atheline_columns");
    ExpectAQuietLog("second announcer");
    EndTheConsole("second announcer");
}

// ---------------------------------------------------------------------------------------------
// The server restarted in the middle of a run.

class TimingRestartEndToEndTest : public TimingAfterTheRaceFixture {
protected:
    static constexpr size_t kUnknown = 2;

    CTimingDialog& Timing() { return m_timingPage->GetContainer()->GetDialog(); }
    CLapViewListCtrl& PassingList() { return Timing().GetFrame().GetPassingView().GetList(); }

    CAssignPassingDialog* AssignDialog() {
        for (QWidget* child : Timing().findChildren<QWidget*>()) {
            if (auto* assign = dynamic_cast<CAssignPassingDialog*>(child)) {
                return assign;
            }
        }
        return nullptr;
    }

    std::vector<uint32_t> ListedPassings() {
        std::vector<uint32_t> ids;
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount(); ++i) {
            if (const CRMLapViewRow* row = list.GetRowAt(i)) {
                ids.push_back(row->GetId());
            }
        }
        return ids;
    }

    // Every passing an operator dialog holds is one of the lap view's, and every unknown
    // transponder the unrelated-transponder dialog holds is one of the server's unrelated view.
    void ExpectNoDialogHoldingStaleRows() {
        CAssignPassingDialog* assign = AssignDialog();
        ASSERT_NE(assign, nullptr) << "the timing window has no assign-passing dialog";
        const LapRowIdQueue& buffer = assign->GetModel().GetBuffer();
        for (const uint32_t id : buffer.GetIds()) {
            EXPECT_NE(buffer.Find(id), nullptr)
                << "\"Assign a Passing\" holds the passing " << id << " its lap view lacks";
        }
        EXPECT_EQ(assign->isVisible(), !buffer.IsEmpty())
            << "\"Assign a Passing\" is " << (assign->isVisible() ? "shown" : "hidden") << " with "
            << buffer.GetCount() << " passings";
        CUnrelatedDialog* unrelated = Timing().GetManager().GetUnrelatedDialog();
        ASSERT_NE(unrelated, nullptr) << "the timing window has no unrelated-transponder dialog";
        UnrelatedQueue* queue = unrelated->GetQueue();
        ASSERT_NE(queue, nullptr);
        for (const uint32_t code : queue->GetCodes()) {
            CVxView* view = queue->GetUnrelatedView();
            EXPECT_TRUE(view != nullptr && view->FindRow(static_cast<int32_t>(code)) != nullptr)
                << "the unrelated-transponder dialog holds the transponder " << code
                << " the server's unrelated view lacks";
        }
        EXPECT_EQ(unrelated->isVisible(), queue->GetCount() != 0)
            << "the unrelated-transponder dialog is "
            << (unrelated->isVisible() ? "shown" : "hidden") << " with " << queue->GetCount()
            << " transponders";
    }
};

// The operator times a run with the unknown transponders and a manual passing waiting for an
// answer when the server dies: the console drops its pages and ends in order. The server starts
// again on its port and the race goes on; the console started again builds its pages once,
// reopens the running run by itself, lists the new server's passings, and no dialog holds a
// passing of the old one. The run still takes the operator's flags.
TEST_F(TimingRestartEndToEndTest, ServerRestartedMidRun) {
    TimingRace::Options options;
    options.laps = 10;
    options.unknownCars = kUnknown;
    const TimingRace race(options);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(StartTheRun(race));

    // The dialogs wait for the operator with passings and transponders of the first server.
    CUnrelatedDialog* unrelated = Timing().GetManager().GetUnrelatedDialog();
    ASSERT_NE(unrelated, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        return unrelated->isVisible() && unrelated->GetQueue() != nullptr &&
               unrelated->GetQueue()->GetCount() == kUnknown;
    })) << "awaited the unrelated-transponder dialog with "
        << kUnknown << " transponders";
    CAssignPassingDialog* assign = AssignDialog();
    ASSERT_NE(assign, nullptr);
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F10));
    ASSERT_TRUE(RunUntil([&] {
        return assign->isVisible() && assign->GetModel().GetBuffer().FindFront() != nullptr;
    })) << "awaited the manual passing in \"Assign a Passing\"";
    const double lost = race.First() + (race.End() - race.First()) / 3;
    ASSERT_TRUE(RunUntil([&] { return CaseTime() >= lost; }));
    ASSERT_GT(PassingList().GetRowCount(), 0);

    // The server dies: the console's pages go, and the console function ends in order.
    ASSERT_EQ(m_session.StopServer(SIGKILL), 128 + SIGKILL) << "the server's end";
    m_timingPage = nullptr;
    EXPECT_TRUE(RunUntil([&] { return m_console->PageCount() == 0; }))
        << "the window still holds " << m_console->PageCount() << " pages";
    CMainFrame* frame = m_console->Frame();
    EXPECT_TRUE(RunUntil([&] { return frame->IsShutdownComplete(); }))
        << "the console did not end in order after the server was lost";
    EXPECT_EQ(m_console->App().GetExitStatus(), 0);
    EndTheConsole("console before the restart");

    // The server starts again on its port; the race console resumes the race.
    const Clock::time_point restarted = Clock::now();
    std::string why;
    ASSERT_TRUE(m_session.RestartServer(why)) << why;
    ASSERT_TRUE(m_session.StartConsole(why)) << why;
    ASSERT_TRUE(
        m_race.Tell("resume " + m_session.CaseFile() + " " + std::to_string(m_race.StartUtc())));
    ASSERT_TRUE(m_race.Tell("appliance 1:257:0"));
    ASSERT_TRUE(m_race.Tell("restore"));

    // The operator starts the console again: its pages are built once, and the Timing tab
    // reopens the running run by itself.
    ASSERT_NO_FATAL_FAILURE(StartTheAdministrationAgain());
    CTimingPage* const timingPage = m_timingPage;
    const size_t pages = m_console->PageCount();
    ASSERT_TRUE(RunUntil([&] {
        CRun* open = m_timingPage->GetOpenRun();
        return open != nullptr && open->GetId() == m_race.RunId();
    })) << "the Timing tab did not reopen the running run";
    std::cout << "[figure] server restart to the timing console's run reopened: "
              << std::chrono::duration<double, std::milli>(Clock::now() - restarted).count()
              << " ms" << std::endl;
    CRun* run = m_timingPage->GetOpenRun();
    EXPECT_TRUE(run->HasFlag(CBaseRun::kFlagStarted)) << "the run does not run after the restart";
    EXPECT_EQ(m_console->RegistrationPagesMade(), 1) << "registration pages made";
    EXPECT_EQ(m_console->ResultPagesMade(), 1) << "result pages made";

    // The new server's passings fill the list, and new ones keep coming.
    std::vector<uint32_t> first;
    ASSERT_TRUE(RunUntil([&] {
        first = ListedPassings();
        return !first.empty();
    })) << "the passing list stays empty after the restart";
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<uint32_t> now = ListedPassings();
        return std::any_of(now.begin(), now.end(), [&](uint32_t id) {
            return std::find(first.begin(), first.end(), id) == first.end();
        });
    })) << "no passing came after the restart";
    const auto rows = m_session.Dump(why);
    ASSERT_TRUE(rows) << why;
    std::set<uint32_t> atServer;
    for (const RaceRow& row : *rows) {
        atServer.insert(row.id);
    }
    for (const uint32_t id : ListedPassings()) {
        // A row of the last instants may not have reached the race console's dump yet.
        if (id <= *atServer.rbegin()) {
            EXPECT_TRUE(atServer.count(id) != 0)
                << "the passing list shows the row " << id << " the server's lap view lacks";
        }
    }

    // The unknown transponders are still unknown in the new server's view (the dialog asks only
    // about those that come after it opened the view); the manual passing given before waits in
    // no dialog of the new console.
    EXPECT_TRUE(RunUntil([&] {
        UnrelatedQueue* queue = Timing().GetManager().GetUnrelatedDialog()->GetQueue();
        return queue != nullptr && queue->GetUnrelatedView() != nullptr &&
               queue->GetUnrelatedView()->GetRowCount() == kUnknown;
    })) << "the server's unrelated view of the run does not come back with the unknown "
           "transponders";
    ASSERT_NO_FATAL_FAILURE(ExpectNoDialogHoldingStaleRows());

    // The run still takes the operator's flags: F8 gives the finish flag.
    ASSERT_NO_FATAL_FAILURE(PressKey(Qt::Key_F8));
    EXPECT_TRUE(RunUntil([&] {
        CLapViewListCtrl& list = PassingList();
        for (int i = 0; i < list.GetRowCount(); ++i) {
            const CRMLapViewRow* row = list.GetRowAt(i);
            if (row != nullptr && row->IsFlag() &&
                ((row->GetFlags() >> CRMLapViewRow::kEventShift) & 7) == 2) {
                return true;
            }
        }
        return false;
    })) << "no finish flag row in the passing list after F8";
    ASSERT_NO_FATAL_FAILURE(ExpectNoDialogHoldingStaleRows());
    EXPECT_EQ(FindPage<CTimingPage>(), timingPage) << "the Timing tab was built again";
    EXPECT_EQ(m_console->PageCount(), pages) << Tabs();
    ExpectAQuietLog("console after the restart");
}

}  // namespace
