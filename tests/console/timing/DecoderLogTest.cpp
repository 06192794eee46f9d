/*
 * Checks the decoder's message log and its loop trigger list in two layers. The lists and the ring
 * under them are tested without a window: what they let in, how a cell's text is derived and what
 * is dropped when they are full. Then both dialogs run against a scripted decoder manager, and
 * their list controls are read back. Item and Trigger build the input with one fixed time, so the
 * expected texts can be written out. The dialogs differ when the session ends: the message log
 * empties, the trigger list stays.
 */
#include "console/timing/BoundedRing.h"
#include "console/timing/LogItemList.h"
#include "console/timing/LogListCtrl.h"
#include "console/timing/LoopTriggerList.h"
#include "console/timing/LoopTriggerMessageDialog.h"
#include "console/timing/SystemMessageDialog.h"
#include "console/ui/ZelListCtrl.h"
#include "core/kernel/LogItem.h"
#include "core/model/DMLoopTrigger.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// 10:20:30.45 of a day in 2026, as the console's clock gives it.
constexpr int64_t kDay = 20'000 * 86'400'000'000LL;
// In microseconds. Day 20,000 counted from 1970 is 2024-10-04, the date expected in the trigger
// row; (10 * 60 + 20) * 60 + 30 gives second 37,230 of that day.
constexpr int64_t kTime = kDay + ((10 * 60 + 20) * 60 + 30) * 1'000'000LL + 450'000;

// The kind is passed on with the process data; together with the level it decides whether
// LogItemList takes the item.
CLogItem Item(const std::string& category, const std::string& text, uint8_t level, uint32_t value,
              int32_t kind) {
    CLogItem item(category, text, level, value);
    item.SetProcess(kind, "host", "user");
    item.SetTime(kTime);
    return item;
}

TEST(LogItemListTest, TakesTheConsolesOwnItemsAndThoseOfLevel50OrLower) {
    struct Case {
        uint8_t level;
        int32_t kind;
        bool listed;
        int image;
    };
    // Kind 3 is listed at every level tried, the other kinds up to level 50, with 50 and 51 as the
    // edge. The image follows the level alone: 0 from 100 upwards, 1 from 50 to 99, 2 for the
    // levels 40 and 0.
    const Case cases[] = {
        {60, 0, false, 1},  {40, 0, true, 2},  {50, 1, true, 1},
        {51, 0, false, 1},  {200, 3, true, 0}, {100, 3, true, 0},
        {99, -1, false, 1}, {0, 0, true, 2},   {255, 3, true, 0},
    };
    for (const Case& c : cases) {
        LogItemList list;
        EXPECT_EQ(list.Add(Item("decoder", "text", c.level, 0, c.kind)), c.listed)
            << "level " << int{c.level} << " kind " << c.kind;
        EXPECT_EQ(list.Size(), c.listed ? 1U : 0U);
        // The image is a function of the level and is checked for refused items too.
        EXPECT_EQ(LogItemList::ImageOfLevel(c.level), c.image) << int{c.level};
    }
}

TEST(LogItemListTest, CellsShowTimeTextAndMac) {
    LogItemList list;
    list.Add(Item("decoder", "Loop 2 noise high", 40, 0x123456, 0));
    list.Add(Item("syncat", "Synchronised", 40, 0x123456, 0));
    list.Add(Item("decoder", "No value", 40, 0, 0));
    list.Add(Item("decoder", "Top bits dropped", 40, 0xFFABCDEF, 0));
    using L = LogItemList;
    // The time is cut to tenths, not rounded: 30.45 s shows as 30.4.
    EXPECT_EQ(list.CellText(0, L::kTimeColumn), "10:20:30.4");
    EXPECT_EQ(list.CellText(0, L::kMessageColumn), "Loop 2 noise high");
    // The lower three bytes of the value follow a fixed beginning: 0x123456 becomes 12-34-56.
    EXPECT_EQ(list.CellText(0, L::kMacColumn), "0A-5C-E1-12-34-56");
    EXPECT_EQ(list.CellText(0, L::kIconColumn), "");
    EXPECT_EQ(list.CellImage(0, L::kIconColumn), 2);
    EXPECT_EQ(list.CellImage(0, L::kMacColumn), -1);
    EXPECT_EQ(list.CellText(1, L::kMacColumn), "") << "syncat shows no MAC";
    EXPECT_EQ(list.CellText(2, L::kMacColumn), "") << "value 0";
    // The top byte 0xFF is left out, and 0xABCDEF remains.
    EXPECT_EQ(list.CellText(3, L::kMacColumn), "0A-5C-E1-AB-CD-EF");
    // Four items are held, so index 4 is the first one past the end; it must give an empty text
    // and image -1.
    EXPECT_EQ(list.CellText(4, L::kMessageColumn), "") << "beyond the list";
    EXPECT_EQ(list.CellImage(4, L::kIconColumn), -1);
}

