// The process's shared clock following the simulated appliance's clock through module 3's timer,
// the reports of the first synchronisation, the time zone written into the appliance's setup and
// the sport setting.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "server/appliance/ComputerTimeZone.h"
#include "server/appliance/SdkAccessors.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Clock values in these tests are microseconds, so offsets and biases are written as multiples of
// this.
constexpr int64_t kSecondUs = 1'000'000;
// Passing this much time runs one synchronisation check: an appliance with a bad source logs its
// error exactly once per step.
constexpr int64_t kCheckUs = 5 * kSecondUs;
const std::string kNotSynced = "Error: J6 server time is not synced";
const std::string kRtc =
    "Error: J6 server synchronization source is RTC. Is there a GPS antenna connected to the J6 "
    "Server?";

// The zone the server computes for this computer at the manual clock's bias (0).
std::string ComputerZone() {
    // The expected zone depends on the computer that runs the test, so it comes from the server's
    // own computation and not from a fixed name.
    return CKTXConnector::ComputeTimeZoneName(GetComputerTimeZoneName(), 0);
}

// The clock argument is the inside of the JSON clock object, such as "syncSource": 2. A setup text
// of one's own must end with a comma, because the device list follows it directly.
std::string Scenario(const std::string& clock, const std::string& zone,
                     const std::string& setup = "\"systemSetup\": {\"name\": \"Club\", \"sport\": 4, "
                                                "\"timeZone\": \"%ZONE%\"},") {
    std::string text = "{\"clock\": {" + clock + "}, " + setup +
                       " \"devices\": [{\"id\": 5001, \"loop\": 1}], \"loops\": [{\"id\": 1}]}";
    // Only the first placeholder is filled in; 6 is the length of %ZONE%. A setup without the
    // placeholder stays as given and the zone argument goes unused.
    const size_t at = text.find("%ZONE%");
    if (at != std::string::npos) {
        text.replace(at, 6, zone);
    }
    return text;
}

// Drops category and level, so that a whole log can be compared in order with a list of plain
// texts.
std::vector<std::string> Texts(const ModuleOnAppliance& harness) {
    std::vector<std::string> texts;
    for (const auto& line : harness.lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// Reads the setup through a second server joined to the same appliance. It therefore shows what
// the appliance really holds, not what the module under test has written and not yet committed.
// The result is a copy because the viewer ends with this function; without a setup in use it is a
// default one.
SdkSystemSetup ApplianceSetup(ModuleOnAppliance& harness) {
    simtest::TestServer viewer(harness.appliance);
    viewer.Join();
    const SdkSystemSetup* setup = viewer.sdk.SystemSetupInUse(viewer.handle);
    return setup != nullptr ? *setup : SdkSystemSetup{};
}

using ConnectorTimeSyncTest = ModuleOnApplianceTest;

}  // namespace

TEST_F(ConnectorTimeSyncTest, TheFirstCheckReportsTheSetupAndTheClockFollowsTheAppliance) {
    const std::string zone = ComputerZone();
    // The appliance already has the computer's zone, so the master has no zone to write and the
    // first synchronisation can finish at the first check.
    ModuleOnAppliance& harness =
        Make(Scenario("\"offsetSeconds\": 2, \"zoneMinutes\": 60, \"syncSource\": 1", zone));
    CPackage& package = harness.UseSharedClock();
    harness.Start();
    harness.Connect(1, 1, true);
    ASSERT_EQ(harness.connector->GetRole(), CKTXConnector::kRoleMaster);

    const std::vector<std::string> first = {
        "System-setup: 'Club'", "Timezone information: '" + zone + "'",
        "J6 Server synchronization source: GPS",
        "Syncing the computer clock. Initial offset relative to J6 Server: 2.000 sec."};
    std::vector<std::string> reported;
    for (const auto& line : harness.lines) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Lines that the connection logs under other categories are left out of the
        // comparison.
        if (line.category.rfind("firstsyncinfo", 0) == 0) {
            reported.push_back(line.text);
            EXPECT_EQ(line.level, 100);
        }
    }
    EXPECT_EQ(reported, first);
    EXPECT_FALSE(harness.connector->IsFirstSyncPending());
    // The shared clock reads the appliance's UTC; local time is an hour ahead there.
    EXPECT_EQ(package.GetSharedClockUs(false), 2 * kSecondUs);
    EXPECT_EQ(package.GetSharedClockUs(true), harness.appliance->GetUtc());
    // The bias has the opposite sign of the zone: 60 minutes ahead of UTC gives -3600 s.
    EXPECT_EQ(package.GetTimeZoneBiasUs(), -3600 * kSecondUs);

    // In step: later checks say nothing.
    harness.Clear();
    harness.Pass(kCheckUs);
    harness.Pass(kCheckUs);
    EXPECT_TRUE(harness.lines.empty()) << ::testing::PrintToString(Texts(harness));
    EXPECT_EQ(package.GetSharedClockUs(true), harness.appliance->GetUtc());
}

