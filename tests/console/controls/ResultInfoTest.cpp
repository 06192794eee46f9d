/*
 * Checks the information board above a run's results on three levels: the texts, pictures and
 * colours computed from plain values, the item that draws them, and the box that ties the item to
 * a comm object, a view and a repaint timer. The item tests fill a view with rows, draw into a
 * recording device context and compare the recorded calls, so the order of drawing counts too.
 * Time comes from a manual clock that starts at 14:03:07 and moves only when a test advances it.
 */
#include "console/controls/RMResultInfoBox.h"
#include "console/controls/RMResultInfoItem.h"
#include "console/controls/ResultInfoText.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseAnnouncementContainer.h"
#include "core/model/BaseMerge.h"
#include "core/model/ConversionHelper.h"
#include "core/model/event.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ResultViewFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using resultviews::kNoTime;
using resultviews::LinkedRun;
using resultviews::RunInfoRow;
using Values = ResultInfoText::Values;

// Times on the board are in microseconds.
constexpr int64_t kSecond = 1'000'000;
// 14:03:07 of a day, local time.
constexpr int64_t kAfternoon = (20000LL * 86400 + 14 * 3600 + 3 * 60 + 7) * kSecond;

// Texts read as their keys: no language table is installed in this program.
TEST(ResultInfoTextTest, WhatRemainsJoinsTimeAndLaps) {
    struct Case {
        int64_t timeToGo;
        int32_t lapsToGo;
        uint32_t special;
        std::string text;
    };
    // kNoTime and -1 mean that no time or lap count is known, so the text stays empty, while 0
    // laps is a real value. One lap alone takes the singular. Special flag 2 replaces both values
    // by the finished text, but only if there is something to show; special flag 3 changes
    // nothing.
    const std::vector<Case> cases = {
        {kNoTime, -1, 0, ""},
        {kNoTime, -1, 2, ""},
        {(4 * 60 + 5) * kSecond, -1, 0, "lgLabel_ToGo:  4:05"},
        {kNoTime, 1, 0, "lgLabel_ToGo:  1 lgLabel_LapToGo"},
        {kNoTime, 0, 0, "lgLabel_ToGo:  0 lgLabel_LapsToGo"},
        {kNoTime, 7, 0, "lgLabel_ToGo:  7 lgLabel_LapsToGo"},
        {(4 * 60 + 5) * kSecond, 1, 0, "lgLabel_ToGo:  4:05 lgLabel_Or 1 lgLabel_Lap"},
        {(3600 + 5) * kSecond, 12, 0, "lgLabel_ToGo:  1:00:05 lgLabel_Or 12 lgLabel_Laps"},
        {42 * kSecond, 3, 2, "lgLabel_ToGo:  lgLabel_Finished"},
        {kNoTime, 3, 3, "lgLabel_ToGo:  3 lgLabel_LapsToGo"},
    };
    for (const Case& c : cases) {
        Values values;
        values.timeToGoUs = c.timeToGo;
        values.lapsToGo = c.lapsToGo;
        values.flagSpecial = c.special;
        EXPECT_EQ(ResultInfoText::ToGo(values), c.text) << c.timeToGo << " " << c.lapsToGo;
    }
}

TEST(ResultInfoTextTest, ElapsedBestLapTemperatureAndClock) {
    Values values;
    EXPECT_EQ(ResultInfoText::Elapsed(values), "");
    // 65.7 seconds become 1:05: the fraction is dropped, not rounded up to 1:06.
    values.elapsedUs = 65 * kSecond + 700'000;
    EXPECT_EQ(ResultInfoText::Elapsed(values), "lgLabel_Elapsed:  1:05");

    EXPECT_EQ(ResultInfoText::BestLap(values), "");
    values.bestLapUs = 62'345'000;
    // The lap time is shown as this ready text; the number above is not formatted by the board's
    // text.
    values.bestLapText = "1:02.345";
    values.bestLapBy = "Anna Berg";
    EXPECT_EQ(ResultInfoText::BestLap(values), "lgHeader_BestTm: 1:02.345 lgLabel_by Anna Berg");

    CConversionHelper* units = CConversionHelper::Instance();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(ResultInfoText::Temperature(values, *units), "") << "255.0 means none";
    values.trackTemperature = 23.5;
    const std::string temperature = ResultInfoText::Temperature(values, *units);
    // Tests the beginning only, which leaves the unit behind the number open.
    EXPECT_EQ(temperature.rfind("lgLabel_TrackTemperature:  23.5", 0), 0u) << temperature;
    // The converter is one shared instance; dropping it keeps this test from passing its state on
    // to the next.
    CConversionHelper::DestroyInstance();

    EXPECT_EQ(ResultInfoText::Clock(kAfternoon), "14:03:07");
    EXPECT_EQ(ResultInfoText::Title("Club race", "Final"), "Club race - Final");
}

