/*
 * Checks how a simulator scenario is built, read or refused, and which SDK object the settings
 * lead to. The scenario tests look straight into the records of the built-in scenario and of
 * parsed JSON, then at the error texts, which name the place of a mistake. Loading from disk adds
 * the file name and turns each refusal into a log line. The factory tests go the whole way: a
 * setting picks the SDK, a scenario file may replace the built-in appliance, and a connected
 * client reads back the loop ids, which show which scenario is being served.
 */
#include "server/appliance/SimulatorScenario.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/kernel/ZelSettings.h"
#include "server/appliance/CreateApplianceSdk.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedSdk.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/server/appliance/SimulatorTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

using namespace simtest;

namespace {

// Picks the records of one type out of the scenario's mixed object list, in list order. The result
// holds copies, so it may outlive the scenario, even a temporary one. A type with no records gives
// an empty vector, so indexing with [0] needs at least one such record.
template <typename Record>
std::vector<Record> All(const SimulatorScenario& scenario) {
    std::vector<Record> records;
    for (const SdkObject& object : scenario.objects) {
        if (const Record* record = std::get_if<Record>(&object)) {
            records.push_back(*record);
        }
    }
    return records;
}

TEST(SimulatorScenario, BuiltInHasOneDeviceOnOnePresentLoop) {
    const SimulatorScenario scenario = SimulatorScenario::BuiltIn();
    const auto devices = All<SdkDevice>(scenario);
    const auto loops = All<SdkLoop>(scenario);
    // The sizes are asserted, not just expected, because the lines below index [0]; a failed
    // ASSERT leaves the test before that.
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_EQ(loops.size(), 1u);
    // Records refer to each other by id, not by position: the device and the track solution must
    // both name the id of the only loop.
    EXPECT_EQ(devices[0].loopId, loops[0].id);
    EXPECT_EQ(GetSyncLevel(devices[0]), 3);
    EXPECT_TRUE(GetSdkBit(loops[0].state, SdkLoop::kPresentBit));
    ASSERT_EQ(All<SdkSystemSetup>(scenario).size(), 1u);
    ASSERT_EQ(All<SdkTrackSolution>(scenario).size(), 1u);
    EXPECT_EQ(All<SdkTrackSolution>(scenario)[0].loopIds[0], loops[0].id);
    // The built-in appliance brings no scripted events and no lap generator; both have to come
    // from a scenario's "traffic" and "laps".
    EXPECT_TRUE(scenario.traffic.empty());
    EXPECT_FALSE(scenario.laps.has_value());
    // CreateApplianceSdkTest::Loops connects with this same pair, so a change of the built-in
    // login has to be made there too.
    EXPECT_EQ(scenario.user, "tramox");
    EXPECT_EQ(scenario.password, "quarp");
}

TEST(SimulatorScenario, SystemSetupTakesTheComputersZone) {
    const char* previous = std::getenv("TZ");
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    // From here on the pointer only tells whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    // TZ may name a zone with a leading colon; the scenario is expected to hold the bare zone name
    // without it.
    setenv("TZ", ":Europe/Berlin", 1);
    const SimulatorScenario scenario = SimulatorScenario::BuiltIn();
    EXPECT_EQ(GetSdkText(All<SdkSystemSetup>(scenario)[0].timeZone), "Europe/Berlin");
    // A full path into the zoneinfo folder is cut to the zone name:
    // "/usr/share/zoneinfo/America/New_York" becomes "America/New_York".
    setenv("TZ", "/usr/share/zoneinfo/America/New_York", 1);
    EXPECT_EQ(GetSdkText(All<SdkSystemSetup>(SimulatorScenario::BuiltIn())[0].timeZone),
              "America/New_York");
    // The environment belongs to the whole process, so later tests would run in New York time
    // without this. An unset variable is removed again rather than set to an empty text, which is
    // a different state.
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

TEST(SimulatorScenario, ReadsEveryPart) {
    std::string error;
    // Every section is given values that stand out, so that a field read from the wrong key or
    // left at a default shows up in the checks below.
    const auto scenario = SimulatorScenario::Parse(R"({
        "appliance": {"id": 9, "name": "Circuit J6", "version": 50331648, "mac": 4660},
        "login": {"user": "race", "password": "secret"},
        "clock": {"offsetSeconds": -1.5, "zoneMinutes": -300, "syncSource": 2, "synced": false},
        "systemSetup": {"name": "Kart", "timeZone": "America/New_York", "sport": 3},
        "devices": [{"id": 4294967297, "type": 53, "baseStation": 4, "ip": "10.1.2.3",
                     "syncLevel": 1, "latitude": 52.5, "longitude": -0.25}],
        "loops": [{"id": 7, "number": 70, "name": "A name longer than sixteen", "present": false,
                   "lapCounterSlot": 1}],
        "baseStationGroups": [{"id": 4, "profile": 2}],
        "baseStations": [{"id": 4, "group": 4, "name": "QN-1", "online": false}],
        "ioTerminals": [{"id": 3, "name": "IO"}],
        "transponders": [{"code": 1234, "number": 7, "label": "Seven", "incompatible": true,
                          "onboardLicensed": false}],
        "competitors": [{"key": "AB-1", "number": "123456789", "firstName": "Anna",
                         "transponder": 1234}],
        "drivers": [{"transponder": 1234, "driverTransponder": 99}],
        "traffic": [{"at": 2, "gps": {"transponder": 1234, "latitude": 1, "longitude": 2}},
                    {"at": -1, "passing": {"transponder": 1234}},
                    {"at": 5, "unplug": {"device": 4294967297}},
                    {"at": 6.5, "replug": {"device": 4294967297}},
                    {"at": 7, "passing": {"loop": 7, "transponder": 4294967295}}],
        "laps": {"seed": 3, "transponders": [1, 2], "minLapSeconds": 30, "maxLapSeconds": 31}
    })",
                                                   error);
    ASSERT_TRUE(scenario.has_value()) << error;
    EXPECT_EQ(scenario->appliance.id, 9u);
    EXPECT_EQ(GetSdkText(scenario->appliance.name), "Circuit J6");
    EXPECT_EQ(scenario->version, 50331648u);
    EXPECT_EQ(scenario->user, "race");
    // Seconds in the JSON become whole microseconds: -1.5 * 1,000,000 = -1,500,000.
    EXPECT_EQ(scenario->clockOffsetUs, -1'500'000);
    // -300 minutes * 60,000,000 is -18,000,000,000 microseconds. That does not fit 32 bits, hence
    // the LL on the first factor.
    EXPECT_EQ(scenario->zoneCorrectionUs, -300LL * 60'000'000);
    EXPECT_EQ(scenario->syncSource, 2);
    EXPECT_FALSE(scenario->synced);
    const SdkSystemSetup setup = All<SdkSystemSetup>(*scenario)[0];
    EXPECT_EQ(GetSportCode(setup), 3);
    EXPECT_EQ(GetSdkText(setup.timeZone), "America/New_York");
    const SdkDevice device = All<SdkDevice>(*scenario)[0];
    // The id is 2^32 + 1, so it survives only if it is read and kept with more than 32 bits. The
    // device number expected from it is 1, the value of its low 32 bits.
    EXPECT_EQ(device.id, 4294967297u);
    EXPECT_EQ(GetDeviceNumber(device), 1u);
    EXPECT_EQ(device.type, 53u);
    EXPECT_EQ(device.baseStationId, 4);
    // Degrees are stored as integers in steps of a ten-millionth: 52.5 * 10,000,000 = 525,000,000,
    // and -0.25 gives -2,500,000 with its sign kept.
    EXPECT_EQ(device.latitude, 525'000'000);
    EXPECT_EQ(device.longitude, -2'500'000);
    EXPECT_EQ(GetSyncLevel(device), 1);
    const SdkLoop loop = All<SdkLoop>(*scenario)[0];
    // Fifteen characters remain of the name in the JSON.
    EXPECT_EQ(GetSdkText(loop.name), "A name longer t");  // cut to the field, never beyond
    EXPECT_FALSE(GetSdkBit(loop.state, SdkLoop::kPresentBit));
    // "lapCounterSlot": 1 on loop 7 does not show in the loop record but in the track solution,
    // whose entry 1 then holds the loop's id.
    EXPECT_EQ(All<SdkTrackSolution>(*scenario)[0].loopIds[1], 7);
    // An overlong start number is cut as well, not refused: seven of the nine digits stay.
    EXPECT_EQ(GetSdkText(All<SdkCompetitor>(*scenario)[0].number), "1234567");
    EXPECT_TRUE(
        GetSdkBit(All<SdkTransponder>(*scenario)[0].flags, SdkTransponder::kIncompatibleBit));
    // "onboardLicensed": false is kept beside the records, in a collection of transponder codes,
    // so it is looked up by code 1234.
    EXPECT_EQ(scenario->notLicensed.count(1234), 1u);
    EXPECT_FALSE(
        GetSdkBit(All<SdkRfBaseStation>(*scenario)[0].state, SdkRfBaseStation::kOnlineBit));
    ASSERT_EQ(scenario->traffic.size(), 5u);
    // Entries stay in the order of the file: the one at -1 second is still second, after the one
    // at 2 seconds. Times before zero are accepted.
    EXPECT_EQ(scenario->traffic[1].atUs, -1'000'000);
    // plugged has three states: empty for an entry that carries an event, false for an unplug and
    // true for a replug. Comparing the optional with false also fails when it is empty, so the
    // checks below tell all three apart.
    EXPECT_FALSE(scenario->traffic[1].plugged.has_value());
    EXPECT_EQ(scenario->traffic[2].plugged, false);
    EXPECT_EQ(scenario->traffic[2].plugDeviceId, 4294967297u);
    // An unplug entry carries the device id and no event, so code that reads the event has to test
    // for it first.
    EXPECT_FALSE(scenario->traffic[2].event.has_value());
    EXPECT_EQ(scenario->traffic[3].plugged, true);
    EXPECT_EQ(scenario->traffic[3].atUs, 6'500'000);
    // A test transponder's code is any 32-bit code, well above the 14 bits of a race's.
    ASSERT_TRUE(scenario->traffic[4].event.has_value());
    EXPECT_EQ(std::get<SdkPassing>(*scenario->traffic[4].event).transponder, 4294967295u);
    ASSERT_TRUE(scenario->laps.has_value());
    EXPECT_EQ(scenario->laps->minLapUs, 30'000'000);
    EXPECT_EQ(scenario->laps->transponders.size(), 2u);
}

