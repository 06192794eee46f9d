/*
 * Checks the rules that decide which decoders a list shows and how their health is presented. The
 * filter tests set flags on a record and ask MatchDecoderFilter() about list kind, device class
 * and name. The health tests attach a status to a record and compare the overall verdict, the
 * ordered problem keys and the GPS picture, all of which depend on the decoder's sync source.
 */
#include "console/decoders/DecoderFilter.h"
#include "console/decoders/DecoderHealth.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Flags {
    bool present;
    bool onPort;
    bool connected;
    bool hidden;
};

// Port -1 means that the decoder is on no port. Class 0 and the name "Finish 1" are fixed, and the
// class and name test relies on both.
void Describe(CDMDecoder& decoder, const Flags& flags) {
    decoder.SetName("Finish 1");
    decoder.SetKind(0);
    decoder.SetOnlineValue(flags.present ? 1 : 0);
    decoder.SetPort(flags.onPort ? 7 : -1);
    decoder.SetConnectionStateValue(flags.connected ? 1 : 0);
    decoder.SetHidden(flags.hidden ? 1 : 0);
}

struct FilterCase {
    Flags flags;
    // Listed in kinds 1 to 5.
    std::vector<bool> listed;
};

// In these rows kind 1 takes what is not hidden; kind 2 also needs the decoder present and off a
// port; kind 4 needs it on a port. Kind 5 is kind 2 without the connected ones. Kind 3 takes
// decoders on a port but not connected, and is the only one that lists a hidden decoder.
TEST(DecoderFilterTest, EachListKindTakesItsDecoders) {
    const std::vector<FilterCase> cases = {
        // present, on a port, connected, hidden
        {{true, false, false, false}, {true, true, false, false, true}},
        {{true, false, false, true}, {false, false, false, false, false}},
        {{false, false, false, false}, {true, false, false, false, false}},
        {{true, true, false, false}, {true, false, true, true, false}},
        {{true, true, true, false}, {true, false, false, true, false}},
        {{true, true, false, true}, {false, false, true, false, false}},
        {{true, false, true, false}, {true, true, false, false, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CDMDecoder decoder;
        Describe(decoder, cases[i].flags);
        for (int kind = 1; kind <= 5; ++kind) {
            // Kinds count from 1 and the vector from 0, hence the minus one.
            EXPECT_EQ(MatchDecoderFilter(decoder, 0, kind, ""), cases[i].listed[kind - 1])
                << "case " << i << ", kind " << kind;
        }
        // Kinds just outside 1 to 5 match nothing, even for a decoder that kind 1 would list.
        EXPECT_FALSE(MatchDecoderFilter(decoder, 0, 0, ""));
        EXPECT_FALSE(MatchDecoderFilter(decoder, 0, 6, ""));
    }
}

// The name matches when either text contains the other: "nish" is part of "Finish 1", and "Finish
// 1" is part of "Finish 1 (pit)". Case counts, so "finish" fails.
TEST(DecoderFilterTest, TheClassAndTheNameMustMatch) {
    CDMDecoder decoder;
    Describe(decoder, {true, false, false, false});
    EXPECT_FALSE(MatchDecoderFilter(decoder, 2, DecoderFilter::kNotHidden, ""));
    EXPECT_TRUE(MatchDecoderFilter(decoder, 0, DecoderFilter::kNotHidden, "nish"));
    EXPECT_TRUE(MatchDecoderFilter(decoder, 0, DecoderFilter::kNotHidden, "Finish 1 (pit)"));
    EXPECT_FALSE(MatchDecoderFilter(decoder, 0, DecoderFilter::kNotHidden, "finish"));
    EXPECT_FALSE(MatchDecoderFilter(decoder, 0, DecoderFilter::kNotHidden, "Start"));
}

struct HealthCase {
    std::string name;
    uint8_t source;  // 0 own clock, 1 GPS, 2 NTP
    std::optional<CDMStatus> status;
    bool ok;
    std::vector<std::string> problems;
    // Unset when the decoder does not use GPS, so no picture is drawn.
    std::optional<int> gpsImage;
};

CDMStatus Status(uint8_t clock, uint8_t ntp, uint8_t gps, uint32_t problems) {
    CDMStatus status;
    status.SetClockState(clock);
    status.SetNtpState(ntp);
    status.SetGpsState(gps);
    // Sets or clears all 32 flags; the loop ends when the shift pushes the bit out and leaves
    // zero.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        status.SetErrorFlag(bit, (problems & bit) != 0);
    }
    return status;
}

// GPS trouble is listed as a problem but does not make the decoder unhealthy, whereas an NTP
// warning does. Without a status the decoder counts as healthy and gets picture 16, the same as
// good GPS; state 1 gives 18 and state 0 gives 17. Bit 0x10 adds no key of its own in the case
// with all six bits.
TEST(DecoderHealthTest, TheStatusDecidesHealthProblemsAndGpsPicture) {
    const std::vector<HealthCase> cases = {
        {"no status", 1, std::nullopt, true, {}, 16},
        {"all well on GPS", 1, Status(2, 0, 2, 0), true, {}, 16},
        {"GPS searching", 1, Status(2, 0, 1, 0), true, {"lgLabel_Problem_GPSNotOK"}, 18},
        {"GPS lost", 1, Status(2, 0, 0, 0), true, {"lgLabel_Problem_GPSNotOK"}, 17},
        {"loop and power",
         0,
         Status(2, 0, 0, 0x01 | 0x20),
         false,
         {"lgLabel_Problem_LoopNotOK", "lgLabel_Problem_PowerNotOK"},
         std::nullopt},
        {"every problem on NTP",
         2,
         Status(1, 0, 0, 0x3F),
         false,
         {"lgLabel_Problem_ClockWarning", "lgLabel_Problem_LoopNotOK",
          "lgLabel_Problem_SynchronizationNotOK", "lgLabel_Problem_NTPError",
          "lgLabel_Problem_NoiseNotOK", "lgLabel_Problem_TemperatureNotOK",
          "lgLabel_Problem_PowerNotOK"},
         std::nullopt},
        {"clock drifting", 0, Status(0, 0, 0, 0), false, {"lgLabel_Problem_ClockError"}, {}},
        {"NTP warning", 2, Status(2, 1, 0, 0), false, {"lgLabel_Problem_NTPWarning"}, {}},
        {"NTP flags ignored off NTP", 0, Status(2, 0, 0, 0), true, {}, std::nullopt},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDMDecoder decoder;
        decoder.SetSyncMethodValue(c.source);
        if (c.status) {
            decoder.AddStatus(*c.status);
        }
        EXPECT_EQ(DecoderHealth::IsOk(decoder), c.ok);
        // The keys are compared in order, because the problems line joins the texts in that order.
        EXPECT_EQ(DecoderHealth::ProblemKeys(decoder), c.problems);
        EXPECT_EQ(DecoderHealth::GpsImage(decoder), c.gpsImage);
    }
}

// Bits 0x01 and 0x20 give two problems, which shows the comma between texts and none after the
// last.
TEST(DecoderHealthTest, TheProblemsLineJoinsTheTexts) {
    EnglishLanguage english;
    CDMDecoder decoder;
    decoder.SetSyncMethodValue(0);
    decoder.AddStatus(Status(2, 0, 0, 0x01 | 0x20));
    EXPECT_EQ(
        DecoderHealth::ProblemText(decoder),
        "There is a problem with the loop, no signal from one of the loop trigger(s), Check power");
}

}  // namespace
