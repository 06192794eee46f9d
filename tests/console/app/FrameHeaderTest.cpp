// The header band of a frame library window without widgets: its texts, how it is painted as
// the window widens and around a long event name, its picture, the connecting watchdog on a
// manual clock, and the server's messages.
#include "console/app/FrameHeader.h"
#include "console/app/FrameHost.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/app/RecordingFrameView.h"
#include "tests/console/app/OrderedEventStore.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/TestPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Microseconds in a second, the unit of the clock and of RunUntil.
constexpr int64_t kSecond = 1000000;
// A Tuesday afternoon, 15 December 2026, 14:05:09 local time.
constexpr int64_t kStartUs = 1797343509 * kSecond;

// The process's package, texts and styles, installed before the header is made (it translates
// its sport names then) and taken away after it has gone.
struct InstalledGlobals {
    // The texts and styles are loaded before their tables become current, so nobody who asks for
    // the current one finds it empty.
    InstalledGlobals() {
        CPackage::SetCurrent(&package);
        languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&languages);
        styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&styles);
    }
    // Undone in reverse order, so no global pointer is left to a member that is destroyed right
    // after this body.
    ~InstalledGlobals() {
        CZelStyleTable::SetCurrent(nullptr);
        CLanguages::SetCurrent(nullptr);
        CPackage::SetCurrent(nullptr);
    }

    CTestPackage package;
    CLanguages languages;
    CZelStyleTable styles;
};

// Runs a real FrameHeader and FrameHost against a recording view, an event store and a manual
// clock. The order of the members matters: m_globals comes first, so it is built before m_header
// and destroyed after it, and the view, the store and the log stand before the objects that are
// given their addresses.
class FrameHeaderTest : public ::testing::Test {
protected:
    // The one track in the store. An event pointing to another id, as the refresh test does with
    // 99, gets an empty track text.
    FrameHeaderTest() {
        m_track.SetId(7);
        m_track.SetName("Zandvoort");
        m_store.m_tracks[7] = &m_track;
    }

    // The frame's current event, as its host chooses it.
    CBaseEvent& SelectEvent(const std::string& name, const std::string& sport = "") {
        // The sport code sits in the fourth detail line, where the refresh looks for it. The track
        // and event texts are set by hand below, so that a test can paint without waiting for a
        // refresh tick.
        CBaseEvent& event = m_store.Add(0x80000001, name, 100);
        event.SetDetailLines({"", "", "", sport});
        m_host.EventSelected(&event);
        m_header.SetHeaderText(FrameHeader::kTrackText, "Zandvoort");
        m_header.SetHeaderText(FrameHeader::kEventText, name);
        return event;
    }
    // Records one paint on a fresh DC, so calls of an earlier paint do not mix in. If bar is
    // given, it receives the place of the progress bar, or nullopt when the paint gave none.
    Calls Paint(int width, const std::string& server, std::optional<ZRect>* bar = nullptr) {
        ZRecordingDC dc;
        const std::optional<ZRect> placed = m_header.Paint(dc, width, server);
        if (bar) {
            *bar = placed;
        }
        return dc.Calls();
    }
    // Fires the header's timers up to the time since the start.
    void RunUntil(int64_t sinceStartUs) {
        // The argument counts from the start and is not a step: RunUntil(200000) followed by
        // RunUntil(400000) moves the clock on by another 200 ms, not 400.
        m_view.RunTimersUntil(m_clock, kStartUs + sinceStartUs,
                              [this](uint32_t id) { m_header.OnTimer(id); });
    }

    InstalledGlobals m_globals;
    CZelStyleTable& m_styles = m_globals.styles;
    CManualClock m_clock{kStartUs};
    RecordingFrameView m_view;
    OrderedEventStore m_store;
    CBaseTrack m_track;
    FrameHost m_host{m_view, nullptr, &m_store};
    RecordingLogWriter m_log;
    FrameHeader m_header{m_view, m_host, &m_log};
};

// The call that draws the text, or empty.
std::string DrawOf(const Calls& calls, const std::string& text) {
    // The closing quote is part of the prefix, so a longer text that merely begins with the same
    // words does not match.
    const std::string prefix = "DrawText(\"" + text + "\"";
    for (const std::string& call : calls) {
        if (call.rfind(prefix, 0) == 0) {
            return call;
        }
    }
    return {};
}

