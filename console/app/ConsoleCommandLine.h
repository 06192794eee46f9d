#pragma once

#include <string>

// What the console's command line asks for: "<host> <keyword>" runs one console function
// directly against the server on the host; an empty line shows the launchpad. The host ends at
// the first space, the keyword at the next one; anything after a second space is ignored, and
// the last word loses its first carriage return and its first line feed. There is no quoting.
struct ConsoleCommandLine {
    enum class Mode { kLaunchpad = 0, kDirect = 1 };

    Mode mode = Mode::kLaunchpad;
    std::string host;
    std::string keyword;

    static ConsoleCommandLine Parse(const std::string& text);
    // The program's arguments joined by single spaces, as the line reads them.
    static std::string Join(int argc, const char* const* argv);
};
