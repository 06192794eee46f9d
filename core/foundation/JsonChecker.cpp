/*
 * Checks parsed JSON values one at a time and hands them on as plain C++ values. Each check tests
 * the value's type, reports a mismatch through Fail under the caller's place, and returns false or
 * nullopt. Member and Element build those places as the caller descends, and the first message is
 * the one state that the checks share.
 */
#include "core/foundation/JsonChecker.h"

#include <json/json.h>

#include <string_view>

void CJsonChecker::Fail(const std::string& place, const std::string& what) {
    // A stored message holds at least ": ", so an empty m_error means that nothing has failed yet.
    if (m_error.empty()) {
        m_error = (place.empty() ? std::string("top level") : place) + ": " + what;
    }
}

std::string CJsonChecker::Member(const std::string& place, const char* key) {
    // "passings[12]" and "time" give "passings[12].time"; an empty place drops the dot and gives
    // "time".
    return place.empty() ? std::string(key) : place + "." + key;
}

std::string CJsonChecker::Element(const std::string& place, size_t index) {
    return place + "[" + std::to_string(index) + "]";
}

bool CJsonChecker::Object(const Json::Value& value, const std::string& place,
                          std::initializer_list<const char*> keys) {
    if (!value.isObject()) {
        Fail(place, "an object is expected");
        return false;
    }
    // The names are looked at where the tree holds them: a long file has many objects.
    for (auto member = value.begin(); member != value.end(); ++member) {
        const char* end = nullptr;
        const char* begin = member.memberName(&end);
        const std::string_view name(begin, static_cast<size_t>(end - begin));
        bool known = false;
        for (const char* key : keys) {
            // Compares characters, not addresses. A listed key that the object lacks is not
            // reported.
            known = known || name == key;
        }
        if (!known) {
            Fail(Member(place, std::string(name).c_str()), "unknown key");
            return false;
        }
    }
    return true;
}

bool CJsonChecker::Array(const Json::Value& value, const std::string& place) {
    if (!value.isArray()) {
        Fail(place, "an array is expected");
        return false;
    }
    return true;
}

std::optional<int64_t> CJsonChecker::Int(const Json::Value& value, const std::string& place,
                                         int64_t min, int64_t max) {
    // A real without a fraction, such as 5.0, passes as a whole number too.
    if (!value.isInt64()) {
        Fail(place, value.isNumeric() ? "out of range" : "a whole number is expected");
        return std::nullopt;
    }
    const int64_t number = value.asInt64();
    if (number < min || number > max) {
        Fail(place, "out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return std::nullopt;
    }
    return number;
}

std::optional<double> CJsonChecker::Number(const Json::Value& value, const std::string& place) {
    if (!value.isNumeric()) {
        Fail(place, "a number is expected");
        return std::nullopt;
    }
    // Whole numbers are accepted as well; beyond 2^53 the double may be a rounded value.
    return value.asDouble();
}

std::optional<bool> CJsonChecker::Bool(const Json::Value& value, const std::string& place) {
    if (!value.isBool()) {
        Fail(place, "true or false is expected");
        return std::nullopt;
    }
    return value.asBool();
}

std::optional<std::string> CJsonChecker::Text(const Json::Value& value,
                                              const std::string& place) {
    if (!value.isString()) {
        Fail(place, "a text is expected");
        return std::nullopt;
    }
    return value.asString();
}