// The text colour in force when the text was drawn.
std::string ColourAt(const Calls& calls, const std::string& text) {
    // Stays empty until a first SetTextColor, so an empty result means either that the text was
    // not drawn or that no colour was set before it.
    std::string colour;
    const std::string prefix = "DrawText(\"" + text + "\"";
    for (const std::string& call : calls) {
        if (call.rfind("SetTextColor(", 0) == 0) {
            // "SetTextColor(" has 13 characters, and the 14th one taken off is the closing
            // bracket: "SetTextColor(0xFFFFFF)" has 22 characters and leaves the 8 of "0xFFFFFF".
            colour = call.substr(13, call.size() - 14);
        } else if (call.rfind(prefix, 0) == 0) {
            return colour;
        }
    }
    return {};
}

// The view's calls but the refresh's repaints.
Calls WithoutRefresh(Calls calls) {
    // The refresh timer keeps running through the watchdog tests, so its repaints would bury the
    // few calls those tests compare.
    calls.erase(std::remove(calls.begin(), calls.end(), "InvalidateHeaderTexts"), calls.end());
    return calls;
}

// Searches for the fixed words anywhere in a call, so it also notices a line drawn for an
// unexpected server name.
bool DrawsServerLine(const Calls& calls) {
    return std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.find("Connected to") != std::string::npos;
    });
}

struct ServerLine {
    int width;
    const char* server;
    const char* text;    // null: no line
    const char* colour;  // the text colour it is drawn in
};

class FrameHeaderServerLineTest : public FrameHeaderTest,
                                  public ::testing::WithParamInterface<ServerLine> {};

// The rectangle starts at 3 and ends 170 before the window's right edge, for example at 1130 in a
// window 1300 wide.
TEST_P(FrameHeaderServerLineTest, FadesInAsTheWindowWidens) {
    const ServerLine& line = GetParam();
    const Calls calls = Paint(line.width, line.server);
    if (!line.text) {
        EXPECT_FALSE(DrawsServerLine(calls));
        return;
    }
    const std::string right = std::to_string(line.width - 170);
    EXPECT_EQ(DrawOf(calls, line.text),
              "DrawText(\"" + std::string(line.text) + "\",3,9," + right + ",40,0x822)");
    EXPECT_EQ(ColourAt(calls, line.text), line.colour);
    // The colour goes back to what it was for whatever follows.
    EXPECT_EQ(calls.back(), "SetTextColor(0x000000)");
}

// From 1228 on, the line is drawn in a grey that darkens by one step per pixel: 255 - (width -
// 1228). Width 1300 gives 255 - 72 = 183, or 0xB7, and 1355 reaches 128, or 0x80, where it stays.
// The rows on both sides of 1228 and 1355 pin the two limits. The backup server's name gets a
// suffix and a fixed colour in place of the grey, although 1300 lies within the fade. An empty
// name draws no line at a width that otherwise has one.
INSTANTIATE_TEST_SUITE_P(
    Widths, FrameHeaderServerLineTest,
    ::testing::Values(ServerLine{1100, "Timing-Main", nullptr, nullptr},
                      ServerLine{1101, "Timing-Main", nullptr, nullptr},
                      ServerLine{1227, "Timing-Main", nullptr, nullptr},
                      ServerLine{1228, "Timing-Main", "Connected to timing-main", "0xFFFFFF"},
                      ServerLine{1300, "Timing-Main", "Connected to timing-main", "0xB7B7B7"},
                      ServerLine{1354, "Timing-Main", "Connected to timing-main", "0x818181"},
                      ServerLine{1355, "Timing-Main", "Connected to timing-main", "0x808080"},
                      ServerLine{1920, "Timing-Main", "Connected to timing-main", "0x808080"},
                      ServerLine{1300, "Race-BackUp-2", "Connected to race-backup-2 (BACKUP)",
                                 "0x0000C8"},
                      ServerLine{1355, "", nullptr, nullptr}));

