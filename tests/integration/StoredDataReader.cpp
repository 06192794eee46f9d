/*
 * Runs the reader program as a child process against the session's server and gathers its output
 * into a StoredData. Read starts a new process with a data folder of its own, connects it, sends
 * the read command and parses lines until the answer comes; RestartAndRead first stops and
 * restarts the server. The processes stay in m_readers, so Transcripts can show failed reads as
 * well.
 */
#include "tests/integration/StoredDataReader.h"

#include "tests/integration/PeerProcess.h"
#include "tests/integration/RaceSession.h"

#include <signal.h>

#include <string_view>

namespace {

// The reader's console module.
constexpr const char* kReaderModule = "56";

}  // namespace

StoredDataReader::StoredDataReader(RaceSession& session, std::filesystem::path data,
                                   uint16_t discoveryPort)
    : m_session(session), m_data(std::move(data)), m_discoveryPort(discoveryPort) {}

// Defined here because the header only declares PeerProcess, and deleting it through unique_ptr
// needs the complete type.
StoredDataReader::~StoredDataReader() = default;

std::optional<StoredData> StoredDataReader::RestartAndRead(std::string& why) {
    const std::optional<int> status = m_session.StopServer(SIGTERM);
    // An empty status, the time-out, also differs from 0, so this one test catches both failures.
    if (status != 0) {
        why = status ? "the server ended with status " + std::to_string(*status)
                     : "the server did not end within its time-out";
        return std::nullopt;
    }
    if (!m_session.RestartServer(why)) {
        why = "the server did not start again: " + why;
        return std::nullopt;
    }
    return Read(why);
}

std::optional<StoredData> StoredDataReader::Read(std::string& why) {
    const std::filesystem::path data = m_data / ("reader-" + std::to_string(m_readers.size() + 1));
    std::filesystem::create_directories(data);
    m_readers.push_back(std::make_unique<PeerProcess>(
        STORED_DATA_READER, "console",
        std::map<std::string, std::string>{
            {"TRAMOX_DATA", data.string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_PRACTICE_FEED_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discoveryPort)},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"},
            {"TZ", "UTC"}}));
    PeerProcess& reader = *m_readers.back();
    if (!reader.Expect({"notify", "0"})) {
        why = "the stored data reader's kernel did not start";
        return std::nullopt;
    }
    // The mark is taken before the command goes out, so an answer that comes at once still lies
    // after it.
    const size_t from = reader.Mark();
    reader.Command("start");
    if (!reader.Expect({"reader-started"}, from)) {
        why = "the stored data reader's module did not start";
        return std::nullopt;
    }
    const size_t asked = reader.Mark();
    reader.Command("connect 127.0.0.1 " + std::to_string(m_session.Port()));
    // The module number is the decimal form of CStoredDataModule::kModuleId, 0x0038 (3 * 16 + 8 =
    // 56), and must change with it. The command need not wait for the connection: the module notes
    // it and writes once the data set is complete.
    reader.Command(std::string("tell ") + kReaderModule + " read");
    // Each line is looked at once, in order: the records come before the answer.
    static constexpr std::string_view kKinds[] = {
        "track ",      "timeline ",     "section ", "record ", "event ",   "run ",
        "competitor ", "announcement ", "merge ",   "field ",  "setting ", "translation "};
    StoredData stored;
    // The predicate stores records as a side effect and returns false for them, so the wait goes
    // on. A kind that WriteAll gains must be added to kKinds too, or its lines are passed over.
    const auto done = reader.Process().WaitForLine(
        Subprocess::Stream::kOutput,
        [&](const std::string& line) {
            if (line.rfind("read-done", 0) == 0 || line.rfind("read-failed", 0) == 0) {
                return true;
            }
            for (const std::string_view kind : kKinds) {
                if (line.rfind(kind, 0) == 0) {
                    stored.AddLine(line);
                    break;
                }
            }
            return false;
        },
        RaceSession::Wait(), asked);
    if (!done || done->rfind("read-done", 0) != 0) {
        why = done ? "the reader answered \"" + *done + "\""
                   : "the reader read nothing within its time-out";
        return std::nullopt;
    }
    reader.Command("shutdown");
    reader.Process().Wait(RaceSession::Wait());
    return stored;
}

std::string StoredDataReader::Transcripts() const {
    std::string text;
    for (const auto& reader : m_readers) {
        text += "--- stored data reader " + std::to_string(reader->Pid()) + "\n" +
                reader->Process().Transcript();
    }
    return text;
}