TEST(LogItemListTest, KeepsTheNewestTenThousand) {
    LogItemList list;
    // Adds messages 0 to 10000, one more than fits. Level 10 gets them all past the filter.
    for (uint32_t i = 0; i < LogItemList::kCapacity + 1; ++i) {
        list.Add(Item("decoder", "message " + std::to_string(i), 10, i, 0));
    }
    ASSERT_EQ(list.Size(), LogItemList::kCapacity);
    EXPECT_EQ(list.At(0).GetText(), "message 1") << "the 10,001st dropped the oldest";
    EXPECT_EQ(list.At(LogItemList::kCapacity - 1).GetText(), "message 10000");
    list.Clear();
    EXPECT_EQ(list.Size(), 0U);
}

TEST(LogItemListTest, FollowsTheEndOnlyWhenShowingIt) {
    // 20 rows a page: shown from the top while it fits, then only when the last rows show.
    EXPECT_TRUE(LogItemList::FollowsEnd(1, 0, 20));
    // The arguments are row count, first visible row and rows per page. The list follows while at
    // most one row, such as one just added, lies below the page: 0 + 20 reaches 21 - 1 but not 22
    // - 1, and 79 + 20 reaches 100 - 1.
    EXPECT_TRUE(LogItemList::FollowsEnd(21, 0, 20));
    EXPECT_FALSE(LogItemList::FollowsEnd(22, 0, 20));
    EXPECT_TRUE(LogItemList::FollowsEnd(100, 79, 20));
    EXPECT_FALSE(LogItemList::FollowsEnd(100, 50, 20));
}

TEST(BoundedRingTest, OrderAcrossTheWrap) {
    BoundedRing<int> ring(3);
    EXPECT_FALSE(ring.Push(1));
    EXPECT_FALSE(ring.Push(2));
    EXPECT_FALSE(ring.Push(3));
    // Push returns true when it had to drop the oldest value: 4 pushes out 1, and 5 pushes out 2.
    // At counts from the oldest value left, wherever it is stored.
    EXPECT_TRUE(ring.Push(4));
    EXPECT_TRUE(ring.Push(5));
    ASSERT_EQ(ring.Size(), 3U);
    EXPECT_EQ(ring.At(0), 3);
    EXPECT_EQ(ring.At(1), 4);
    EXPECT_EQ(ring.At(2), 5);
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    // After Clear there is room again, so nothing is dropped, and the first value is back at index
    // 0 although the ring had wrapped before.
    EXPECT_FALSE(ring.Push(6));
    EXPECT_EQ(ring.At(0), 6);
}

