#pragma once

#include <filesystem>
#include <string>

// The output feeds' settings as a user leaves them in the server's settings file: the
// scoreboard stream with its speed and result lines, Vandrel and KDS, each on a TCP port of its
// own that was free just before the server starts; with serial lines, the scoreboard also on
// COM1 and Vandrel on COM2 with mark parity.
class FeedSettings {
public:
    // Picks the three ports.
    FeedSettings();

    int ScoreboardPort() const { return m_scoreboardPort; }
    int VandrelPort() const { return m_vandrelPort; }
    int KdsPort() const { return m_kdsPort; }

    // Writes them into the server's data folder; false with the reason.
    bool Write(const std::filesystem::path& serverData, bool serialLines, std::string& why) const;

private:
    int m_scoreboardPort;
    int m_vandrelPort;
    int m_kdsPort;
};