// At this width both columns end at 1170, with the clock starting at 400 and the event block at
// 484. Date and track share the row at 9, time and event the row at 26; the sport has the third
// row to itself.
TEST_F(FrameHeaderTest, TheEventBlockAndTheClockStandSideBySide) {
    SelectEvent("Summer Cup");
    m_header.SetHeaderText(FrameHeader::kSportText, "Car Racing");
    m_header.SetHeaderText(FrameHeader::kDateText, "12/15/26");
    m_header.SetHeaderText(FrameHeader::kTimeText, "14:05:09");
    const Calls calls = Paint(1300, "");
    EXPECT_EQ(DrawOf(calls, "Zandvoort"), "DrawText(\"Zandvoort\",484,9,1170,35,0x820)");
    EXPECT_EQ(DrawOf(calls, "Summer Cup"), "DrawText(\"Summer Cup\",484,26,1170,52,0x820)");
    EXPECT_EQ(DrawOf(calls, "Car Racing"), "DrawText(\"Car Racing\",484,47,1170,73,0x820)");
    EXPECT_EQ(DrawOf(calls, "12/15/26"), "DrawText(\"12/15/26\",400,9,1170,35,0x820)");
    EXPECT_EQ(DrawOf(calls, "14:05:09"), "DrawText(\"14:05:09\",400,26,1170,52,0x820)");
    EXPECT_EQ(ColourAt(calls, "Summer Cup"), "0x7F7F7F");
    // The window is wide enough for the server line, so it is the empty name that suppresses it.
    EXPECT_FALSE(DrawsServerLine(calls));
    EXPECT_EQ(DrawOf(calls, "Scoreboard feed on hold"), "");
}

// A short name leaves the banner the whole span from 400 to 1170. The flags 0x825 here and 0x820
// in the long-name test are the centred and the left-aligned form.
TEST_F(FrameHeaderTest, TheFeedBannerIsCentredBesideAShortEventName) {
    SelectEvent("Summer Cup");
    m_header.SetFeedOnHold(true);
    const Calls calls = Paint(1300, "");
    EXPECT_EQ(DrawOf(calls, "Scoreboard feed on hold"),
              "DrawText(\"Scoreboard feed on hold\",400,6,1170,32,0x825)");
    EXPECT_EQ(ColourAt(calls, "Scoreboard feed on hold"), "0xFFFFFF");
    // Checks the call directly before the first switch to opaque, so the accent colour has to be
    // set as the last thing before it; another call in between fails the test.
    const auto opaque = std::find(calls.begin(), calls.end(), "SetBkMode(OPAQUE)");
    ASSERT_NE(opaque, calls.end());
    EXPECT_EQ(*(opaque - 1), "SetBkColor(" + ZRecordingDC::Color(
                                                 m_styles.GetStyle(FrameHeader::kAccentStyle)) +
                                 ")");
}

TEST_F(FrameHeaderTest, ALongEventNameMovesTheBannerAndTheConnectingTextRightOfIt) {
    const std::string name(60, 'W');
    SelectEvent(name);
    m_header.SetFeedOnHold(true);
    m_header.OnInitDialog();
    // Past the 1.5 s at which the watchdog shows the bar, so the connecting text is painted too.
    RunUntil(2 * kSecond);
    ASSERT_TRUE(m_header.IsProgressBarShown());
    std::optional<ZRect> bar;
    const Calls calls = Paint(1300, "", &bar);
    // The event block ends at 484 + 60 characters + 10; the banner starts there, 5 lower.
    const int blockRight = 484 + 60 * ZRecordingDC::kCharWidth + 10;
    // The rectangle moves as a whole: the same shift is added to 400 and to 1170, so it stays 770
    // wide and its right edge may pass the window's.
    const int shift = blockRight - 400;
    EXPECT_EQ(DrawOf(calls, "Scoreboard feed on hold"),
              "DrawText(\"Scoreboard feed on hold\"," + std::to_string(blockRight) + ",11," +
                  std::to_string(1170 + shift) + ",37,0x820)");
    // The connecting text below it follows the same rule, inside the window.
    EXPECT_EQ(DrawOf(calls, "Connecting to server..."),
              "DrawText(\"Connecting to server...\"," + std::to_string(blockRight) + ",21," +
                  std::to_string(1170 + shift) + ",47,0x820)");
    ASSERT_TRUE(bar);
    // "Connecting to server..." has 23 characters. The bar is as wide as that text and starts at
    // the same left edge, so the two line up when the text is no longer centred.
    const int textWidth = 23 * ZRecordingDC::kCharWidth;
    EXPECT_EQ(*bar, (ZRect{blockRight, 34 + 8, blockRight + textWidth, 34 + 8 + 16}));
}

