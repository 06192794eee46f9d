/*
 * Checks an appliance's starting values and its binary form, which holds the id, name, value and
 * state in that order, by writing one appliance and reading the bytes into another.
 */
#include "core/model/KTXAppliance.h"

#include "core/foundation/VxBuffer.h"
#include "tests/core/model/WireBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(KTXApplianceTest, FormsAndDefaults) {
    CKTXAppliance appliance(0x0123456789ABLL);
    EXPECT_EQ(appliance.GetValue(), 0u);
    EXPECT_EQ(appliance.GetState(), 255);
    appliance.SetName("J6 finish");
    appliance.SetValue(0xC0A80001);
    appliance.SetState(2);
    const Bytes form =
        WireBytes().I64(0x0123456789ABLL).Text("J6 finish").U32(0xC0A80001).U8(2).Get();
    CVxBuffer written(16);
    appliance.Write(written);
    EXPECT_EQ(Content(written), form);

    // Read expects the form without the eight id bytes, because the id is given to the
    // constructor.
    const Bytes rest(form.begin() + 8, form.end());
    CVxBuffer buffer = Received(rest);
    CKTXAppliance read(0x0123456789ABLL);
    read.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetName(), "J6 finish");
    EXPECT_EQ(read.GetValue(), 0xC0A80001u);
    EXPECT_EQ(read.GetState(), 2);

    // Cuts the form at every length. The buffer must report failure and the fields keep their
    // defaults, even where the name was complete.
    for (size_t length = 0; length < rest.size(); ++length) {
        CVxBuffer shortBuffer = Received(Bytes(rest.begin(), rest.begin() + length));
        CKTXAppliance partial(1);
        partial.Read(shortBuffer);
        EXPECT_TRUE(shortBuffer.Failed()) << "length " << length;
        EXPECT_EQ(partial.GetName(), "");
        EXPECT_EQ(partial.GetValue(), 0u);
        EXPECT_EQ(partial.GetState(), 255);
    }
}

}  // namespace
