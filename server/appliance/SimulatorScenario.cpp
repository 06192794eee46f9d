/*
 * Turns a JSON text into the scenario a simulated appliance runs: its identity, login, clock,
 * object lists and planned traffic. Load reads a file of limited size and gives its text to Parse,
 * which fills an Empty scenario through ReadTop and one function per section. They share a
 * ScenarioReader: a fault is recorded there while the value falls back to a default, and Parse
 * asks for it at the end, so a faulty scenario is refused whole. Parse then derives the track from
 * the loops, which must have been read by then. BuiltIn sends a fixed text the same way.
 */
#include "server/appliance/SimulatorScenario.h"

#include <json/json.h>

#include <arpa/inet.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "core/foundation/JsonChecker.h"
#include "core/foundation/StrictJsonReader.h"
#include "core/kernel/VxLogWriter.h"
#include "server/appliance/ComputerTimeZone.h"
#include "server/appliance/SdkAccessors.h"
#include "server/replay/RaceCaseReader.h"

namespace {

// The level of the lines Load writes when it refuses a file; its caller sees just an empty
// optional.
constexpr uint8_t kErrorLevel = 10;
// Larger files are no scenario; refusing them keeps a wrong path from filling memory.
constexpr std::streamoff kMaxScenarioBytes = 16 * 1024 * 1024;
// Ten years of 365 days, or 315,360,000 seconds. In microseconds that is 3.1536e14, far inside
// int64_t, so Seconds cannot overflow.
constexpr double kMaxSeconds = 10.0 * 365 * 86400;

// Reads the JSON tree with checks; the first fault is kept with its place ("devices[1].type").
class ScenarioReader : public CJsonChecker {
public:
    // Null covers two cases: a missing key, which is no fault, and a value of another type, which
    // is. Callers test the pointer in their loop condition, so both read no items. The pointer
    // leads into the JSON tree and must not outlive it.
    const Json::Value* Array(const Json::Value& object, const char* key, const std::string& place) {
        if (!object.isMember(key)) {
            return nullptr;
        }
        const Json::Value& value = object[key];
        if (!value.isArray()) {
            Fail(Member(place, key), "an array is expected");
            return nullptr;
        }
        return &value;
    }

    // Both bounds are inclusive. The default is returned without a range check, so it may lie
    // outside them: a transponder's code has default 0 and minimum 1. Callers cast the result to
    // narrower fields and rely on min and max fitting those fields.
    int64_t Int(const Json::Value& object, const char* key, const std::string& place,
                int64_t defaultValue, int64_t min, int64_t max) {
        if (!object.isMember(key)) {
            return defaultValue;
        }
        const Json::Value& value = object[key];
        // A number above the int64_t range, such as 9223372036854775808, is only a UInt64. Letting
        // it through when max is positive gets it the range message below rather than the one
        // about whole numbers.
        if (!value.isInt64() && !(value.isUInt64() && max > 0)) {
            Fail(Member(place, key), "a whole number is expected");
            return defaultValue;
        }
        // Signed and unsigned values are each compared in their own type. The cast of max loses
        // nothing, because an unsigned value comes this far only with a positive max.
        if (value.isInt64() ? (value.asInt64() < min || value.asInt64() > max)
                            : value.asUInt64() > static_cast<uint64_t>(max)) {
            Fail(Member(place, key),
                 "out of range " + std::to_string(min) + ".." + std::to_string(max));
            return defaultValue;
        }
        return value.isInt64() ? value.asInt64() : static_cast<int64_t>(value.asUInt64());
    }

    double Number(const Json::Value& object, const char* key, const std::string& place,
                  double defaultValue, double min, double max) {
        if (!object.isMember(key)) {
            return defaultValue;
        }
        const Json::Value& value = object[key];
        // The type is tested first because asDouble is not meant for texts or arrays. The test for
        // finite values is needed besides the bounds, since a NaN compares false with both and
        // would pass as in range.
        if (!value.isNumeric() || !std::isfinite(value.asDouble()) || value.asDouble() < min ||
            value.asDouble() > max) {
            Fail(Member(place, key),
                 "a number in " + Short(min) + ".." + Short(max) + " is expected");
            return defaultValue;
        }
        return value.asDouble();
    }

    std::string Text(const Json::Value& object, const char* key, const std::string& place,
                     const std::string& defaultValue) {
        if (!object.isMember(key)) {
            return defaultValue;
        }
        if (!object[key].isString()) {
            Fail(Member(place, key), "a text is expected");
            return defaultValue;
        }
        return object[key].asString();
    }

    bool Bool(const Json::Value& object, const char* key, const std::string& place,
              bool defaultValue) {
        if (!object.isMember(key)) {
            return defaultValue;
        }
        if (!object[key].isBool()) {
            Fail(Member(place, key), "true or false is expected");
            return defaultValue;
        }
        return object[key].asBool();
    }

    uint32_t Address(const Json::Value& object, const char* key, const std::string& place) {
        const std::string text = Text(object, key, place, "");
        in_addr address{};
        if (text.empty()) {
            return 0;
        }
        if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
            Fail(Member(place, key), "an IPv4 address is expected");
            return 0;
        }
        return address.s_addr;
    }

