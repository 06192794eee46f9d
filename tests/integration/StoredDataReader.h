#pragma once

#include "tests/integration/StoredData.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

class PeerProcess;
class RaceSession;

// Reads what a race session's server stores the way another client would: the server ended in
// order and started again on its data folder and port, then the stored data reader program (a
// console process with a result manager client and a store of its own) connected to it, reading
// every event, run, competitor, track with its timelines, sections and records, field name,
// setting, translation and announcement. Every wait has a time-out; a failure says what was awaited.
class StoredDataReader {
public:
    // data: the reader's own data folder; discoveryPort: the session's.
    StoredDataReader(RaceSession& session, std::filesystem::path data, uint16_t discoveryPort);
    ~StoredDataReader();

    // Ends the server (SIGTERM, exit status 0 expected), starts it again on the port it had and
    // reads; nothing, with the reason, when either fails.
    std::optional<StoredData> RestartAndRead(std::string& why);
    // Reads from the server as it runs.
    std::optional<StoredData> Read(std::string& why);
    // The reader's transcripts, for the failure report.
    std::string Transcripts() const;

private:
    RaceSession& m_session;
    std::filesystem::path m_data;
    uint16_t m_discoveryPort;
    std::vector<std::unique_ptr<PeerProcess>> m_readers;
};
