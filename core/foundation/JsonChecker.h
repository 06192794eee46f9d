#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace Json {
class Value;
}

// Reads a JSON tree that people write by hand, with checks: every value is looked at through
// its place in the tree ("passings[12].time"), and the first fault is kept as "place: what".
// Once one fault is found the others are not looked for; readers go on harmlessly and ask
// Failed() at the end.
class CJsonChecker {
public:
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    void Fail(const std::string& place, const std::string& what);

    static std::string Member(const std::string& place, const char* key);
    static std::string Element(const std::string& place, size_t index);

    // The value is an object holding none but the listed keys.
    bool Object(const Json::Value& value, const std::string& place,
                std::initializer_list<const char*> keys);
    // The value is an array.
    bool Array(const Json::Value& value, const std::string& place);

    // Whole numbers in [min, max].
    std::optional<int64_t> Int(const Json::Value& value, const std::string& place, int64_t min,
                               int64_t max);
    std::optional<double> Number(const Json::Value& value, const std::string& place);
    std::optional<bool> Bool(const Json::Value& value, const std::string& place);
    std::optional<std::string> Text(const Json::Value& value, const std::string& place);

private:
    std::string m_error;
};