TEST(ResultInfoTextTest, FlagImageAndBar) {
    struct Case {
        uint32_t flag;
        uint32_t special;
        bool running;
        int image;
        COLORREF bar;
    };
    const COLORREF black = RGB(0, 0, 0);
    // Flags 2 and 3 share a picture and a colour, and flag 6 has neither. A run that isn't running
    // shows no flag, except that special flag 2 brings the finish picture in both states. Special
    // flag 3 takes the picture away, and both special flags turn the bar black.
    const std::vector<Case> cases = {
        {0, 0, true, 0, RGB(128, 39, 197)},
        {1, 0, true, 1, RGB(84, 177, 39)},
        {2, 0, true, 2, RGB(255, 231, 15)},
        {3, 0, true, 2, RGB(255, 231, 15)},
        {4, 0, true, 3, RGB(222, 50, 50)},
        {6, 0, true, -1, black},
        {1, 0, false, -1, black},
        {1, 2, true, ResultInfoText::kFinishImage, black},
        {1, 2, false, ResultInfoText::kFinishImage, black},
        {1, 3, true, -1, black},
    };
    for (const Case& c : cases) {
        Values values;
        values.flag = c.flag;
        values.flagSpecial = c.special;
        EXPECT_EQ(ResultInfoText::FlagImage(values, c.running), c.image)
            << c.flag << " " << c.special << " " << c.running;
        EXPECT_EQ(ResultInfoText::FlagBarColor(values, c.running), c.bar)
            << c.flag << " " << c.special << " " << c.running;
    }
}

// Announcements as the run's container holds them, in id order.
class Announcements : public CBaseAnnouncementContainer {
public:
    // Stores through the container's own method under the given id; whether the entry was new
    // doesn't matter here.
    void Add(uint32_t id, uint8_t type, const std::string& text) {
        CBaseAnnouncement announcement;
        announcement.SetType(type);
        announcement.SetText(text);
        bool added = false;
        Store(id, announcement, added);
    }
};

// An announcement is for the board when bit 0x2 of its type is set: 0x2, 0x3 and 0x6 have it, 0x1
// does not. So the third one is passed over although it is newer. A missing container and an empty
// one both give an empty text.
TEST(ResultInfoTextTest, OfSeveralBoardAnnouncementsOnlyTheLastIsShown) {
    Announcements announcements;
    EXPECT_EQ(ResultInfoText::LatestAnnouncement(nullptr), "");
    EXPECT_EQ(ResultInfoText::LatestAnnouncement(&announcements), "");
    announcements.Add(1, 0x2, "Track is clear");
    announcements.Add(2, 0x3, "Car 12 under investigation");
    announcements.Add(3, 0x1, "Not for the board");
    EXPECT_EQ(ResultInfoText::LatestAnnouncement(&announcements), "Car 12 under investigation");
    announcements.Add(4, 0x6, "Last lap");
    EXPECT_EQ(ResultInfoText::LatestAnnouncement(&announcements), "Last lap");
}

// Blank pictures of 40 by 20 pixels are enough, because the recorder notes where a picture is
// drawn.
std::array<CZelPng, 5> FlagImages() {
    std::array<CZelPng, 5> images;
    for (CZelPng& image : images) {
        image.Create(40, 20, 24);
    }
    return images;
}

// A green run's row whose board shows a best lap with its holder and a not-qualified line.
RunInfoRow BestLapRow() {
    RunInfoRow row;
    row.flag = 1;
    row.bestLapUs = 62'345'000;
    row.bestLapText = "1:02.345";
    row.bestLapBy = "Anna Berg";
    row.notQualified = "2 not qualified";
    return row;
}

