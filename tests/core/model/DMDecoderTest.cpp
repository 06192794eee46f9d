/*
 * Checks the byte forms of CDMDecoder and CDMStatus by feeding them hand-built buffers and
 * comparing what they write back. A decoder has three forms here: the record of Read and WriteTo,
 * the settings of WriteSettings and ReadSettingsFrom, and the time block of ReadTimeBlock and
 * WriteTimes. WriteTo and WriteSettings put the id first while both readers start after it, so a
 * test has to take the id off the buffer and set it by hand. The settings bytes also serve as a
 * snapshot of a decoder's state, so one comparison covers many fields.
 */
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

// The cursor has to end at the last byte, which catches a reader that takes too little. The ASSERT
// macros return only from this helper, so the calling test runs on after a failed read.
void Read(CDMDecoder& decoder, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    decoder.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    ASSERT_EQ(buffer.GetPosition(), buffer.GetLength());
}

// Sends each status through its wire form of 4 + 2 + 8 + 4 + 4 = 22 bytes. The field read back as
// GetValue1 counts up from firstValue, which lets a test tell which statuses are still held.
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

// The id is set by hand because the record does not carry it, while SettingsOfRecord(7) expects it
// in front. Negative values such as -16 and -18 show that the sign survives the read.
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

// Spells out the settings of an untouched decoder, so a changed starting value or a moved field
// fails here. Unset does not always mean zero: the serial number starts at 0xFFFFFFFF, the time at
// index 2 at the largest int64_t and the GPS selection at 1.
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

// Cuts both forms at each length from 0 to one byte short. A reader must not store a field until
// the whole form has been read, or old and new values would mix.
TEST(DMDecoderTest, EveryTruncationFailsAndChangesNothing) {
    const Bytes record = DecoderRecord();
    for (size_t length = 0; length < record.size(); ++length) {
        CDMDecoder decoder;
        // The one status shows that a failed read does not clear the history, as a complete record
        // with state 0 would.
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

// State 2 leaves the three statuses in place and state 0 drops them. GetLatestStatus then returns
// null, so a caller has to check the pointer.
TEST(DMDecoderTest, ARecordWithStateZeroEmptiesTheStatusHistory) {
    CDMDecoder decoder;
    AddStatuses(decoder, 3, 0);
    Read(decoder, DecoderRecord({.state = 2}));
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 3u);
    Read(decoder, DecoderRecord({.state = 0}));
    EXPECT_EQ(decoder.GetStatusHistory().GetCount(), 0u);
    EXPECT_EQ(decoder.GetLatestStatus(), nullptr);
}

// The history holds at most 200 statuses and drops the oldest from the front. Values 1000 to 1199
// fill it; adding 1200 pushes 1000 out, so index 0 moves on to 1001 and the newest sits at index
// 199.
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

// The names do not follow the bit order: 0x0004 alone is flash, yet for 0x800F it comes fourth,
// after modem, although only two lower bits are set.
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
    // The level has to reach the required one: 4 against 5 fails, 5 and 6 pass, and a requirement
    // of 0 accepts level 0.
    const Case cases[] = {{0, 0, true}, {0, 9, true}, {5, 4, false}, {5, 5, true}, {5, 6, true}};
    for (const Case& c : cases) {
        decoder.SetRequiredLevel(c.required);
        decoder.SetLevel(c.level);
        EXPECT_EQ(decoder.IsLevelOk(), c.ok) << int(c.required) << " " << int(c.level);
    }
}

// The copy takes over the settings, the record's other values and the times but starts with an
// empty history, while the source keeps its two statuses. A field added to CDMDecoder has to be
// carried over too, or an edit would start from its default.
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

namespace {

Bytes WrittenRecord(const CDMDecoder& decoder) {
    CVxBuffer buffer(16);
    decoder.WriteTo(buffer);
    return Content(buffer);
}

// The settings that a console sends, without the id the server reads first.
CVxBuffer SettingsWithoutId(const Bytes& settings) {
    // The buffer is returned with its cursor behind the id, so ReadSettingsFrom starts at the next
    // field. Settings shorter than four bytes would fail here already.
    CVxBuffer buffer = Received(settings);
    uint32_t id = 0;
    buffer.GetUInt32(id);
    return buffer;
}

}  // namespace

