#include "feeds/transport/ReadWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// One look at the sending side: what the peer's system acknowledged, the window it offered,
// and everything written to the socket so far.
struct Look {
    uint64_t acknowledged;
    uint64_t window;
    int64_t sent;
};

// Looks one second apart. `expected` has a character for each look: '-' while the peer counts as
// reading, otherwise the letter of the look since which it is idle ('a' the first).
struct ReadWatchCase {
    const char* name;
    std::vector<Look> looks;
    std::string expected;
};

TimePoint LookTime(size_t index) {
    return TimePoint{} + 1000s + std::chrono::seconds(index);
}

std::string Idleness(const std::optional<TimePoint>& since) {
    if (!since) {
        return "-";
    }
    return std::string(1, static_cast<char>('a' + (*since - LookTime(0)) / 1s));
}

// Figures from loopback connections of the feed server and of peers that read in different ways.
const std::vector<ReadWatchCase> kCases = {
    {"8 KiB records to a peer that reads nothing, its window growing now and then on a busy "
     "machine",
     {{0, 65536, 0},
      {0, 65536, 0},
      {8192, 111616, 8192},  // the first data: the window grows by far more than it took in
      {16384, 103424, 16384},
      {24576, 96256, 24576},
      {40960, 81920, 40960},
      {40960, 81920, 49152},
      {40960, 81920, 106496},
      // Late acknowledgements: the end moved on by 5 KiB after 72 KiB arrived.
      {114688, 13312, 122880},
      {128000, 0, 131072},
      {128000, 0, 139264}},
     "---cccccccc"},
    {"1000-byte records to a peer that reads nothing, acknowledged in batches",
     {{17000, 70656, 17000},
      {17000, 70656, 18000},
      {17000, 70656, 19000},
      {32000, 56320, 32000},
      {32000, 56320, 33000},
      {47000, 41984, 47000},
      {77000, 14336, 77000},
      {91000, 1024, 97000},
      {92024, 0, 98000}},
     "-aaaaaaaa"},
    {"a window shrunk and reopened to where it ended, nothing read; then read",
     {{0, 65536, 0},
      {40000, 65536, 40000},
      {50000, 55536, 60000},
      {50000, 20000, 60000},  // shrunk: its end falls back
      {50000, 0, 60000},      // closed below where it ended
      {50000, 55536, 60000},  // reopened to where it ended
      {60000, 45536, 70000},
      {60000, 53728, 70000}},  // 8 KiB past where it ended: read
     "--bbbbb-"},
    {"a closed window reopened by the peer's reading, once and again",
     {{100000, 0, 150000},
      {100000, 0, 158192},
      {100000, 0, 166384},
      {100000, 8192, 166384},  // reopened, nothing sent into it yet
      {108192, 0, 174576},
      {108192, 0, 182768},
      {116384, 0, 190960}},  // reopened and filled between two looks
     "-aa-dd-"},
    {"a peer that reads each 40-byte record as it comes",
     {{0, 65536, 40},
      {40, 65536, 80},
      {80, 65536, 120},
      {120, 65536, 160},
      {160, 65536, 200},
      {200, 65536, 240}},
     "------"},
    {"a peer that reads each record, its acknowledgement once coming after a look",
     {{0, 65536, 40}, {40, 65536, 80}, {40, 65536, 120}, {120, 65536, 160}, {160, 65536, 200}},
     "--b--"},
    {"a peer that takes 64 KiB at once while its window was closing",
     {{40960, 81920, 40960}, {49152, 73728, 57344}, {57344, 131072, 65536}},
     "-a-"},
    {"a peer sent nothing new, everything acknowledged",
     {{1000, 64000, 1000}, {1000, 64000, 1000}, {1000, 64000, 1000}},
     "---"},
    {"a closed window with bytes unacknowledged, nothing more written",
     {{50000, 0, 80000}, {50000, 0, 80000}, {50000, 0, 80000}},
     "-aa"},
};

TEST(ReadWatchTest, TellsReadingFromTheWindowsBookKeeping) {
    for (const ReadWatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.looks.size(), c.expected.size());
        CReadWatch watch;
        std::string seen;
        for (size_t i = 0; i < c.looks.size(); ++i) {
            const Look& look = c.looks[i];
            watch.Sample(CReadWatch::Window{look.acknowledged, look.window}, look.sent,
                         LookTime(i));
            seen += Idleness(watch.GetIdleSince());
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(ReadWatchTest, LooksCloserThanTheIntervalAreLeftOut) {
    CReadWatch watch;
    watch.Sample(CReadWatch::Window{40960, 81920}, 40960, LookTime(0));
    // Half a second later: the end stood still although more was sent, but it is too soon.
    watch.Sample(CReadWatch::Window{40960, 81920}, 49152, LookTime(0) + 500ms);
    EXPECT_FALSE(watch.GetIdleSince());
    watch.Sample(CReadWatch::Window{40960, 81920}, 57344, LookTime(1));
    EXPECT_EQ(watch.GetIdleSince(), LookTime(0));
    // Read, but looked at too soon: still idle until the next due look.
    watch.Sample(CReadWatch::Window{57344, 131072}, 65536, LookTime(1) + 999ms);
    EXPECT_EQ(watch.GetIdleSince(), LookTime(0));
    watch.Sample(CReadWatch::Window{57344, 131072}, 65536, LookTime(2));
    EXPECT_FALSE(watch.GetIdleSince());
}

TEST(ReadWatchTest, APeerWithoutWindowFiguresCountsAsReading) {
    CReadWatch watch;
    watch.Sample(CReadWatch::Window{50000, 0}, 80000, LookTime(0));
    watch.Sample(CReadWatch::Window{50000, 0}, 80000, LookTime(1));
    ASSERT_EQ(watch.GetIdleSince(), LookTime(0));

    CReadWatch::Window window;
    EXPECT_FALSE(CReadWatch::ReadWindow(-1, window));
    watch.Sample(-1, 80000, LookTime(2));
    EXPECT_FALSE(watch.GetIdleSince());
}

}  // namespace