// A run information view of its own, not through a comm object.
struct InfoFixture {
    // Links the run to its event, from which the title takes its first half, and then attaches the
    // watcher. This has to happen before a test fills the view.
    InfoFixture()
        : event(nullptr, nullptr),
          run(0x40000001, "Final", 0x6),
          view("lgView_RunInfo", 1, false, CParameters(), 0) {
        event.SetEventName("Club race");
        run.Link(&event, nullptr);
        // A view reads rows only while somebody watches it.
        watcher.AttachView(&view);
    }
    // Uses a new recorder for each drawing, so the calls returned belong to that drawing alone and
    // stay in the order they were made.
    std::vector<std::string> Draw(CRMResultInfoItem& item, int width = 800) {
        ZRecordingDC dc;
        item.Draw(dc, 0, 0, width, item.GetHeight(), false, 0, true);
        return dc.Calls();
    }
    // Keeps the text calls in drawing order, so front and back of the result tell which text came
    // first and last.
    static std::vector<std::string> Texts(const std::vector<std::string>& calls) {
        std::vector<std::string> texts;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(texts),
                     [](const std::string& call) {
                         return call.rfind("TextOut(", 0) == 0 || call.rfind("DrawText(", 0) == 0;
                     });
        return texts;
    }
    static size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    // The items aren't handed a clock, yet their time follows this one. Members are destroyed in
    // reverse order: the watcher goes before the view it is attached to, and the run before its
    // event.
    CManualClock clock{kAfternoon};
    Cevent event;
    LinkedRun run;
    CVxView view;
    RecordingViewObserver watcher;
};

// The full board fills its 800 by 100 pixels with black and draws nothing else for a merge. The
// compact board still shows the clock and a title, whose first half is empty because no event is
// set.
TEST(ResultInfoItemTest, AMergeInFullModeIsABlackBoxOnly) {
    InfoFixture f;
    CBaseMerge merge;
    merge.SetName("Overall");
    CRMResultInfoItem full(FlagImages(), false);
    full.SetMerge(&merge);
    const auto calls = f.Draw(full);
    EXPECT_EQ(InfoFixture::Count(calls, "FillSolidRect("), 1u);
    EXPECT_EQ(calls.front(), "FillSolidRect(0,0,800,100," + ZRecordingDC::Color(0) + ")");
    EXPECT_TRUE(InfoFixture::Texts(calls).empty());
    EXPECT_EQ(InfoFixture::Count(calls, "DrawBitmap("), 0u);

    CRMResultInfoItem compact(FlagImages(), true);
    compact.SetMerge(&merge);
    EXPECT_EQ(
        InfoFixture::Texts(f.Draw(compact)),
        (std::vector<std::string>{"TextOut(700,5,\"14:03:07\")", "TextOut(10,5,\" - Overall\")"}));
}

TEST(ResultInfoItemTest, WithoutARunTheCompactBoardShowsTheNoticeAndTheClock) {
    InfoFixture f;
    CRMResultInfoItem compact(FlagImages(), true);
    EXPECT_EQ(compact.GetHeight(), 80);
    EXPECT_EQ(InfoFixture::Texts(f.Draw(compact)),
              (std::vector<std::string>{"TextOut(10,5,\"lgHeader_No_Active_Run\")",
                                        "TextOut(700,5,\"14:03:07\")"}));
    // The same item draws a later time without being told, so the clock is read at each drawing.
    f.clock.Advance(2 * kSecond);
    EXPECT_EQ(InfoFixture::Texts(f.Draw(compact)).back(), "TextOut(700,5,\"14:03:09\")");

    CRMResultInfoItem full(FlagImages(), false);
    EXPECT_EQ(full.GetHeight(), 100);
    EXPECT_TRUE(InfoFixture::Texts(f.Draw(full)).empty());
}

TEST(ResultInfoItemTest, AViewWithoutRowsDrawsTheBackgroundOnly) {
    InfoFixture f;
    // A view with no rows is not the same as no view: the notice about the missing run doesn't
    // appear, and neither do the clock and the flag bar.
    resultviews::FillRunInfoView(f.view, {});
    CRMResultInfoItem compact(FlagImages(), true);
    compact.SetView(&f.run, &f.view);
    const auto calls = f.Draw(compact);
    EXPECT_EQ(InfoFixture::Count(calls, "FillSolidRect("), 1u);
    EXPECT_TRUE(InfoFixture::Texts(calls).empty());
}

