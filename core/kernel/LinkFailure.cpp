/*
 * Maps each reason a link could not be opened to a fixed English text, which the caller must not
 * free.
 */
#include "core/kernel/LinkFailure.h"

const char* LinkFailureText(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::kNone:
            return "no failure";
        case LinkFailure::kRefused:
            return "connection refused";
        case LinkFailure::kTimedOut:
            return "timed out";
        case LinkFailure::kNotOurServer:
            return "not a Tramox server";
        case LinkFailure::kGreetingNotUnderstood:
            return "greeting not understood";
        case LinkFailure::kVersionConflict:
            return "version conflict";
        case LinkFailure::kUnreachable:
            return "host unreachable";
    }
    // Reached only by a value outside the enumeration, such as a 7 cast to LinkFailure.
    return "unknown failure";
}
