/*
 * Pins down the bytes that two linked processes exchange: the handshake and the header in front of
 * each message frame. Expected bytes are written out by hand and compared with the encoder's
 * output, then decoded to see that the fields come back. Most values have a different number in
 * each byte, so a swapped byte order or a shifted field shows up at once. Changing an expected
 * array here means changing what peers have to agree on.
 */
#include "core/kernel/LinkFrame.h"
#include "core/kernel/LinkHandshake.h"
#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(LinkHandshakeTest, EncodesFieldByFieldLittleEndian) {
    LinkHandshake handshake;
    // The lowest byte goes first, so 0x04010000 is sent as 00 00 01 04.
    handshake.packageWord = 0x04010000;
    handshake.productNumber = 22;
    handshake.processKind = 3;
    handshake.computerId = 0x0000A1B2C3D4E5F6;
    handshake.processId = 0x00012345;
    handshake.hostName = "timing-pc";
    Bytes expected = {0x00, 0x00, 0x01, 0x04,                          // package word
                      0x16,                                            // product number 22
                      0x03, 0x00, 0x00, 0x00,                          // process kind
                      0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x00,  // computer id
                      0x45, 0x23, 0x01, 0x00,                          // process id
                      't',  'i',  'm',  'i',  'n',  'g',  '-',  'p',  'c'};
    // The listed bytes end at 30, since the name starts at offset 21 (4 + 1 + 4 + 8 + 4) and has 9
    // characters; the rest of the name field must be zero.
    expected.resize(LinkHandshake::kSize, 0x00);
    const LinkHandshake::Bytes encoded = handshake.Encode();
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), expected);

    const LinkHandshake decoded = LinkHandshake::Decode(encoded);
    EXPECT_EQ(decoded.packageWord, handshake.packageWord);
    EXPECT_EQ(decoded.productNumber, handshake.productNumber);
    EXPECT_EQ(decoded.processKind, handshake.processKind);
    EXPECT_EQ(decoded.computerId, handshake.computerId);
    EXPECT_EQ(decoded.processId, handshake.processId);
    EXPECT_EQ(decoded.hostName, handshake.hostName);
}

TEST(LinkHandshakeTest, LongHostNamesAreCutToThirtyOneBytes) {
    struct Case {
        std::string name;
        std::string sent;
    };
    const std::string ascii(40, 'h');
    // "é" is two bytes; the 31st byte would be the first half of one.
    const std::string accented = std::string(30, 'a') + "\xC3\xA9" + "bc";
    // Forty bytes are cut to 31 and exactly 31 stay whole. The accented name has 30 + 2 + 2 = 34
    // bytes; a cut at 31 would split the two-byte character, so it is dropped entirely and 30
    // bytes remain.
    const Case cases[] = {
        {ascii, ascii.substr(0, 31)},
        {std::string(31, 'x'), std::string(31, 'x')},
        {accented, std::string(30, 'a')},
    };
    for (const Case& c : cases) {
        LinkHandshake handshake;
        handshake.hostName = c.name;
        const LinkHandshake::Bytes bytes = handshake.Encode();
        // Index 52 follows the 31 name bytes that start at offset 21, so even the longest name
        // sent ends with a zero.
        EXPECT_EQ(bytes[21 + 31], 0x00);
        EXPECT_EQ(LinkHandshake::Decode(bytes).hostName, c.sent);
    }
}

// A field without its terminator gives the 31 characters a sender writes at most, so that
// what is read is what can be sent on.
TEST(LinkHandshakeTest, NameWithoutTerminatorIsReadToTheLengthASenderWrites) {
    // Zeroed first, so that the fields before the name are defined; the loop then fills the whole
    // name field and leaves no zero to stop at.
    LinkHandshake::Bytes bytes{};
    for (size_t i = 21; i < bytes.size(); ++i) {
        bytes[i] = 'n';
    }
    const LinkHandshake read = LinkHandshake::Decode(bytes);
    EXPECT_EQ(read.hostName, std::string(31, 'n'));
    // Encoding the 31 characters again must not shorten them further, or a name would change each
    // time it is passed on.
    EXPECT_EQ(LinkHandshake::Decode(read.Encode()).hostName, read.hostName);
}

