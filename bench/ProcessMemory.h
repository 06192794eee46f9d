#pragma once

// The process's memory as /proc/self/status reports it, for benchmarks that give a peak beside
// their time.

// A "VmRSS:"-style entry in kilobytes, 0 when missing.
long StatusKb(const char* key);
// Starts the peak resident memory (VmHWM) again from what the process holds now.
void ResetPeak();
