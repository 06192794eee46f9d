#pragma once

#include <functional>
#include <string>
#include <string_view>

// Where the UI layer's diagnostic lines go. The layer knows nothing of the program's log: the
// console installs a sink that hands the lines on; without one they go to standard error.
class ZLog {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Any thread.
    static void Write(const std::string& line);
    // Returns the sink it replaces; an empty sink restores standard error. Any thread.
    static Sink SetSink(Sink sink);
};
