/*
 * Drives the announcer page and its windows, one for each lit monitor, without a real display. The
 * fixture puts a package, a style table and an echo that answers with prepared results in place,
 * and Page() adds the screens and builds the page on top. A test then changes the run, template,
 * seconds or full-screen state, lets Settle() deliver answers and queued events, and reads the
 * windows and their lists. The parts find each other partly through global pointers, so these are
 * set before the page is built and cleared after it is gone. The last tests check the pictures and
 * the making of the page by name.
 */
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/controls/RMRunComboBox.h"
#include "console/monitor/MonitorCatalog.h"
#include "console/monitor/MonitorInfo.h"
#include "console/timing/AnnouncerDialog.h"
#include "console/timing/AnnouncerListCtrl.h"
#include "console/timing/AnnouncerPage.h"
#include "console/timing/AnnouncerViews.h"
#include "console/timing/TimingDialogs.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/VxView.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/console/kit/TextFitCheck.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;
constexpr uint32_t kMerge = 0x20000001;
using Screens = std::vector<CMonitorCatalog::Screen>;

// The order matters: the members are built first, then the constructor's body sets the globals,
// SetUp() fills in the data, and a test calls Page() last. At the end the page goes first, because
// it works with the comm object inside m_echo.
class AnnouncerWindowsTest : public ::testing::Test {
protected:
    // The data folder is made known before the package is built. A package held as a plain member
    // would be built before this body runs, too early for the variable.
    AnnouncerWindowsTest() {
        OffscreenApplication::Get();
        setenv("TRAMOX_DATA", m_data.Path().c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
    }
    ~AnnouncerWindowsTest() override {
        // The page goes while the screen source, style table and package are still in place. Left
        // to the members' own destruction, it would outlive the globals cleared below.
        m_page.reset();
        CMonitorCatalog::SetScreenSource(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
        CPackage::SetCurrent(nullptr);
    }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // Only kRun is made a race. kOtherRun stays a practice run, and a test that needs two
        // races changes it and commits that itself.
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        CModifyMerge* merge = m_echo.Comm().ModifyMerge(kMerge);
        merge->SetType(3);
        merge->SetFlags(0x04);
        merge->SetEventId(RMCommFixture::kEvent);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        std::vector<resultviews::ResultRow> rows;
        for (int i = 1; i <= 25; ++i) {
            rows.push_back({i, i, std::to_string(i), "Driver " + std::to_string(i), 10, "1:02.345",
                            std::to_string(i) + ".000", "1.000"});
        }
        // Both runs get the same 25 rows, so the rows cannot tell which run a list shows; tests
        // compare the open run instead.
        for (const uint32_t run : {kRun, kOtherRun}) {
            m_echo.SetResults(run, rows);
            resultviews::RunInfoRow info;
            info.elapsedUs = 600'000'000;
            info.bestLapText = "1:02.345";
            info.bestLapBy = "Driver 1";
            m_echo.SetRunInfo(run, {info});
        }
        // Two rows against the runs' 25: the item count alone tells the merge's list from a run's.
        m_echo.SetMergeRows(kMerge, {{11, 1, "7", "Anna", "Berg", 50.0, "25"},
                                     {12, 2, "12", "Ben", "Cole", 40.0, "20"}});
    }

    // A race's columns, those of them that the results view has: no total time, no sections.
    static std::vector<std::string> RaceCaptions() {
        return {"Pos", "No", "Name", "Laps", "Diff", "Gap", "Last Tm"};
    }
    // The captions of the list's columns, in the header's order.
    static std::vector<std::string> Captions(const CAnnouncerListCtrl& list) {
        std::vector<std::string> captions;
        list.GetColumnCaptions(captions);
        return captions;
    }

    // The screens are captured by value, since the source can be called after the caller's list is
    // gone. A test that calls this twice resets m_page first: otherwise the new page would be
    // built while the old one still exists.
    CAnnouncerPage& Page(const Screens& screens) {
        CMonitorCatalog::SetScreenSource([screens] { return screens; });
        m_page = std::make_unique<CAnnouncerPage>(nullptr, &m_echo.Comm());
        m_page->resize(1100, 620);
        m_page->show();
        m_page->OnDataReady();
        Settle();
        return *m_page;
    }
    // The echo answers first, so that events queued by its answers are handled in the same call.
    // Checks made without this can see the state before the change.
    void Settle() {
        m_echo.Answer();
        QApplication::processEvents();
    }
    // Goes through the page's edit control, so the seconds reach the window of the selected tab;
    // for another window its tab has to be selected first.
    void SetSeconds(const char* text) {
        m_page->GetSecondsEdit().setText(text);
        Settle();
    }

    // Declared first and so destroyed last: the folder outlasts the other members.
    TempDir m_data;
    std::unique_ptr<CTestPackage> m_package;
    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    // Built with a pointer to the comm object in m_echo, so it has to be gone before m_echo is.
    std::unique_ptr<CAnnouncerPage> m_page;
};

TEST_F(AnnouncerWindowsTest, OneWindowPerActiveMonitorWhateverTheOrder) {
    // A screen with an empty rectangle is dark and gets no window. The position in the page and
    // the monitor's number then differ: GetWindow(0) is monitor 1, counted from 0, and its tab
    // reads "Monitor 2", counted from 1.
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 0, 0}}, {"DP-2", "", {0, 0, 1280, 720}}});
    ASSERT_EQ(page.GetWindowCount(), 1u) << "a dark first display does not stop the others";
    EXPECT_EQ(page.GetTabControl().count(), 1);
    EXPECT_EQ(page.GetTabControl().GetItemTextUtf8(0), "Monitor 2");
    EXPECT_EQ(page.GetWindow(0)->GetMonitor().GetNumber(), 1);
    EXPECT_EQ(page.GetWindow(0)->GetWindowIndex(), 1);
    EXPECT_EQ(page.GetCurrentWindow(), page.GetWindow(0));
    EXPECT_TRUE(page.GetTemplateCombo().isEnabled());
    EXPECT_EQ(page.GetTemplateCombo().GetCurSel(), 1) << "Results";

    m_page.reset();
    CAnnouncerPage& dark = Page({{"DP-1", "", {0, 0, 0, 0}}});
    EXPECT_EQ(dark.GetWindowCount(), 0u);
    // Without a window the controls have nothing to act on, so they must be disabled.
    EXPECT_FALSE(dark.GetTemplateCombo().isEnabled());
    EXPECT_FALSE(dark.GetSecondsEdit().isEnabled());
}

