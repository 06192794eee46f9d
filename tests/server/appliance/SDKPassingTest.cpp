/*
 * Checks how CSDKPassing and CSDKLoopTrigger are filled from the SDK's records. A passing takes
 * its content from an SDK passing, an I/O event or a passing trigger, and each of these setters
 * answers false and changes nothing if the UTC and local times lie too far apart. ApplyDecoder()
 * adds the decoder's id, its timeline and the noise. A loop trigger is filled in one call, given
 * its decoder id separately and checked by writing it out and reading it back.
 */
#include "server/appliance/SDKLoopTrigger.h"
#include "server/appliance/SDKPassing.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/DMDecoder.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr int64_t kUtc = 1'709'294'400'000'000;
// Times are in microseconds, so an hour is 3600 times 1,000,000; it serves as the distance between
// UTC and local time.
constexpr int64_t kHourUs = 3'600'000'000;

SdkPassing Passing(int16_t strength = -5000) {
    SdkPassing passing;
    passing.utcTime = kUtc;
    passing.localTime = kUtc + kHourUs;
    passing.passingId = 41;
    passing.loopId = 4;
    passing.transponder = 1234567;
    passing.strengthHundredths = strength;
    passing.hits = 33;
    return passing;
}

}  // namespace

TEST(SDKPassingTest, StrengthOnThePassingScale) {
    struct Case {
        int16_t hundredths;
        uint16_t strength;
    };
    // The input is in hundredths: -8000 is -80.00, and (-80 + 101) * 2.86 is 60.06, hence 60.
    // -5000 and 0 come to 146 and 289, as on the decoder's noise scale.
    for (const Case& c : {Case{-8000, 60}, Case{0, 289}, Case{-5000, 146}, Case{1000, 317}}) {
        EXPECT_EQ(CSDKPassing::StrengthFromHundredths(c.hundredths), c.strength) << c.hundredths;
        CSDKPassing passing(1);
        ASSERT_TRUE(passing.SetFromSdkPassing(Passing(c.hundredths)));
        EXPECT_EQ(passing.GetStrength(), c.strength);
    }
}

TEST(SDKPassingTest, AnSdkPassingFillsTimesIdsAndBits) {
    CSDKPassing passing(7);
    ASSERT_TRUE(passing.SetFromSdkPassing(Passing()));
    EXPECT_EQ(passing.GetId(), 7U);
    EXPECT_EQ(passing.GetDecoderPassingId(), 41U);
    EXPECT_EQ(passing.GetTransponderCode(), 1234567U);
    EXPECT_EQ(passing.GetRtcTime(), kUtc);
    EXPECT_EQ(passing.GetUtcTime(), kUtc);
    // The local time is kept as its distance from UTC, an hour here, while the time of day stays
    // 0.
    EXPECT_EQ(passing.GetOffsetTime(), kHourUs);
    EXPECT_EQ(passing.GetUtcOffsetTime(), kHourUs);
    EXPECT_EQ(passing.GetTimeOfDay(), 0);
    EXPECT_EQ(passing.GetHits(), 33);
    EXPECT_EQ(passing.GetPassingBits(), 2);
    EXPECT_EQ(passing.GetCalculatedBits(), 0U);
    EXPECT_EQ(passing.GetBits(), 0);
    EXPECT_EQ(passing.GetDecoderKey(), 4U);
    EXPECT_EQ(passing.GetDriver(), 255);
    EXPECT_EQ(passing.GetCompetitorId(), 0xFFFFFFFFU);

    SdkPassing marked = Passing();
    SetSdkBit(marked.flags, SdkPassing::kPassingBit, true);
    CSDKPassing bit9(8);
    ASSERT_TRUE(bit9.SetFromSdkPassing(marked));
    // The flag adds bit 0 to the 2 that stands without it, and it also takes the calculated bits
    // from 0 to 3.
    EXPECT_EQ(bit9.GetPassingBits(), 3);
    EXPECT_EQ(bit9.GetCalculatedBits(), 3U);
}

TEST(SDKPassingTest, IoEventsAndTriggers) {
    SdkIoEvent event;
    event.utcTime = kUtc;
    event.localTime = kUtc - kHourUs;
    event.eventId = 99;
    CSDKPassing io(0);
    ASSERT_TRUE(io.SetFromIoEvent(event));
    EXPECT_EQ(io.GetDecoderPassingId(), 99U);
    EXPECT_EQ(io.GetPassingBits(), 2);
    EXPECT_EQ(io.GetUtcTime(), kUtc);
    EXPECT_EQ(io.GetOffsetTime(), -kHourUs);

    SdkPassingTrigger trigger;
    trigger.utcTime = kUtc;
    trigger.localTime = kUtc;
    trigger.loopId = 6;
    trigger.transponder = 555;
    CSDKPassing triggered(0);
    // A trigger has no passing id, so the setter puts 0; the 12 shows that an id left from before
    // is really overwritten.
    triggered.SetDecoderPassingId(12);
    ASSERT_TRUE(triggered.SetFromPassingTrigger(trigger));
    EXPECT_EQ(triggered.GetDecoderPassingId(), 0U);
    EXPECT_EQ(triggered.GetTransponderCode(), 555U);
    EXPECT_EQ(triggered.GetDecoderKey(), 6U);
    EXPECT_EQ(triggered.GetOffsetTime(), 0);
}

