#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/appliance/SdkObjects.h"

class CVxLogWriter;

// What a simulated appliance holds and does: its identity, the login it accepts, its clock, its
// lists and the traffic it reports, read from a JSON file (README.md, "Simulated appliance").
struct SimulatorScenario {
    // One scripted happening, at a time relative to the appliance's start (negative: history
    // that a resend replays).
    struct Traffic {
        int64_t atUs = 0;
        // When the event happened, where it is reported later than that (relative as atUs).
        std::optional<int64_t> happenedUs;
        std::optional<SdkEvent> event;
        int dropState = 0;  // 7 or 8: the connections drop
        // A decoder device unplugged (false) or plugged in again (true): the appliance no longer
        // lists the device and reports its loop not present, then lists it again with its loop
        // present.
        std::optional<bool> plugged;
        uint64_t plugDeviceId = 0;
        // How the event is reported: live, or (a passing only) as a change or a removal of the
        // last passing of its transponder over its loop, which the appliance reported before.
        int change = sdk::kChangeLive;
    };
    // Seeded laps: each transponder passes the loop once per lap, lap times drawn evenly between
    // the two limits.
    struct Laps {
        uint32_t seed = 1;
        int32_t loopId = 1;
        std::vector<uint32_t> transponders;
        int64_t minLapUs = 60'000'000;
        int64_t maxLapUs = 70'000'000;
        uint32_t laps = 10;
        int64_t startUs = 0;
    };

    // A passing of a scripted race, at instants of universal time: it becomes traffic when the
    // appliance starts, so that an appliance started later in the race has the earlier passings
    // as its history. A transponder's passing over a loop, or a photocell's beam broken, which
    // the photocell's device reports as an I/O event of its input.
    struct RacePassing {
        int64_t reportedUtc = 0;
        int64_t happenedUtc = 0;
        SdkEvent event;
        int change = sdk::kChangeLive;
    };

    SdkAppliance appliance;
    uint32_t version = 0x04000000;
    uint32_t macAddress = 0x0000A1B2;
    std::string user = "tramox";
    std::string password = "quarp";
    bool reachable = true;

    int64_t clockOffsetUs = 0;
    // A fixed zone correction; without one the computer's correction at each instant.
    std::optional<int64_t> zoneCorrectionUs;
    int syncSource = sdk::kSyncGps;
    bool synced = true;

    std::vector<SdkObject> objects;
    // Transponders whose onboard messages the radio link refuses.
    std::set<uint32_t> notLicensed;
    std::vector<SdkDriverInfo> drivers;
    std::vector<Traffic> traffic;
    std::optional<Laps> laps;
    std::vector<RacePassing> race;

    // One decoder device with one present loop, a system setup in use in the computer's time
    // zone, no traffic.
    static SimulatorScenario BuiltIn();
    // The scenario of a JSON text; on failure nullopt and the reason with its place in error.
    static std::optional<SimulatorScenario> Parse(const std::string& text, std::string& error);
    // The scenario of a file; a missing or malformed file is logged with the file and the place
    // and gives nullopt.
    static std::optional<SimulatorScenario> Load(const std::string& path, CVxLogWriter& log);
};
