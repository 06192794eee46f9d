/*
 * Checks six small record classes: how a passing derives its quality level, time of day and text
 * from raw values, and how statuses, ping boxes and two-way messages read their wire forms. The
 * three read tests share one pattern: a cut form must fail the buffer and leave the old values,
 * then the same object reads the whole form. Because the object is reused, a checked value stored
 * by a failed read would show.
 */
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/DM2WayMessage.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPingBox.h"
#include "core/model/DMStatus.h"
#include "core/model/DMTimingRecordA.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Many rows sit on both sides of a border. With signal 1 at 4 the level is 3, from 5 to 8 it is 2
// and from 9 to 11 it is 1. Above that the other signals count: at 12 with signal 3 at 0, a signal
// 2 of 30 gives 3, 31 gives 2 and 89 gives 1.
TEST(Base2WayPassingTest, QualityLevelFromTheSignals) {
    struct Case {
        uint16_t signal1;
        uint16_t signal2;
        uint8_t signal3;
        int expected;
    };
    const Case cases[] = {
        {10, 0, 255, 1},  {9, 0, 0, 1},      {11, 500, 0, 1}, {0, 0, 0, 3},
        {4, 100, 20, 3},  {5, 100, 20, 2},   {8, 0, 0, 2},    {15, 100, 20, 1},
        {15, 100, 40, 2}, {15, 100, 100, 0}, {15, 100, 5, 0}, {12, 31, 0, 2},
        {12, 30, 0, 3},   {12, 1, 0, 3},     {12, 0, 1, 0},   {12, 89, 0, 1},
    };
    for (const Case& c : cases) {
        CBase2WayPassing passing(1);
        passing.SetSignal1(c.signal1);
        passing.SetSignal2(c.signal2);
        passing.SetSignal3(c.signal3);
        EXPECT_EQ(passing.GetQualityLevel(), c.expected)
            << c.signal1 << " " << c.signal2 << " " << int(c.signal3);
    }
}