    // Seconds relative to the appliance's start, in microseconds.
    int64_t Seconds(const Json::Value& object, const char* key, const std::string& place,
                    double defaultValue) {
        // Rounded rather than cut off, since many decimal fractions have no exact double and the
        // product may fall just below the whole microsecond. 1.5 gives 1,500,000 and -0.25 gives
        // -250,000.
        return static_cast<int64_t>(std::llround(
            Number(object, key, place, defaultValue, -kMaxSeconds, kMaxSeconds) * 1e6));
    }

private:
    // Keeps bounds short in messages: a stream writes -50 as "-50" and ten years as "3.1536e+08",
    // where std::to_string would add six decimals.
    static std::string Short(double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    }
};

// Held as int64_t so that they serve as bounds for Int; a value that passes them survives the cast
// to the 32-bit field unchanged.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUInt32Max = std::numeric_limits<uint32_t>::max();

// Callers limit the value to -300..300, so the result stays within -30000..30000 and fits int16_t.
// -50 becomes -5000.
int16_t Hundredths(double value) {
    return static_cast<int16_t>(std::lround(value * 100));
}

// The other list readers follow this pattern: an id left out is derived from the position, and the
// loop ends at the first fault. An item with a faulty field may still be appended, which does no
// harm because Parse then drops the scenario.
void ReadDevices(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    const Json::Value* list = r.Array(root, "devices", "");
    // The fault state is shared by all sections, so a fault in an earlier one also keeps this loop
    // from starting.
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("devices", i);
        const Json::Value& item = (*list)[i];
        if (!r.Object(item, place,
                      {"id", "type", "loop", "baseStation", "ip", "secondIp", "mask", "syncLevel",
                       "syncSource", "latitude", "longitude", "text"})) {
            return;
        }
        SdkDevice device;
        // Without an id the first device gets 5000 and the third 5002. The upper bound is that of
        // int64_t although the field is unsigned, because Int returns a signed value.
        device.id = static_cast<uint64_t>(
            r.Int(item, "id", place, 5000 + i, 1, std::numeric_limits<int64_t>::max()));
        device.type = static_cast<uint32_t>(r.Int(item, "type", place, 49, 0, 255));
        device.loopId = static_cast<int32_t>(r.Int(item, "loop", place, -1, -1, kInt32Max));
        device.baseStationId =
            static_cast<int32_t>(r.Int(item, "baseStation", place, -1, -1, kInt32Max));
        device.ipAddress = r.Address(item, "ip", place);
        device.secondIpAddress = r.Address(item, "secondIp", place);
        device.subnetMask = r.Address(item, "mask", place);
        // The sync level shares the status word with other bits, so it is put in at its shift;
        // 0..7 is exactly what three bits hold.
        SetSdkBits(device.status, SdkDevice::kSyncLevelShift, 3,
                   static_cast<uint32_t>(r.Int(item, "syncLevel", place, 3, 0, 7)));
        device.syncSource = static_cast<uint8_t>(r.Int(item, "syncSource", place, 1, 0, 255));
        // Set only when given, so that a device without a position keeps the field's initial value
        // and is not placed at 0 degrees. The 0 passed as default is therefore never used for a
        // missing key.
        if (item.isMember("latitude")) {
            device.latitude = CoordinateFromDegrees(r.Number(item, "latitude", place, 0, -90, 90));
        }
        if (item.isMember("longitude")) {
            device.longitude =
                CoordinateFromDegrees(r.Number(item, "longitude", place, 0, -180, 180));
        }
        SetSdkText(device.text, r.Text(item, "text", place, ""));
        scenario.objects.emplace_back(device);
    }
}

void ReadLoops(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    const Json::Value* list = r.Array(root, "loops", "");
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("loops", i);
        const Json::Value& item = (*list)[i];
        if (!r.Object(item, place,
                      {"id", "number", "name", "description", "present", "lapCounterSlot"})) {
            return;
        }
        SdkLoop loop;
        loop.id = static_cast<int32_t>(r.Int(item, "id", place, i + 1, 1, kInt32Max));
        // The id has to be read first, because number and name fall back on it: a loop with
        // nothing but id 7 gets number 7 and the name "Loop 7".
        loop.number = static_cast<uint32_t>(r.Int(item, "number", place, loop.id, 0, kUInt32Max));
        SetSdkText(loop.name, r.Text(item, "name", place, "Loop " + std::to_string(loop.id)));
        SetSdkText(loop.description, r.Text(item, "description", place, ""));
        SetSdkBit(loop.state, SdkLoop::kPresentBit, r.Bool(item, "present", place, true));
        // Parse reads this bit again to choose which of the track's two loop entries the loop may
        // fill.
        SetSdkBit(loop.flags, SdkLoop::kLapCounterSlotBit,
                  r.Int(item, "lapCounterSlot", place, 0, 0, 1) != 0);
        scenario.objects.emplace_back(loop);
    }
}

