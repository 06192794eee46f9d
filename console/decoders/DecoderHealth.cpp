/*
 * Turns the latest status of a decoder into a verdict, a list of language keys, a joined text or a
 * picture number. Nothing is stored between calls; the methods read the status from the decoder
 * when asked. The text is built from the key list, so both name the same problems in the same
 * order. NTP and GPS states matter only to a decoder that synchronises on that source.
 */
#include "console/decoders/DecoderHealth.h"

#include "core/comm/CommMessages.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"

namespace {

constexpr uint8_t kFlagWarning = 0x01;
constexpr uint8_t kFlagOk = 0x02;
constexpr uint32_t kLoopProblem = 0x01;
constexpr uint32_t kSynchronisationProblem = 0x02;
constexpr uint32_t kTemperatureProblem = 0x04;
constexpr uint32_t kNoiseProblem = 0x08;
constexpr uint32_t kPowerProblem = 0x20;

bool Reports(uint8_t flags, uint8_t bit) {
    return (flags & bit) != 0;
}

}  // namespace

bool DecoderHealth::IsOk(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    if (status == nullptr) {
        return true;
    }
    // The whole error word must be zero, so a set bit counts even when ProblemKeys has no key for
    // it: flags of 0x10 give false here and no key there.
    return status->GetErrorFlags() == 0 && Reports(status->GetClockState(), kFlagOk) &&
           (decoder.GetSyncMethod() != kNtpSource || Reports(status->GetNtpState(), kFlagOk));
}

std::vector<std::string> DecoderHealth::ProblemKeys(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    if (status == nullptr) {
        return {};
    }
    std::vector<std::string> keys;
    const uint32_t problems = status->GetErrorFlags();
    if (!Reports(status->GetClockState(), kFlagOk)) {
        // The OK bit is tested first and wins over the warning bit: a state of 0x03 adds no key,
        // 0x01 the warning key and 0x00 the error key. NTP below follows the same pattern.
        keys.emplace_back(Reports(status->GetClockState(), kFlagWarning)
                              ? "lgLabel_Problem_ClockWarning"
                              : "lgLabel_Problem_ClockError");
    }
    if ((problems & kLoopProblem) != 0) {
        keys.emplace_back("lgLabel_Problem_LoopNotOK");
    }
    if ((problems & kSynchronisationProblem) != 0) {
        keys.emplace_back("lgLabel_Problem_SynchronizationNotOK");
    }
    if (decoder.GetSyncMethod() == kNtpSource && !Reports(status->GetNtpState(), kFlagOk)) {
        keys.emplace_back(Reports(status->GetNtpState(), kFlagWarning)
                              ? "lgLabel_Problem_NTPWarning"
                              : "lgLabel_Problem_NTPError");
    }
    if (decoder.GetSyncMethod() == kGpsSource && !Reports(status->GetGpsState(), kFlagOk)) {
        keys.emplace_back("lgLabel_Problem_GPSNotOK");
    }
    if ((problems & kNoiseProblem) != 0) {
        keys.emplace_back("lgLabel_Problem_NoiseNotOK");
    }
    if ((problems & kTemperatureProblem) != 0) {
        keys.emplace_back("lgLabel_Problem_TemperatureNotOK");
    }
    if ((problems & kPowerProblem) != 0) {
        keys.emplace_back("lgLabel_Problem_PowerNotOK");
    }
    return keys;
}

std::string DecoderHealth::ProblemText(const CDMDecoder& decoder) {
    std::string text;
    for (const std::string& key : ProblemKeys(decoder)) {
        // The separator goes in front of a text only once something has been written, so the line
        // never starts with a comma.
        text += (text.empty() ? "" : ", ") + LanguageText(key);
    }
    return text;
}

std::optional<int> DecoderHealth::GpsImage(const CDMDecoder& decoder) {
    if (decoder.GetSyncMethod() != kGpsSource) {
        return std::nullopt;
    }
    const CDMStatus* status = decoder.GetLatestStatus();
    // Without a status the locked picture is shown. Otherwise a state of 0x02 gives picture 16,
    // 0x01 gives 18 and 0x00 gives 17.
    if (status == nullptr || Reports(status->GetGpsState(), kFlagOk)) {
        return kGpsLockedImage;
    }
    return Reports(status->GetGpsState(), kFlagWarning) ? kGpsWarningImage : kGpsErrorImage;
}