// The strip of groups above the tabs fits the page down to the width of a small console window:
// the groups give up what they have over their need and the note wraps onto more lines.
TEST_F(AnnouncerWindowsTest, TheStripFitsItsPageFromWideToNarrow) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 1280, 720}}});
    // The strip is reached as the grandparent of the auto-switch box. Another widget put between
    // them would make this pick the wrong one.
    const QWidget& strip = *page.GetAutoSwitchBox().parentWidget()->parentWidget();
    const QLabel* note = nullptr;
    for (const QLabel* label : strip.findChildren<QLabel*>()) {
        // The label is found by the start of its English text, so a change of that wording has to
        // be made here too.
        if (label->text().startsWith(QStringLiteral("Note:"))) {
            note = label;
        }
    }
    ASSERT_NE(note, nullptr) << "the strip shows no note";
    for (const int width : {1100, 950, 800, 780}) {
        page.resize(width, 620);
        // Changes of layout are posted to the event loop, so the sizes are final only after it has
        // run.
        Settle();
        EXPECT_EQ(strip.width(), width);
        EXPECT_EQ(WidgetFitFault(strip), "") << "a page " << width << " wide";
        // simplified() turns line breaks and runs of spaces into single spaces, so the comparison
        // holds however the note is wrapped.
        EXPECT_EQ(note->text().simplified().toStdString(),
                  "Note: use the Enter key to toggle paging and the arrow keys to select a page.")
            << "the note is shown whole in a page " << width << " wide";
        EXPECT_TRUE(note->toolTip().isEmpty()) << width;
        EXPECT_GE(page.GetTabControl().y(), strip.height()) << "the tabs stay below the strip";
    }
    page.resize(800, 620);
    Settle();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(page, "timing", "announcer-page-800")));
}

