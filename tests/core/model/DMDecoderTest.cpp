#include "core/model/DMDecoder.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/DMStatus.h"
#include "core/model/ModifyDecoder.h"
#include "core/model/ModifyVector.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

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
    Read(decoder, DecoderRecord());
    EXPECT_EQ(Settings(decoder), SettingsOfRecord(7));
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
    const Bytes record = DecoderRecord();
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
    Read(decoder, DecoderRecord({.state = 2}));
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 3u);
    Read(decoder, DecoderRecord({.state = 0}));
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
    Read(decoder, DecoderRecord());
    CVxBuffer block = Received(TimeBlock());
    decoder.ReadTimeBlock(block);
    AddStatuses(decoder, 2, 0);

    CModifyVector<CDMDecoder, CModifyDecoder> pending;
    CModifyDecoder* copy = pending.Modify(decoder);
    EXPECT_EQ(Settings(*copy), SettingsOfRecord(7));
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
