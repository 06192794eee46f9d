#pragma once

#include "tests/fakes/ResultManagerEcho.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A result-manager client loaded with the server settings given, answered by the result manager
// stand-in, for the tests of the general settings dialog: one event, one run (being timed or
// not), the default run unless left out, and eight competitor fields ("Team", then "Field 2" to
// "Field 8") unless fewer are asked for.
class SettingsServer {
public:
    using Settings = std::vector<std::pair<std::string, std::string>>;
    struct Options {
        Settings settings = {};
        bool running = false;
        bool defaultRun = true;
        int fields = 8;
    };

    explicit SettingsServer(const Options& options);
    SettingsServer() : SettingsServer(Options{}) {}

    ResultManagerEcho& Rm() { return m_rm; }
    CRMComm& Comm() { return m_rm.Comm(); }
    // The settings written since the data set arrived.
    Settings Written() const { return m_rm.SettingsWritten(); }
    // The ids of the messages sent since the data set arrived.
    std::vector<uint16_t> SentIds() const { return m_rm.SentIds(); }
    // The default run modified and committed, and the server's answer read (as the run dialog's
    // commit comes back while the page is open).
    void ModifyDefaultRun(uint32_t flags, int64_t minimumLapTime, uint8_t finishMethod);

private:
    ResultManagerEcho m_rm;
};
