/*
 * Checks how a catalog turns a list of screens into monitor records: how they are numbered and
 * named, when they count as active, and what happens to them when the list changes. Records are
 * compared as one-line texts from Describe, so a failure shows the whole record. The screens are
 * passed in directly, come from a source set for the class, or are read from the desktop.
 */
#include "console/monitor/MonitorCatalog.h"

#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Screen = CMonitorCatalog::Screen;

// What a record says, in one line.
std::string Describe(const CMonitorInfo& monitor) {
    const ZRect& r = monitor.GetRect();
    return std::to_string(monitor.GetNumber()) + " " + monitor.GetDeviceName() + " \"" +
           monitor.GetDisplayName() + "\" " + (monitor.IsActive() ? "active " : "dark ") +
           std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::vector<std::string> Describe(const CMonitorCatalog& catalog) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < catalog.GetMonitorCount(); ++i) {
        lines.push_back(Describe(*catalog.GetMonitor(i)));
    }
    return lines;
}

TEST(MonitorCatalogTest, EveryScreenBecomesARecordInScreenOrder) {
    // The names made up for unnamed screens are compared in English, so this object has to live
    // through the test.
    EnglishLanguage english;
    CMonitorCatalog catalog;
    // A record is active only when its rectangle has both width and height: DP-2 is 1280 wide but
    // 0 high and so dark, while DP-3, from -1280 to 0, is active. An unnamed screen is called
    // "Monitor" and its number plus one.
    catalog.EnumerateMonitors({{"DP-1", "", {0, 0, 0, 0}},
                               {"HDMI-1", "Acme 24", {1920, 0, 3840, 1080}},
                               {"DP-2", "", {0, 0, 1280, 0}},
                               {"DP-3", "", {-1280, 0, 0, 1024}}});
    EXPECT_EQ(
        Describe(catalog),
        (std::vector<std::string>{
            "0 DP-1 \"Monitor 1\" dark 0,0,0,0", "1 HDMI-1 \"Acme 24\" active 1920,0,3840,1080",
            "2 DP-2 \"Monitor 3\" dark 0,0,1280,0", "3 DP-3 \"Monitor 4\" active -1280,0,0,1024"}));
    EXPECT_EQ(catalog.FindMonitor(3), catalog.GetMonitor(3));
    EXPECT_EQ(catalog.FindMonitor(4), nullptr);
    EXPECT_EQ(catalog.GetMonitor(4), nullptr);
}

TEST(MonitorCatalogTest, AnotherEnumerationKeepsTheRecordsAndRenewsTheirPlaces) {
    EnglishLanguage english;
    CMonitorCatalog catalog;
    catalog.EnumerateMonitors(
        {{"DP-1", "Left", {0, 0, 1920, 1080}}, {"DP-2", "Right", {1920, 0, 3840, 1080}}});
    const CMonitorInfo* first = catalog.GetMonitor(0);
    // The second screen is gone, the first moved and renamed, a third came.
    catalog.EnumerateMonitors({{"DP-9", "Other", {0, 0, 2560, 1440}}});
    EXPECT_EQ(catalog.GetMonitor(0), first) << "the same record";
    // Record 0 takes the new rectangle but keeps its old device and display names. Record 1 has no
    // screen left; it goes dark with an empty rectangle and is not removed.
    EXPECT_EQ(Describe(catalog), (std::vector<std::string>{"0 DP-1 \"Left\" active 0,0,2560,1440",
                                                           "1 DP-2 \"Right\" dark 0,0,0,0"}));
    catalog.EnumerateMonitors({{"DP-1", "Left", {0, 0, 1920, 1080}},
                               {"DP-2", "Right", {1920, 0, 3840, 1080}},
                               {"DP-3", "Third", {3840, 0, 5760, 1080}}});
    EXPECT_EQ(catalog.GetMonitorCount(), 3u);
    EXPECT_TRUE(catalog.GetMonitor(1)->IsActive());
}

TEST(MonitorCatalogTest, TheScreensComeFromTheSourceSetOrFromTheDesktop) {
    OffscreenApplication::Get();
    CMonitorCatalog::SetScreenSource([] {
        return std::vector<Screen>{{"A", "", {0, 0, 0, 0}}, {"B", "", {0, 0, 800, 600}}};
    });
    CMonitorCatalog given;
    given.EnumerateMonitors();
    ASSERT_EQ(given.GetMonitorCount(), 2u);
    EXPECT_FALSE(given.GetMonitor(0)->IsActive());
    EXPECT_TRUE(given.GetMonitor(1)->IsActive());

    // The source is static and outlives the catalog that used it, so it is taken out before the
    // desktop is read.
    CMonitorCatalog::SetScreenSource(nullptr);
    CMonitorCatalog desktop;
    desktop.EnumerateMonitors();
    ASSERT_GE(desktop.GetMonitorCount(), 1u) << "the offscreen platform has one screen";
    EXPECT_TRUE(desktop.GetMonitor(0)->IsActive());
}

}  // namespace
