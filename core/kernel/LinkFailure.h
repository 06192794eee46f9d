#pragma once

#include <cstdint>

// Why an outgoing kernel link could not be opened. The values travel in ConnectionFailure.
enum class LinkFailure : uint32_t {
    kNone = 0,
    kRefused = 1,                // nothing listens on the port
    kTimedOut = 2,               // no connection, or no greeting, before the deadline
    kNotOurServer = 3,           // the peer answered, or closed, without a kernel link's greeting
    kGreetingNotUnderstood = 4,  // the peer began a greeting of this version and broke it off
    kVersionConflict = 5,        // a kernel link's greeting of another version
    kUnreachable = 6,            // the connection failed otherwise (no route, network down ...)
};

// The reason in a few English words, for log lines.
const char* LinkFailureText(LinkFailure failure);
