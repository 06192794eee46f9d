/*
 * Forks, runs the function in the child and hands its result to the parent through the wait
 * status.
 */
#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

int RunInChildProcess(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    // The status carries the low eight bits only: a result of 256 arrives as 0 and one of -1 as
    // 255.
    return WEXITSTATUS(status);
}
