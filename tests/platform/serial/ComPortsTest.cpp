/*
 * Tests how a COM port number becomes a device path and when such a port counts as existing. An
 * environment variable for each port can replace the default device, and the tests use that to put
 * a pseudo-terminal or a missing path behind a port.
 */
#include "platform/serial/ComPorts.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/serial/SerialLine.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"

namespace {

// Points COM port n at a device for the life of the object.
class ComPortMapping {
public:
    ComPortMapping(int port, const std::string& device)
        : m_name("TRAMOX_COM" + std::to_string(port)) {
        setenv(m_name.c_str(), device.c_str(), 1);
    }
    // The variable is removed, not set back to an earlier value.
    ~ComPortMapping() { unsetenv(m_name.c_str()); }

private:
    std::string m_name;
};

TEST(ComPortsTest, PortsMapToTheSystemsSerialDevicesByDefault) {
    // COM ports count from 1 and devices from 0, so port 12 is ttyS11.
    EXPECT_EQ(ComPortDeviceName(1), "/dev/ttyS0");
    EXPECT_EQ(ComPortDeviceName(12), "/dev/ttyS11");
    EXPECT_EQ(ComPortDeviceName(0), "");
    EXPECT_EQ(ComPortDeviceName(-3), "");
}

TEST(ComPortsTest, TheEnvironmentPointsAPortAtAnotherDevice) {
    ComPortMapping mapping(41, "/dev/ttyUSB3");
    EXPECT_EQ(ComPortDeviceName(41), "/dev/ttyUSB3");
    EXPECT_EQ(ComPortDeviceName(42), "/dev/ttyS41");
}

TEST(ComPortsTest, APortExistsWhenItOpensOrIsHeldElsewhere) {
    PseudoTerminal pty;
    ComPortMapping mapping(43, pty.SlavePath());
    EXPECT_TRUE(ComPortExists(43));

    CSerialLine holder;
    // This open succeeds only if the existence check before it has let go of the device.
    ASSERT_EQ(holder.Open(pty.SlavePath()), 0);
    EXPECT_TRUE(ComPortExists(43)) << "a port in use by another program exists";
}

TEST(ComPortsTest, APortWithoutADeviceDoesNotExist) {
    TempDir dir;
    ComPortMapping mapping(44, (dir.Path() / "no-such-device").string());
    EXPECT_FALSE(ComPortExists(44));
    EXPECT_FALSE(ComPortExists(0));
}

}  // namespace
