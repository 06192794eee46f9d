/*
 * Switches on the feeds in a settings file that must already exist: the constructor fixes the
 * three ports once, and Write loads the file, sets the feed keys and saves it to the same path, so
 * the ports a test reads from the object are those written.
 */
#include "tests/integration/FeedSettings.h"

#include "core/kernel/ZelSettings.h"
#include "tests/support/FreePort.h"

#include <utility>
#include <vector>

FeedSettings::FeedSettings()
    : m_scoreboardPort(FreeLoopbackPort()),
      m_vandrelPort(FreeLoopbackPort()),
      m_kdsPort(FreeLoopbackPort()) {}

bool FeedSettings::Write(const std::filesystem::path& serverData, bool serialLines,
                         std::string& why) const {
    const std::string path = (serverData / "Config" / "Module0020.xml").string();
    CZelSettings settings;
    if (!settings.Load(path)) {
        why = "the settings file " + path + " does not load";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> values = {
        {"DataFeed/Sorvane/Enable", "1"},
        {"DataFeed/Sorvane/TCPIPPort", std::to_string(m_scoreboardPort)},
        {"DataFeed/Sorvane/EnableSP", "1"},
        {"DataFeed/Sorvane/EnableSR", "1"},
        {"Vandrel/Enable", "1"},
        {"Vandrel/TCPIPPort", std::to_string(m_vandrelPort)},
        {"KDS/Enable", "1"},
        {"KDS/TCPIPPort", std::to_string(m_kdsPort)},
    };
    // Without serial lines these keys are not touched, so the file keeps whatever it held for
    // them.
    if (serialLines) {
        values.insert(
            values.end(),
            {{"DataFeed/Sorvane/ComPort", "1"}, {"Vandrel/ComPort", "2"}, {"Vandrel/Parity", "3"}});
    }
    // A refused key ends the call before Save is reached.
    for (const auto& [key, value] : values) {
        if (!settings.SetString(key, value)) {
            why = "the setting " + key + " is not taken";
            return false;
        }
    }
    if (!settings.Save(path)) {
        why = "the settings file " + path + " is not saved";
        return false;
    }
    return true;
}
