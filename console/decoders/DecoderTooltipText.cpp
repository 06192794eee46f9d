/*
 * Turns a list of decoders into one tooltip string. Build walks the list in order, writes the
 * identity lines of a decoder, and then either one connection line or the problem lines from its
 * latest status followed by a line per loop-trigger box. Nothing is kept between calls: the boxes
 * come through the callback and the wording through LanguageText, so each call reads the decoders
 * afresh.
 */
#include "console/decoders/DecoderTooltipText.h"

#include "console/decoders/DecoderHealth.h"
#include "core/comm/CommMessages.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr uint8_t kWarningBit = 0x01;
constexpr uint8_t kOkBit = 0x02;
constexpr uint32_t kConnectionProblem = 0x10;

// The problem bits after the connection bit, in the order the tooltip names them.
struct ProblemBit {
    uint32_t bit;
    const char* key;
};
// The table order is the output order, not the numeric one: flags 0x0C name noise (0x08) before
// temperature (0x04).
constexpr ProblemBit kProblems[] = {
    {0x01, "lgLabel_Problem_LoopNotOK"},
    {0x02, "lgLabel_Problem_SynchronizationNotOK"},
    {0x08, "lgLabel_Problem_NoiseNotOK"},
    {0x04, "lgLabel_Problem_TemperatureNotOK"},
    {0x20, "lgLabel_Problem_PowerNotOK"},
};

std::string ProblemLines(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    if (status == nullptr) {
        return "";
    }
    std::string text;
    // The OK bit wins over the warning bit: state 0x03 writes nothing, 0x01 a warning and 0x00 an
    // error.
    if ((status->GetClockState() & kOkBit) == 0) {
        text += kLineEnd + LanguageText((status->GetClockState() & kWarningBit) != 0
                                            ? "lgLabel_Problem_ClockWarning"
                                            : "lgLabel_Problem_ClockError");
    }
    // A bad NTP state counts only while NTP is the decoder's sync method; GPS below follows the
    // same rule.
    if ((status->GetNtpState() & kOkBit) == 0 &&
        decoder.GetSyncMethod() == DecoderHealth::kNtpSource) {
        text += kLineEnd + LanguageText((status->GetNtpState() & kWarningBit) != 0
                                            ? "lgLabel_Problem_NTPWarning"
                                            : "lgLabel_Problem_NTPError");
    }
    if ((status->GetGpsState() & kOkBit) == 0 &&
        decoder.GetSyncMethod() == DecoderHealth::kGpsSource) {
        text += kLineEnd + LanguageText("lgLabel_Problem_GPSNotOK");
    }
    const uint32_t problems = status->GetErrorFlags();
    if (problems == 0) {
        return text;
    }
    text += kLineEnd;
    // A connection problem hides the other flags: 0x12 gives the connection text and leaves out
    // the synchronization one.
    if ((problems & kConnectionProblem) != 0) {
        return text + LanguageText("lgLabel_Problem_ConnectionNotOK") + kLineEnd;
    }
    for (const ProblemBit& problem : kProblems) {
        if ((problems & problem.bit) != 0) {
            text += LanguageText(problem.key) + kLineEnd;
        }
    }
    return text;
}

}  // namespace

std::string DecoderTooltipText::BoxLine(const LoopTriggerBox& box) {
    // The integer division drops the tenths without rounding: 219 shows as 21.
    return LanguageText("lgLabel_LoopTrigger") + ": " + box.name + "\t" +
           LanguageText("lgLabel_Strength") + ": " + std::to_string(box.strength) + "\t" +
           LanguageText("lgLabel_Temperature") + ": " + std::to_string(box.temperatureTenths / 10);
}

std::string DecoderTooltipText::Build(const std::vector<const CDMDecoder*>& decoders,
                                      const BoxesOf& boxes) {
    std::string text;
    for (const CDMDecoder* decoder : decoders) {
        if (decoder == nullptr) {
            continue;
        }
        text += "TYPE\t" + decoder->GetName() + " " + decoder->GetVersion() + kLineEnd;
        text += "MAC\t" + decoder->GetMacText() + kLineEnd;
        text += "IP\t" + decoder->GetIpAddressText() + kLineEnd;
        if (decoder->GetConnectionState() == 0) {
            text += LanguageText("lgLabel_Problem_ConnectionNotOK") + kLineEnd;
            continue;
        }
        text += ProblemLines(*decoder);
        // An empty callback leaves the boxes out; calling it would throw std::bad_function_call.
        if (boxes) {
            for (const LoopTriggerBox& box : boxes(*decoder)) {
                text += kLineEnd + BoxLine(box);
            }
        }
    }
    // A list holding nothing but null pointers ends here too, just like an empty one.
    return text.empty() ? LanguageText("lgLabel_No_Decoder_Selected") : text;
}
