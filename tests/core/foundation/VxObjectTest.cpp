#include "core/foundation/VxObject.h"

#include "core/foundation/VxBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class Lap : public CVxObject {
public:
    void Exchange(CParameters&, bool, int) override {}
    void Serialize(CVxBuffer& buffer, bool read) override {
        if (read) {
            buffer.GetUInt32(m_id).GetString(m_label);
        } else {
            buffer.PutUInt32(m_id).PutString(m_label);
        }
    }

    uint32_t m_id = 0;
    std::string m_label;
};

TEST(VxObjectTest, ObjectsRoundTripThroughABufferAndChain) {
    Lap first;
    first.m_id = 7;
    first.m_label = "out lap";
    Lap second;
    second.m_id = 8;
    second.m_label = "in lap";

    CVxBuffer buffer(4096);
    WriteVxObject(WriteVxObject(buffer, first), second);
    EXPECT_EQ(buffer.GetLength(), 2 * 4 + 4 + 7 + 4 + 6u);

    buffer.Rewind();
    Lap a;
    Lap b;
    ReadVxObject(ReadVxObject(buffer, a), b);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(a.m_id, 7u);
    EXPECT_EQ(a.m_label, "out lap");
    EXPECT_EQ(b.m_id, 8u);
    EXPECT_EQ(b.m_label, "in lap");
}

TEST(VxObjectTest, CopiesOfConcreteObjectsKeepTheName) {
    Lap lap;
    lap.SetName("Lap");
    Lap copy = lap;
    EXPECT_EQ(copy.GetName(), "Lap");
}

}  // namespace