CDMLoopTrigger Trigger(uint32_t timeline, double temperature, double strength) {
    CDMLoopTrigger trigger;
    trigger.SetNumber(17);
    trigger.SetCode(4711);
    trigger.SetTimeOfDay(kTime);
    // One hour behind the time of day, so that the two time columns cannot be mixed up unnoticed.
    trigger.SetUtcTime(kTime - 3'600'000'000LL);
    trigger.SetStrength(strength);
    trigger.SetTemperature(temperature);
    // The timeline's name is looked up by this decoder id.
    trigger.SetDecoderId(timeline);
    return trigger;
}

TEST(LoopTriggerListTest, TheEightCells) {
    const LoopTriggerList::TimelineName names = [](uint32_t id) {
        return id == 0x101 ? std::string("Finish") : std::string();
    };
    using L = LoopTriggerList;
    const L::Row row = L::MakeRow(Trigger(0x101, 21.5, -70.0), names, nullptr, 3);
    EXPECT_EQ(row[L::kNumberColumn], "17");
    EXPECT_EQ(row[L::kIdColumn], "4711");
    EXPECT_EQ(row[L::kTimeOfDayColumn], "10:20:30.450");
    // The hour has no leading zero.
    EXPECT_EQ(row[L::kUtcColumn], "9:20:30.450");
    // -70 × 2.857142857142857 + 289 = 89.0000...
    EXPECT_EQ(row[L::kStrengthColumn], "89");
    // The two bytes are the degree sign in UTF-8. The literal is split because a hex escape takes
    // in every hex digit that follows, and the C would become part of it.
    EXPECT_EQ(row[L::kTemperatureColumn],
              "21.5 \xC2\xB0"
              "C");
    EXPECT_EQ(row[L::kDateColumn], "2024-10-04");
    EXPECT_EQ(row[L::kTimelineColumn], "Finish");
}

TEST(LoopTriggerListTest, NoTemperatureNoTimelineAndBadStrength) {
    struct Case {
        const char* name;
        uint32_t timeline;
        double temperature;
        double strength;
        bool withNames;
        const char* temperatureText;
        const char* strengthText;
        const char* timelineText;
    };
    // Neither this nor 1e300 can be converted to an integer with a defined result, so the strength
    // cell must show "-" instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A strength of -60 gives -60 × 2.857142857142857 + 289 = 117.57, shown as 117: the fraction
    // is cut off. A temperature of 255 stands for none and shows as "-".
    const Case cases[] = {
        {"temperature 255", 0x101, 255.0, -60.0, true, "-", "117", "Finish"},
        {"timeline -1", 0xFFFFFFFF, 20.0, -60.0, true,
         "20.0 \xC2\xB0"
         "C",
         "117", ""},
        {"no event", 0x101, 20.0, -60.0, false,
         "20.0 \xC2\xB0"
         "C",
         "117", ""},
        {"unknown timeline", 0x401, 20.0, -60.0, true,
         "20.0 \xC2\xB0"
         "C",
         "117", ""},
        {"strength not a number", 0x101, 20.0, nan, true,
         "20.0 \xC2\xB0"
         "C",
         "-", "Finish"},
        {"strength out of range", 0x101, 20.0, 1e300, true,
         "20.0 \xC2\xB0"
         "C",
         "-", "Finish"},
    };
    const LoopTriggerList::TimelineName names = [](uint32_t id) {
        return id == 0x101 ? std::string("Finish") : std::string();
    };
    using L = LoopTriggerList;
    for (const Case& c : cases) {
        // The "no event" row passes an empty lookup, which must not be called; its timeline cell
        // stays blank.
        const L::Row row = L::MakeRow(Trigger(c.timeline, c.temperature, c.strength),
                                      c.withNames ? names : L::TimelineName(), nullptr, 3);
        EXPECT_EQ(row[L::kTemperatureColumn], c.temperatureText) << c.name;
        EXPECT_EQ(row[L::kStrengthColumn], c.strengthText) << c.name;
        EXPECT_EQ(row[L::kTimelineColumn], c.timelineText) << c.name;
    }
}

TEST(LoopTriggerListTest, KeepsTheNewestTenThousand) {
    LoopTriggerList list;
    for (uint32_t i = 0; i <= LoopTriggerList::kCapacity; ++i) {
        LoopTriggerList::Row row;
        row[0] = std::to_string(i);
        // Add reports a dropped row, which happens for the last one alone.
        EXPECT_EQ(list.Add(row), i == LoopTriggerList::kCapacity);
    }
    ASSERT_EQ(list.Size(), LoopTriggerList::kCapacity);
    EXPECT_EQ(list.CellText(0, 0), "1");
    EXPECT_EQ(list.CellText(LoopTriggerList::kCapacity - 1, 0), "10000");
    // The eight columns are 0 to 7, so 8 is past the end and gives an empty text.
    EXPECT_EQ(list.CellText(0, 8), "");
}

class DecoderLogWindowsTest : public ::testing::Test {
protected:
    // Widgets need an application object; this makes sure of one before a test body creates its
    // dialog.
    DecoderLogWindowsTest() { OffscreenApplication::Get(); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    DecoderManagerScript m_decoders;
};

TEST_F(DecoderLogWindowsTest, MessagesListedWhileTheSessionIsUp) {
    CSystemMessageDialog dialog(&m_decoders.Comm(), nullptr);
    dialog.resize(640, 240);
    dialog.InitDialog();
    EXPECT_EQ(dialog.List().GetColumnCount(), 0) << "no session yet";
    // The columns appear with the session, not with InitDialog.
    m_decoders.Connect({}, {});
    ASSERT_EQ(dialog.List().GetColumnCount(), 4);
    EXPECT_EQ(dialog.List().GetHeaderText(1), "Time");
    EXPECT_EQ(dialog.List().GetHeaderText(2), "Message");
    EXPECT_EQ(dialog.List().GetHeaderText(3), "MAC");

    dialog.AddLogItem(Item("decoder", "Loop 1 open circuit", 100, 0x0A0B0C, 3));
    dialog.AddLogItem(Item("decoder", "Not listed", 60, 0x0A0B0C, 0));
    dialog.AddLogItem(Item("decoder", "Noise on loop 2", 55, 0x0A0B0D, 3));
    dialog.AddLogItem(Item("syncat", "Clock synchronised", 40, 0x0A0B0E, 0));
    // Level 60 of kind 0 is refused, so the noise message moves up to row 1 and the syncat message
    // to row 2.
    ASSERT_EQ(dialog.List().GetItemCount(), 3);
    EXPECT_EQ(dialog.List().GetItemText(0, 2), "Loop 1 open circuit");
    EXPECT_EQ(dialog.List().GetItemText(0, 3), "0A-5C-E1-0A-0B-0C");
    EXPECT_EQ(dialog.List().GetItemText(2, 3), "");
    EXPECT_EQ(dialog.List().GetItemImage(1, 0), 1);
    dialog.show();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "decoder-log")));

    dialog.OnDisconnected();
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    EXPECT_EQ(dialog.List().GetColumnCount(), 0);
    // The internal names, each ended by a bar. They must be saved before the columns are removed,
    // as afterwards there is nothing left to name.
    EXPECT_EQ(m_profile.Profile().GetProfileString("listctrl", "DecoderLogList_internal_names", ""),
              "#|lgLabel_Time|lgLabel_Decoder_Message|lgLabel_MAC|")
        << "the column set was saved";
}

