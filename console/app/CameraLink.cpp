/*
 * Keeps the camera address template in the profile and fills its tokens by plain text replacement,
 * one after another on a copy of the template.
 */
#include "console/app/CameraLink.h"

#include "console/ui/ZProfile.h"

namespace {

void ReplaceFirst(std::string& text, const std::string& token, const std::string& value) {
    const size_t at = text.find(token);
    if (at != std::string::npos) {
        text.replace(at, token.size(), value);
    }
}

}  // namespace

std::string CameraLink::EnsureCameraServerRegex(ZProfile& profile) {
    const std::string pattern = profile.GetProfileString(kSection, kEntry, kDefaultTemplate);
    profile.WriteProfileString(kSection, kEntry, pattern);
    return pattern;
}

std::string CameraLink::GetCameraServerRegex(ZProfile* profile) {
    // Unlike EnsureCameraServerRegex, this gives an empty text, not the default, when the entry or
    // the profile is missing.
    return profile ? profile->GetProfileString(kSection, kEntry, "") : std::string();
}

std::string CameraLink::BuildCameraEventUrl(const std::string& pattern, const std::string& host,
                                            int64_t timeUs, uint32_t passingBits,
                                            int64_t gmtOffsetUs) {
    std::string url = pattern;
    ReplaceFirst(url, "%h", host);
    ReplaceFirst(url, "%p", (passingBits & kInPit) ? "3.0.0" : "1.0.0");
    // Microseconds become whole milliseconds, the rest being cut off: 1,234,567 gives 1234.
    ReplaceFirst(url, "%g", std::to_string(gmtOffsetUs / 1000));
    ReplaceFirst(url, "%t", std::to_string(timeUs / 1000));
    return url;
}
