#include "core/model/DMDecoder.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/DMStatus.h"
#include "core/model/ModifyDecoder.h"
#include "core/model/ModifyVector.h"
#include "tests/core/model/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kIp = 0x0500000A;    // 10.0.0.5 as it lies on the wire
constexpr uint32_t kMask = 0x00FFFFFF;  // 255.255.255.0
constexpr uint32_t kAddressC = 0x0100000A;
constexpr uint32_t kAddressD = 0x0200A8C0;  // 192.168.0.2

// A decoder record without its id, every value distinct, in the server's order.
WireBytes DecoderRecord(int32_t state) {
    WireBytes bytes;
    bytes
        .U32(11)            // id B
        .U32(12)            // link id
        .U32(0x000013)      // side box number
        .U32(0x000014)      // device number C
        .Text("Finish")     // timeline name
        .U32(15)            // timeline id A
        .U32(0x0101)        // timeline id
        .U32(0x0A01)        // second timeline id
        .I32(state)         // state
        .I32(-16)           // status value A
        .I32(17)            // status value B
        .I8(-18)            // status value C
        .I32(19)            // type
        .Text("Decoder X")  // name
        .U8(20)             // byte value A
        .Text("4.2")        // version
        .Text("t2")         // text 2
        .Text("t3")         // text 3
        .U32(21)            // extra value A
        .I64(-22)           // extra value B
        .I16(23)            // extra value C
        .U32(0x8009)        // options
        .U32(250)           // gate
        .I16(-24)           // squelch
        .U32(41)            // photocell 1 hold-off
        .U32(42)            // photocell 2 hold-off
        .U32(5001)          // sync hold-off
        .I32(-25)           // setting B
        .U8(26)             // option byte A
        .U8(27)             // option byte B
        .U8(28)             // option byte C
        .U32(kIp)           // IP address
        .U32(kMask)         // subnet mask
        .U32(kAddressC)     // address C
        .U32(kAddressD)     // address D
        .U8(3)              // required level
        .U8(4)              // level
        .U8(29)             // byte value B
        .U32(31)            // settings A
        .U32(32)
        .U32(33)
        .U32(34)
        .U32(0x123456)  // serial number
        .U8(35)         // setting byte A
        .U8(36)         // setting byte B
        .U8(37);        // setting byte C
    return bytes;
}

// What a console sends back for the decoder of DecoderRecord with id 7.
Bytes SettingsOfRecord() {
    return WireBytes()
        .U32(7)          // id
        .U32(0x0101)     // timeline id
        .U32(0x0A01)     // second timeline id
        .U32(15)         // timeline id A
        .Text("Finish")  // timeline name
        .U32(250)        // gate
        .I16(-24)        // squelch
        .U32(41)         // photocell 1 hold-off
        .U32(42)         // photocell 2 hold-off
        .U32(5001)       // sync hold-off
        .U8(28)          // option byte C
        .U32(kIp)
        .U32(kMask)
        .U32(kAddressC)
        .U32(kAddressD)
        .U8(3)  // required level
        .U8(4)  // level
        .U32(31)
        .U32(32)
        .U32(33)
        .U32(34)
        .I32(-25)  // setting B
        .U8(35)    // setting byte A
        .U8(36)    // setting byte B
        .Get();
}

Bytes TimeBlock() {
    return WireBytes().I64(1).I64(2).I64(3).I64(4).U8(0).I64(5).I64(6).Get();
}

Bytes Settings(const CDMDecoder& decoder) {
    CVxBuffer buffer(16);
    decoder.WriteSettings(buffer);
    return Content(buffer);
}

void Read(CDMDecoder& decoder, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    decoder.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    ASSERT_EQ(buffer.GetPosition(), buffer.GetLength());
}

void AddStatuses(CDMDecoder& decoder, int count, uint32_t firstValue) {
    for (int i = 0; i < count; ++i) {
        const Bytes bytes = WireBytes()
                                .U32(7)
                                .I16(0)
                                .Append(Bytes(8, 0))
                                .U32(firstValue + static_cast<uint32_t>(i))
                                .U32(0)
                                .Get();
        CVxBuffer buffer = Received(bytes);
        CDMStatus status;
        status.Read(buffer);
        decoder.AddStatus(status);
    }
}

