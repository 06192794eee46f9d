#pragma once

#include "core/kernel/Message.h"
#include "server/appliance/J6DataManager.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CJ6DataConnector;
class CVxView;

// Module 19 bound as a kernel would bind it: the consoles, the decoder manager (module 3) and
// the result manager (module 5) of its server speak to it with kernel messages; what it sends is
// kept, its settings live in a map and every log line it writes is kept whatever its level.
class J6ModuleKit {
public:
    static constexpr uint16_t kConsoleModule = 56;
    static constexpr uint32_t kServerProcess = 77;
    static constexpr ComputerId kServerComputer = 0xA0A0;
    static constexpr ComputerId kConsoleComputer = 0x1234;
    static constexpr uint32_t kEvent = 0x80000001;
    static constexpr uint32_t kRun = 0x40000001;
    static constexpr uint32_t kOtherRun = 0x40000002;
    // The track's lap counter (timeline flag 0x02) and a split that counts no laps.
    static constexpr uint32_t kLapTimeline = 0x0101;
    static constexpr uint32_t kSplitTimeline = 0x0102;

    // Whether the kit installs a process environment of its own, or runs in one a test made.
    enum class Environment { kOwn, kShared };

    explicit J6ModuleKit(Environment environment = Environment::kOwn);
    ~J6ModuleKit();

    // Starts the module with the settings the map holds then.
    void Start();
    CJ6DataManager& Module();
    CJ6DataConnector& Connector();

    // A console's main module comes up (or goes) at the process.
    void ConsoleLink(uint32_t process, bool up);
    // A message from a console; the answer, or null.
    std::unique_ptr<CMessage> FromConsole(uint32_t process, uint16_t id, const Bytes& payload = {});
    // A message from the server's module 3 or 5 (inside the process unless said otherwise).
    std::unique_ptr<CMessage> FromModule(uint16_t module, uint16_t id, const Bytes& payload,
                                         bool fromLink = false);

    // The module's notes to itself are taken as a kernel takes them: after the message that
    // posted them, unless the kit holds them, when they wait for EndBatch; every message handed
    // to the module until then is of one batch.
    void HoldNotes(bool hold) { m_holdNotes = hold; }
    void EndBatch();
    size_t WaitingNotes() const { return m_notes.size(); }

    // Module 3 comes up and answers the greeting of the module's client.
    void ConnectDecoderManager();
    // Module 5 comes up, answers the greeting and loads a data set whose started run kRun, of
    // the run type, is the current run; kOtherRun is stopped.
    void ConnectResultManager(uint8_t runType = 2);
    // Module 3 reports the decoder of the id on the timeline.
    void ReportDecoder(uint32_t decoderId, uint32_t timelineId);

    // The connector's view of the name; null when it has none.
    CVxView* View(const std::string& name);
    // Module 5's column block, full view and modified rows for the connector's view of the name.
    void Columns(const std::string& name, const std::vector<ViewMessages::Column>& columns);
    void AllRows(const std::string& name, const std::vector<Bytes>& rows);
    void ModifiedRows(const std::string& name, const std::vector<Bytes>& rows);

    // The messages sent to the destination module (log items left out), in order, and their
    // ids; Clear forgets them.
    std::vector<CMessage*> SentTo(uint16_t module) const;
    std::vector<uint16_t> SentIdsTo(uint16_t module) const;
    void Clear();
    std::vector<std::unique_ptr<CMessage>>& Sent() { return m_sent; }

    std::vector<RecordingLogWriter::Line> Lines() const;
    bool Logged(const std::string& text) const;

    std::map<std::string, std::string> settings;
    // The connector's clock, in microseconds; it moves only when a test moves it.
    int64_t nowUs = 1'000'000'000;

private:
    class RecordingModule;

    std::unique_ptr<CKernelTestEnvironment> m_environment;

    std::unique_ptr<RecordingModule> m_module;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::vector<std::unique_ptr<CMessage>> m_notes;
    bool m_holdNotes = false;

    // The notes as the module's queue would deliver them, unless they are held.
    void DeliverNotes();
};

// The result manager's data set of these tests: a track with the lap counter and the split, its
// event, the default run properties, the started run kRun of the run type and the stopped run
// kOtherRun.
void WriteJ6DataSet(CVxBuffer& buffer, uint8_t runType);

// The payload of a message as sent.
Bytes Payload(const CMessage& message);