TEST(SimulatorScenario, MalformedScenariosAreRefusedWithThePlace) {
    // The error is only a fragment that must occur somewhere in the message. That is why some
    // entries stop early, such as "out of range 1.." without its upper bound.
    struct Case {
        const char* text;
        const char* error;
    };
    // Text that is not valid JSON is placed by line and column, counted from 1: in the first case
    // the stray brace is the tenth character of the second line. Valid JSON with wrong content is
    // placed by its path, with indexes from 0, so loops[1] is the second loop. Unknown and
    // duplicate keys are refused rather than ignored. A traffic entry needs exactly one action:
    // none at all and two at once give the same message. Several values lie just past a limit,
    // such as 256 for 0..255.
    const Case cases[] = {
        {"{\"loops\": [\n  {\"id\": }]}", "Line 2, Column 10"},
        {"", "Line 1, Column 1"},
        {"[]", "top level: an object is expected"},
        {R"({"loops": [{"id": 1}, {"colour": "red"}]})", "loops[1].colour: unknown key"},
        {R"({"devices": [{"type": "decoder"}]})", "devices[0].type: a whole number is expected"},
        {R"({"loops": [{"id": 0}]})", "loops[0].id: out of range 1..2147483647"},
        {R"({"loops": {"id": 1}})", "loops: an array is expected"},
        {R"({"devices": [{"ip": "10.0.0.300"}]})", "devices[0].ip: an IPv4 address is expected"},
        {R"({"traffic": [{"at": 1}]})",
         "traffic[0]: one event, drop, unplug or replug is expected"},
        {R"({"traffic": [{"at": 1, "drop": 5}]})", "traffic[0].drop: out of range 7..8"},
        {R"({"traffic": [{"at": 1, "unplug": {}}]})", "traffic[0].unplug.device: missing"},
        {R"({"traffic": [{"at": 1, "replug": {"device": 0}}]})",
         "traffic[0].replug.device: out of range 1.."},
        {R"({"traffic": [{"at": 1, "unplug": {"device": 1}, "drop": 7}]})",
         "traffic[0]: one event, drop, unplug or replug is expected"},
        {R"({"traffic": [{"at": 1, "replug": {"loop": 1}}]})",
         "traffic[0].replug.loop: unknown key"},
        {R"({"traffic": [{"at": 1, "drop": 7, "report": "changed"}]})",
         "traffic[0].report: only a passing is reported so"},
        {R"({"traffic": [{"at": 1, "passing": {}, "report": "moved"}]})",
         "traffic[0].report: \"live\", \"changed\" or \"removed\" is expected"},
        {R"({"race": {"startUtc": 0, "case": {}, "corrections": 1}})",
         "race.corrections: true or false is expected"},
        {R"({"traffic": [{"at": 1, "passing": {"loop": 1, "speed": 3}}]})",
         "traffic[0].passing.speed: unknown key"},
        {R"({"laps": {"minLapSeconds": 50, "maxLapSeconds": 40}})",
         "laps.maxLapSeconds: below minLapSeconds"},
        {R"({"laps": {"transponders": [1, -2]}})", "laps.transponders[1]: a transponder code"},
        {R"({"transponders": [{"number": 4}]})", "transponders[0].code: missing"},
        {R"({"reachable": 1})", "reachable: true or false is expected"},
        {R"({"traffic": [{"deviceStatus": {"zoneMinutes": 1920}}]})",
         "traffic[0].deviceStatus.zoneMinutes: out of range -1920..1905"},
        {R"({"devices": [{"id": 18446744073709551615}]})", "devices[0].id: out of range"},
        {R"({"clock": {"offsetSeconds": 1e300}})", "clock.offsetSeconds: a number in"},
        {R"({"loops": [], "loops": []})", "Duplicate key"},
        {R"({"race": {"startUtc": 0}})", "race: \"case\" and \"startUtc\" are required"},
        {R"({"race": {"case": {"format": "tramox-race-case/1"}, "startUtc": 0}})",
         "race.case: name: required"},
        {R"({"race": {"startUtc": 0, "loops": [], "case": {"format": "tramox-race-case/1",
             "name": "x", "run": {}, "track": {"timelines": [{"id": 257}]},
             "passings": [{"time": "10:00:00", "timeline": 257, "transponder": 5}]}}})",
         "race.loops: timeline 257 of case passing 1 has no loop"},
        {R"({"race": {"startUtc": -1, "case": {}}})", "race.startUtc: out of range"},
        {R"({"race": {"startUtc": 0, "photocells": [{"timeline": 2561, "device": 1}],
             "case": {"format": "tramox-race-case/1", "name": "x", "run": {},
             "track": {"timelines": [{"id": 257}, {"id": 2561}]},
             "passings": [{"kind": "photocell1", "time": "10:00:00", "timeline": 257}]}}})",
         "race.photocells: timeline 257 of case passing 1 has no photocell"},
        {R"({"race": {"startUtc": 0, "photocells": [{"timeline": 257, "input": 256}],
             "case": {"format": "tramox-race-case/1", "name": "x", "run": {},
             "track": {"timelines": [{"id": 257}]}}}})",
         "race.photocells[0].input: out of range 0..255"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so that a message left by an earlier one cannot satisfy the
        // search below.
        std::string error;
        // EXPECT lets the remaining cases run after a failure; the printed text tells which one
        // failed.
        EXPECT_FALSE(SimulatorScenario::Parse(c.text, error).has_value()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// Nesting of a thousand levels and more makes the JSON parser throw: a scenario is refused
// with the place instead, however deep and whatever it nests in.
TEST(SimulatorScenario, DeepNestingIsARefusedScenario) {
    // The first and last texts never close their brackets, while the middle one is well formed and
    // only about a hundred levels deep, yet has to be refused too. The braced list lives as long
    // as the loop, so the reference to each text stays valid.
    for (const std::string& text :
         {std::string(1001, '['),
          "{\"loops\": " + std::string(100, '[') + std::string(100, ']') + "}",
          "{\"race\": {\"case\": " + std::string(5000, '[')}) {
        std::string error;
        EXPECT_FALSE(SimulatorScenario::Parse(text, error).has_value());
        // The parser's own wording must reach the caller, which shows that depth was the reason
        // and not the unclosed brackets.
        EXPECT_NE(error.find("stackLimit"), std::string::npos) << error;
    }
}

TEST(SimulatorScenario, LoadNamesTheFileAndThePlace) {
    TempDir folder;
    RecordingLogWriter log;
    // This file is never created, so Load fails at reading, before any parsing.
    const std::string missing = (folder.Path() / "missing.json").string();
    EXPECT_FALSE(SimulatorScenario::Load(missing, log).has_value());
    const std::string bad = (folder.Path() / "bad.json").string();
    WriteFile(bad, R"({"loops": [{"id": "one"}]})");
    EXPECT_FALSE(SimulatorScenario::Load(bad, log).has_value());
    const auto lines = log.Lines();
    // One line for each failed load. The size is asserted because both lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Simulator scenario '" + missing + "' cannot be read");
    EXPECT_EQ(lines[0].level, 10);
    // Load puts the file's path in front and passes on the place and reason in the form the table
    // above expects from Parse.
    EXPECT_EQ(lines[1].text,
              "Simulator scenario '" + bad + "' refused: loops[0].id: a whole number is expected");
    const std::string good = (folder.Path() / "good.json").string();
    WriteFile(good, R"({"loops": [{"id": 4}]})");
    const auto scenario = SimulatorScenario::Load(good, log);
    ASSERT_TRUE(scenario.has_value());
    EXPECT_EQ(All<SdkLoop>(*scenario)[0].id, 4);
}

// Gives each test its own data folder, settings, log and clock. The tests keep the SDK in a local
// variable, so it is destroyed before the log and clock that were passed to the factory.
class CreateApplianceSdkTest : public ::testing::Test {
protected:
    // No test writes m3.xml beforehand, so loading has to succeed without it and leave the
    // defaults in force. A failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(settings.Load((folder.Path() / "m3.xml").string())); }

    // The loops the SDK's appliance reports after connecting.
    std::vector<int64_t> Loops(CApplianceSdk& sdk) {
        // The cast only proves that the factory returned the simulated SDK; the calls below go
        // through the general interface.
        auto* simulated = dynamic_cast<CSimulatedSdk*>(&sdk);
        EXPECT_NE(simulated, nullptr);
        const SdkHandle handle = sdk.HandleAlloc(sdk.SdkAlloc("Tramox 5.9.0"));
        // Subscribing comes before connecting, in the same order as TestServer::Connect.
        sdk.ObjectDataSubscribe(handle, SdkList::kLoop);
        sdk.Connect(handle, "127.0.0.1", "tramox", "quarp", 1);
        sdk.MessageQueueProcess(1);
        std::vector<int64_t> loops;
        // The SDK itself keeps the position in the list, since GetNext is given only the handle
        // and the list; a null pointer marks the end. The ids come back in list order, which the
        // callers compare as well.
        for (const SdkObject* loop = sdk.GetHead(handle, SdkList::kLoop); loop != nullptr;
             loop = sdk.GetNext(handle, SdkList::kLoop)) {
            loops.push_back(GetSdkObjectId(*loop));
        }
        return loops;
    }

    // Declared first and so destroyed last, after the settings that were loaded from a path inside
    // it.
    TempDir folder;
    CZelSettings settings;
    RecordingLogWriter log;
    CManualClock clock{kStartUtc};
};

TEST_F(CreateApplianceSdkTest, SimulatedByDefault) {
    auto sdk = CreateApplianceSdk(settings, folder.Path().string(), log, clock);
    ASSERT_NE(sdk, nullptr);
    // The braces make a vector with the single element 1, the id of the built-in loop. No SDK
    // setting has been made at this point.
    EXPECT_EQ(Loops(*sdk), std::vector<int64_t>{1});
    ASSERT_TRUE(settings.SetString("KTX/Sdk", "simulated"));
    EXPECT_NE(CreateApplianceSdk(settings, folder.Path().string(), log, clock), nullptr);
}

// Both values give a null pointer, which callers must expect. They differ in the log: "none" is a
// valid choice and stays silent, while an unknown name is reported once.
TEST_F(CreateApplianceSdkTest, NoneAndUnknownGiveNoSdk) {
    ASSERT_TRUE(settings.SetString("KTX/Sdk", "none"));
    EXPECT_EQ(CreateApplianceSdk(settings, folder.Path().string(), log, clock), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_TRUE(settings.SetString("KTX/Sdk", "vendor"));
    EXPECT_EQ(CreateApplianceSdk(settings, folder.Path().string(), log, clock), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, 10);
    EXPECT_EQ(log.Lines()[0].text, "Unknown appliance SDK 'vendor': the appliance link stays off");
}

// The setting holds a bare file name, which is looked up in the folder passed to the factory.
TEST_F(CreateApplianceSdkTest, ScenarioFromTheDataFolder) {
    WriteFile(folder.Path() / "track.json", R"({"loops": [{"id": 3}, {"id": 4}]})");
    ASSERT_TRUE(settings.SetString("KTX/Simulator/Scenario", "track.json"));
    auto sdk = CreateApplianceSdk(settings, folder.Path().string(), log, clock);
    ASSERT_NE(sdk, nullptr);
    // The extra parentheses keep the macro from taking the comma between 3 and 4 as the end of its
    // argument.
    EXPECT_EQ(Loops(*sdk), (std::vector<int64_t>{3, 4}));
    // The line names the file as it was set, without the folder. The file gives the appliance no
    // name, so the one shown is a default.
    EXPECT_EQ(log.LinesStartingWith("Simulated appliance 'J6 Simulator' from 'track.json'").size(),
              1u);
}

TEST_F(CreateApplianceSdkTest, RefusedScenarioLeavesTheBuiltInAppliance) {
    // The comma after the only loop makes the JSON invalid.
    WriteFile(folder.Path() / "track.json", "{\"loops\": [{\"id\": 3},]}");
    ASSERT_TRUE(settings.SetString("KTX/Simulator/Scenario", "track.json"));
    auto sdk = CreateApplianceSdk(settings, folder.Path().string(), log, clock);
    ASSERT_NE(sdk, nullptr);
    // Nothing of a refused file is used: loop 3 stood before the mistake, yet only the built-in
    // loop 1 is served.
    EXPECT_EQ(Loops(*sdk), std::vector<int64_t>{1});
    // The expected text stops before the column number, so the test does not depend on where
    // exactly the parser reports the stray comma.
    const auto refused =
        log.LinesStartingWith("Simulator scenario '" + (folder.Path() / "track.json").string() +
                              "' refused: Line 1, Column");
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_EQ(log.LinesStartingWith("The built-in simulated appliance serves instead").size(), 1u);
}

// Excessive depth has to end like any other refusal, with a log line and the built-in appliance,
// and must not escape from the factory as an exception.
TEST_F(CreateApplianceSdkTest, ADeeplyNestedScenarioLeavesTheBuiltInAppliance) {
    WriteFile(folder.Path() / "deep.json", "{\"loops\": " + std::string(2000, '['));
    ASSERT_TRUE(settings.SetString("KTX/Simulator/Scenario", "deep.json"));
    auto sdk = CreateApplianceSdk(settings, folder.Path().string(), log, clock);
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(Loops(*sdk), std::vector<int64_t>{1});
    EXPECT_EQ(log.LinesStartingWith("Simulator scenario '" +
                                    (folder.Path() / "deep.json").string() + "' refused: ")
                  .size(),
              1u);
    EXPECT_EQ(log.LinesStartingWith("The built-in simulated appliance serves instead").size(), 1u);
}

}  // namespace
