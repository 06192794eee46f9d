/*
 * Checks the two objects that stand between the appliance lists and the console's wire form: a
 * port built from a raw address, and an appliance filled from a list entry. Each is set, then
 * written to a buffer, and the bytes are either read by the console's own port class or compared
 * field by field.
 */
#include "core/foundation/VxBuffer.h"
#include "server/appliance/SDKKTXAppliance.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SDKPortTest, AnAddressBecomesAnOpenTcpIpHost) {
    CSDKPort port(17);
    EXPECT_EQ(port.GetId(), 17U);
    EXPECT_EQ(port.GetBaudRate(), 9600);
    const uint8_t bytes[4] = {127, 0, 0, 1};
    uint32_t address = 0;
    // The octets are copied in memory order, 127 first, so the expected host text holds on a
    // machine of either byte order.
    std::memcpy(&address, bytes, sizeof(address));
    port.SetAddress(address, 5400);
    EXPECT_EQ(port.GetHost(), "127.0.0.1");
    EXPECT_EQ(port.GetKind(), CDMPort::kTcpIpHost);
    EXPECT_EQ(port.GetTcpPort(), 5400);
    EXPECT_EQ(port.GetPortValueA(), 1);  // open

    port.SetHost("timing.local", 5411);
    EXPECT_EQ(port.GetHost(), "timing.local");
    EXPECT_EQ(port.GetTcpPort(), 5411);

    // The port list carries what a console's port reads back.
    CVxBuffer written(16);
    port.Write(written);
    CVxBuffer read = Received(Content(written));
    uint32_t id = 0;
    // The id goes out ahead of the port's own fields and has to be taken off before the console's
    // port reads the rest.
    read.GetUInt32(id);
    CDMPort console;
    console.Read(read);
    ASSERT_FALSE(read.Failed());
    EXPECT_EQ(id, 17U);
    EXPECT_EQ(console.GetHost(), "timing.local");
    EXPECT_EQ(console.GetKind(), CDMPort::kTcpIpHost);
    EXPECT_EQ(console.GetPortValueA(), 1);
}

TEST(SDKKTXApplianceTest, TakesTheListEntryAndWritesTheApplianceForm) {
    CSDKKTXAppliance appliance;
    EXPECT_EQ(appliance.GetId(), 0);
    EXPECT_EQ(appliance.GetState(), 255);

    SdkAppliance entry;
    entry.id = 0x0012'3456'789AULL;
    entry.value = 0x01020304;
    entry.byte = 2;
    SetSdkText(entry.name, "Trackside J6");
    appliance.UpdateFrom(entry);
    CVxBuffer written(16);
    appliance.Write(written);
    EXPECT_EQ(Content(written),
              WireBytes().I64(0x0012'3456'789A).Text("Trackside J6").U32(0x01020304).U8(2).Get());

    // Refilled from an entry without a name.
    entry.name = {};
    entry.id = 5;
    appliance.UpdateFrom(entry);
    EXPECT_EQ(appliance.GetName(), "");
    EXPECT_EQ(appliance.GetId(), 5);
}
