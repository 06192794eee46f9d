/*
 * Builds the settings in two layers: built-in addresses first, then the profile entries laid over
 * them. One helper does each replacement and leaves the field alone when there is no text to put
 * in. The offline upload address is derived between the overrides, so the order of the steps
 * counts.
 */
#include "console/app/OnlineServiceProfile.h"

#include "console/ui/ZProfile.h"

#include <string>

namespace {

constexpr const char* kSection = "Modules\\Distribution";

// The entry's text, or the value as it is when the entry is missing or empty.
void Override(ZProfile* profile, const char* entry, std::string& value) {
    if (profile == nullptr) {
        return;
    }
    std::string text = profile->GetProfileString(kSection, entry);
    if (!text.empty()) {
        value = std::move(text);
    }
}

}  // namespace

COnlineServiceSettings ReadOnlineServiceSettings(ZProfile* profile) {
    COnlineServiceSettings settings;
    settings.serverName = TRAMOX_RESULTS_SERVICE_URL;
    settings.liveTimingURL = TRAMOX_LIVE_TIMING_URL;
    settings.liveResultsURL = TRAMOX_LIVE_RESULTS_URL;
    settings.accountRegistrationURL = TRAMOX_ACCOUNT_REGISTRATION_URL;
    Override(profile, "ServerName", settings.serverName);
    Override(profile, "UploadLoginURL", settings.uploadLoginURL);
    Override(profile, "WexhollowFeedURL", settings.liveTimingURL);
    Override(profile, "ServletUploadURL", settings.servletUploadURL);
    Override(profile, "UploadProgressURL", settings.uploadProgressURL);
    Override(profile, "LiveResultsURL", settings.liveResultsURL);
    // Has to follow the ServerName override, since it builds on the name then in force: "host"
    // gives "host/". An empty name gives an empty address, not a lone slash.
    settings.offlineUploadBaseURL =
        settings.serverName.empty() ? std::string() : settings.serverName + "/";
    Override(profile, "OfflineUploadBaseURL", settings.offlineUploadBaseURL);
    return settings;
}
