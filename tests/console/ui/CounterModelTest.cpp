// The seven-segment counter's segments, layout and span formats.
#include "console/ui/CounterModel.h"
#include "platform/ui/ZRecordingDC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines drawn in a colour, as "x1,y1-x2,y2".
std::vector<std::string> Lines(const ZRecordingDC& dc, COLORREF color) {
    // Replays the recorded calls in order and carries two things along: whether the pen last
    // selected has the wanted colour, and where the last MoveTo went. Each LineTo under that pen
    // adds one entry, so the result keeps the drawing order and the tests can index into it.
    std::vector<std::string> lines;
    bool inColor = false;
    std::string from;
    for (const std::string& call : dc.Calls()) {
        if (call.rfind("SelectPen(", 0) == 0) {
            // Selecting a pen of another colour switches collecting off again.
            inColor = call.find(ZRecordingDC::Color(color)) != std::string::npos;
        } else if (call.rfind("MoveTo(", 0) == 0) {
            // "MoveTo(" has 7 characters and the closing bracket is one more, hence size minus 8:
            // "MoveTo(43,12)" gives "43,12".
            from = call.substr(7, call.size() - 8);
        } else if (call.rfind("LineTo(", 0) == 0 && inColor) {
            lines.push_back(from + "-" + call.substr(7, call.size() - 8));
        }
    }
    return lines;
}

// A COLORREF holds red in its lowest byte, so 200 equals RGB(200, 0, 0).
constexpr COLORREF kSegment = 200;

}  // namespace

TEST(CounterModelTest, SegmentMasks) {
    // Each segment has one bit from 0x80 down to 0x02: "8" sets all seven as 0xFE, "1" sets two as
    // 0x60, the minus sign only the middle one. Characters without a segment shape give 0, the
    // colon among them, as its dots are drawn apart from the mask.
    const struct {
        char c;
        uint8_t mask;
    } cases[] = {{'0', 0xFC}, {'1', 0x60}, {'2', 0xDA}, {'3', 0xF2}, {'4', 0x66},
                 {'5', 0xB6}, {'6', 0xBE}, {'7', 0xE0}, {'8', 0xFE}, {'9', 0xF6},
                 {'-', 0x02}, {' ', 0},    {':', 0},    {'.', 0},    {'A', 0}};
    for (const auto& row : cases) {
        EXPECT_EQ(CounterModel::SegmentMask(row.c), row.mask) << row.c;
    }
}

TEST(CounterModelTest, Metrics) {
    const auto normal = CounterModel::ComputeMetrics(100, false);
    EXPECT_EQ(normal.margin, 6);
    EXPECT_EQ(normal.length, 37);
    EXPECT_EQ(normal.penWidth, 10);
    const auto thin = CounterModel::ComputeMetrics(100, true);
    EXPECT_EQ(thin.length, 35);
    EXPECT_EQ(thin.penWidth, 6);
    // Even at a height of 2 the margin and the length stay at 1 instead of falling to 0.
    const auto tiny = CounterModel::ComputeMetrics(2, false);
    EXPECT_EQ(tiny.margin, 1);
    EXPECT_EQ(tiny.length, 1);
}

TEST(CounterModelTest, SpanFormats) {
    const struct {
        int64_t seconds;
        const char* format;
        bool ok;
        const char* text;
    } cases[] = {
        {90061, "%D %H:%M:%S", true, "1 01:01:01"},
        {3725, "%H:%M:%S", true, "01:02:05"},
        {3725, "%#H:%#M:%#S", true, "1:2:5"},
        {59, "%S%%", true, "59%"},
        {0, "lap %M", true, "lap 00"},
        {86400 * 400 + 5, "%Dd %#S", true, "400d 5"},
        {10, "%X", false, ""},
        {10, "%", false, ""},
        {10, "%#", false, ""},
    };
    for (const auto& row : cases) {
        // The old content proves that a refused format empties the text rather than leaving it
        // untouched.
        std::string text = "old";
        EXPECT_EQ(CounterModel::FormatSpan(row.seconds, row.format, text), row.ok) << row.format;
        EXPECT_EQ(text, row.text) << row.format;
    }
}

TEST(CounterModelTest, ClockTextDrawsFourDigitsAndAColonWithBothDots) {
    CounterModel model;
    model.SetDrawUnlit(false);
    model.SetText("12:34");
    ZRecordingDC dc;
    model.Paint(dc, {0, 0, 300, 100});
    // m = 6, L = 37: digits at 0, 61, then the colon at 104, "3" at 142, "4" at 203.
    const std::vector<std::string> lines = Lines(dc, kSegment);
    // The 18 lines come in text order: 0 and 1 belong to "1", 2 to 6 to "2", 7 and 8 to the dots,
    // and 9 starts the "3".
    const size_t lit = 2 + 5 + 2 + 5 + 4;  // "1", "2", colon dots, "3", "4"
    EXPECT_EQ(lines.size(), lit);
    EXPECT_EQ(lines[0], "43,12-43,49");    // "1" upper right: (x + L + m, 2m)
    EXPECT_EQ(lines[7], "128,37-134,37");  // upper dot: (x + 4m, L) to (x + L/2 + 2m, L)
    EXPECT_EQ(lines[8], "128,80-134,80");  // lower dot
    EXPECT_EQ(lines[9], "154,6-179,6");    // "3" top at x = 142
    // The background has to be filled first, since a later fill would cover the segments.
    EXPECT_EQ(dc.Calls().front(), "FillSolidRect(0,0,300,100,0x000000)");
}

TEST(CounterModelTest, MinusDrawsTheMiddleSegmentThenTheDigit) {
    CounterModel model;
    model.SetDrawUnlit(false);
    model.SetText("-5");
    ZRecordingDC dc;
    model.Paint(dc, {0, 0, 200, 100});
    const std::vector<std::string> lines = Lines(dc, kSegment);
    ASSERT_EQ(lines.size(), 1u + 5u);
    EXPECT_EQ(lines[0], "12,55-37,55");  // middle: (x + 2m, L + 3m) to (x + L, L + 3m)
    EXPECT_EQ(lines[1], "73,6-98,6");    // "5" top at x = 61
}

TEST(CounterModelTest, MinimumLengthPadsWithUnlitDigitsAndAlertColoursThem) {
    CounterModel model;
    model.SetMinimumLength(4);
    model.SetText("7");
    EXPECT_EQ(model.ShownText(), "   7");
    ZRecordingDC dc;
    model.Paint(dc, {0, 0, 300, 100});
    // All seven segments of all four places are drawn unlit, including the three that "7" also
    // lights.
    EXPECT_EQ(Lines(dc, model.UnlitColor()).size(), 4u * 7u);
    EXPECT_EQ(Lines(dc, kSegment).size(), 3u);
    EXPECT_EQ(model.UnlitColor(), RGB(200 / 3, 0, 0));

    model.SetAlertColor(RGB(0, 0, 90));
    ZRecordingDC alert;
    model.Paint(alert, {0, 0, 300, 100});
    // The alert colour replaces the unlit colour only; the lit segments keep theirs.
    EXPECT_EQ(Lines(alert, RGB(0, 0, 90)).size(), 4u * 7u);
    EXPECT_EQ(Lines(alert, kSegment).size(), 3u);
}