TEST_F(ConnectorTimeSyncTest, OnlyAnOffsetBeyondOneSecondIsReported) {
    ModuleOnAppliance& harness = Make(Scenario("\"syncSource\": 2", ComputerZone()));
    CPackage& package = harness.UseSharedClock();
    harness.Start();
    harness.ConnectAsMaster();
    // The cases need the first synchronisation to be over, because that one words its report
    // differently, as an initial offset, and gives it even for 0.000 sec.
    ASSERT_FALSE(harness.connector->IsFirstSyncPending());
    struct Case {
        int64_t offset;
        const char* line;  // null: nothing logged
    };
    // The limit itself is still quiet in both directions; one microsecond more is reported, though
    // the text, cut to milliseconds, reads 1.000. From a minute on the text has minutes too: 61.25
    // s becomes 1:01.250.
    const Case cases[] = {
        {1'000'000, nullptr},
        {-1'000'000, nullptr},
        {1'000'001, "Computer clock out of sync: 1.000 sec."},
        {-1'500'000, "Computer clock out of sync: -1.500 sec."},
        {61'250'000, "Computer clock out of sync: 1:01.250 sec."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        harness.Clear();
        // Read anew for each case, since the offsets add up on the same shared clock.
        const int64_t before = package.GetSharedClockUs(false);
        harness.connector->ApplyTimeSync(c.offset, 0);
        if (c.line == nullptr) {
            EXPECT_TRUE(harness.lines.empty());
        } else {
            // Stops the test here if nothing was logged, as the next lines index the first entry.
            ASSERT_EQ(harness.lines.size(), 1U);
            EXPECT_EQ(harness.lines[0].text, c.line);
            EXPECT_EQ(harness.lines[0].category, "timesyncerror");
            EXPECT_EQ(harness.lines[0].level, 10);
        }
        // Applied either way.
        EXPECT_EQ(package.GetSharedClockUs(false), before + c.offset);
    }
}

TEST_F(ConnectorTimeSyncTest, TheSourceDecidesWhetherTheClockIsSynchronised) {
    struct Case {
        const char* name;
        std::string clock;
        std::vector<std::string> lines;  // the errors of each check, or the first sync's lines
        bool synchronised;
        int64_t offset;
    };
    const std::string zone = ComputerZone();
    const std::string setupLines[] = {"System-setup: 'Club'", "Timezone information: '" + zone + "'"};
    const std::string initial =
        "Syncing the computer clock. Initial offset relative to J6 Server: 3.000 sec.";
    // Source 0 and an unsynchronised source 1 give an error and no synchronisation. Sources 2 and
    // 3 are named in the report, whereas source 4 synchronises without a line about its source.
    // With no offset given, the NTP case reports 0.000 sec.
    const Case cases[] = {
        {"RTC", "\"syncSource\": 0, \"offsetSeconds\": 3", {kRtc}, false, 0},
        {"not synced", "\"syncSource\": 1, \"synced\": false, \"offsetSeconds\": 3",
         {kNotSynced}, false, 0},
        {"NTP in step", "\"syncSource\": 2",
         {setupLines[0], setupLines[1], "J6 Server synchronization source: NTP",
          "Syncing the computer clock. Initial offset relative to J6 Server: 0.000 sec."},
         true, 0},
        {"DSMA", "\"syncSource\": 3, \"offsetSeconds\": 3",
         {setupLines[0], setupLines[1], "J6 Server synchronization source: DSMA", initial}, true,
         3 * kSecondUs},
        {"source 4", "\"syncSource\": 4, \"offsetSeconds\": 3",
         {setupLines[0], setupLines[1], initial}, true, 3 * kSecondUs},
    };
    // This pass looks at a later check, the one made after Connect has returned; the loop below
    // looks at the lines of the first synchronisation itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleOnAppliance& harness = Make(Scenario(c.clock, zone));
        CPackage& package = harness.UseSharedClock();
        harness.Start();
        // The first check elects the master; its time sync part follows at once.
        harness.Connect(1, 1);
        harness.Pass(kCheckUs);
        std::vector<std::string> texts = Texts(harness);
        if (c.synchronised) {
            // Already reported at the first check; this one is quiet.
            EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
            EXPECT_EQ(package.GetSharedClockUs(false), c.offset);
        } else {
            // The errors repeat on every check and the clock is left alone.
            EXPECT_EQ(texts, c.lines);
            // The appliance is 3 s ahead in both failing cases, so a clock still at 0 proves that
            // the offset was not applied.
            EXPECT_EQ(package.GetSharedClockUs(false), 0);
            EXPECT_TRUE(harness.connector->IsFirstSyncPending());
        }
    }
    for (const Case& c : cases) {
        if (!c.synchronised) {
            continue;
        }
        SCOPED_TRACE(c.name);
        ModuleOnAppliance& harness = Make(Scenario(c.clock, zone));
        harness.UseSharedClock();
        harness.Start();
        // The third argument keeps the lines logged while connecting. Without it, as in the loop
        // above, they are no longer in the harness when the test reads it.
        harness.Connect(1, 1, true);
        std::vector<std::string> firstSync;
        for (const auto& line : harness.lines) {
            if (line.category.rfind("firstsyncinfo", 0) == 0) {
                firstSync.push_back(line.text);
            }
        }
        EXPECT_EQ(firstSync, c.lines);
    }
}