// Groups are read before stations and so stand ahead of them in scenario.objects. A fault among
// the groups stops the stations too.
void ReadBaseStations(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    const Json::Value* groups = r.Array(root, "baseStationGroups", "");
    for (Json::ArrayIndex i = 0; groups && i < groups->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("baseStationGroups", i);
        const Json::Value& item = (*groups)[i];
        if (!r.Object(item, place, {"id", "name", "profile"})) {
            return;
        }
        SdkRfBaseStationGroup group;
        group.id = static_cast<int32_t>(r.Int(item, "id", place, i + 1, 1, kInt32Max));
        group.profile = static_cast<uint8_t>(r.Int(item, "profile", place, 4, 0, 255));
        SetSdkText(group.name, r.Text(item, "name", place, "J6 Link"));
        scenario.objects.emplace_back(group);
    }
    const Json::Value* stations = r.Array(root, "baseStations", "");
    for (Json::ArrayIndex i = 0; stations && i < stations->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("baseStations", i);
        const Json::Value& item = (*stations)[i];
        if (!r.Object(item, place, {"id", "group", "name", "online", "mode"})) {
            return;
        }
        SdkRfBaseStation station;
        station.id = static_cast<int32_t>(r.Int(item, "id", place, i + 1, 1, kInt32Max));
        // A station that names no group keeps -1, which is also the lowest value accepted; real
        // group ids start at 1.
        station.groupId = static_cast<int32_t>(r.Int(item, "group", place, -1, -1, kInt32Max));
        station.mode = static_cast<uint8_t>(r.Int(item, "mode", place, 1, 0, 255));
        SetSdkText(station.name, r.Text(item, "name", place, ""));
        SetSdkBit(station.state, SdkRfBaseStation::kOnlineBit, r.Bool(item, "online", place, true));
        scenario.objects.emplace_back(station);
    }
}

void ReadTerminalsAndSetup(ScenarioReader& r, const Json::Value& root,
                           SimulatorScenario& scenario) {
    const Json::Value* terminals = r.Array(root, "ioTerminals", "");
    for (Json::ArrayIndex i = 0; terminals && i < terminals->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("ioTerminals", i);
        const Json::Value& item = (*terminals)[i];
        if (!r.Object(item, place, {"id", "name", "description"})) {
            return;
        }
        SdkIoTerminal terminal;
        // Id 0 is accepted here, unlike for loops and base stations, though ids derived from the
        // position still start at 1.
        terminal.id = static_cast<int32_t>(r.Int(item, "id", place, i + 1, 0, kInt32Max));
        SetSdkText(terminal.name, r.Text(item, "name", place, ""));
        SetSdkText(terminal.description, r.Text(item, "description", place, ""));
        scenario.objects.emplace_back(terminal);
    }
    // The setup is added whether or not the file describes one, so a scenario that parses has
    // exactly one. The values set here hold when the section is missing.
    SdkSystemSetup setup;
    setup.id = 1;
    SetSdkText(setup.name, "Tramox");
    // Must be set before the section is read, because the same field supplies the fallback when
    // the section gives no time zone.
    SetSdkText(setup.timeZone, GetComputerTimeZoneName());
    if (root.isMember("systemSetup")) {
        const Json::Value& item = root["systemSetup"];
        const std::string place = "systemSetup";
        if (!r.Object(item, place, {"id", "name", "timeZone", "sport"})) {
            return;
        }
        setup.id = static_cast<int32_t>(r.Int(item, "id", place, 1, 1, kInt32Max));
        SetSdkText(setup.name, r.Text(item, "name", place, "Tramox"));
        SetSdkText(setup.timeZone, r.Text(item, "timeZone", place, GetSdkText(setup.timeZone)));
        SetSportCode(setup, static_cast<uint8_t>(r.Int(item, "sport", place, 0, 0, 15)));
    }
    scenario.objects.emplace_back(setup);
}

void ReadTransponders(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    const Json::Value* list = r.Array(root, "transponders", "");
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("transponders", i);
        const Json::Value& item = (*list)[i];
        if (!r.Object(item, place,
                      {"code", "number", "label", "incompatible", "onboardLicensed"})) {
            return;
        }
        SdkTransponder transponder;
        // The default 0 lies below the minimum, so it can come only from a missing code or from a
        // fault; the missing key is reported separately below.
        transponder.code = static_cast<uint32_t>(r.Int(item, "code", place, 0, 1, kUInt32Max));
        transponder.translatedNumber =
            static_cast<int32_t>(r.Int(item, "number", place, -1, -1, kInt32Max));
        SetSdkText(transponder.label, r.Text(item, "label", place, ""));
        SetSdkBit(transponder.flags, SdkTransponder::kIncompatibleBit,
                  r.Bool(item, "incompatible", place, false));
        if (!item.isMember("code")) {
            r.Fail(ScenarioReader::Member(place, "code"), "missing");
        }
        // The transponder's record gets no mark for this; codes without the licence are gathered
        // in a set of their own beside the objects.
        if (!r.Bool(item, "onboardLicensed", place, true)) {
            scenario.notLicensed.insert(transponder.code);
        }
        scenario.objects.emplace_back(transponder);
    }
}

