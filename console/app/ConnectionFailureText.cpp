/*
 * Turns one ConnectionFailure into two texts: a translated sentence for the operator, looked up by
 * a key chosen from the reason, and an untranslated line for the log.
 */
#include "console/app/ConnectionFailureText.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"

namespace {

const char* ReasonKey(LinkFailure reason) {
    switch (reason) {
        case LinkFailure::kRefused:
            return "lgMsgGeneral_Connection_Refused";
        case LinkFailure::kTimedOut:
            return "lgMsgGeneral_Connection_Timed_Out";
        case LinkFailure::kNotOurServer:
            return "lgMsgGeneral_Connection_Not_Our_Server";
        case LinkFailure::kGreetingNotUnderstood:
            return "lgMsgGeneral_Connection_Greeting_Not_Understood";
        case LinkFailure::kVersionConflict:
            return "lgMsgGeneral_Connection_Version_Conflict";
        // These two, like a value outside the enumeration, leave the switch and get the
        // unreachable text, so there is a key for whatever reason arrives.
        case LinkFailure::kNone:
        case LinkFailure::kUnreachable:
            break;
    }
    return "lgMsgGeneral_Connection_Unreachable";
}

}  // namespace

std::string ConnectionFailureReason(const ConnectionFailure& failure, const std::string& product) {
    const char* key = ReasonKey(failure.reason);
    const CLanguages* languages = CLanguages::Current();
    // With no current language the bare key is returned instead of a sentence.
    return languages ? languages->FormatText(key, std::to_string(failure.port), product) : key;
}

std::string ConnectionFailureLogLine(const std::string& host, const ConnectionFailure& failure) {
    const std::string address = FormatIpAddress(failure.address);
    // An empty host, or one that merely repeats the address, gives the address alone.
    const std::string named = host.empty() || host == address ? address : host + " (" + address + ")";
    return "Could not connect to the server " + named + " on port " + std::to_string(failure.port) +
           ": " + LinkFailureText(failure.reason) + ".";
}
