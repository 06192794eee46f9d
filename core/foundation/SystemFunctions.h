#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/foundation/UserNotifier.h"

// Brings a message to the user through the process's notifier (CUserNotifier) and returns the
// button that answered it (kIdOk ...). `owner` is the window it belongs to, or null.
int Utf8MessageBox(const void* owner, const std::string& text, const std::string& caption,
                   unsigned style);

// Formats a diagnostic line of at most 2047 bytes (the format is the caller's own constant) and
// hands it to the debug sink: standard error unless a sink is installed. Any thread may call it.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every DebugPrint line. Installing replaces the previous sink, which is returned; an
// empty sink restores standard error. Any thread may call it. The sink is called with the lines
// held back and must not call DebugPrint itself.
using DebugSink = std::function<void(std::string_view line)>;
DebugSink SetDebugSink(DebugSink sink);

// True when the system's root file system is a FAT file system.
bool IsSystemDriveFat();

// An identifier of 8 upper-case letters between A and Y for this machine, the same at every call
// and every start while the system's installation stays.
std::string GetMachineId();