TEST_F(FrameHeaderTest, TheConnectingTextIsCentredWithTheBarBelowIt) {
    SelectEvent("Summer Cup");
    m_header.OnInitDialog();
    RunUntil(2 * kSecond);
    std::optional<ZRect> bar;
    const Calls calls = Paint(1300, "", &bar);
    EXPECT_EQ(DrawOf(calls, "Connecting to server..."),
              "DrawText(\"Connecting to server...\",400,11,1170,37,0x825)");
    EXPECT_EQ(ColourAt(calls, "Connecting to server..."), "0x000000");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetBkColor(0x0000FF)"), calls.end());
    // 785 is the middle of 400 and 1170. The bar starts half a text width left of it and is 16
    // high, from 40 to 56. The right edge is computed from the left one, so an odd width loses no
    // pixel to the halving.
    const int textWidth = 23 * ZRecordingDC::kCharWidth;
    ASSERT_TRUE(bar);
    EXPECT_EQ(*bar, (ZRect{785 - textWidth / 2, 24 + 16, 785 - textWidth / 2 + textWidth, 56}));
}

// The fills must come in this order, since each covers part of the one before: white background,
// black band, then the accent behind the current tab. The band runs from 42 to 67, two pixels
// beyond the tab's 44 to 65 on either side. The logo, 96 wide, ends at 1280, 20 short of the
// window's right edge.
TEST_F(FrameHeaderTest, ThePictureMarksTheCurrentTabAndPlacesTheLogoRight) {
    ZRecordingDC dc;
    FrameHeader::DrawPicture(dc, 1300, ZRect{164, 44, 317, 65}, ZBitmap(380, 40), ZBitmap(96, 40));
    const COLORREF accent = m_styles.GetStyle(FrameHeader::kAccentStyle);
    EXPECT_EQ(dc.CallsOf("FillSolidRect("),
              (Calls{"FillSolidRect(0,0,1300,120,0xFFFFFF)", "FillSolidRect(0,42,1300,67,0x000000)",
                     "FillSolidRect(164,42,317,67," + ZRecordingDC::Color(accent) + ")"}));
    const Calls pictures = dc.CallsOf("DrawBitmap(");
    ASSERT_EQ(pictures.size(), 2u);
    // Compares the beginning of the call alone, up to the target rectangle; what follows it does
    // not matter here.
    EXPECT_EQ(pictures[0].rfind("DrawBitmap(380x40,0,0,380,40", 0), 0u) << pictures[0];
    EXPECT_EQ(pictures[1].rfind("DrawBitmap(96x40,1184,10,1280,50", 0), 0u) << pictures[1];

    // Without a current tab neither the band nor the mark is drawn, which leaves the background as
    // the single fill.
    ZRecordingDC noPage;
    FrameHeader::DrawPicture(noPage, 800, std::nullopt, ZBitmap(380, 40), ZBitmap(96, 40));
    EXPECT_EQ(noPage.CallsOf("FillSolidRect("), Calls{"FillSolidRect(0,0,800,120,0xFFFFFF)"});
}

TEST_F(FrameHeaderTest, TheRefreshShowsTheClockAndTheCurrentEvent) {
    m_header.OnInitDialog();
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kEventText), "No event selected");
    // The first refresh has happened by 200 ms. Before it, the event text was the placeholder set
    // at initialisation.
    RunUntil(200000);
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kTimeText), "14:05:09");
    EXPECT_FALSE(m_header.GetHeaderText(FrameHeader::kDateText).empty());
    EXPECT_EQ(m_view.Take(), Calls{"InvalidateHeaderTexts"});

    CBaseEvent& event = SelectEvent("Summer Cup", "996");
    // Emptied on purpose, so that "Zandvoort" below can only have come from the refresh and not
    // from SelectEvent.
    m_header.SetHeaderText(FrameHeader::kTrackText, "");
    RunUntil(400000);
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kTrackText), "Zandvoort");
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kEventText), "Summer Cup");
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kSportText), "Competition karting");

    // An unknown sport and a missing track give empty texts; the default sport is car racing.
    event.SetDetailLines({"", "", "", "5"});
    event.SetTrackId(99);
    RunUntil(600000);
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kSportText), "");
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kTrackText), "");
    event.SetDetailLines({});
    RunUntil(800000);
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kSportText), "Car Racing");

    // Without an event the texts stay; with the header hidden nothing is repainted.
    m_host.EventSelected(nullptr);
    m_host.ToggleHeader();
    // Drops the calls that hiding the header made itself; the empty log at the end then speaks for
    // the refresh alone.
    m_view.Take();
    RunUntil(1000000);
    EXPECT_EQ(m_header.GetHeaderText(FrameHeader::kSportText), "Car Racing");
    EXPECT_TRUE(m_view.Take().empty());
}

