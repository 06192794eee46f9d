/*
 * Turns a port number into a device path and tests a port by briefly opening it.
 */
#include "platform/serial/ComPorts.h"

#include <cerrno>
#include <cstdlib>

#include "platform/serial/SerialLine.h"

std::string ComPortDeviceName(int portNumber) {
    if (portNumber <= 0) {
        return {};
    }
    const std::string number = std::to_string(portNumber);
    if (const char* mapped = std::getenv(("TRAMOX_COM" + number).c_str());
        mapped != nullptr && *mapped != '\0') {
        return mapped;
    }
    // COM numbers start at 1, ttyS numbers at 0: port 3 is /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

bool ComPortExists(int portNumber) {
    CSerialLine line;
    const int error = line.Open(ComPortDeviceName(portNumber));
    return error == 0 || error == EBUSY || error == EACCES || error == EPERM;
}
