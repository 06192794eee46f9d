/*
 * Runs the data-feed child on a temporary data folder, kills it as soon as it reports its settings
 * applied, and reads the module's settings file from disk. SIGKILL cannot be caught, so the child
 * has no chance to save on its way out: what the file holds was written before the kill. The
 * expected values come from the same payload function that the child sends, so the two sides
 * cannot drift apart.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/kernel/ZelSettings.h"
#include "tests/server/app/DatafeedSettingsPayload.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

namespace {

using namespace std::chrono_literals;

// The fallback text makes a missing key show up as "(absent)" in a failed comparison, distinct
// from a key with an empty value.
std::string Setting(CZelSettings& settings, const std::string& key) {
    std::string value;
    settings.GetString(key, value, "(absent)");
    return value;
}

TEST(DatafeedSettingsCrashTest, SettingsAppliedByAConsoleSurviveAKill) {
    TempDir data;
    Subprocess child(TestLocation("DATAFEED_SETTINGS_CHILD"), {},
                     {{"TRAMOX_DATA", data.Path().string()}});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitForLine(Subprocess::Stream::kOutput, "applied", 60s))
        << child.Transcript();
    child.Kill(SIGKILL);
    // 128 plus the signal number, 137 on Linux, means that the signal ended the child. A child
    // that had given up by itself would report another code, such as its own 2.
    ASSERT_EQ(child.Wait(30s), std::optional<int>(128 + SIGKILL));

    CZelSettings settings;
    const std::filesystem::path file = data.Path() / "Config" / "Module0020.xml";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(settings.Load(file.string()));
    const FeedCommonSettings applied = DatafeedSettingsPayload();
    EXPECT_EQ(Setting(settings, "Vandrel/Enable"), std::to_string(applied.enabled));
    EXPECT_EQ(Setting(settings, "Vandrel/ComPort"), std::to_string(applied.comPort));
    EXPECT_EQ(Setting(settings, "Vandrel/Baudrate"), std::to_string(applied.baudRate));
    EXPECT_EQ(Setting(settings, "Vandrel/Parity"), std::to_string(applied.parity));
    EXPECT_EQ(Setting(settings, "Vandrel/Databits"), std::to_string(applied.dataBits));
    EXPECT_EQ(Setting(settings, "Vandrel/Stopbits"), std::to_string(applied.stopBits));
    EXPECT_EQ(Setting(settings, "Vandrel/TCPIPPort"), std::to_string(applied.tcpPort));
    EXPECT_EQ(Setting(settings, "Vandrel/VersionInfo"), applied.versionInfo);
}

}  // namespace