// A window's list opens with its columns as wide as their texts; widths the operator set are
// kept in the profile and come back with the next view.
TEST_F(AnnouncerWindowsTest, TheColumnsOpenFittedUnlessTheProfileKeptTheirWidths) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 1280, 720}}});
    CAnnouncerListCtrl& list = page.GetWindow(0)->GetList();
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kRun));
    Settle();
    ASSERT_GT(list.GetItemCount(), 0);
    ASSERT_GT(list.GetColumnCount(), 2);
    // An empty text means no fault. This has to be checked before a width is changed by hand,
    // while the widths are still the fitted ones.
    EXPECT_EQ(ColumnFitFault(list), "") << "the columns of a view opened for the first time";

    // The operator widens the second column; the next race's view has the same column set.
    m_echo.Comm().ModifyRun(kOtherRun)->SetType(CBaseRun::kTypeRace);
    m_echo.Comm().CommitChanges(0, 0);
    Settle();
    // Wider than the fitted width by 40 pixels, so that a list that merely fits its columns again
    // cannot pass the comparison below.
    list.horizontalHeader()->resizeSection(1, list.GetColumnWidth(1) + 40);
    std::vector<int> chosen;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        chosen.push_back(list.GetColumnWidth(column));
    }
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kOtherRun));
    Settle();
    // These lines guard the comparison: had the second view not opened, the list would still have
    // the very widths just recorded.
    ASSERT_EQ(list.GetOpenRun(), m_echo.Comm().FindRun(kOtherRun));
    ASSERT_EQ(list.GetColumnSetName(), "announcers_race_columns0");
    ASSERT_GT(list.GetItemCount(), 0);
    std::vector<int> shown;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        shown.push_back(list.GetColumnWidth(column));
    }
    EXPECT_EQ(shown, chosen) << "the widths kept in the profile";
}

// The operator's choice of columns for a window's races replaces the race columns in that window
// from the next race on; the other window keeps the race columns.
TEST_F(AnnouncerWindowsTest, AWindowsKeptColumnChoiceTakesThePlaceOfTheRaceColumns) {
    CAnnouncerPage& page =
        Page({{"DP-1", "", {0, 0, 1280, 720}}, {"DP-2", "", {1280, 0, 2560, 720}}});
    ASSERT_EQ(page.GetWindowCount(), 2u);
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kRun));
    Settle();
    CAnnouncerListCtrl& chosen = page.GetWindow(0)->GetList();
    CAnnouncerListCtrl& other = page.GetWindow(1)->GetList();
    ASSERT_EQ(Captions(chosen), RaceCaptions());
    ASSERT_EQ(Captions(other), RaceCaptions());
    // The choice is kept under this window's column set. The set's name ends in the window's
    // index, so the other window looks under another name and is not affected.
    chosen.HideColumn(std::string("lgHeader_Gap"));
    chosen.HideColumn(std::string("lgHeader_Laps"));

    m_echo.Comm().ModifyRun(kOtherRun)->SetType(CBaseRun::kTypeRace);
    m_echo.Comm().CommitChanges(0, 0);
    Settle();
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kOtherRun));
    Settle();
    // Both windows must have moved on to the new race; otherwise the captions below would be those
    // of the view that was open when the columns were hidden.
    ASSERT_EQ(chosen.GetOpenRun(), m_echo.Comm().FindRun(kOtherRun));
    ASSERT_EQ(other.GetOpenRun(), m_echo.Comm().FindRun(kOtherRun));
    EXPECT_EQ(Captions(chosen), (std::vector<std::string>{"Pos", "No", "Name", "Diff", "Last Tm"}))
        << "the columns kept under " << chosen.GetColumnSetName();
    EXPECT_EQ(Captions(other), RaceCaptions()) << "the columns of " << other.GetColumnSetName();
}

