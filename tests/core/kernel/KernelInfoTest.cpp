/*
 * Checks the record with which a kernel describes itself: the values a new one takes from the
 * host, its byte form written and read back, and the number of missed rounds after which it no
 * longer counts as answering.
 */
#include "core/kernel/KernelInfo.h"

#include "core/foundation/VxBuffer.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelInfoTest, NewRecordDescribesThisHostAsAConsoleOnTheLoopback) {
    CKernelTestEnvironment environment;
    const CKernelInfo info(0);
    EXPECT_EQ(info.m_key, 0);
    EXPECT_EQ(info.m_hostName, environment.Package().GetHostName());
    EXPECT_EQ(info.m_computerId, environment.Package().GetMacAddress());
    EXPECT_EQ(info.m_address, 0x0100007Fu);
    EXPECT_EQ(info.m_netmask, 0xFFFFFF00u);
    EXPECT_EQ(info.m_port, 0);
    EXPECT_EQ(info.m_processKind, 3u);
    EXPECT_TRUE(info.m_shortName.empty());
    EXPECT_TRUE(info.m_versionText.empty());
    EXPECT_EQ(info.m_missCount, 0);
}

TEST(KernelInfoTest, BufferFormReadsBackEveryField) {
    CKernelInfo info(0x1122334455667788);
    info.m_hostName = "timing-1";
    info.m_address = 0x0A01A8C0;
    info.m_netmask = 0x00FFFFFF;
    info.m_port = 51738;
    info.m_computerId = 0x0000A1B2C3D4E5F6;
    info.m_productNumber = 22;
    info.m_languageNumber = 7;
    info.m_kernelVersion = 0x04010000;
    info.m_productVersion = 0x05090000;
    info.m_processKind = 0;
    info.m_shortName = "Tramox";
    info.m_versionText = "5.9";
    info.m_missCount = 2;
    CVxBuffer buffer(128);
    WriteVxObject(buffer, info);
    // 8 + (4+8) + 4 + 4 + 2 + 8 + 1 + 4 + 4 + 4 + 4 + (4+6) + (4+3) + 4 + 4 + 4
    EXPECT_EQ(buffer.GetLength(), 84u);
    // Offset 28 is the key (8), the host name with its length (4 + 8), the address (4) and the
    // netmask (4). The port 51738 is 0xCA1A.
    EXPECT_EQ(buffer.GetData()[28], 0x1A);  // port, low byte first
    EXPECT_EQ(buffer.GetData()[29], 0xCA);

    buffer.Rewind();
    // Built with another key, so that the match below shows the key came from the buffer.
    CKernelInfo read(0);
    ReadVxObject(buffer, read);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(read.m_key, info.m_key);
    EXPECT_EQ(read.m_hostName, info.m_hostName);
    EXPECT_EQ(read.m_address, info.m_address);
    EXPECT_EQ(read.m_netmask, info.m_netmask);
    EXPECT_EQ(read.m_port, 51738);
    EXPECT_EQ(read.m_computerId, info.m_computerId);
    EXPECT_EQ(read.m_productNumber, 22);
    EXPECT_EQ(read.m_languageNumber, 7u);
    EXPECT_EQ(read.m_kernelVersion, info.m_kernelVersion);
    EXPECT_EQ(read.m_productVersion, info.m_productVersion);
    EXPECT_EQ(read.m_processKind, 0u);
    EXPECT_EQ(read.m_shortName, "Tramox");
    EXPECT_EQ(read.m_versionText, "5.9");
    // Though never set, both texts take four bytes of the 84, each a length of zero.
    EXPECT_TRUE(read.m_text3.empty());
    EXPECT_TRUE(read.m_text4.empty());
    EXPECT_EQ(read.m_missCount, 2);
}

TEST(KernelInfoTest, StillAnswersBelowFourMissedRounds) {
    CKernelInfo info(0);
    info.m_missCount = 3;
    EXPECT_TRUE(info.CheckCount());
    info.m_missCount = 4;
    EXPECT_FALSE(info.CheckCount());
}

}  // namespace
