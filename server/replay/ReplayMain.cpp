// Replays a race case through the result engine: tramox-replay --help says how.
#include "server/replay/ReplayProgram.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return replayprogram::Run(arguments, std::cout, std::cerr);
}