TEST(ResultInfoItemTest, CompactBoardShowsTitleClockAndTheFlagBar) {
    InfoFixture f;
    RunInfoRow row;
    row.flag = 4;
    resultviews::FillRunInfoView(f.view, {row});
    CRMResultInfoItem compact(FlagImages(), true);
    compact.SetView(&f.run, &f.view);
    auto calls = f.Draw(compact);
    EXPECT_EQ(InfoFixture::Texts(calls),
              (std::vector<std::string>{"TextOut(700,5,\"14:03:07\")",
                                        "TextOut(10,5,\"Club race - Final\")"}));
    // The bar is drawn last, so that it lies over the background, and runs over the full width
    // from 35 to 43 pixels below the top.
    EXPECT_EQ(calls.back(),
              "FillSolidRect(0,35,800,43," + ZRecordingDC::Color(RGB(222, 50, 50)) + ")");

    // Special flag 3 leaves the bar black.
    row.flagSpecial = 3;
    // Fills the same view again; the item keeps its pointer and shows the new row at the next
    // drawing.
    resultviews::FillRunInfoView(f.view, {row});
    calls = f.Draw(compact);
    EXPECT_EQ(calls.back(), "FillSolidRect(0,35,800,43," + ZRecordingDC::Color(0) + ")");
}

TEST(ResultInfoItemTest, FullBoardOfAFinishedRun) {
    InfoFixture f;
    RunInfoRow row = BestLapRow();
    row.elapsedUs = (25 * 60 + 3) * kSecond;
    // Zero time and zero laps would give a text of their own, but special flag 2 puts the finished
    // text in their place.
    row.timeToGoUs = 0;
    row.lapsToGo = 0;
    row.flagSpecial = 2;
    resultviews::FillRunInfoView(f.view, {row});
    CRMResultInfoItem full(FlagImages(), false);
    full.SetView(&f.run, &f.view);
    // As wide as a full-screen announcer: every text at its place.
    const auto calls = f.Draw(full, 1280);
    EXPECT_EQ(InfoFixture::Texts(calls),
              (std::vector<std::string>{
                  "TextOut(60,45,\"lgLabel_Elapsed:  25:03\")",
                  "TextOut(280,45,\"lgLabel_ToGo:  lgLabel_Finished\")",
                  "TextOut(600,35,\"lgHeader_BestTm: 1:02.345 lgLabel_by Anna Berg\")",
                  "TextOut(600,58,\"2 not qualified\")"}));
    // The finish picture on both sides, then the grey bar.
    EXPECT_EQ(InfoFixture::Count(calls, "DrawBitmap("), 2u);
    // Grey is the full board's own colour here: for flag 1 with special flag 2, FlagBarColor gives
    // black.
    EXPECT_EQ(calls.back(), "FillSolidRect(0,22,1280,30," + ZRecordingDC::Color(0x808080) + ")");
}

TEST(ResultInfoItemTest, FullBoardHidesATemperatureOf255AndShowsAnother) {
    InfoFixture f;
    // The row's temperature is left at its default, 255, which means none.
    RunInfoRow row;
    resultviews::FillRunInfoView(f.view, {row});
    CRMResultInfoItem full(FlagImages(), false);
    full.SetView(&f.run, &f.view);
    auto texts = InfoFixture::Texts(f.Draw(full));
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("lgLabel_TrackTemperature") != std::string::npos;
    }));

    row.trackTemperature = 31.0;
    resultviews::FillRunInfoView(f.view, {row});
    texts = InfoFixture::Texts(f.Draw(full));
    const auto it = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("lgLabel_TrackTemperature:  31.0") != std::string::npos;
    });
    EXPECT_NE(it, texts.end());
    CConversionHelper::DestroyInstance();
}

// A font broader than the board's (its face missing, another in its place): the clock moves
// left so that its seconds stay on the board; one that fits keeps its place.
TEST(ResultInfoItemTest, ABroaderClockStaysOnTheBoard) {
    // Text measured at 15 pixels a character: the clock takes 120 pixels.
    class BroadTextDC : public ZRecordingDC {
    public:
        // Turns the recorder's width back into a number of characters and gives each 15 pixels.
        // The clock has 8 characters, so 8 * 15 = 120.
        ZSize GetTextExtent(const std::string& text) override {
            return {ZRecordingDC::GetTextExtent(text).cx / kCharWidth * 15, kLineHeight};
        }
    };
    InfoFixture f;
    RunInfoRow row;
    resultviews::FillRunInfoView(f.view, {row});
    CRMResultInfoItem compact(FlagImages(), true);
    compact.SetView(&f.run, &f.view);
    BroadTextDC dc;
    compact.Draw(dc, 0, 0, 800, compact.GetHeight(), false, 0, true);
    // At its usual place, 700, the clock would end at 820, outside the 800 pixels. It moves to 800
    // - 120 - 5 = 675, which leaves a margin of 5.
    EXPECT_EQ(InfoFixture::Texts(dc.Calls()).front(), "TextOut(675,5,\"14:03:07\")");

    CRMResultInfoItem noRun(FlagImages(), true);
    BroadTextDC noRunDc;
    noRun.Draw(noRunDc, 0, 0, 800, noRun.GetHeight(), false, 0, true);
    // Without a run the clock is drawn after the notice, hence the last text here and the first
    // one above.
    EXPECT_EQ(InfoFixture::Texts(noRunDc.Calls()).back(), "TextOut(675,5,\"14:03:07\")");
}

