/*
 * Sets up a replayed race with a feed host's loopback client, then on Listen loads the stream's
 * settings and connects the record client once the port is open.
 */
#include "tests/feeds/vandrel/VandrelRace.h"

#include "tests/support/WaitUntil.h"

VandrelRace::VandrelRace(const std::string& caseName)
    : m_race(racerun::ReadCase(caseName)), m_feedHost(m_race.Loopback().AddClient()) {}

bool VandrelRace::Listen() {
    m_host.SetSettings({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}});
    m_stream.LoadSettings();
    if (!WaitUntil([&] { return m_stream.IsListening(); })) {
        return false;
    }
    m_client = std::make_unique<VandrelClient>(m_stream);
    return true;
}