// The values match kFixtureHeader field by field, so the two must be changed together.
std::unique_ptr<CMessage> FixtureMessage() {
    auto message = std::make_unique<CMessage>(0x0102, 0x0304, 0x05060708, 0x1112131415161718);
    message->SetSource(0x2122, 0x23242526, 0x3132333435363738);
    message->SetRequestTag(0x4142434445464748);
    message->SetOrigin(0x5152, 0x53545556, 0x6162636465666768);
    // The reserved flag is 0x7A and not 0 or 1, which shows that the byte is carried as it is and
    // not reduced to a truth value.
    message->SetRouting(1, 1, 0x7A, 0x05090000);
    const uint8_t payload[] = {0xAA, 0xBB, 0xCC};
    // These three bytes are what makes the header's last field 03 00 00 00.
    message->PutBytes(payload, sizeof payload);
    return message;
}

// The fields lie without padding: 30 bytes up to the source computer, 4 of version, 8 of tag, 14
// of origin, 3 flags and 4 of length give 63.
const Bytes kFixtureHeader = {
    0x02, 0x01,                                      // message id
    0x04, 0x03,                                      // destination module
    0x08, 0x07, 0x06, 0x05,                          // destination process
    0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,  // destination computer
    0x22, 0x21,                                      // source module
    0x26, 0x25, 0x24, 0x23,                          // source process
    0x38, 0x37, 0x36, 0x35, 0x34, 0x33, 0x32, 0x31,  // source computer
    0x00, 0x00, 0x09, 0x05,                          // version word
    0x48, 0x47, 0x46, 0x45, 0x44, 0x43, 0x42, 0x41,  // request tag
    0x52, 0x51,                                      // origin module
    0x56, 0x55, 0x54, 0x53,                          // origin process
    0x68, 0x67, 0x66, 0x65, 0x64, 0x63, 0x62, 0x61,  // origin computer
    0x01,                                            // query flag
    0x01,                                            // empty-answer flag
    0x7A,                                            // reserved flag
    0x03, 0x00, 0x00, 0x00,                          // payload length
};

TEST(LinkFrameTest, HeaderFollowsTheTable) {
    ASSERT_EQ(kFixtureHeader.size(), kLinkFrameHeaderSize);
    Bytes header(kLinkFrameHeaderSize);
    // The encoder gets a bare pointer and no size, so the caller must provide kLinkFrameHeaderSize
    // bytes.
    EncodeLinkFrameHeader(*FixtureMessage(), header.data());
    EXPECT_EQ(header, kFixtureHeader);
}

TEST(LinkFrameTest, DecodedHeaderKeepsEveryFieldAndTheFramesVersion) {
    int32_t length = 0;
    const std::unique_ptr<CMessage> message = DecodeLinkFrameHeader(kFixtureHeader.data(), length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(message->GetId(), 0x0102);
    EXPECT_EQ(message->GetDestinationModule(), 0x0304);
    EXPECT_EQ(message->GetDestinationProcess(), 0x05060708u);
    EXPECT_EQ(message->GetDestinationComputer(), 0x1112131415161718u);
    EXPECT_EQ(message->GetSourceModule(), 0x2122);
    EXPECT_EQ(message->GetSourceProcess(), 0x23242526u);
    EXPECT_EQ(message->GetSourceComputer(), 0x3132333435363738u);
    EXPECT_EQ(message->GetVersion(), 0x05090000u);
    EXPECT_EQ(message->GetRequestTag(), 0x4142434445464748);
    EXPECT_EQ(message->GetOriginModule(), 0x5152);
    EXPECT_EQ(message->GetOriginProcess(), 0x53545556u);
    EXPECT_EQ(message->GetOriginComputer(), 0x6162636465666768u);
    EXPECT_EQ(message->GetQuery(), 1u);
    EXPECT_EQ(message->GetEmptyAnswer(), 1u);
    EXPECT_EQ(message->GetReserved(), 0x7A);
    // The payload length comes back through the second argument alone; the message itself is still
    // empty, as the header holds no payload bytes.
    EXPECT_EQ(message->GetLength(), 0u);
}

}  // namespace
