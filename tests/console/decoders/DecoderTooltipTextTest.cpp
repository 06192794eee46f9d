/*
 * Checks the tooltip text that is built from decoder records, their latest status and the
 * loop-trigger boxes returned by a callback. Each decoder gives three identity lines, then either
 * the lost connection or the clock, time source, problem and box lines that apply. The first test
 * varies one decoder's state; the second covers several decoders and an empty selection.
 */
#include "console/decoders/DecoderTooltipText.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Box = DecoderTooltipText::LoopTriggerBox;

// Clock, NTP and GPS states run from 0, bad, over 1 to 2, good. The NTP state counts only with
// source 2 and the GPS state only with source 1.
struct TooltipCase {
    const char* name;
    bool connected;
    bool withStatus;
    uint8_t clock;
    uint8_t ntp;
    uint8_t gps;
    uint8_t syncSource;
    uint32_t problems;
    std::vector<Box> boxes;
    std::string after;  // what follows the three identity lines
};

TEST(DecoderTooltipTextTest, Texts) {
    EnglishLanguage english;
    // A decoder that is not connected shows only that, even with all problem bits and a box
    // present. Bit 0x10 also hides the loop problem in 0x11, but there a blank line comes first.
    // Box temperatures are in tenths and are cut towards zero: 215 gives 21 and -19 gives -1.
    const std::vector<TooltipCase> cases = {
        {"not connected", false, true, 0, 0, 0, 1, 0x3F, {{"TS1", 80, 215}}, "Connection lost\r\n"},
        {"no status", true, false, 0, 0, 0, 1, 0, {}, ""},
        {"healthy", true, true, 2, 2, 2, 1, 0, {}, ""},
        {"clock warning, NTP error", true, true, 1, 0, 0, 2, 0, {},
         "\r\nDecoder clock differs from server"
         "\r\nDecoder lost connection with the time server for a long time"},
        {"clock error, GPS", true, true, 0, 0, 0, 1, 0, {},
         "\r\nDecoder clock is drifting, times can be inaccurate\r\nCheck GPS"},
        {"two problems in order", true, true, 2, 2, 2, 1, 0x0C, {},
         "\r\nHigh noise level on the loop\r\nHigh temperature\r\n"},
        {"connection before the loop", true, true, 2, 2, 2, 1, 0x11, {}, "\r\nConnection lost\r\n"},
        {"every problem", true, true, 2, 2, 2, 1, 0x2F, {},
         "\r\nThere is a problem with the loop, no signal from one of the loop trigger(s)\r\n"
         "Decoder is not synchronized with the other decoders, times can be inaccurate\r\n"
         "High noise level on the loop\r\nHigh temperature\r\nCheck power\r\n"},
        {"loop-trigger boxes", true, true, 2, 2, 2, 1, 0, {{"TS1", 80, 215}, {"TS2", -3, -19}},
         "\r\nTrack-Sensor: TS1\tStrength: 80\tTemperature: 21"
         "\r\nTrack-Sensor: TS2\tStrength: -3\tTemperature: -1"},
    };
    for (const TooltipCase& c : cases) {
        CDMDecoder decoder;
        decoder.SetName("Loop 1");
        decoder.SetIpAddress(0x0500000A);
        decoder.SetConnectionStateValue(c.connected ? 1 : 0);
        decoder.SetSyncMethodValue(c.syncSource);
        if (c.withStatus) {
            CDMStatus status;
            status.SetClockState(c.clock);
            status.SetNtpState(c.ntp);
            status.SetGpsState(c.gps);
            // Covers the six problem bits from 0x01 to 0x20.
            for (uint32_t bit = 1; bit <= 0x20; bit <<= 1) {
                status.SetErrorFlag(bit, (c.problems & bit) != 0);
            }
            decoder.AddStatus(status);
        }
        const std::vector<Box> boxes = c.boxes;
        const std::string text = DecoderTooltipText::Build(
            {&decoder}, [&boxes](const CDMDecoder&) { return boxes; });
        // Version and MAC are taken from the record itself, so only their place in the text is
        // checked here.
        EXPECT_EQ(text, "TYPE\tLoop 1 " + decoder.GetVersion() + "\r\nMAC\t" +
                            decoder.GetMacText() + "\r\nIP\t10.0.0.5\r\n" + c.after)
            << c.name;
    }
}

TEST(DecoderTooltipTextTest, DecodersFollowEachOtherAndNoneSaysSo) {
    EnglishLanguage english;
    EXPECT_EQ(DecoderTooltipText::Build({}, {}), "No decoder selected");
    // A null entry is skipped, so a list holding nothing else reads like an empty one.
    EXPECT_EQ(DecoderTooltipText::Build({nullptr}, {}), "No decoder selected");
    CDMDecoder first;
    first.SetName("A");
    CDMDecoder second;
    second.SetName("B");
    const std::string text = DecoderTooltipText::Build({&first, &second}, {});
    EXPECT_EQ(text.find("TYPE\tA "), 0u);
    // A new record counts as not connected. The second decoder starts right after the first one's
    // last line, with no blank line between them.
    EXPECT_NE(text.find("Connection lost\r\nTYPE\tB "), std::string::npos);
}

}  // namespace
