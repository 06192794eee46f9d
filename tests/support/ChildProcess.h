#pragma once

#include <functional>

// Runs the function in a forked child process and returns its exit code (the function's result),
// or -1 when the child could not be started or did not end normally. The child ends with _exit,
// so no test framework state of the parent runs twice.
int RunInChildProcess(const std::function<int()>& body);