TEST(SDKPassingTest, TimesTooFarApartToHoldTheirDifferenceAreRefusedAndChangeNothing) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t utc;
        int64_t local;
        bool taken;
    };
    // What counts is whether local minus UTC fits into 64 bits. kMin and -1 give exactly kMax and
    // are taken, kMin and 0 give one more and are refused; likewise kMax and -1 give exactly kMin,
    // and kMax and -2 one less. The range has to be checked before subtracting, as signed overflow
    // is undefined.
    for (const Case& c : {Case{kUtc, kUtc + kHourUs, true}, Case{kMin, -1, true},
                          Case{0, kMax, true}, Case{kMax, -1, true}, Case{kMin, 0, false},
                          Case{kMax, -2, false},
                          Case{-1, kMax, false}, Case{kMax, kMin, false}}) {
        SCOPED_TRACE(std::to_string(c.utc) + " " + std::to_string(c.local));
        EXPECT_EQ(CSDKPassing::TimesInRange(c.utc, c.local), c.taken);
        SdkPassing sdk = Passing();
        sdk.utcTime = c.utc;
        sdk.localTime = c.local;
        SdkIoEvent event;
        event.utcTime = c.utc;
        event.localTime = c.local;
        SdkPassingTrigger trigger;
        trigger.utcTime = c.utc;
        trigger.localTime = c.local;
        CSDKPassing fromPassing(1);
        CSDKPassing fromEvent(2);
        CSDKPassing fromTrigger(3);
        EXPECT_EQ(fromPassing.SetFromSdkPassing(sdk), c.taken);
        EXPECT_EQ(fromEvent.SetFromIoEvent(event), c.taken);
        EXPECT_EQ(fromTrigger.SetFromPassingTrigger(trigger), c.taken);
        for (const CSDKPassing* passing : {&fromPassing, &fromEvent, &fromTrigger}) {
            EXPECT_EQ(passing->GetUtcTime(), c.taken ? c.utc : 0);
            // The difference is worked out only for times that were taken, so the test itself
            // doesn't overflow. A refused passing keeps the 0 of a fresh one.
            EXPECT_EQ(passing->GetOffsetTime(), c.taken ? c.local - c.utc : 0);
        }
        EXPECT_EQ(fromPassing.GetTransponderCode(), c.taken ? 1234567U : 0U);
    }
}

TEST(SDKPassingTest, TheDecoderGivesIdTimelineAndLiveNoise) {
    CDMDecoder decoder;
    decoder.SetId(4);
    decoder.SetTimelineId(0x0101);
    struct Case {
        bool resent;
        uint16_t noise;
        uint8_t want;
    };
    // The noise has to fit one byte: 289 is held at 255, where a plain cast would give 33. A
    // resent passing gets 0 although a noise of 146 is given.
    for (const Case& c :
         {Case{false, 146, 146}, Case{true, 146, 0}, Case{false, 289, 255}, Case{false, 0, 0}}) {
        CSDKPassing passing(1);
        passing.ApplyDecoder(decoder, c.resent, c.noise);
        EXPECT_EQ(passing.GetDecoderId(), 4U);
        EXPECT_EQ(passing.GetTimelineId(), 0x0101U);
        EXPECT_EQ(passing.GetNoise(), c.want) << c.noise << " resent " << c.resent;
    }
}

TEST(SDKLoopTriggerTest, FillsTheRecordFromTheSdksTrigger) {
    SdkLoopTrigger trigger;
    trigger.utcTime = kUtc;
    trigger.localTime = kUtc + kHourUs;
    trigger.values = {1, 2, 3};
    trigger.loopId = 4;
    trigger.strengthHundredths = -4550;
    trigger.temperatureTenths = 215;
    trigger.value = 0x1234;
    CSDKLoopTrigger loopTrigger;
    loopTrigger.SetFromSdkLoopTrigger(trigger);
    // The fill puts the loop id 4 into value B, so the decoder id is set separately.
    loopTrigger.SetDecoderId(0x0101);  // the timeline of the loop's decoder

    CVxBuffer written(16);
    // Serialize() writes with false and reads with true. Reading into a plain CDMLoopTrigger shows
    // that the bytes follow that class's layout.
    loopTrigger.Serialize(written, false);
    EXPECT_EQ(written.GetLength(), CDMLoopTrigger::kPackedSize);
    CDMLoopTrigger read;
    CVxBuffer buffer = Received(Content(written));
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetUtcTime(), kUtc);
    EXPECT_EQ(read.GetTimeOfDay(), kUtc + kHourUs);
    EXPECT_EQ(read.GetNumber(), 1U);
    EXPECT_EQ(read.GetValueA(), 2U);
    EXPECT_EQ(read.GetCode(), 3U);
    EXPECT_EQ(read.GetValueB(), 4U);
    // Hundredths and tenths become whole units. -45.5 and 21.5 both have exact binary forms, so
    // the trip doesn't round them.
    EXPECT_DOUBLE_EQ(read.GetStrength(), -45.5);
    EXPECT_DOUBLE_EQ(read.GetTemperature(), 21.5);
    // Only the low byte of 0x1234 is kept.
    EXPECT_EQ(read.GetValueC(), 0x34);
    EXPECT_EQ(read.GetDecoderId(), 0x0101U);
}