// Competitors become objects of the appliance's lists, while the drivers read after them go into a
// list of their own, scenario.drivers.
void ReadCompetitors(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    const Json::Value* list = r.Array(root, "competitors", "");
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("competitors", i);
        const Json::Value& item = (*list)[i];
        if (!r.Object(item, place,
                      {"key", "number", "firstName", "lastName", "class", "transponder",
                       "secondTransponder"})) {
            return;
        }
        SdkCompetitor competitor;
        // Taken from the position and not open to the file: "id" is not among the keys above.
        // Moving an entry therefore changes its id, while "key" stays with it.
        competitor.id = static_cast<int32_t>(i + 1);
        SetSdkText(competitor.key, r.Text(item, "key", place, ""));
        SetSdkText(competitor.number, r.Text(item, "number", place, ""));
        SetSdkText(competitor.firstName, r.Text(item, "firstName", place, ""));
        SetSdkText(competitor.lastName, r.Text(item, "lastName", place, ""));
        SetSdkText(competitor.className, r.Text(item, "class", place, ""));
        // The presence of the key decides, not its value: an explicit 0 is passed on as a
        // transponder, while a missing key leaves the competitor's fields untouched. The second
        // transponder works the same way.
        if (item.isMember("transponder")) {
            SetCompetitorTransponder(
                competitor,
                static_cast<uint32_t>(r.Int(item, "transponder", place, 0, 0, kUInt32Max)), true);
        }
        if (item.isMember("secondTransponder")) {
            SetCompetitorSecondTransponder(
                competitor,
                static_cast<uint32_t>(r.Int(item, "secondTransponder", place, 0, 0, kUInt32Max)),
                true);
        }
        scenario.objects.emplace_back(competitor);
    }
    const Json::Value* drivers = r.Array(root, "drivers", "");
    for (Json::ArrayIndex i = 0; drivers && i < drivers->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("drivers", i);
        const Json::Value& item = (*drivers)[i];
        if (!r.Object(item, place, {"transponder", "driverTransponder", "from", "to"})) {
            return;
        }
        SdkDriverInfo driver;
        driver.transponder =
            static_cast<uint32_t>(r.Int(item, "transponder", place, 0, 0, kUInt32Max));
        driver.driverTransponder =
            static_cast<uint32_t>(r.Int(item, "driverTransponder", place, 0, 0, kUInt32Max));
        // Relative to the appliance's start until the appliance places them.
        driver.startUtc = r.Seconds(item, "from", place, -kMaxSeconds);
        // Without "from" and "to" the span reaches ten years to either side of the start. With 30
        // and 90 it runs from 30,000,000 to 90,000,000 microseconds after it.
        driver.endUtc = r.Seconds(item, "to", place, kMaxSeconds);
        scenario.drivers.push_back(driver);
    }
}

// Builds the event for one kind from the object under that kind's key. When the object is refused,
// the event keeps its initial fields; that is enough, since the fault recorded in r makes Parse
// refuse the scenario.
SdkEvent ReadEvent(ScenarioReader& r, const Json::Value& item, const std::string& place,
                   const std::string& kind) {
    if (kind == "passing") {
        SdkPassing passing;
        if (r.Object(item, place, {"loop", "transponder", "strength", "hits"})) {
            passing.loopId = static_cast<int32_t>(r.Int(item, "loop", place, 1, 0, kInt32Max));
            passing.transponder =
                static_cast<uint32_t>(r.Int(item, "transponder", place, 0, 0, kUInt32Max));
            // The default of -50 is stored as -5000, the same strength ReadRace gives to the
            // passings of a race case.
            passing.strengthHundredths =
                Hundredths(r.Number(item, "strength", place, -50, -300, 300));
            passing.hits = static_cast<uint16_t>(r.Int(item, "hits", place, 20, 0, 65535));
        }
        return passing;
    }
    if (kind == "passingTrigger") {
        SdkPassingTrigger trigger;
        if (r.Object(item, place, {"loop", "transponder"})) {
            trigger.loopId = static_cast<int32_t>(r.Int(item, "loop", place, 1, 0, kInt32Max));
            trigger.transponder =
                static_cast<uint32_t>(r.Int(item, "transponder", place, 0, 0, kUInt32Max));
        }
        return trigger;
    }
    if (kind == "loopTrigger") {
        SdkLoopTrigger trigger;
        if (r.Object(item, place, {"loop", "strength", "temperature"})) {
            trigger.loopId = static_cast<int32_t>(r.Int(item, "loop", place, 1, 0, kInt32Max));
            trigger.strengthHundredths =
                Hundredths(r.Number(item, "strength", place, -50, -300, 300));
            // Stored in tenths: 20 becomes 200, and the bounds give -1000 to 2000, which fits
            // int16_t.
            trigger.temperatureTenths = static_cast<int16_t>(
                std::lround(r.Number(item, "temperature", place, 20, -100, 200) * 10));
        }
        return trigger;
    }
    if (kind == "loopStatus") {
        SdkLoopStatus status;
        if (r.Object(item, place, {"loop", "noise"})) {
            status.loopId = static_cast<int32_t>(r.Int(item, "loop", place, 1, 0, kInt32Max));
            // Channel 0 is marked as noise, and the level at the same index belongs to it; the two
            // must stay together. The sign is turned and the value doubled: -40 gives 80, and the
            // lowest input, -127, gives 254, which still fits the byte.
            SetChannelType(status, 0, SdkLoopStatus::kNoiseChannel);
            // The noise level in dBm below zero, in half-decibel steps.
            status.levels[0] = static_cast<uint8_t>(
                std::lround(-r.Number(item, "noise", place, -40, -127, 0) * 2));
        }
        return status;
    }
    // The division by 15 drops what is left of a quarter hour: 60 minutes give 4, and so do 70.
    // The bounds -1920 and 1905 give exactly -128 and 127, so the cast to int8_t loses nothing.
    if (kind == "deviceStatus") {
        SdkDeviceStatus status;
        if (r.Object(item, place,
                     {"device", "zoneMinutes", "temperature", "satellites", "voltage"})) {
            status.deviceId = static_cast<uint64_t>(
                r.Int(item, "device", place, 0, 0, std::numeric_limits<int64_t>::max()));
            // The zone byte holds quarter hours, -128 to 127.
            status.zoneQuarterHours =
                static_cast<int8_t>(r.Int(item, "zoneMinutes", place, 0, -1920, 1905) / 15);
            status.temperature =
                static_cast<int8_t>(r.Int(item, "temperature", place, 127, -128, 127));
            // The count sits above the two lowest bits, which stay 0 here: 5 is stored as 20. The
            // limit of 63 gives 252, the largest value that still fits the byte after the shift.
            status.satellites =
                static_cast<uint8_t>(r.Int(item, "satellites", place, 0, 0, 63) << 2);
            // Tenths in one byte, which explains the odd limit: 25.5 becomes 255, and the default
            // 12 becomes 120.
            status.voltageTenths = static_cast<uint8_t>(
                std::lround(r.Number(item, "voltage", place, 12, 0, 25.5) * 10));
        }
        return status;
    }
    if (kind == "ioEvent") {
        SdkIoEvent event;
        if (r.Object(item, place, {"device", "terminal", "input"})) {
            event.deviceId = static_cast<uint64_t>(
                r.Int(item, "device", place, 0, 0, std::numeric_limits<int64_t>::max()));
            event.terminalId =
                static_cast<int32_t>(r.Int(item, "terminal", place, 1, -1, kInt32Max));
            event.flags = static_cast<uint32_t>(r.Int(item, "input", place, 1, 0, 255));
        }
        return event;
    }
    // Reached by a kind that matched none of the tests above; from the list in ReadTraffic that is
    // only "gps".
    SdkRfTransponderGpsInfo gps;
    if (r.Object(item, place, {"transponder", "latitude", "longitude", "notLicensed"})) {
        gps.transponder =
            static_cast<uint32_t>(r.Int(item, "transponder", place, 0, 0, kUInt32Max));
        gps.latitude = CoordinateFromDegrees(r.Number(item, "latitude", place, 0, -90, 90));
        gps.longitude = CoordinateFromDegrees(r.Number(item, "longitude", place, 0, -180, 180));
        // The marker takes the place of the latitude, so this has to come after the latitude is
        // stored; the longitude keeps what was read.
        if (r.Bool(item, "notLicensed", place, false)) {
            gps.latitude = sdk::kNotLicensed;
        }
    }
    return gps;
}

