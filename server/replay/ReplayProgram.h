#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The tramox-replay program without its process: the arguments after the program name, the
// streams it writes to. Its exit status:
namespace replayprogram {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kBadCommandLine = 2;
constexpr int kDifferent = 3;

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// What --help prints.
std::string HelpText();

}  // namespace replayprogram