TEST(DMDecoderTest, ReadsTheServersRecordInOrder) {
    CDMDecoder decoder;
    decoder.SetId(7);
    Read(decoder, DecoderRecord(1).Get());
    EXPECT_EQ(Settings(decoder), SettingsOfRecord());
    EXPECT_EQ(decoder.GetIdB(), 11u);
    EXPECT_EQ(decoder.GetLinkId(), 12u);
    EXPECT_EQ(decoder.GetSideBoxMacText(), "0A-5C-E1-00-00-13");
    EXPECT_EQ(decoder.GetDeviceCMacText(), "0A-5C-E1-00-00-14");
    EXPECT_EQ(decoder.GetMacText(), "0A-5C-E1-12-34-56");
    EXPECT_EQ(decoder.GetStatusValueA(), -16);
    EXPECT_EQ(decoder.GetStatusValueB(), 17);
    EXPECT_EQ(decoder.GetStatusValueC(), -18);
    EXPECT_EQ(decoder.GetType(), 19);
    EXPECT_EQ(decoder.GetName(), "Decoder X");
    EXPECT_EQ(decoder.GetByteValueA(), 20);
    EXPECT_EQ(decoder.GetVersion(), "4.2");
    EXPECT_EQ(decoder.GetText2(), "t2");
    EXPECT_EQ(decoder.GetText3(), "t3");
    EXPECT_EQ(decoder.GetExtraValueA(), 21u);
    EXPECT_EQ(decoder.GetExtraValueB(), -22);
    EXPECT_EQ(decoder.GetExtraValueC(), 23);
    EXPECT_EQ(decoder.GetOptionsText(), "gps, modem, dev");
    EXPECT_EQ(decoder.GetOptionByteA(), 26);
    EXPECT_EQ(decoder.GetOptionByteB(), 27);
    EXPECT_EQ(decoder.GetByteValueB(), 29);
    EXPECT_EQ(decoder.GetSettingByteC(), 37);
    EXPECT_EQ(decoder.GetIpAddressText(), "10.0.0.5");
    EXPECT_EQ(decoder.GetSubnetMaskText(), "255.255.255.0");
    EXPECT_EQ(decoder.GetIpText(), "255.255.255.0");
    EXPECT_EQ(decoder.GetAddressDText(), "192.168.0.2");
}

TEST(DMDecoderTest, DefaultsOfANewDecoder) {
    CDMDecoder decoder;
    const Bytes settings = WireBytes()
                               .U32(0)
                               .U32(0)
                               .U32(0xFFFFFFFF)
                               .U32(0)
                               .Text("")
                               .U32(240)
                               .I16(0)
                               .U32(40)
                               .U32(40)
                               .U32(5000)
                               .U8(0)
                               .U32(0)
                               .U32(0)
                               .U32(0)
                               .U32(0)
                               .U8(0)
                               .U8(0)
                               .U32(1)
                               .U32(0)
                               .U32(2)
                               .U32(3)
                               .I32(0)
                               .U8(255)
                               .U8(255)
                               .Get();
    EXPECT_EQ(Settings(decoder), settings);
    EXPECT_EQ(decoder.GetName(), "Unknown");
    EXPECT_EQ(decoder.GetSerialNumber(), 0xFFFFFFFFu);
    EXPECT_EQ(decoder.GetGpsSelected(), 1);
    EXPECT_EQ(decoder.GetTimeValue(2), 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(decoder.GetLatestStatus(), nullptr);
}

TEST(DMDecoderTest, EveryTruncationFailsAndChangesNothing) {
    const Bytes record = DecoderRecord(1).Get();
    for (size_t length = 0; length < record.size(); ++length) {
        CDMDecoder decoder;
        AddStatuses(decoder, 1, 0);
        CVxBuffer buffer = Received(Bytes(record.begin(), record.begin() + length));
        decoder.Read(buffer);
        EXPECT_TRUE(buffer.Failed()) << "length " << length;
        EXPECT_EQ(Settings(decoder), Settings(CDMDecoder())) << "length " << length;
        EXPECT_EQ(decoder.GetName(), "Unknown");
        EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 1u);
    }
    const Bytes block = TimeBlock();
    for (size_t length = 0; length < block.size(); ++length) {
        CDMDecoder decoder;
        CVxBuffer buffer = Received(Bytes(block.begin(), block.begin() + length));
        decoder.ReadTimeBlock(buffer);
        EXPECT_TRUE(buffer.Failed()) << "length " << length;
        EXPECT_EQ(decoder.GetTimeValue(0), 0);
        EXPECT_EQ(decoder.GetGpsSelected(), 1);
    }
}

