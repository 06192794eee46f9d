/*
 * Checks a replay's result against an expected JSON value and gives each mismatch as a line of
 * text. Compare starts a recursive walk led by the expected side, which carries down the path for
 * the messages and the key that decides how a text is read as a time. The walk appends to a shared
 * list and goes on after a mismatch, so one call reports differences from separate branches.
 */
#include "server/replay/RaceResultComparer.h"

#include "core/foundation/JsonChecker.h"
#include "core/foundation/StrictJsonReader.h"
#include "server/replay/RaceCaseValues.h"

#include <json/json.h>

#include <memory>
#include <optional>

namespace {

bool IsTimeOfDayKey(const std::string& key) {
    return key == "time" || key == "at" || key == "photocellTime";
}

std::string Written(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

bool CRaceResultComparer::Parse(const std::string& text, Json::Value& value, std::string& error) {
    return CStrictJsonReader().Parse(text, value, error);
}

std::vector<std::string> CRaceResultComparer::Compare(const Json::Value& expected,
                                                      const Json::Value& actual) const {
    std::vector<std::string> differences;
    // The empty place is printed as "top level", and under the empty key a bare text is read as a
    // duration.
    CompareValue(expected, actual, "", "", differences);
    return differences;
}

void CRaceResultComparer::CompareValue(const Json::Value& expected, const Json::Value& actual,
                                       const std::string& place, const std::string& key,
                                       std::vector<std::string>& differences) const {
    const auto differ = [&](const std::string& what) {
        differences.push_back((place.empty() ? std::string("top level") : place) + ": " + what);
    };
    const auto differValues = [&] {
        differ("expected " + Written(expected) + ", got " + Written(actual));
    };
    if (expected.isObject()) {
        if (!actual.isObject()) {
            differValues();
            return;
        }
        // A gap's "time" is the time part of a difference, a duration.
        const bool gap = key == "gapToLeader" || key == "gapToPrevious";
        for (const std::string& name : expected.getMemberNames()) {
            const std::string at = CJsonChecker::Member(place, name.c_str());
            if (!actual.isMember(name)) {
                differences.push_back(at + ": expected " + Written(expected[name]) +
                                      ", got nothing");
                continue;
            }
            // Only the key is swapped, not the path: the message still names "time", while
            // "difference" is no time-of-day key and sends the text to ParseDuration.
            CompareValue(expected[name], actual[name], at, gap ? "difference" : name,
                         differences);
        }
        return;
    }
    if (expected.isArray()) {
        if (!actual.isArray()) {
            differValues();
            return;
        }
        if (expected.size() != actual.size()) {
            differ("expected " + std::to_string(expected.size()) + " elements, got " +
                   std::to_string(actual.size()));
            // Elements are matched by index, so after a missing one the rest would be compared
            // with the wrong partners.
            return;
        }
        for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
            // The elements of a list of times are times under the list's key.
            CompareValue(expected[i], actual[i], CJsonChecker::Element(place, i), key,
                         differences);
        }
        return;
    }
    // Text against text or null is not a time and falls through to the plain comparison below.
    if (expected.isString() && actual.isIntegral()) {
        const std::optional<int64_t> time =
            IsTimeOfDayKey(key) ? racecase::ParseTimeOfDay(expected.asString(), m_dateDays)
                                : racecase::ParseDuration(expected.asString());
        if (!time) {
            differ("expected " + Written(expected) + " is not a " +
                   (IsTimeOfDayKey(key) ? "time of day" : "duration") + ", got " +
                   Written(actual));
        } else if (!actual.isInt64() || actual.asInt64() != *time) {
            // A number outside the int64_t range ends here too: isInt64 is tested first because
            // asInt64 fails on such a value.
            differValues();
        }
        return;
    }
    // Json::Value's own == calls values of different types unequal, so a signed 5 would differ
    // from an unsigned 5; whole numbers are therefore compared by value.
    const bool equal =
        expected.isIntegral() && actual.isIntegral()
            ? (expected.isInt64() && actual.isInt64() ? expected.asInt64() == actual.asInt64()
                                                      : expected.asUInt64() == actual.asUInt64())
            : expected == actual;
    if (!equal) {
        differValues();
    }
}