// Reading a record and writing it again must give the same bytes behind the id 77. A field that is
// read but not written, or written in another place, breaks the first comparison.
TEST(DMDecoderServerFormsTest, TheServersRecordIsWhatTheReaderTakesByteForByte) {
    CDMDecoder decoder;
    decoder.SetId(77);
    Read(decoder, DecoderRecord());
    EXPECT_EQ(WrittenRecord(decoder), WireBytes().U32(77).Append(DecoderRecord()).Get());

    // And read back by a fresh decoder, every field is the same again.
    CDMDecoder copy;
    CVxBuffer written = Received(WrittenRecord(decoder));
    uint32_t id = 0;
    written.GetUInt32(id);
    copy.SetId(id);
    copy.Read(written);
    ASSERT_FALSE(written.Failed());
    EXPECT_EQ(written.GetPosition(), written.GetLength());
    EXPECT_EQ(WrittenRecord(copy), WrittenRecord(decoder));
}

// Writes through one set of names and reads through another, which ties both to the same places:
// SetDescription comes back as GetTimelineName, SetKind as GetByteValueA, and the port -1 as the
// link id 0xFFFFFFFF, the same 32 bits read as unsigned.
TEST(DMDecoderServerFormsTest, TheAppliancesNamesSitAtTheirPlacesInTheRecord) {
    CDMDecoder decoder;
    decoder.SetId(1007);
    decoder.SetDecoderId(1007);
    decoder.SetPort(-1);
    decoder.SetDescription("Finish line");
    decoder.SetConnectionStateValue(1);
    decoder.SetOnlineValue(1);
    decoder.SetHidden(0);
    decoder.SetDeviceType(53);
    decoder.SetName("Finish");
    decoder.SetKind(2);
    decoder.SetPhotocell1Input(1);
    decoder.SetPhotocell2Input(0);
    decoder.SetStartPulseInput(2);
    decoder.SetDeviceNumber(0xABCDEF);
    decoder.SetQuarnetMode(5);
    decoder.SetQuarnetValue(6);
    decoder.SetQuarnetGroupValue(7);
    decoder.SetSyncMethodValue(2);

    CDMDecoder reader;
    CVxBuffer buffer = Received(WrittenRecord(decoder));
    uint32_t id = 0;
    buffer.GetUInt32(id);
    reader.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(id, 1007U);
    EXPECT_EQ(reader.GetIdB(), 1007U);
    EXPECT_EQ(reader.GetLinkId(), 0xFFFFFFFFU);
    EXPECT_EQ(reader.GetTimelineName(), "Finish line");
    EXPECT_EQ(reader.GetState(), 1);
    EXPECT_EQ(reader.GetStatusValueA(), 1);
    EXPECT_EQ(reader.GetType(), 53);
    EXPECT_EQ(reader.GetName(), "Finish");
    EXPECT_EQ(reader.GetByteValueA(), 2);
    EXPECT_EQ(reader.GetSettingA(0), 1U);
    EXPECT_EQ(reader.GetSettingA(1), 0U);
    EXPECT_EQ(reader.GetSettingA(2), 2U);
    EXPECT_EQ(reader.GetSerialNumber(), 0xABCDEFU);
    EXPECT_EQ(reader.GetSettingByteA(), 5);
    EXPECT_EQ(reader.GetSettingByteB(), 6);
    EXPECT_EQ(reader.GetSettingByteC(), 7);

    // The sync method is checked through the time block, where its 2 comes back as the GPS
    // selection.
    CVxBuffer times(16);
    decoder.WriteTimes(times);
    CVxBuffer timesRead = Received(Content(times));
    reader.ReadTimeBlock(timesRead);
    EXPECT_EQ(reader.GetGpsSelected(), 2);
}