TEST(DMDecoderTest, ARecordWithStateZeroEmptiesTheStatusHistory) {
    CDMDecoder decoder;
    AddStatuses(decoder, 3, 0);
    Read(decoder, DecoderRecord(2).Get());
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 3u);
    Read(decoder, DecoderRecord(0).Get());
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 0u);
    EXPECT_EQ(decoder.GetLatestStatus(), nullptr);
}

TEST(DMDecoderTest, TheStatusHistoryKeepsTheNewest200) {
    CDMDecoder decoder;
    AddStatuses(decoder, 200, 1000);
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 200u);
    EXPECT_EQ(decoder.GetStatusHistory().GetAt(0)->GetValue1(), 1000u);

    AddStatuses(decoder, 1, 1200);
    CObjectVector<CDMStatus>& history = decoder.GetStatusHistory();
    EXPECT_EQ(history.GetCount(), 200u);
    EXPECT_EQ(history.GetAt(0)->GetValue1(), 1001u);
    EXPECT_EQ(history.GetAt(199)->GetValue1(), 1200u);
    EXPECT_EQ(decoder.GetLatestStatus(), history.GetAt(199));
}

TEST(DMDecoderTest, TheTimeBlock) {
    CDMDecoder decoder;
    CVxBuffer buffer = Received(TimeBlock());
    decoder.ReadTimeBlock(buffer);
    ASSERT_FALSE(buffer.Failed());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(decoder.GetTimeValue(i), static_cast<int64_t>(i + 1));
    }
    EXPECT_EQ(decoder.GetGpsSelected(), 0);
}

TEST(DMDecoderTest, OptionsAndLevels) {
    CDMDecoder decoder;
    EXPECT_EQ(decoder.GetOptionsText(), "");
    decoder.SetOptions(0x800F);
    EXPECT_EQ(decoder.GetOptionsText(), "gps, gprs, modem, flash, dev");
    decoder.SetOptions(0x0004);
    EXPECT_EQ(decoder.GetOptionsText(), "flash");

    struct Case {
        uint8_t required;
        uint8_t level;
        bool ok;
    };
    const Case cases[] = {{0, 0, true}, {0, 9, true}, {5, 4, false}, {5, 5, true}, {5, 6, true}};
    for (const Case& c : cases) {
        decoder.SetRequiredLevel(c.required);
        decoder.SetLevel(c.level);
        EXPECT_EQ(decoder.IsLevelOk(), c.ok) << int(c.required) << " " << int(c.level);
    }
}

TEST(DMDecoderTest, AModificationCopyCarriesEveryFieldButTheHistory) {
    CDMDecoder decoder;
    decoder.SetId(7);
    Read(decoder, DecoderRecord(1).Get());
    CVxBuffer block = Received(TimeBlock());
    decoder.ReadTimeBlock(block);
    AddStatuses(decoder, 2, 0);

    CModifyVector<CDMDecoder, CModifyDecoder> pending;
    CModifyDecoder* copy = pending.Modify(decoder);
    EXPECT_EQ(Settings(*copy), SettingsOfRecord());
    EXPECT_EQ(copy->GetTimelineName(), "Finish");
    EXPECT_EQ(copy->GetTimelineIdA(), 15u);
    EXPECT_EQ(copy->GetSerialNumber(), 0x123456u);
    EXPECT_EQ(copy->GetStatusValueC(), -18);
    EXPECT_EQ(copy->GetByteValueA(), 20);
    EXPECT_EQ(copy->GetByteValueB(), 29);
    EXPECT_EQ(copy->GetTimeValue(0), 1);
    EXPECT_EQ(copy->GetGpsSelected(), 0);
    EXPECT_EQ(copy->GetStatusHistory().GetCount(), 0u);
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 2u);
}

}  // namespace
