#pragma once

#include <string>

// What a program run through the shell writes to its standard output (empty when it cannot be
// started).
std::string CommandOutput(const std::string& command);
