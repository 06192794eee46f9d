/*
 * Checks that a port copied for modification keeps its written form, and which text GetDescription
 * builds for serial, TCP/IP and USB ports.
 */
#include "core/model/DMPort.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/ModifyPort.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

namespace {

// The values differ from a new port's, such as 115200 baud against 9600, so a field that the copy
// misses shows up.
CDMPort TcpPort() {
    CDMPort port;
    port.SetId(41);
    port.SetKind(CDMPort::kTcpIpHost);
    port.SetPortValueA(-3);
    port.SetPortValueB(9);
    port.SetSerialPortNumber(4);
    port.SetBaudRate(115200);
    port.SetDataBits(7);
    port.SetParity(2);
    port.SetStopBits(1);
    port.SetHost("10.0.0.5");
    port.SetTcpPort(5403);
    port.SetText2("loop A");
    port.SetText3("pit");
    port.SetPortValueC(17);
    port.SetPortValueD(-1);
    return port;
}

TEST(DMPortTest, ModificationCopyTakesEveryField) {
    const CDMPort port = TcpPort();
    CModifyPort copy;
    // The cast selects CDMPort's own assignment, which fills the base part of the copy.
    static_cast<CDMPort&>(copy) = port;
    CVxBuffer written(16);
    copy.Write(written);
    CVxBuffer original(16);
    port.Write(original);
    EXPECT_EQ(Content(written), Content(original));
}

// Parity and stop bits are codes, not amounts: stop bits 1 reads as 1.5 and parity 4 as Space,
// while codes 5 and 3 give question marks. An unknown kind gives an empty text.
TEST(DMPortTest, Descriptions) {
    CDMPort serial;
    serial.SetSerialPortNumber(3);
    EXPECT_EQ(serial.GetDescription(false), "COM 3 (9600, 8, None, 1)");
    EXPECT_EQ(serial.GetDescription(true), "COM 3");
    serial.SetParity(4);
    serial.SetStopBits(1);
    serial.SetBaudRate(38400);
    EXPECT_EQ(serial.GetDescription(false), "COM 3 (38400, 8, Space, 1.5)");
    serial.SetParity(5);
    serial.SetStopBits(3);
    EXPECT_EQ(serial.GetDescription(false), "COM 3 (38400, 8, ?, ?)");

    CDMPort tcp;
    tcp.SetKind(CDMPort::kTcpIpHost);
    tcp.SetHost("10.0.0.5");
    EXPECT_EQ(tcp.GetDescription(false), "TCP/IP Host (10.0.0.5, 5400)");
    EXPECT_EQ(tcp.GetDescription(true), "10.0.0.5");

    CDMPort usb;
    usb.SetKind(CDMPort::kUsb);
    EXPECT_EQ(usb.GetDescription(false), "USB");
    usb.SetKind(9);
    EXPECT_EQ(usb.GetDescription(false), "");
}

}  // namespace