// On a board too narrow for the best lap at its place, the best lap with its holder and the
// not-qualified line end left of the track temperature, or without one left of the flag picture
// at the right edge, instead of running into it.
TEST(ResultInfoItemTest, TheBestLapStaysClearOfTheTemperatureAndTheFlag) {
    // A recorded call's left edge (a picture's follows its size), and for a text the right
    // edge of its characters.
    const auto span = [](const std::string& call) {
        // A text's left edge is the first argument, after the parenthesis, but a picture's is the
        // second, after the first comma.
        const size_t open = call.rfind("DrawBitmap(", 0) == 0 ? call.find(',') : call.find('(');
        const size_t comma = call.find(',', open + 1);
        const int x = std::stoi(call.substr(open + 1, comma - open - 1));
        const size_t quote = call.find('"');
        // Takes off the part up to the opening quote and the closing quote and parenthesis. A call
        // that ends in "ab") has 5 characters from the opening quote on, and 5 - 3 = 2. A picture
        // has no quote and gets no width.
        const int characters =
            quote == std::string::npos ? 0 : static_cast<int>(call.size() - quote - 3);
        return std::make_pair(x, x + characters * ZRecordingDC::kCharWidth);
    };
    struct Case {
        const char* name;
        double temperature;  // 255 shows none
        const char* limit;   // the call the texts end left of
    };
    for (const Case& c : {Case{"temperature", 31.0, "lgLabel_TrackTemperature"},
                          Case{"flag picture", 255.0, "DrawBitmap("}}) {
        SCOPED_TRACE(c.name);
        InfoFixture f;
        RunInfoRow row = BestLapRow();
        row.trackTemperature = c.temperature;
        resultviews::FillRunInfoView(f.view, {row});
        CRMResultInfoItem full(FlagImages(), false);
        full.SetView(&f.run, &f.view);
        const std::vector<std::string> calls = f.Draw(full);
        // The last call that holds the part: the flag picture at the right edge is drawn second.
        const auto find = [&](const char* part) {
            // Searches from the end, since the left flag picture matches the same text as the
            // right one.
            const auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const std::string& call) {
                return call.find(part) != std::string::npos;
            });
            EXPECT_NE(it, calls.rend()) << part;
            // Gives a harmless pair for a part not found, because rend must not be dereferenced;
            // the failure is already recorded above.
            return it == calls.rend() ? std::make_pair(0, 0) : span(*it);
        };
        const auto limit = find(c.limit);
        const auto bestLap = find("lgLabel_by Anna Berg");
        const auto notQualified = find("2 not qualified");
        // Both lines have to leave a gap of at least 10 pixels before the limit. They also share a
        // left edge, so the wider of them decides how far both move.
        EXPECT_LE(bestLap.second, limit.first - 10);
        EXPECT_LE(notQualified.second, limit.first - 10);
        EXPECT_EQ(bestLap.first, notQualified.first);
    }
    CConversionHelper::DestroyInstance();
}

// The board on a comm object of a console module, its views filled as the server sends them.
class ResultInfoBoxTest : public ::testing::Test {
protected:
    // The application object has to exist before a test creates its first widget. The module is
    // declared before the comm object that gets its address, and the event before the run linked
    // to it.
    ResultInfoBoxTest() : m_comm(&m_module, 1), m_event(nullptr, nullptr) {
        OffscreenApplication::Get();
        m_event.SetEventName("Club race");
        m_run.Link(&m_event, nullptr);
    }

    FakeModule m_module;
    CRMComm m_comm;
    CManualClock m_clock{kAfternoon};
    Cevent m_event;
    LinkedRun m_run{0x40000001, "Final", 0x6};
};