void ReadTraffic(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    // A new kind needs an entry here, its key in the list given to Object below, and a branch in
    // ReadEvent; without the branch it would be read as a GPS position.
    static const char* const kKinds[] = {
        "passing", "passingTrigger", "loopTrigger", "loopStatus", "deviceStatus", "ioEvent", "gps"};
    const Json::Value* list = r.Array(root, "traffic", "");
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string place = CJsonChecker::Element("traffic", i);
        const Json::Value& item = (*list)[i];
        if (!r.Object(item, place,
                      {"at", "drop", "unplug", "replug", "passing", "passingTrigger", "loopTrigger",
                       "loopStatus", "deviceStatus", "ioEvent", "gps", "report"})) {
            return;
        }
        SimulatorScenario::Traffic traffic;
        traffic.atUs = r.Seconds(item, "at", place, 0);
        // Counts what the item describes. Exactly one thing is allowed, because a Traffic entry
        // stands for a single happening at one time.
        int what = 0;
        if (item.isMember("drop")) {
            // Only 7 and 8 are accepted. The default is not used for a missing key, as the key's
            // presence was tested just before.
            traffic.dropState = static_cast<int>(r.Int(item, "drop", place, 7, 7, 8));
            ++what;
        }
        // Both keys have the same form and differ only in the value of plugged. An item with both
        // runs through twice, counts 2 and is refused below.
        for (const char* plug : {"unplug", "replug"}) {
            if (!item.isMember(plug)) {
                continue;
            }
            const std::string at = ScenarioReader::Member(place, plug);
            if (r.Object(item[plug], at, {"device"})) {
                // The device has no sensible default, so its absence is a fault of its own; the 1
                // read after it goes nowhere, because the scenario is refused.
                if (!item[plug].isMember("device")) {
                    r.Fail(ScenarioReader::Member(at, "device"), "missing");
                }
                traffic.plugDeviceId = static_cast<uint64_t>(
                    r.Int(item[plug], "device", at, 1, 1, std::numeric_limits<int64_t>::max()));
                traffic.plugged = std::string(plug) == "replug";
            }
            ++what;
        }
        for (const char* kind : kKinds) {
            if (item.isMember(kind)) {
                traffic.event = ReadEvent(r, item[kind], ScenarioReader::Member(place, kind), kind);
                ++what;
            }
        }
        // Catches an item with only "at" or "report", which counts 0, as well as one with two
        // happenings, such as a passing and a drop.
        if (what != 1) {
            r.Fail(place, "one event, drop, unplug or replug is expected");
        }
        if (item.isMember("report")) {
            const std::string report = r.Text(item, "report", place, "");
            // Tested before the value, so "report" beside a loop trigger is refused whatever it
            // says. For a passing, "live" is accepted and leaves change at its initial value, just
            // as leaving the key out does.
            if (!item.isMember("passing")) {
                r.Fail(ScenarioReader::Member(place, "report"), "only a passing is reported so");
            } else if (report == "changed") {
                traffic.change = sdk::kChangeChanged;
            } else if (report == "removed") {
                traffic.change = sdk::kChangeRemoved;
            } else if (report != "live") {
                r.Fail(ScenarioReader::Member(place, "report"),
                       "\"live\", \"changed\" or \"removed\" is expected");
            }
        }
        // Entries stay in the order of the file; nothing here sorts them by "at".
        scenario.traffic.push_back(std::move(traffic));
    }
}

// A race case's kind of a passing of the first photocell.
constexpr uint8_t kCasePhotocell1 = 1;