// The time is a plain sum, computed only when ComputeTimeOfDay is called. Asking for UTC without a
// UTC time falls back to the RTC pair, 1'000'000'123 + 1; once it is known, 5'000'000'050 +
// 3'600'000'000 gives 8'600'000'050, which no longer fits in 32 bits.
TEST(Base2WayPassingTest, TimeOfDayIsNotCut) {
    CBase2WayPassing passing(1);
    passing.SetRtcTime(1'000'000'123);
    passing.SetOffsetTime(1);
    passing.ComputeTimeOfDay(true);  // no UTC time known
    EXPECT_EQ(passing.GetTimeOfDay(), 1'000'000'124);
    passing.SetUtcTime(5'000'000'050);
    passing.SetUtcOffsetTime(3'600'000'000);
    passing.ComputeTimeOfDay(true);
    EXPECT_EQ(passing.GetTimeOfDay(), 8'600'000'050);
    passing.ComputeTimeOfDay(false);
    EXPECT_EQ(passing.GetTimeOfDay(), 1'000'000'124);
}

// The leading E of 0xE0000005 is removed unless the raw value is asked for. 0xFFFFFFFF is an
// exception and comes back whole either way.
TEST(Base2WayPassingTest, TransponderRawOrWithoutKindBits) {
    CBase2WayPassing passing(1);
    passing.SetTransponder(0xE0000005);
    EXPECT_EQ(passing.GetTransponder(false), 5u);
    EXPECT_EQ(passing.GetTransponder(true), 0xE0000005u);
    passing.SetTransponder(0xFFFFFFFF);
    EXPECT_EQ(passing.GetTransponder(false), 0xFFFFFFFFu);
}

// A temperature of 235 is in tenths and is cut to 23, not rounded to 24. With no current language
// the text shows the label keys themselves.
TEST(Base2WayPassingTest, DescribesTheTriggerStrengthAndWholeDegrees) {
    CBase2WayPassing passing(1);
    passing.SetName("Pit entry");
    passing.SetStrength(120);
    passing.SetTemperature(235);
    EXPECT_EQ(passing.Describe(),
              "lgLabel_LoopTrigger: Pit entry\tlgLabel_Strength: 120\tlgLabel_Temperature: 23");

    TempDir folder;
    CLanguages languages;
    const auto english = GetEnglishTexts();
    languages.LoadLanguages(english.data(), english.size(), folder.Path().string());
    CLanguages::SetCurrent(&languages);
    const std::string text = passing.Describe();
    // The current language is a shared pointer to a local object, so it is reset before the checks
    // and cannot outlive this test.
    CLanguages::SetCurrent(nullptr);
    EXPECT_EQ(text, languages.GetText("lgLabel_LoopTrigger") + ": Pit entry\t" +
                        languages.GetText("lgLabel_Strength") + ": 120\t" +
                        languages.GetText("lgLabel_Temperature") + ": 23");
    EXPECT_NE(text.find("Strength: 120"), std::string::npos);
}

// No decoder is marked by 0xFFFFFFFF, so 0 does not mean unset here.
TEST(DMLoopTriggerTest, ANewTriggerHasNoDecoder) {
    EXPECT_EQ(CDMLoopTrigger().GetDecoderId(), 0xFFFFFFFFu);
}

// One byte short is enough to keep the eight starting bytes, although all of them were in the
// buffer. Fields are therefore stored only after the last one has been read.
TEST(DMStatusTest, ReadsTheFieldsInOrderAndKeepsItsValuesOnAShortRead) {
    const Bytes sample = WireBytes()
                             .U32(0x10)  // decoder id
                             .I16(-7)
                             .Append({1, 2, 3, 4, 5, 6, 7, 8})
                             .U32(100)
                             .U32(200)
                             .Get();
    CDMStatus status;
    CVxBuffer shortBuffer = Received(Bytes(sample.begin(), sample.end() - 1));
    status.Read(shortBuffer);
    EXPECT_TRUE(shortBuffer.Failed());
    EXPECT_EQ(status.GetBytes(), (std::array<uint8_t, 8>{0, 0, 2, 200, 0, 0, 0, 0}));

    CVxBuffer buffer = Received(sample);
    status.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(status.GetDecoderId(), 0x10u);
    EXPECT_EQ(status.GetValue16(), -7);
    EXPECT_EQ(status.GetBytes(), (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(status.GetValue1(), 100u);
    EXPECT_EQ(status.GetValue2(), 200u);
}

// The form starts at the device number, so the name given to the constructor has to survive the
// read. The starting 20 of GetValue3 gives way to the 6 from the form.
TEST(DMPingBoxTest, ReadsEverythingButTheName) {
    const Bytes form = WireBytes()
                           .U32(0xABCDEF)  // device number
                           .I64(1)         // time 1
                           .I64(2)
                           .I64(3)
                           .I16(4)
                           .I16(5)
                           .I16(6)
                           .U8(7)
                           .U32(8)
                           .U8(9)
                           .U8(10)
                           .Get();
    CDMPingBox box("Box A");
    EXPECT_EQ(box.GetTime1(), CDMPingBox::kNoTime);
    EXPECT_EQ(box.GetValue3(), 20);
    for (size_t n = 0; n < form.size(); ++n) {
        CVxBuffer shortBuffer = Received(Bytes(form.begin(), form.begin() + n));
        box.Read(shortBuffer);
        EXPECT_TRUE(shortBuffer.Failed()) << n;
        EXPECT_EQ(box.GetTime1(), CDMPingBox::kNoTime) << n;
    }
    CVxBuffer buffer = Received(form);
    box.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(box.GetName(), "Box A");
    EXPECT_EQ(box.GetDeviceNumber(), 0xABCDEFu);
    EXPECT_EQ(box.GetTime1(), 1);
    EXPECT_EQ(box.GetTime3(), 3);
    EXPECT_EQ(box.GetValue3(), 6);
    EXPECT_EQ(box.GetByte1(), 7);
    EXPECT_EQ(box.GetValue32(), 8u);
    EXPECT_EQ(box.GetByte3(), 10);
}

// Read and Write use different forms that share their start, up to the payload with its length in
// front. The status form then ends with the parameter and status time, the request form with the
// kind and time-out, so written bytes cannot be read back with Read.
TEST(DM2WayMessageTest, ReadsTheStatusFormAndWritesTheRequestForm) {
    const Bytes status = WireBytes()
                             .U32(3)       // decoder
                             .U32(0x1234)  // target
                             .U32(9)       // number
                             .U16(2)       // status
                             .U32(2)       // payload
                             .Append({0xDE, 0xAD})
                             .U32(77)       // parameter
                             .I64(123'456)  // status time
                             .Get();
    CDM2WayMessage message;
    EXPECT_EQ(message.GetStatusTime(), CDM2WayMessage::kNoTime);
    for (size_t n = 0; n < status.size(); ++n) {
        CVxBuffer shortBuffer = Received(Bytes(status.begin(), status.begin() + n));
        message.Read(shortBuffer);
        EXPECT_TRUE(shortBuffer.Failed()) << n;
        EXPECT_EQ(message.GetDecoder(), 0u) << n;
    }
    CVxBuffer buffer = Received(status);
    message.Read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(message.GetTarget(), 0x1234u);
    EXPECT_EQ(message.GetNumber(), 9u);
    EXPECT_EQ(message.GetParameter(), 77u);
    EXPECT_EQ(message.GetStatusTime(), 123'456);

    // The status form does not carry these two, so they are set before the request is written.
    message.SetKind(4);
    message.SetTimeout(5'000'000);
    CVxBuffer out(64);
    message.Write(out);
    EXPECT_EQ(Content(out), WireBytes()
                                .U32(3)
                                .U32(0x1234)
                                .U32(9)
                                .U16(2)
                                .U32(2)
                                .Append({0xDE, 0xAD})
                                .U8(4)           // kind
                                .I64(5'000'000)  // time-out
                                .Get());
}

// True clears time A and false clears time B. Time A is set again in between, so the second call
// can show that it leaves A alone.
TEST(DMTimingRecordATest, ResetTimeClearsOneOfTheTwoTimes) {
    CDMTimingRecordA record(1, 2);
    record.SetTimeA(10);
    record.SetTimeB(20);
    record.ResetTime(true);
    EXPECT_EQ(record.GetTimeA(), CDMTimingRecordA::kNoTime);
    EXPECT_EQ(record.GetTimeB(), 20);
    record.SetTimeA(10);
    record.ResetTime(false);
    EXPECT_EQ(record.GetTimeA(), 10);
    EXPECT_EQ(record.GetTimeB(), CDMTimingRecordA::kNoTime);
}

}  // namespace