TEST_F(AnnouncerWindowsTest, TheSecondsOfTheSelectedWindowAreHeldWithinOneAndFiveHundred) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 0, 0}}, {"DP-2", "", {0, 0, 1280, 720}}});
    // A reference to the list's own paging object, so it shows the period as it is after each
    // edit. It is good for as long as the window lives.
    const AnnouncerPaging& paging = page.GetWindow(0)->GetList().GetPaging();
    EXPECT_EQ(paging.GetPeriodMs(), 10'000u) << "10 seconds to start with";
    // The cases run one after another on the same window. The ordinary 25 comes last, after values
    // at both limits, and shows that a limit once applied does not stick.
    const std::pair<const char*, unsigned> cases[] = {
        {"x", 1'000}, {"0", 1'000}, {"501", 500'000}, {"25", 25'000}};
    for (const auto& [text, ms] : cases) {
        SetSeconds(text);
        EXPECT_EQ(paging.GetPeriodMs(), ms) << text;
    }
}

TEST_F(AnnouncerWindowsTest, TheWindowsFollowTheCurrentRunUntilARunIsChosen) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 1280, 720}}});
    CAnnouncerDialog& window = *page.GetWindow(0);
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kRun));
    Settle();
    ASSERT_EQ(window.GetRun(), m_echo.Comm().FindRun(kRun));
    CAnnouncerListCtrl& list = window.GetList();
    ASSERT_NE(list.GetView(), nullptr);
    // The name combines the kind of run with the window's index: a race in window 0.
    EXPECT_EQ(list.GetColumnSetName(), "announcers_race_columns0");
    for (const char* key : {"lgHeader_Laps", "lgHeader_Diff", "lgHeader_Gap"}) {
        EXPECT_TRUE(list.IsColumnShown(std::string(key))) << key;
    }
    EXPECT_EQ(Captions(list), RaceCaptions()) << "a race's columns, not the view's defaults";
    EXPECT_GT(list.GetItemCount(), 0);
    EXPECT_FALSE(page.GetRunCombo().isEnabled()) << "auto-switch on";

    // With auto-switch on, the page chooses the run and the combo box is disabled. Switching it
    // off is what lets a chosen record stay when the current run changes.
    page.SetAutoSwitch(false);
    EXPECT_TRUE(page.GetRunCombo().isEnabled());
    page.ChooseRecord(kOtherRun);
    Settle();
    EXPECT_EQ(window.GetRun(), m_echo.Comm().FindRun(kOtherRun));
    EXPECT_EQ(list.GetColumnSetName(), "announcers_qualify_columns0") << "a practice run";
    EXPECT_TRUE(list.IsColumnShown(std::string("lgHeader_LastTm")));
    // The qualify set has seven columns; the best time and the in-lap are not among those of the
    // results view, so five are left.
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"Pos", "No", "Name", "Diff", "Last Tm"}))
        << "a practice run's columns that the view has";
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kRun));
    EXPECT_EQ(window.GetRun(), m_echo.Comm().FindRun(kOtherRun)) << "the chosen run stays";
}

