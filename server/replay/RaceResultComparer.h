#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// Compares a replay's result with an expected file written by hand. The expected file holds
// only what it checks: an object compares the keys it gives, an array element by element and
// must have the result's length. Times may be written in any form a race case accepts: under
// "time", "at" and "photocellTime" a text is a time of day, under any other key a duration.
class CRaceResultComparer {
public:
    // Times of day count from midnight of the case's day (days since 1970-01-01).
    explicit CRaceResultComparer(int64_t dateDays) : m_dateDays(dateDays) {}

    // Reads a JSON text (a result or an expected file); false with the reader's message.
    static bool Parse(const std::string& text, Json::Value& value, std::string& error);

    // One line per difference: "place: expected E, got A" with both values as JSON.
    std::vector<std::string> Compare(const Json::Value& expected, const Json::Value& actual) const;

private:
    void CompareValue(const Json::Value& expected, const Json::Value& actual,
                      const std::string& place, const std::string& key,
                      std::vector<std::string>& differences) const;

    int64_t m_dateDays;
};
