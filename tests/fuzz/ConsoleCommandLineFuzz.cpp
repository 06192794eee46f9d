// The console's command line as a user or the launchpad wrote it. Any text parses; the host and
// the keyword hold no blank; a line holds a function exactly when it is not empty; and what was
// read, written again as "<host> <keyword>", reads back the same.
#include "console/app/ConsoleCommandLine.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    const char* const argv[] = {"tramox-console", "timing.local", "lgModule_Results\r\n"};
    return {
        ConsoleCommandLine::Join(3, argv),
        "server",
        "host keyword extra words",
        " leading",
        "a  b",
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ConsoleCommandLine line = ConsoleCommandLine::Parse(text);
    FUZZ_CHECK((line.mode == ConsoleCommandLine::Mode::kDirect) == !text.empty());
    FUZZ_CHECK(line.host.find(' ') == std::string::npos);
    FUZZ_CHECK(line.keyword.find(' ') == std::string::npos);
    if (line.mode == ConsoleCommandLine::Mode::kLaunchpad) {
        FUZZ_CHECK(line.host.empty() && line.keyword.empty());
        return 0;
    }
    // Words holding no zero byte and no line end (which the last word would lose) are written
    // as the program's arguments and read back the same.
    const auto plain = [](const std::string& word) {
        return word.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
    };
    if (!plain(line.host) || !plain(line.keyword)) {
        return 0;
    }
    const char* const argv[] = {"tramox-console", line.host.c_str(), line.keyword.c_str()};
    const ConsoleCommandLine again = ConsoleCommandLine::Parse(ConsoleCommandLine::Join(3, argv));
    FUZZ_CHECK(again.mode == line.mode);
    FUZZ_CHECK(again.host == line.host);
    FUZZ_CHECK(again.keyword == line.keyword);
    return 0;
}
