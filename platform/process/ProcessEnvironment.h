#pragma once

#include <array>
#include <cstdint>
#include <string>

// Queries of the running process and of its machine. None of them fails: each gives an empty
// text, 0 or false when the system can't answer, and the caller picks its own fallback.

// The full path of the running program, from /proc/self/exe; empty when it can't be read.
std::string GetExecutablePath();

// The value of an environment variable; empty when it is not set.
std::string GetEnvironmentText(const char* name);

// $HOME, else the home folder of the effective user's password entry.
std::string GetHomeFolder();

// The effective user's login name.
std::string GetLoginName();

// The machine's host name as the kernel reports it.
std::string GetLocalHostName();

// Resolves a host name to its canonical name and first IPv4 address (network byte order).
bool ResolveHostName(const std::string& host, std::string& canonicalName, uint32_t& address);

uint32_t GetCurrentProcessId();

// A counter that never jumps with the wall clock and runs on from the machine's start.
int64_t GetMonotonicTimeUs();

// Universal time in microseconds since 1970.
int64_t GetUniversalTimeUs();

// Universal time minus local time in microseconds, for the time zone rules in force now.
int64_t GetCurrentTimeZoneBiasUs();

// The 16 bytes of the machine's identity (/etc/machine-id, else the D-Bus copy of it).
bool ReadMachineId(std::array<uint8_t, 16>& id);

// True when the root file system is a FAT file system.
bool IsRootFileSystemFat();