TEST_F(DecoderLogWindowsTest, LoopTriggersArriveAndStayAfterTheSession) {
    // Here the session is up before the dialog exists, so InitDialog has to set up the columns
    // itself.
    m_decoders.Connect({}, {});
    CLoopTriggerMessageDialog dialog(&m_decoders.Comm(), nullptr, nullptr);
    dialog.resize(820, 200);
    dialog.InitDialog();
    ASSERT_EQ(dialog.List().GetColumnCount(), 8);
    // Sent through the decoder manager, so this also covers the dialog's registration for
    // triggers.
    m_decoders.LoopTrigger(Trigger(0x101, 21.5, -70.0));
    m_decoders.LoopTrigger(Trigger(0xFFFFFFFF, 255.0, -60.0));
    ASSERT_EQ(dialog.List().GetItemCount(), 2);
    EXPECT_EQ(dialog.List().GetItemText(0, 0), "17");
    EXPECT_EQ(dialog.List().GetItemText(0, 3), "89");
    EXPECT_EQ(dialog.List().GetItemText(1, 4), "-");
    // The id 0x101 is set, but the dialog was built without an event to find a name in.
    EXPECT_EQ(dialog.List().GetItemText(0, 7), "") << "no event set";
    dialog.show();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "loop-triggers")));
    dialog.OnDisconnected();
    // The rows outlive the session, unlike those of the message log.
    EXPECT_EQ(dialog.List().GetItemCount(), 2);
}

}  // namespace
