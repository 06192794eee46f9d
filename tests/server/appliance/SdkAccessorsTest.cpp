/*
 * Pins down the conversions between the raw fields of the appliance records and usable values:
 * fixed-width texts, coordinates, times, packed bit fields, names and transponder numbers. Several
 * setters are checked by the matching getter and then against the raw field, which shows that
 * neighbouring bits keep their value. Input that has no value comes back as a marker, an empty
 * text or an empty optional, so callers have to test for it.
 */
#include "server/appliance/SdkAccessors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SdkAccessors, TextWriteKeepsTheTerminator) {
    SdkText<8> field;
    field.fill('x');
    SetSdkText(field, "ABCDEFGHIJ");
    EXPECT_EQ(GetSdkText(field), "ABCDEFG");
    EXPECT_EQ(field[7], '\0');

    SetSdkText(field, "AB");
    EXPECT_EQ(GetSdkText(field), "AB");
    for (size_t i = 2; i < field.size(); ++i) {
        EXPECT_EQ(field[i], '\0') << i;  // the rest of the field is cleared
    }

    // A field filled by the appliance without a terminator reads whole, never beyond.
    field.fill('z');
    EXPECT_EQ(GetSdkText(field), "zzzzzzzz");
}

TEST(SdkAccessors, CoordinateValues) {
    struct Case {
        int32_t value;
        bool valid;
        double degrees;
    };
    // One degree is 10,000,000 units and both ends, 180 and -180, are valid. One unit further
    // reads as 0.0 degrees, which is also a real coordinate, so validity has to be asked
    // separately.
    for (const Case& c : {Case{523'456'789, true, 52.3456789}, Case{1'800'000'000, true, 180.0},
                          Case{1'800'000'001, false, 0.0}, Case{-1'800'000'000, true, -180.0},
                          Case{-1'800'000'001, false, 0.0}, Case{0x7FFFFFFF, false, 0.0}}) {
        EXPECT_EQ(IsValidCoordinate(c.value), c.valid) << c.value;
        EXPECT_DOUBLE_EQ(GetCoordinateDegrees(c.value), c.degrees) << c.value;
    }
    EXPECT_EQ(CoordinateFromDegrees(52.3456789), 523'456'789);
    EXPECT_EQ(CoordinateFromDegrees(-0.5), -5'000'000);
    EXPECT_EQ(CoordinateFromDegrees(1e300), sdk::kNotAvailable);
}

TEST(SdkAccessors, CoordinateTexts) {
    struct Case {
        int32_t value;
        size_t size;
        std::string text;
    };
    // The size must hold the longest text, -180.0000000 with its 12 characters, plus the
    // terminator. At 12 even the ten characters of 52.3456789 are refused, so the result does not
    // depend on the value.
    for (const Case& c : {Case{523'456'789, 13, "52.3456789"}, Case{-5'000'000, 13, "-0.5000000"},
                          Case{-1'800'000'000, 13, "-180.0000000"}, Case{0, 64, "0.0000000"},
                          Case{523'456'789, 12, ""}, Case{1'800'000'001, 64, ""}}) {
        EXPECT_EQ(FormatCoordinate(c.value, c.size), c.text) << c.value << " " << c.size;
    }
}

TEST(SdkAccessors, CoordinateParsing) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"12.5", 125'000'000},
        {"-0.5", -5'000'000},
        {"-180", -1'800'000'000},
        {"180", 1'800'000'000},
        {"52.3456789", 523'456'789},
        // Digits beyond the seventh decimal are below the unit: ignored, not a zero result.
        {"52.34567891234", 523'456'789},
        {"1.2.3", sdk::kNotAvailable},
        {"abc", sdk::kNotAvailable},
        {"+1", sdk::kNotAvailable},
        {"181", sdk::kNotAvailable},
        {"180.0000001", sdk::kNotAvailable},
        {"12.5x", sdk::kNotAvailable},
        {"", sdk::kNotAvailable},
        {"99999999999999999999999999", sdk::kNotAvailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCoordinate(c.text), c.value) << c.text;
    }
    // What the formatter writes parses back.
    for (int32_t value : {523'456'789, -5'000'000, -1'800'000'000, 1, -1}) {
        // 1 and -1 are the smallest steps, 0.0000001 degrees: the sign must survive although the
        // whole degrees are zero.
        EXPECT_EQ(ParseCoordinate(FormatCoordinate(value, 13)), value) << value;
    }
}

TEST(SdkAccessors, ZonesAndDayCounts) {
    // Zones count quarter hours: -4 times 900 s is -3600 s.
    EXPECT_EQ(GetZoneSeconds(-4), -3600);
    EXPECT_EQ(GetZoneSeconds(8), 7200);
    EXPECT_EQ(GetTimeWithZone(1'000'000'000, 4), 1'000'000'000 + 3'600'000'000);
    // The no-time marker passes through unshifted; adding the zone would turn it into an ordinary
    // instant.
    EXPECT_EQ(GetTimeWithZone(sdk::kNoTime, 4), sdk::kNoTime);
    EXPECT_EQ(GetDayCountTime(-1), sdk::kNoTime);
    EXPECT_EQ(GetDayCountTime(1), 86'400'000'000);
    EXPECT_EQ(GetDayCountTime(20'000), 20'000 * 86'400'000'000);
}

TEST(SdkAccessors, ChannelLevels) {
    SdkLoopStatus status;
    const uint8_t types[] = {0, 2, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        SetChannelType(status, i, types[i]);
    }
    status.levels = {20, 30, 40, 50};
    EXPECT_FALSE(GetChannelLevel(status, SdkLoopStatus::kNoiseChannel).has_value());
    // Raw levels are negated halves: 20 reads as -10.0. Types 0, 2, 0, 0 put type 0 on three
    // channels, and the lowest index wins.
    EXPECT_DOUBLE_EQ(GetChannelLevel(status, 0).value(), -10.0);  // the first of its type
    EXPECT_DOUBLE_EQ(GetChannelLevel(status, 2).value(), -15.0);

    SetChannelType(status, 3, SdkLoopStatus::kNoiseChannel);
    EXPECT_DOUBLE_EQ(GetChannelLevel(status, SdkLoopStatus::kNoiseChannel).value(), -25.0);
    status.levels[3] = sdk::kNoLevel;
    EXPECT_FALSE(GetChannelLevel(status, SdkLoopStatus::kNoiseChannel).has_value());
    // The types sit in bits 2-13, the ignore bit stays apart.
    EXPECT_FALSE(GetSdkBit(status.flags, SdkLoopStatus::kIgnoreBit));
    // Three bits per channel: type 2 of channel 1 starts at bit 3 and type 1 of channel 3 at bit
    // 9, counted from the field's start.
    EXPECT_EQ(GetSdkBits(status.flags, 2, 12), 0u | (2u << 3) | (1u << 9));
}

TEST(SdkAccessors, CompetitorName) {
    SdkCompetitor competitor;
    SetSdkText(competitor.firstName, "Anna");
    SetSdkText(competitor.lastName, "Berg");
    EXPECT_EQ(GetCompetitorName(competitor, 64, true), "Anna Berg");
    EXPECT_EQ(GetCompetitorName(competitor, 64, false), "Berg, Anna");
    EXPECT_EQ(GetCompetitorName(competitor, 11, true), "Anna Berg");
    EXPECT_EQ(GetCompetitorName(competitor, 10, true), "");  // 4 + 4 + 2 reaches 10
    SetSdkText(competitor.firstName, "");
    EXPECT_EQ(GetCompetitorName(competitor, 64, false), "Berg");

    SetCompetitorTransponder(competitor, 1234, true);
    SetCompetitorSecondTransponder(competitor, 99, false);
    EXPECT_EQ(GetCompetitorTransponder(competitor), 1234u);
    EXPECT_FALSE(GetCompetitorSecondTransponder(competitor).has_value());
    // Bit 0 says that the first transponder is set; the second was set as absent, so it adds no
    // bit.
    EXPECT_EQ(competitor.flags, 1u);
}

TEST(SdkAccessors, TransponderKindAndSportProfile) {
    // The kind is the top three bits, and zero there gives 255: 0xE0000001 has 111, so 7.
    EXPECT_EQ(GetTransponderKind(0x1FFFFFFF), 255);
    EXPECT_EQ(GetTransponderKind(0x20000000), 1);
    EXPECT_EQ(GetTransponderKind(0xE0000001), 7);

    struct Case {
        uint8_t sport;
        uint8_t profile;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{2, 2}, Case{3, 1}, Case{4, 3}, Case{5, 4},
                          Case{6, 9}, Case{15, 9}}) {
        SdkRfBaseStationGroup group;
        // A profile that no listed sport maps to, so sports 6 and 15 show that an unknown code
        // leaves the group unchanged.
        group.profile = 9;
        SetGroupProfileFromSport(group, c.sport);
        EXPECT_EQ(group.profile, c.profile) << int(c.sport);
    }

    SdkSystemSetup setup;
    setup.flags = 0xFFF0FFFF;
    SetSportCode(setup, 5);
    EXPECT_EQ(GetSportCode(setup), 5);
    EXPECT_EQ(setup.flags, 0xFFF5FFFFu);  // only bits 16-19 changed
}

TEST(SdkAccessors, DeviceFields) {
    SdkDevice device;
    device.id = 0x0000000500012345ULL;
    device.status = 0x3 | (1u << SdkDevice::kGpsLostBit);
    // The 5 sits in the upper 32 bits of the id and is not part of the number.
    EXPECT_EQ(GetDeviceNumber(device), 0x12345u);
    EXPECT_EQ(GetSyncLevel(device), 3);
    EXPECT_TRUE(GetSdkBit(device.status, SdkDevice::kGpsLostBit));
    EXPECT_FALSE(GetSdkBit(device.status, SdkDevice::kNtpLostBit));
    SdkPassing passing;
    SetSdkBit(passing.flags, sdk::kResentBit, true);
    EXPECT_TRUE(IsResent(passing.flags));
    EXPECT_EQ(passing.flags, 0x400u);
}

}  // namespace