// The watchdog: connected at 1 s, at 5 s, or never, with or without a result manager that
// reported a connection.
TEST_F(FrameHeaderTest, AConnectionWithinOneAndAHalfSecondsShowsNoBar) {
    // The connection comes at 1 s, before the bar is due. StopWatchdog asks the view to hide the
    // bar even though it was never shown, and takes away both watchdog timers while the refresh
    // timer goes on.
    m_header.OnInitDialog();
    RunUntil(kSecond);
    m_header.StopWatchdog();
    RunUntil(30 * kSecond);
    EXPECT_FALSE(m_header.IsProgressBarShown());
    EXPECT_EQ(WithoutRefresh(m_view.Take()), Calls{"HideProgressBar"});
    EXPECT_FALSE(m_view.HasTimer(FrameHeader::kWatchdogStartTimer));
    EXPECT_FALSE(m_view.HasTimer(FrameHeader::kWatchdogTimer));
    EXPECT_TRUE(m_view.HasTimer(FrameHeader::kRefreshTimer));
}

TEST_F(FrameHeaderTest, AConnectionAfterFiveSecondsHidesTheBar) {
    m_header.OnInitDialog();
    // One microsecond before the bar is due, to pin the limit from both sides.
    RunUntil(1499999);
    EXPECT_FALSE(m_header.IsProgressBarShown());
    RunUntil(1500000);
    EXPECT_TRUE(m_header.IsProgressBarShown());
    EXPECT_EQ(m_view.m_progress, 0);
    // The first tick comes 200 ms after the bar appears, and the nth tick sets position 2 * (n -
    // 1). By 5 s, 3.5 s have passed since then, which holds 17 whole ticks; the last, at 4.9 s,
    // sets 32.
    RunUntil(5 * kSecond);
    // 17 ticks of 200 ms: positions 0 to 32.
    EXPECT_EQ(m_view.m_progress, 32);
    m_header.StopWatchdog();
    EXPECT_FALSE(m_header.IsProgressBarShown());
    RunUntil(30 * kSecond);
    const Calls log = WithoutRefresh(m_view.Take());
    EXPECT_EQ(std::count(log.begin(), log.end(), "ShowProgressBar"), 1);
    EXPECT_EQ(log.back(), "HideProgressBar");
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& call) {
                                return call.rfind("CloseConnection", 0) == 0;
                            }),
              0);
}

TEST_F(FrameHeaderTest, ARecordedConnectionIsClosedWhenTheBarRunsOut) {
    m_header.OnInitDialog();
    // Only the first start of a result manager counts.
    m_header.CaptureConnectionNotice(3, 11, 0xAA, 1);
    // Of the four notices, the one before this has another module id and this one has state 0, so
    // neither is kept. The third is recorded, and the fourth no longer replaces it.
    m_header.CaptureConnectionNotice(5, 12, 0xBB, 0);
    m_header.CaptureConnectionNotice(5, 13, 0xCC, 1);
    m_header.CaptureConnectionNotice(5, 14, 0xDD, 1);
    EXPECT_EQ(m_header.GetPendingComputer(), 0xCCu);
    EXPECT_EQ(m_header.GetPendingProcess(), 13u);
    // At 12.2 s the 53rd tick, at 12.1 s, was the last one: 2 * 52 = 104, which is the limit but
    // not yet past it.
    RunUntil(12200000);
    EXPECT_EQ(m_view.m_progress, 104);
    // Looks into the log without taking it, so the count further down covers everything since the
    // start. 204 is 0xCC in decimal, the recorded computer.
    EXPECT_TRUE(std::find(m_view.m_log.begin(), m_view.m_log.end(), "CloseConnection 204 13") ==
                m_view.m_log.end());
    // The bar appeared at 1.5 s and passes 104 on its 54th tick, at 12.3 s.
    RunUntil(12300000);
    const Calls log = m_view.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "CloseConnection 204 13"), 1);
    EXPECT_FALSE(m_view.HasTimer(FrameHeader::kWatchdogTimer));
    // Closing a recorded connection is a different outcome from giving up, so the header does not
    // report a failure.
    EXPECT_FALSE(m_header.CouldNotConnect());
    // The log was taken above, so it now holds later calls only: the connection is not closed a
    // second time.
    RunUntil(60 * kSecond);
    EXPECT_EQ(std::count(m_view.m_log.begin(), m_view.m_log.end(), "CloseConnection 204 13"), 0);
}