// The decoder and photocell passings of a race case, its timelines mapped to loops, its
// photocells to inputs of devices, and its clock's start put at a fixed instant. Flags and
// manual passings are what the console sends, not the appliance.
void ReadRace(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    if (!root.isMember("race")) {
        return;
    }
    const Json::Value& item = root["race"];
    const std::string place = "race";
    if (!r.Object(item, place, {"case", "startUtc", "loops", "photocells", "corrections"})) {
        return;
    }
    // Each transponder passing is followed at once by a change and a removal of it, as an
    // appliance reports its corrections.
    const bool corrections = r.Bool(item, "corrections", place, false);
    // Neither has a usable default: the case holds the passings, and the start instant places its
    // clock.
    if (!item.isMember("case") || !item.isMember("startUtc")) {
        r.Fail(place, "\"case\" and \"startUtc\" are required");
        return;
    }
    // Half of the int64_t range leaves room for the offset added to it below: an offset of up to
    // the same size cannot overflow the sum.
    const int64_t startUtc =
        r.Int(item, "startUtc", place, 0, 0, std::numeric_limits<int64_t>::max() / 2);
    // The case is embedded as an object, but CRaceCaseReader takes a text, so the part of the tree
    // is written out and parsed again. A fault found there is reported under "race.case".
    Json::StreamWriterBuilder writer;
    RaceCase raceCase;
    std::string error;
    if (!CRaceCaseReader::Read(Json::writeString(writer, item["case"]), raceCase, error)) {
        r.Fail(ScenarioReader::Member(place, "case"), error);
        return;
    }
    // From a timeline of the case to a loop id. A timeline listed twice keeps the last loop, since
    // the assignment replaces the earlier one.
    std::map<uint32_t, int32_t> loops;
    const Json::Value* list = r.Array(item, "loops", place);
    for (Json::ArrayIndex i = 0; list && i < list->size() && !r.Failed(); ++i) {
        const std::string at = CJsonChecker::Element(ScenarioReader::Member(place, "loops"), i);
        if (r.Object((*list)[i], at, {"timeline", "loop"})) {
            const auto timeline =
                static_cast<uint32_t>(r.Int((*list)[i], "timeline", at, 0, 0, kUInt32Max));
            loops[timeline] = static_cast<int32_t>(r.Int((*list)[i], "loop", at, 1, 0, kInt32Max));
        }
    }
    // The photocell of a timeline: the device and the input (0-based) it is wired to.
    std::map<uint32_t, std::pair<uint64_t, uint32_t>> photocells;
    const Json::Value* cells = r.Array(item, "photocells", place);
    for (Json::ArrayIndex i = 0; cells && i < cells->size() && !r.Failed(); ++i) {
        const std::string at =
            CJsonChecker::Element(ScenarioReader::Member(place, "photocells"), i);
        if (r.Object((*cells)[i], at, {"timeline", "device", "input"})) {
            const auto timeline =
                static_cast<uint32_t>(r.Int((*cells)[i], "timeline", at, 0, 0, kUInt32Max));
            photocells[timeline] = {
                static_cast<uint64_t>(
                    r.Int((*cells)[i], "device", at, 0, 0, std::numeric_limits<int64_t>::max())),
                static_cast<uint32_t>(r.Int((*cells)[i], "input", at, 0, 0, 255))};
        }
    }
    for (size_t i = 0; i < raceCase.passings.size() && !r.Failed(); ++i) {
        const RaceCasePassing& passing = raceCase.passings[i];
        SimulatorScenario::RacePassing race;
        // Moves the case's times from its own clock to the fixed start. With startUtc 1,000,000
        // and clockStart 500, a passing with time 700 and arrival 800 happened at 1,000,200 and is
        // reported at 1,000,300.
        race.reportedUtc = startUtc + (passing.arrival - raceCase.clockStart);
        race.happenedUtc = startUtc + (passing.time - raceCase.clockStart);
        // The map is ordered by timeline, so the first photocell is the one with the lowest
        // timeline number, not the one listed first. When no photocells are mapped, such a passing
        // goes on to the decoder test below and is no fault here.
        if (passing.kind == kCasePhotocell1 && !photocells.empty()) {
            // Without a timeline of its own the passing is the first photocell's.
            const auto cell =
                passing.timeline ? photocells.find(*passing.timeline) : photocells.begin();
            // Only a passing with a timeline of its own can get here, because begin() of a map
            // that is not empty is never end(); the message may therefore read the timeline.
            if (cell == photocells.end()) {
                r.Fail(ScenarioReader::Member(place, "photocells"),
                       "timeline " + std::to_string(*passing.timeline) + " of case passing " +
                           std::to_string(passing.id) + " has no photocell");
                return;
            }
            SdkIoEvent input;
            input.deviceId = cell->second.first;
            input.flags = cell->second.second;
            // The input event keeps the id of the case's passing, so it can be traced back to it.
            input.eventId = passing.id;
            race.event = input;
            scenario.race.push_back(race);
            continue;
        }
        // Passings left out here are no fault; a case may hold some that an appliance would not
        // report, as well as decoder passings without a transponder.
        if (passing.kind != RaceCasePassing::kDecoder || !passing.transponder) {
            continue;
        }
        // Unlike photocells, loops have no fallback: each timeline with a decoder passing to be
        // replayed must be mapped, or the scenario is refused.
        const auto loop = loops.find(*passing.timeline);
        if (loop == loops.end()) {
            r.Fail(ScenarioReader::Member(place, "loops"),
                   "timeline " + std::to_string(*passing.timeline) + " of case passing " +
                       std::to_string(passing.id) + " has no loop");
            return;
        }
        SdkPassing sdkPassing;
        sdkPassing.loopId = loop->second;
        sdkPassing.transponder = *passing.transponder;
        // A count of 0 is replaced by 20, the default ReadEvent uses for a passing.
        sdkPassing.hits = passing.hits != 0 ? passing.hits : 20;
        sdkPassing.strengthHundredths = -5000;
        race.event = sdkPassing;
        scenario.race.push_back(race);
        if (corrections) {
            // The entry is reused with the same event and both times, and only change differs. One
            // passing thus gives three entries in a row: as it was first reported, changed,
            // removed. The order matters, as the removal must come last.
            for (const int change : {sdk::kChangeChanged, sdk::kChangeRemoved}) {
                race.change = change;
                scenario.race.push_back(race);
            }
        }
    }
}