TEST_F(ConnectorTimeSyncTest, WithoutASystemSetupTheClockIsLeftAlone) {
    // An appliance that has no setup in use.
    class NoSetupSdk : public CSimulatedSdk {
    public:
        using CSimulatedSdk::CSimulatedSdk;
        // The inherited constructors let the factory below build this class from the appliance;
        // this one answer is all that differs from the normal simulator.
        const SdkSystemSetup* SystemSetupInUse(SdkHandle) override { return nullptr; }
    };
    ModuleOnAppliance& harness = Make(Scenario("\"syncSource\": 1, \"offsetSeconds\": 3",
                                               ComputerZone()),
                                      [](std::shared_ptr<CSimulatedAppliance> appliance) {
                                          return std::make_unique<NoSetupSdk>(std::move(appliance));
                                      });
    CPackage& package = harness.UseSharedClock();
    harness.Start();
    harness.Connect(1, 1);
    harness.Pass(kCheckUs);
    // The missing setup ends the check before the clock is touched: the source is good and the
    // offset is 3 s, yet this is the only line and the clock stays at 0.
    EXPECT_EQ(Texts(harness), std::vector<std::string>{"Error: failed to determine the system-setup"});
    EXPECT_EQ(harness.lines.at(0).category, "systemsetupfailed");
    EXPECT_EQ(harness.lines.at(0).level, 10);
    EXPECT_EQ(package.GetSharedClockUs(false), 0);
    EXPECT_TRUE(harness.connector->IsFirstSyncPending());
}

