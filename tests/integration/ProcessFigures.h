#pragma once

#include <sys/types.h>

#include <string>

// Figures of a running process as /proc shows them, for the tests and benchmarks that watch a
// server's threads, sockets and memory.

// A figure of /proc/<pid>/status in kB or as a count ("VmRSS", "Threads"); -1 when missing.
long StatusFigure(pid_t pid, const std::string& key);
// The processor time the process has used so far (user and system), in seconds; -1 when it
// cannot be read.
double CpuSeconds(pid_t pid);
// The pages the process has faulted in so far (minor faults: memory it touched first); -1 when
// it cannot be read.
long MinorFaults(pid_t pid);
// The process's open file descriptors; 0 when it cannot be read.
long OpenDescriptors(pid_t pid);
// Waits until the process's thread and descriptor counts stay the same for a number of looks in
// a row (a look every few milliseconds), at most the scaled 30 s; false when they never do.
bool Settled(pid_t pid);