void ReadLaps(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    if (!root.isMember("laps")) {
        return;
    }
    const Json::Value& item = root["laps"];
    const std::string place = "laps";
    if (!r.Object(
            item, place,
            {"seed", "loop", "transponders", "minLapSeconds", "maxLapSeconds", "laps", "start"})) {
        return;
    }
    // Filled apart from the scenario and moved in at the end, so the scenario has laps only when
    // the file has the section.
    SimulatorScenario::Laps laps;
    laps.seed = static_cast<uint32_t>(r.Int(item, "seed", place, 1, 0, kUInt32Max));
    laps.loopId = static_cast<int32_t>(r.Int(item, "loop", place, 1, 0, kInt32Max));
    // The lower bound of 0.001 seconds keeps a lap at 1,000 microseconds or more, so a lap time is
    // never zero. The default 60 becomes 60,000,000.
    laps.minLapUs = std::llround(r.Number(item, "minLapSeconds", place, 60, 0.001, 86400) * 1e6);
    laps.maxLapUs = std::llround(r.Number(item, "maxLapSeconds", place, 70, 0.001, 86400) * 1e6);
    laps.laps = static_cast<uint32_t>(r.Int(item, "laps", place, 10, 0, 100000));
    laps.startUs = r.Seconds(item, "start", place, 0);
    // Equal limits are allowed and give laps of one fixed length. The defaults take part as well:
    // a minimum of 80 without a maximum is refused, because the maximum is then 70.
    if (laps.maxLapUs < laps.minLapUs) {
        r.Fail(ScenarioReader::Member(place, "maxLapSeconds"), "below minLapSeconds");
    }
    const Json::Value* transponders = r.Array(item, "transponders", place);
    for (Json::ArrayIndex i = 0; transponders && i < transponders->size(); ++i) {
        const Json::Value& code = (*transponders)[i];
        // The items are bare numbers without a key, so Int cannot read them. isUInt bounds the
        // code to 32 bits, and 0 is refused as it is for the transponder list.
        if (!code.isUInt() || code.asUInt() == 0) {
            r.Fail(CJsonChecker::Element(ScenarioReader::Member(place, "transponders"), i),
                   "a transponder code is expected");
            return;
        }
        laps.transponders.push_back(code.asUInt());
    }
    scenario.laps = std::move(laps);
}

// Reads the single values first and then the lists. Most fallbacks are the values the scenario
// already holds, so a file overrides just what it names and Empty has to come before this.
void ReadTop(ScenarioReader& r, const Json::Value& root, SimulatorScenario& scenario) {
    if (!r.Object(root, "",
                  {"appliance", "login", "reachable", "clock", "systemSetup", "devices", "loops",
                   "baseStationGroups", "baseStations", "ioTerminals", "transponders",
                   "competitors", "drivers", "traffic", "laps", "race"})) {
        return;
    }
    if (root.isMember("appliance")) {
        const Json::Value& item = root["appliance"];
        if (r.Object(item, "appliance", {"id", "name", "version", "mac"})) {
            scenario.appliance.id = static_cast<uint64_t>(
                r.Int(item, "id", "appliance", 1, 1, std::numeric_limits<int64_t>::max()));
            SetSdkText(scenario.appliance.name,
                       r.Text(item, "name", "appliance", GetSdkText(scenario.appliance.name)));
            scenario.version = static_cast<uint32_t>(
                r.Int(item, "version", "appliance", scenario.version, 0, kUInt32Max));
            scenario.macAddress = static_cast<uint32_t>(
                r.Int(item, "mac", "appliance", scenario.macAddress, 0, kUInt32Max));
        }
    }
    if (root.isMember("login")) {
        const Json::Value& item = root["login"];
        if (r.Object(item, "login", {"user", "password"})) {
            scenario.user = r.Text(item, "user", "login", scenario.user);
            scenario.password = r.Text(item, "password", "login", scenario.password);
        }
    }
    scenario.reachable = r.Bool(root, "reachable", "", true);
    if (root.isMember("clock")) {
        const Json::Value& item = root["clock"];
        if (r.Object(item, "clock", {"offsetSeconds", "zoneMinutes", "syncSource", "synced"})) {
            scenario.clockOffsetUs = r.Seconds(item, "offsetSeconds", "clock", 0);
            // Written only when given, so a clock section without it leaves the initial value
            // standing instead of setting a correction of 0. The product is formed in 64 bits, as
            // 1440 minutes are 86,400,000,000 microseconds.
            if (item.isMember("zoneMinutes")) {
                scenario.zoneCorrectionUs =
                    r.Int(item, "zoneMinutes", "clock", 0, -1440, 1440) * 60'000'000;
            }
            scenario.syncSource = static_cast<int>(r.Int(item, "syncSource", "clock", 1, 0, 255));
            scenario.synced = r.Bool(item, "synced", "clock", true);
        }
    }
    // The order of these calls is the order of the objects in scenario.objects. Each call returns
    // nothing; a fault stays in r, and the list loops of later sections then do not run.
    ReadDevices(r, root, scenario);
    ReadLoops(r, root, scenario);
    ReadBaseStations(r, root, scenario);
    ReadTerminalsAndSetup(r, root, scenario);
    ReadTransponders(r, root, scenario);
    ReadCompetitors(r, root, scenario);
    ReadTraffic(r, root, scenario);
    ReadLaps(r, root, scenario);
    ReadRace(r, root, scenario);
}

