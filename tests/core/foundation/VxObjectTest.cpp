/*
 * Sends a small CVxObject subclass through the three carriers of its fields: raw bytes in a
 * CVxBuffer, a CParameters set and a line of XML text. The round trips write from one object and
 * read into a fresh one, so matching fields must have come through the carrier. The last test
 * copies an object and checks its name.
 */
#include "core/foundation/VxObject.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class Lap : public CVxObject {
public:
    void Exchange(CParameters& params, bool load, int version) override {
        // Starts at 0, so a later -1 shows both that this ran and what the helper passed.
        m_version = version;
        if (load) {
            params.GetString("label", m_label);
        } else {
            params.SetString("label", m_label);
        }
    }
    void Serialize(CVxBuffer& buffer, bool read) override {
        if (read) {
            // Reads must follow the order of the puts: id, then label.
            buffer.GetUInt32(m_id).GetString(m_label);
        } else {
            buffer.PutUInt32(m_id).PutString(m_label);
        }
    }

    uint32_t m_id = 0;
    std::string m_label;
    int m_version = 0;
};

TEST(VxObjectTest, ObjectsRoundTripThroughABufferAndChain) {
    Lap first;
    first.m_id = 7;
    first.m_label = "out lap";
    Lap second;
    second.m_id = 8;
    second.m_label = "in lap";

    CVxBuffer buffer(4096);
    // The inner call returns the buffer to the outer one, so first is written before second.
    WriteVxObject(WriteVxObject(buffer, first), second);
    // Two ids of 4 bytes, then 4 bytes beside the characters of each label: 8 + 11 + 10 = 29.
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

TEST(VxObjectTest, ObjectsExchangeTheirFieldsWithAParameterSet) {
    Lap lap;
    lap.m_label = "pit";
    CParameters params("Lap");
    EXPECT_EQ(&WriteObjectExchange(params, lap), &params);
    EXPECT_EQ(lap.m_version, -1);
    EXPECT_EQ(params.GetStringValue("label"), "pit");

    Lap read;
    EXPECT_EQ(&ReadObjectExchange(params, read), &params);
    EXPECT_EQ(read.m_version, -1);
    EXPECT_EQ(read.m_label, "pit");
}

TEST(VxObjectTest, ObjectsWriteAndReadTheirXmlLineUnderTheirName) {
    Lap lap;
    lap.SetName("Lap");
    lap.m_label = "a<b";
    std::string text = "<settings>\r\n";
    EXPECT_EQ(&WriteObjectParameters(text, lap), &text);
    EXPECT_EQ(text, "<settings>\r\n<Lap label=\"a&lt;b\"/>\r\n");

    Lap read;
    read.SetName("Lap");
    EXPECT_EQ(&ReadObjectParameters(text, read), &text);
    EXPECT_EQ(read.m_label, "a<b");

    Lap other;
    other.SetName("Run");
    other.m_label = "default";
    // The text holds a Lap line but none for Run, so the label must stay as it was.
    ReadObjectParameters(text, other);
    EXPECT_EQ(other.m_label, "default");
}

TEST(VxObjectTest, CopiesOfConcreteObjectsKeepTheName) {
    Lap lap;
    lap.SetName("Lap");
    Lap copy = lap;
    EXPECT_EQ(copy.GetName(), "Lap");
}

}  // namespace
