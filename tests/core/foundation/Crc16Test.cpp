/*
 * Checks a table-driven CRC-16: BuildCrc16Table must fill the 256 entries before either compute
 * form reads them, and the string form and the buffer form must agree.
 */
#include "core/foundation/Crc16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CrcCase {
    const char* text;
    uint16_t expected;
};

class Crc16Test : public ::testing::TestWithParam<CrcCase> {
protected:
    void SetUp() override { BuildCrc16Table(m_table); }
    uint16_t m_table[256];
};

TEST_P(Crc16Test, CheckValuesInBothForms) {
    const CrcCase& c = GetParam();
    EXPECT_EQ(ComputeCrc16(m_table, c.text), c.expected);
    EXPECT_EQ(ComputeCrc16Buffer(m_table, reinterpret_cast<const uint8_t*>(c.text),
                                 static_cast<int>(std::strlen(c.text))),
              c.expected);
}

// The empty text gives back the start value 0xFFFF, so no inversion is applied at the end.
INSTANTIATE_TEST_SUITE_P(KnownValues, Crc16Test,
                         ::testing::Values(CrcCase{"123456789", 0xA69D}, CrcCase{"abc", 0xD278},
                                           CrcCase{"", 0xFFFF}));

TEST(Crc16TableTest, EntriesFollowPolynomial0x1021) {
    uint16_t table[256];
    BuildCrc16Table(table);
    EXPECT_EQ(table[0], 0x0000);
    // Entry 1 is 0x0100 shifted left eight times: the bit leaves the top at the eighth shift,
    // which brings in the polynomial once.
    EXPECT_EQ(table[1], 0x1021);
    EXPECT_EQ(table[2], 0x2042);
    EXPECT_EQ(table[0x80], 0x9188);
    EXPECT_EQ(table[0xFF], 0x1EF0);
}

TEST(Crc16BufferTest, ZeroOrNegativeLengthGivesStartValue) {
    uint16_t table[256];
    BuildCrc16Table(table);
    const uint8_t byte = 0x42;
    EXPECT_EQ(ComputeCrc16Buffer(table, &byte, 0), 0xFFFF);
    EXPECT_EQ(ComputeCrc16Buffer(table, &byte, -5), 0xFFFF);
}

}  // namespace