// The common start for Parse and BuiltIn: an appliance with an id, a name and the listed bit, but
// no objects. Values a file leaves out come from here or from the struct itself.
SimulatorScenario Empty() {
    SimulatorScenario scenario;
    scenario.appliance.id = 1;
    SetSdkBit(scenario.appliance.state, SdkAppliance::kListedBit, true);
    SetSdkText(scenario.appliance.name, "J6 Simulator");
    return scenario;
}

}  // namespace

SimulatorScenario SimulatorScenario::BuiltIn() {
    SimulatorScenario scenario = Empty();
    std::string error;
    // The built-in appliance is the scenario without lists: one device on one loop, the setup.
    const std::optional<SimulatorScenario> parsed =
        Parse(R"({"devices": [{"id": 5001, "loop": 1, "ip": "127.0.0.1"}], "loops": [{"id": 1}]})",
              error);
    // The bare scenario is returned only if the fixed text were refused. The parsed one holds more
    // than the text shows, as Parse adds the system setup and the track.
    return parsed ? *parsed : scenario;
}

// Either returns a complete scenario or sets error and returns nothing; on success error is left
// as it was. A syntax error ends the work before any section is read.
std::optional<SimulatorScenario> SimulatorScenario::Parse(const std::string& text,
                                                          std::string& error) {
    Json::Value root;
    std::string parseErrors;
    if (!CStrictJsonReader().Parse(text, root, parseErrors)) {
        // "* Line 2, Column 7\n  Syntax error: ..." on one line.
        std::string flat;
        for (char c : parseErrors) {
            const char d = c == '\n' ? ' ' : c;
            if (d == ' ' && (flat.empty() || flat.back() == ' ')) {
                continue;
            }
            flat += d;
        }
        if (flat.rfind("* ", 0) == 0) {
            flat.erase(0, 2);
        }
        // The loop above can leave a space at the end, from the line break that closes the
        // reader's message.
        while (!flat.empty() && flat.back() == ' ') {
            flat.pop_back();
        }
        error = flat;
        return std::nullopt;
    }
    SimulatorScenario scenario = Empty();
    ScenarioReader r;
    ReadTop(r, root, scenario);
    // The one place where faults of the sections take effect; whatever was filled in with defaults
    // until then is thrown away with the scenario.
    if (r.Failed()) {
        error = r.Error();
        return std::nullopt;
    }
    SdkTrackSolution track;
    track.id = 1;
    for (const SdkObject& object : scenario.objects) {
        if (const SdkLoop* loop = SdkAs<SdkLoop>(&object)) {
            // Loops with the lap counter bit compete for entry 1, the others for entry 0.
            const size_t slot = GetSdkBit(loop->flags, SdkLoop::kLapCounterSlotBit) ? 1 : 0;
            // The first loop in each group wins, in the order of the file. With loops 1 and 2
            // ordinary and loop 3 marked, the entries become 1 and 3, and loop 2 is not used. An
            // entry without a loop stays kNoId.
            if (track.loopIds[slot] == sdk::kNoId) {
                track.loopIds[slot] = loop->id;
            }
        }
    }
    // Added after the walk, since growing the container inside the loop would invalidate its
    // iterators. It is added even when the scenario has no loops.
    scenario.objects.emplace_back(track);
    return scenario;
}

std::optional<SimulatorScenario> SimulatorScenario::Load(const std::string& path,
                                                         CVxLogWriter& log) {
    // Opened as binary so that the size measured below is the number of bytes that read delivers,
    // without any translation of line ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log.WriteLog("simulator", "Simulator scenario '" + path + "' cannot be read", kErrorLevel,
                     0);
        return std::nullopt;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Checked before the text is allocated. tellg gives -1 when the position cannot be told, and
    // the test keeps that from becoming a huge size in the cast; a file of exactly 16,777,216
    // bytes still passes.
    if (size < 0 || size > kMaxScenarioBytes) {
        log.WriteLog("simulator", "Simulator scenario '" + path + "' is too large", kErrorLevel, 0);
        return std::nullopt;
    }
    // The size was measured at the end of the file, so the position must go back before reading.
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), size);
    std::string error;
    std::optional<SimulatorScenario> scenario = Parse(text, error);
    // Parse knows nothing of files, so the path is joined to its message here; the empty result is
    // then passed on to the caller.
    if (!scenario) {
        log.WriteLog("simulator", "Simulator scenario '" + path + "' refused: " + error,
                     kErrorLevel, 0);
    }
    return scenario;
}