TEST(DMDecoderServerFormsTest, TheTimeBlockReadsBackAsItWasSent) {
    CDMDecoder decoder;
    CVxBuffer buffer = Received(TimeBlock());
    decoder.ReadTimeBlock(buffer);
    ASSERT_FALSE(buffer.Failed());
    CVxBuffer written(16);
    decoder.WriteTimes(written);
    EXPECT_EQ(Content(written), TimeBlock());
}

// Equal bytes on both sides need values inside the accepted ranges and a type that keeps its
// second timeline, since ReadSettingsFrom adjusts the rest.
TEST(DMDecoderServerFormsTest, AConsolesSettingsReadBackAsTheConsoleWroteThem) {
    DecoderRecordValues values;
    values.type = 4;  // a type that keeps its second timeline
    CDMDecoder console;
    Read(console, DecoderRecord(values));
    console.SetId(9);

    CDMDecoder server;
    // Has to come before the read, because the server's own type decides whether the second
    // timeline is kept.
    server.SetDeviceType(4);
    CVxBuffer buffer = SettingsWithoutId(Settings(console));
    server.ReadSettingsFrom(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    server.SetId(9);
    EXPECT_EQ(Settings(server), Settings(console));
    EXPECT_EQ(Settings(server), SettingsOfRecord(9));
}

// Values out of range are pulled to the nearest bound and the buffer does not fail. The gate is
// held to 100 to 1000, both photocell hold-offs to 20 to 10000 and the sync hold-off to 20 to
// 120000. Squelch is only cut at 200 from above, so 250 becomes 200 while -5 passes through.
TEST(DMDecoderServerFormsTest, AConsolesSettingsAreClampedToWhatALoopAccepts) {
    struct Case {
        const char* what;
        uint32_t gate;
        int16_t squelch;
        uint32_t holdOff1;
        uint32_t holdOff2;
        uint32_t syncHoldOff;
        uint32_t wantGate;
        int16_t wantSquelch;
        uint32_t wantHoldOff1;
        uint32_t wantHoldOff2;
        uint32_t wantSyncHoldOff;
    };
    const Case cases[] = {
        {"in range", 240, 50, 40, 40, 5000, 240, 50, 40, 40, 5000},
        {"gate 50", 50, 0, 40, 40, 5000, 100, 0, 40, 40, 5000},
        {"gate above", 1001, 0, 40, 40, 5000, 1000, 0, 40, 40, 5000},
        {"squelch 250", 240, 250, 40, 40, 5000, 240, 200, 40, 40, 5000},
        {"negative squelch kept", 240, -5, 40, 40, 5000, 240, -5, 40, 40, 5000},
        {"hold-offs below", 240, 0, 0, 19, 19, 240, 0, 20, 20, 20},
        {"hold-offs above", 240, 0, 10001, 99999, 200000, 240, 0, 10000, 10000, 120000},
        {"bounds kept", 100, 200, 20, 10000, 120000, 100, 200, 20, 10000, 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDMDecoder console;
        console.SetGate(c.gate);
        console.SetSquelch(c.squelch);
        console.SetPhotocell1HoldOff(c.holdOff1);
        console.SetPhotocell2HoldOff(c.holdOff2);
        console.SetSyncHoldOff(c.syncHoldOff);
        CDMDecoder server;
        CVxBuffer buffer = SettingsWithoutId(Settings(console));
        server.ReadSettingsFrom(buffer);
        ASSERT_FALSE(buffer.Failed());
        EXPECT_EQ(server.GetGate(), c.wantGate);
        EXPECT_EQ(server.GetSquelch(), c.wantSquelch);
        EXPECT_EQ(server.GetPhotocell1HoldOff(), c.wantHoldOff1);
        EXPECT_EQ(server.GetPhotocell2HoldOff(), c.wantHoldOff2);
        EXPECT_EQ(server.GetSyncHoldOff(), c.wantSyncHoldOff);
    }
}

// The console's 0x0A01 survives for types 4 and 6; for the other types tried, 0xFFFF takes its
// place. The console keeps its default type throughout, so the server's type alone makes the
// difference.
TEST(DMDecoderServerFormsTest, OnlyDecodersOfType4Or6KeepTheirSecondTimeline) {
    for (const int32_t type : {0, 4, 6, 48, 53}) {
        SCOPED_TRACE(type);
        CDMDecoder console;
        console.SetSecondTimelineId(0x0A01);
        CDMDecoder server;
        server.SetDeviceType(type);
        CVxBuffer buffer = SettingsWithoutId(Settings(console));
        server.ReadSettingsFrom(buffer);
        EXPECT_EQ(server.GetSecondTimelineId(), (type == 4 || type == 6) ? 0x0A01U : 0xFFFFU);
    }
}

// Compares the whole written record before and after, so no field may be applied until the
// settings have been read to the end.
TEST(DMDecoderServerFormsTest, ShortSettingsChangeNothing) {
    const Bytes settings = SettingsOfRecord(9);
    // Starts at 4 because SettingsWithoutId needs a whole id; at that size the server has nothing
    // left to read.
    for (size_t size = 4; size < settings.size(); ++size) {
        CDMDecoder server;
        const Bytes before = WrittenRecord(server);
        CVxBuffer buffer = SettingsWithoutId(Bytes(settings.begin(), settings.begin() + size));
        server.ReadSettingsFrom(buffer);
        EXPECT_TRUE(buffer.Failed());
        EXPECT_EQ(WrittenRecord(server), before) << size;
    }
}

// Fixes the place of each status value on the wire. The eight bytes after the noise start with the
// GPS, NTP and clock states, then hold the temperature at index 3, the voltage at index 5 and the
// satellites at index 6. The two error flags make 0x02 + 0x08 = 0x0A in the last field.
TEST(DMStatusServerFormTest, TheServersStatusIsWhatTheReaderTakes) {
    CDMStatus status;
    status.SetDecoderId(1007);
    status.SetNoise(289);
    status.SetGpsState(CDMStatus::kStateWarning);
    status.SetNtpState(CDMStatus::kStateOk);
    status.SetClockState(CDMStatus::kStateLost);
    status.SetTemperature(41);
    status.SetVoltage(123);
    status.SetSatellites(9);
    status.SetErrorFlag(CDMStatus::kSyncErrorBit, true);
    status.SetErrorFlag(CDMStatus::kHighNoiseBit, true);

    CVxBuffer written(8);
    status.WriteTo(written);
    const Bytes expected = WireBytes()
                               .U32(1007)
                               .I16(289)
                               .Append(Bytes{1, 2, 0, 41, 0, 123, 9, 0})
                               .U32(0)
                               .U32(0x0A)
                               .Get();
    EXPECT_EQ(Content(written), expected);
    EXPECT_EQ(expected.size(), 22U);

    CDMStatus reader;
    CVxBuffer buffer = Received(Content(written));
    reader.Read(buffer);
    EXPECT_EQ(reader.GetDecoderId(), 1007U);
    EXPECT_EQ(reader.GetNoise(), 289);
    EXPECT_EQ(reader.GetGpsState(), 1);
    EXPECT_EQ(reader.GetNtpState(), 2);
    EXPECT_EQ(reader.GetClockState(), 0);
    EXPECT_EQ(reader.GetTemperature(), 41);
    EXPECT_EQ(reader.GetVoltage(), 123);
    EXPECT_EQ(reader.GetSatellites(), 9);
    EXPECT_EQ(reader.GetErrorFlags(), 0x0AU);
}

// A new status is not all zeros: the clock state starts at 2, which is kStateOk, and the
// temperature at 200.
TEST(DMStatusServerFormTest, ANewStatusWritesTheDefaults) {
    CVxBuffer written(8);
    CDMStatus().WriteTo(written);
    EXPECT_EQ(
        Content(written),
        WireBytes().U32(0).I16(0).Append(Bytes{0, 0, 2, 200, 0, 0, 0, 0}).U32(0).U32(0).Get());
}