TEST_F(FrameHeaderTest, WithoutARecordedConnectionNothingIsClosedAndTheHeaderSaysSo) {
    m_header.OnInitDialog();
    // Long after the bar ran out at 12.3 s. The single log line below shows that the watchdog
    // gives up once and does not start again by itself.
    RunUntil(60 * kSecond);
    const Calls log = m_view.Take();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& call) {
                                return call.rfind("CloseConnection", 0) == 0;
                            }),
              0);
    EXPECT_TRUE(m_header.CouldNotConnect());
    EXPECT_FALSE(m_header.IsProgressBarShown());
    EXPECT_FALSE(m_view.HasTimer(FrameHeader::kWatchdogTimer));
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "connectwatchdog");
    EXPECT_EQ(lines[0].level, 10);

    std::optional<ZRect> bar;
    const Calls calls = Paint(1300, "", &bar);
    // The failure text takes the place of the connecting text, and the paint no longer returns a
    // place for a bar.
    EXPECT_NE(DrawOf(calls, "Could not connect to the server"), "");
    EXPECT_EQ(DrawOf(calls, "Connecting to server..."), "");
    EXPECT_FALSE(bar);

    // A connection that comes after all clears it.
    m_header.StopWatchdog();
    EXPECT_FALSE(m_header.CouldNotConnect());
    EXPECT_EQ(DrawOf(Paint(1300, ""), "Could not connect to the server"), "");
}

// Once StopWatchdog has run, the same notice that is recorded in the test above leaves both
// pending values at "none".
TEST_F(FrameHeaderTest, ANoticeAfterTheConnectionIsNotRecorded) {
    m_header.OnInitDialog();
    m_header.StopWatchdog();
    m_header.CaptureConnectionNotice(5, 13, 0xCC, 1);
    EXPECT_EQ(m_header.GetPendingComputer(), FrameHeader::kNoPendingComputer);
    EXPECT_EQ(m_header.GetPendingProcess(), FrameHeader::kNoPendingProcess);
}

TEST_F(FrameHeaderTest, ServerMessagesAreLoggedAndShownOnceTheNotificationReturned) {
    // The message may be the key of a text: the box shows its translation, "View", while the log
    // keeps the key as it arrived. Nothing is shown inside the call itself; a timer does it, and
    // that timer is gone after one tick.
    m_header.OnServerMessage("lgMenu_View");
    EXPECT_TRUE(m_view.Take().empty());
    RunUntil(1000);
    EXPECT_EQ(m_view.Take(), Calls{"MessageBox View | Tramox | 64"});
    EXPECT_FALSE(m_view.HasTimer(FrameHeader::kServerMessageTimer));

    m_header.OnServerMessage("Restart the decoder");
    RunUntil(2000);
    EXPECT_EQ(m_view.Take(), Calls{"MessageBox Restart the decoder | Tramox | 64"});

    // An empty message is still logged, as "Message: .", but opens no box.
    m_header.OnServerMessage("");
    RunUntil(3000);
    EXPECT_TRUE(m_view.Take().empty());

    m_header.OnServerMessage(std::string(300, 'x'));
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].category, "servermessage");
    EXPECT_EQ(lines[0].level, 100);
    EXPECT_EQ(lines[0].text, "Message: lgMenu_View.");
    EXPECT_EQ(lines[2].text, "Message: .");
    // The line is cut to 127 characters. "Message: " takes 9 of them, which leaves 118 for the
    // text, and the final dot is lost with the rest.
    EXPECT_EQ(lines[3].text, "Message: " + std::string(127 - 9, 'x'));
}

}  // namespace