TEST_F(AnnouncerWindowsTest, AMergeWithAtTheLineOrAnnouncementsShowsItsResults) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 1280, 720}}});
    page.SetAutoSwitch(false);
    // The template's number is also its position in the combo box. ApplyTemplate() then gives the
    // choice to the window of the selected tab.
    page.GetTemplateCombo().SetCurSel(AnnouncerViews::kAtTheLine);
    page.ApplyTemplate();
    EXPECT_EQ(page.GetWindow(0)->GetTemplate(), AnnouncerViews::kAtTheLine);
    page.ChooseRecord(kMerge);
    Settle();
    // A merge has the same view for templates 1 to 3, its merged results, so the combo box has to
    // move to Results to agree with what the list shows.
    EXPECT_EQ(page.GetTemplateCombo().GetCurSel(), AnnouncerViews::kResults);
    CAnnouncerListCtrl& list = page.GetWindow(0)->GetList();
    ASSERT_NE(list.GetView(), nullptr);
    EXPECT_EQ(list.GetColumnSetName(), "announcers_merge_columns");
    // The two merge rows alone: outside full screen no caption row is counted.
    EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(AnnouncerWindowsTest, FullScreenCoversTheMonitorsAndEscapeBringsThemBack) {
    CAnnouncerPage& page = Page({{"DP-1", "", {0, 0, 1024, 600}},
                                 {"DP-2", "", {1024, 0, 2048, 600}},
                                 {"DP-3", "", {2048, 0, 3072, 600}}});
    ASSERT_EQ(page.GetWindowCount(), 3u);
    // The third window is switched off: it stays in the page.
    page.GetTabControl().setCurrentIndex(2);
    page.GetTemplateCombo().SetCurSel(AnnouncerViews::kNone);
    page.ApplyTemplate();
    page.GetTabControl().setCurrentIndex(0);
    // Pages turn on the clock: the longest period keeps the first page up however slowly a busy
    // machine runs the test.
    SetSeconds("500");
    page.OnCurrentRunChanged(m_echo.Comm().FindRun(kRun));
    Settle();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(page, "timing", "announcer-page")));

    // Going full screen makes the next refresh tick turn the page; with paging stopped the first
    // page stays up however late the test reads it.
    page.OnHotKey(AnnouncerPaging::kKeyEnter, 0);
    ASSERT_FALSE(page.GetWindow(0)->GetList().GetPaging().IsPagingOn());
    page.ToggleFullScreen();
    Settle();
    EXPECT_EQ(page.GetFullScreenButton().text().toStdString(), "Exit full screen");
    // isWindow() tells a top-level window from a child widget. The rectangles are given as left,
    // top, right and bottom: {1024, 0, 2048, 600} must become a window at x 1024 that is 2048 -
    // 1024 = 1024 wide.
    for (size_t i = 0; i < 2; ++i) {
        CAnnouncerDialog& window = *page.GetWindow(i);
        EXPECT_TRUE(window.isWindow()) << i;
        EXPECT_TRUE(window.isVisible()) << i;
        const ZRect& rect = window.GetMonitor().GetRect();
        EXPECT_EQ(window.geometry(), QRect(rect.left, rect.top, rect.Width(), rect.Height())) << i;
    }
    EXPECT_FALSE(page.GetWindow(2)->isWindow()) << "None stays in the page";
    EXPECT_FALSE(page.GetWindow(2)->isVisible());

    CAnnouncerListCtrl& list = page.GetWindow(0)->GetList();
    ASSERT_TRUE(list.IsFullScreen());
    ASSERT_GT(list.GetItemCount(), 1);
    // GetItemColors() fills in the colours for the item number set beforehand. In full screen item
    // 0 is the caption row, so the first data row is item 1.
    ZListCustomDraw caption;
    caption.item = 0;
    list.GetItemColors(caption);
    EXPECT_EQ(caption.clrTextBk, AnnouncerViews::kCaptionBackground);
    EXPECT_EQ(list.GetItemTextUtf8(0, 0), "Pos") << "the caption row";
    EXPECT_EQ(list.GetItemTextUtf8(1, 0), "1") << "the data from the page offset";
    EXPECT_TRUE(Screenshot::IsNotBlank(
        Screenshot::Write(*page.GetWindow(0), "timing", "announcer-fullscreen")));
    // The file carries the monitor's number counted from 0, so the first window writes
    // Announcer0.xml.
    EXPECT_TRUE(std::filesystem::exists(m_data.Path() / "Config" / "Announcer0.xml"))
        << "the settings are kept on the way in";

    page.OnHotKey(CAnnouncerDialog::kKeyEscape, 0);
    Settle();
    EXPECT_FALSE(page.IsFullScreen());
    EXPECT_EQ(page.GetFullScreenButton().text().toStdString(), "Display full screen");
    // Leaving makes the windows children of the tab control again, and only the one of the
    // selected tab is visible, as before.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(page.GetWindow(i)->isWindow()) << i;
        EXPECT_EQ(page.GetWindow(i)->parentWidget(), &page.GetTabControl()) << i;
    }
    EXPECT_TRUE(page.GetWindow(0)->isVisible()) << "the selected tab's window";
    EXPECT_FALSE(page.GetWindow(1)->isVisible());
    EXPECT_FALSE(list.IsFullScreen());

    // A click on a full-screen window, or "Exit full screen" in its menu, does the same.
    page.ToggleFullScreen();
    Settle();
    // The same pointer serves the right click further down, after the mode has changed twice more.
    // That works because the list moves in and out of full screen with its window and is not built
    // anew.
    QWidget* rows = page.GetWindow(1)->GetList().viewport();
    // A release names the button that went up and lists no buttons as held, as Qt does for a real
    // one. sendEvent() delivers before it returns and does not take ownership, so the event can
    // live on the stack.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), rows->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &click);
    Settle();
    EXPECT_FALSE(page.IsFullScreen());
    page.ToggleFullScreen();
    Settle();
    // The choice has to be waiting before the click, because the menu is opened while the click is
    // being handled.
    m_services.menuRunner.choices = {CAnnouncerDialog::kExitFullScreen};
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), rows->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &right);
    Settle();
    // One menu in the whole test: the earlier left click left full screen without opening any.
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][0].text, "Exit full screen");
    EXPECT_FALSE(page.IsFullScreen());
}

