// The online services' addresses: built-in values, replaced by the profile's non-empty entries.
#include "console/app/OnlineServiceProfile.h"

#include "console/ui/ZProfile.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

namespace {

// All entries are written to this one section; the doubled backslash is a single one in the actual
// name.
constexpr const char* kSection = "Modules\\Distribution";

TEST(OnlineServiceProfileTest, ProfileEntriesReplaceTheBuiltInAddressesUnlessEmpty) {
    // The build names no service by default.
    const COnlineServiceSettings builtIn = ReadOnlineServiceSettings(nullptr);
    // A null profile is allowed and yields the built-in values alone.
    EXPECT_EQ(builtIn.serverName, "");
    EXPECT_EQ(builtIn.uploadLoginURL, "upload/login.jsp?acp=");
    EXPECT_EQ(builtIn.servletUploadURL, "servlet/upload?UploadID=");
    EXPECT_EQ(builtIn.uploadProgressURL, "upload/uploadProgress2.jsp");
    // Empty because it is derived from the server name, which is empty here too.
    EXPECT_EQ(builtIn.offlineUploadBaseURL, "");

    TestProfile profile;
    ZProfile& entries = profile.Profile();
    entries.WriteProfileString(kSection, "ServerName", "https://results.example");
    // Present but empty, so the built-in path must survive, as it must for the progress address
    // below.
    entries.WriteProfileString(kSection, "UploadLoginURL", "");
    // This key fills liveTimingURL, although the two names differ.
    entries.WriteProfileString(kSection, "WexhollowFeedURL", "https://feed.example/api/tramoxview");
    entries.WriteProfileString(kSection, "ServletUploadURL", "up?id=");
    entries.WriteProfileString(kSection, "UploadProgressURL", "");
    entries.WriteProfileString(kSection, "LiveResultsURL", "https://live.example");
    const COnlineServiceSettings read = ReadOnlineServiceSettings(&entries);
    EXPECT_EQ(read.serverName, "https://results.example");
    EXPECT_EQ(read.uploadLoginURL, "upload/login.jsp?acp=");
    EXPECT_EQ(read.liveTimingURL, "https://feed.example/api/tramoxview");
    EXPECT_EQ(read.servletUploadURL, "up?id=");
    EXPECT_EQ(read.uploadProgressURL, "upload/uploadProgress2.jsp");
    EXPECT_EQ(read.liveResultsURL, "https://live.example");
    // No entry exists for this one, so it is formed from the server name with a slash added.
    EXPECT_EQ(read.offlineUploadBaseURL, "https://results.example/");

    entries.WriteProfileString(kSection, "OfflineUploadBaseURL", "https://offline.example/");
    // An entry of its own takes precedence over the derived value, once the settings are read
    // again.
    EXPECT_EQ(ReadOnlineServiceSettings(&entries).offlineUploadBaseURL, "https://offline.example/");
}

}  // namespace
