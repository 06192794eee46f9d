#pragma once

#include <string>

// The device of COM port n: the path in the environment variable TRAMOX_COM<n> when it is set
// (so a port can be pointed at any line, a USB adapter or a pseudo-terminal), otherwise
// /dev/ttyS<n-1>. Port 0 has no device: the result is empty.
std::string ComPortDeviceName(int portNumber);

// True when COM port n exists: its device opens, or is refused because someone else holds it or
// this user may not use it. False for every other failure (no device, no hardware behind it).
bool ComPortExists(int portNumber);