TEST_F(AnnouncerWindowsTest, TheBoardsHaveTheirFlagPictures) {
    // Warm-up, green, yellow, red and the finish, as the boards draw them.
    for (const int id : {14567, 14554, 14570, 14561, 14551}) {
        // The bytes stay in a local string while the image is read from them. Bytes that are no
        // PNG, or none at all, give a null image.
        const std::string png = ZResources::Instance().GetPicture(id);
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                              static_cast<int>(png.size()), "PNG");
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(40, 20)) << id;
    }
}

// The page and its windows find their templates, and the frame the page's pictures: a missing
// one is a log line at every start of the announcer console.
TEST_F(AnnouncerWindowsTest, TheConsoleFindsThePageByNameWithItsTemplatesAndPictures) {
    // Declared before the sink that writes into it. The sink is set before the dialogs are
    // registered, so that lines from registering, building the page and fetching the pictures are
    // all collected.
    std::vector<std::string> log;
    const ZLog::Sink previous =
        ZLog::SetSink([&log](std::string_view line) { log.emplace_back(line); });
    RegisterTimingDialogs();
    CMonitorCatalog::SetScreenSource([] { return Screens{{"DP-1", "", {0, 0, 800, 600}}}; });
    DialogArgs args;
    // The factory is given only a name and these arguments, so the comm object has to travel in
    // them.
    args.rmComm = &m_echo.Comm();
    std::unique_ptr<CFrameLibraryPage> page =
        CDialogFactory::CreatePage("CreateAnnouncerPage", args);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetCaption(), "Announcer");
    EXPECT_EQ(page->GetTemplateId(), 11514);
    const struct {
        int id;
        QSize size;
    } pictures[] = {{page->GetLargeImageId(), {48, 48}}, {page->GetTabImageId(), {154, 20}}};
    for (const auto& picture : pictures) {
        const std::string png = ZResources::Instance().GetPicture(picture.id);
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                              static_cast<int>(png.size()), "PNG");
        // An image that cannot be read has the size 0 x 0, so comparing sizes also catches a
        // picture that is not there.
        EXPECT_EQ(image.size(), picture.size) << picture.id;
    }
    // Put back before the lines are looked at, so the list cannot grow during the loop, and before
    // the list goes out of scope, because the sink refers to it.
    ZLog::SetSink(previous);
    for (const std::string& line : log) {
        // Other log lines are allowed; only those that report a missing resource fail the test.
        EXPECT_EQ(line.find("resource missing"), std::string::npos) << line;
    }
}

}  // namespace