TEST_F(ResultInfoBoxTest, SetRunAfterCloseRestartsTheClock) {
    CRMResultInfoBox box;
    box.Initialize(&m_comm, FlagImages(), true);
    EXPECT_TRUE(box.HasTimer(CRMResultInfoBox::kRepaintTimer));

    box.SetRun(&m_run);
    // Fatal, because the next line dereferences the view.
    ASSERT_NE(box.GetView(), nullptr);
    // The view needs a row before the board draws its clock; without one just the background
    // appears.
    resultviews::FillRunInfoView(*box.GetView(), {RunInfoRow{}});
    EXPECT_EQ(box.GetInfoItem()->GetView(), box.GetView());
    EXPECT_EQ(box.GetInfoItem()->GetRun(), &m_run);

    box.Close();
    EXPECT_FALSE(box.HasTimer(CRMResultInfoBox::kRepaintTimer));
    EXPECT_EQ(box.GetInfoItem()->GetView(), nullptr);

    // Close stopped the timer and dropped the view, so SetRun has to bring back both. Without the
    // timer the board would show a standing clock.
    box.SetRun(&m_run);
    EXPECT_TRUE(box.HasTimer(CRMResultInfoBox::kRepaintTimer));
    resultviews::FillRunInfoView(*box.GetView(), {RunInfoRow{}});
    ZRecordingDC before;
    box.GetInfoItem()->Draw(before, 0, 0, 800, 80, false, 0, true);
    // The two drawings differ only by these three seconds, so the second text must read 14:03:10.
    m_clock.Advance(3 * kSecond);
    ZRecordingDC after;
    box.GetInfoItem()->Draw(after, 0, 0, 800, 80, false, 0, true);
    EXPECT_EQ(before.CallsOf("TextOut(700").front(), "TextOut(700,5,\"14:03:07\")");
    EXPECT_EQ(after.CallsOf("TextOut(700").front(), "TextOut(700,5,\"14:03:10\")");
}

// Close stops the timer only together with a view. A merge has none, so Close clears the merge and
// leaves the timer from Initialize running.
TEST_F(ResultInfoBoxTest, AMergeRepaintsOnceASecondAndCloseWithoutAViewKeepsTheTimer) {
    CRMResultInfoBox box;
    box.Initialize(&m_comm, FlagImages(), true);
    CBaseMerge merge;
    box.SetMerge(&merge);
    EXPECT_EQ(box.GetInfoItem()->GetMerge(), &merge);
    box.Close();
    EXPECT_EQ(box.GetMerge(), nullptr);
    EXPECT_TRUE(box.HasTimer(CRMResultInfoBox::kRepaintTimer));
}

TEST_F(ResultInfoBoxTest, AViewThatGoesLeavesTheBoardWithoutARun) {
    CRMResultInfoBox box;
    box.Initialize(&m_comm, FlagImages(), false);
    box.SetRun(&m_run);
    resultviews::FillRunInfoView(*box.GetView(), {RunInfoRow{}});
    // The comm object deletes the view while the box and its item still point to it. Both have to
    // let go of it, and Close must then cope with having no view.
    m_comm.DeleteAllViews();
    EXPECT_EQ(box.GetView(), nullptr);
    EXPECT_EQ(box.GetInfoItem()->GetView(), nullptr);
    box.Close();
}

TEST_F(ResultInfoBoxTest, Screenshots) {
    // The operator's words, on a board as narrow as a small window makes it.
    const TestEnglishTexts english;
    RunInfoRow row;
    row.elapsedUs = (25 * 60 + 3) * kSecond;
    row.trackTemperature = 28.5;
    row.timeToGoUs = (4 * 60 + 57) * kSecond;
    row.lapsToGo = 3;
    row.flag = 1;
    row.bestLapUs = 62'345'000;
    row.bestLapText = "1:02.345";
    row.bestLapBy = "Anna Berg";
    for (bool compact : {true, false}) {
        CRMResultInfoBox box;
        // The compact board is 80 pixels high and the full one 100, so each box has 4 pixels to
        // spare.
        box.resize(compact ? 1000 : 760, compact ? 84 : 104);
        box.Initialize(&m_comm, FlagImages(), compact);
        box.SetRun(&m_run);
        resultviews::FillRunInfoView(*box.GetView(), {row});
        box.show();
        const std::string path =
            Screenshot::Write(box, "controls", compact ? "info-box-compact" : "info-box-full");
        EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
        // Ends the run's view and the timer before the box goes and the next one is set up on the
        // same comm object.
        box.Close();
    }
}

}  // namespace