TEST_F(ConnectorTimeSyncTest, TheMasterWritesItsZoneAndReportsAgainUntilTheApplianceHasIt) {
    const std::string zone = ComputerZone();
    // The test rests on this zone being different from the computer's own.
    ModuleOnAppliance& harness = Make(Scenario("\"syncSource\": 1", "Antarctica/Troll"));
    harness.UseSharedClock();
    harness.Start();
    harness.Connect(1, 1, true);
    ASSERT_EQ(harness.connector->GetRole(), CKTXConnector::kRoleMaster);
    EXPECT_TRUE(harness.Logged("Timezone information: 'Antarctica/Troll'"));
    EXPECT_TRUE(harness.Logged("Set timezone to '" + zone + "'"));
    // The first synchronisation stays open as long as the appliance reports another zone than the
    // one the master wants, which is why the report comes again at the next check.
    EXPECT_TRUE(harness.connector->IsFirstSyncPending());

    // Not committed by itself: every check reports and writes again until the heartbeat's
    // commit brings the zone to the appliance.
    harness.Clear();
    harness.Pass(kCheckUs);
    EXPECT_TRUE(harness.Logged("Timezone information: 'Antarctica/Troll'"));
    EXPECT_TRUE(harness.Logged("Set timezone to '" + zone + "'"));
    // The write has been logged twice by now, but another server still sees the old zone.
    EXPECT_EQ(GetSdkText(ApplianceSetup(harness).timeZone), "Antarctica/Troll");
    // Four more checks are 20 s, enough for a heartbeat to commit the written zone.
    for (int check = 0; check < 4; ++check) {
        harness.Pass(kCheckUs);
    }
    EXPECT_EQ(GetSdkText(ApplianceSetup(harness).timeZone), zone);
    // Cleared only after the commit, so that a further write would show up below.
    harness.Clear();
    harness.Pass(kCheckUs);
    harness.Pass(kCheckUs);
    EXPECT_FALSE(harness.connector->IsFirstSyncPending());
    EXPECT_FALSE(harness.Logged("Set timezone to '" + zone + "'"));
}

TEST_F(ConnectorTimeSyncTest, ASlaveLeavesTheAppliancesZoneAlone) {
    ModuleOnAppliance& harness = Make(Scenario("\"syncSource\": 1", "Antarctica/Troll"));
    harness.UseSharedClock();
    harness.Start();
    // Connecting with 255 and 0 makes the module a slave, where 1 and 1 make it the master.
    harness.Connect(255, 0, true);
    ASSERT_EQ(harness.connector->GetRole(), CKTXConnector::kRoleSlave);
    EXPECT_TRUE(harness.Logged("Timezone information: 'Antarctica/Troll'"));
    // A slave has no zone to bring over, so a foreign zone does not hold its first synchronisation
    // open.
    EXPECT_FALSE(harness.connector->IsFirstSyncPending());
    for (const auto& line : harness.lines) {
        EXPECT_NE(line.category, "settimezone") << line.text;
    }
    // Asked directly, it refuses.
    harness.Clear();
    harness.connector->SetTimeZone();
    EXPECT_EQ(Texts(harness), std::vector<std::string>{"This Tramox is not the master"});
    EXPECT_EQ(harness.lines.at(0).category, "settimezone");
}

TEST_F(ConnectorTimeSyncTest, TheSportGoesIntoTheSetupOnlyWhenItChangesOnTheMaster) {
    struct Case {
        const char* name;
        bool master;
        int32_t setting;
        uint8_t sportAfter;
        std::vector<std::string> lines;
    };
    // The setting in the message is not the appliance's sport code: setting 4 becomes code 1, and
    // 999 stands for code 4, which the scenario starts with, so nothing is written or logged.
    // Setting 0 is refused with a line, and a slave ignores the message silently.
    const Case cases[] = {
        {"new sport", true, 4, 1, {"Changing J6 sport type from Motocross to Bike Racing (4)"}},
        {"same sport", true, 999, 4, {}},
        {"no sport", true, 0, 4, {"No sport to set"}},
        {"slave", false, 4, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleOnAppliance& harness = Make(Scenario("\"syncSource\": 1", ComputerZone()));
        harness.Start();
        if (c.master) {
            harness.ConnectAsMaster();
        } else {
            harness.Connect(255, 0);
        }
        harness.Send(VDM_SetSportType, WireBytes().I32(c.setting).Get(), false);
        EXPECT_EQ(Texts(harness), c.lines);
        if (!c.lines.empty() && c.master && c.setting == 4) {
            EXPECT_EQ(harness.lines[0].category, "setj6sportsetting");
            EXPECT_EQ(harness.lines[0].level, 50);
        }
        // Read back without passing time after the message, unlike the zone, which has to wait for
        // a commit.
        EXPECT_EQ(GetSportCode(ApplianceSetup(harness)), c.sportAfter);
    }
}
