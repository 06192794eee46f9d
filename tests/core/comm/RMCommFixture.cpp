/*
 * Plays the server side for one result-manager client and turns what its observers hear into
 * comparable text. The Deliver functions build a message with a payload writer, stamp it as coming
 * from the result manager and hand it to the client in the same call, so its effects can be
 * checked right after. Load() must come before tests that need runs, as it greets and then
 * delivers the data set. What the client sends is collected by the fake module and read back
 * through Sent() or SentIds().
 */
#include "tests/core/comm/RMCommFixture.h"

#include "tests/core/comm/CommTestKit.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <sstream>

RMCommFixture::RMCommFixture(int32_t greetingFlag)
    : m_comm(std::make_unique<CRMComm>(&m_module, greetingFlag)) {
    m_comm->GetStore().SetOwnComputer(kOwnComputer);
}

RMCommFixture::~RMCommFixture() = default;

void RMCommFixture::Greet() {
    // The server has to be reported before its greeting answer is delivered, so that the answer
    // comes from a known connection.
    m_comm->OnServerConnection(kResultManager, kServerProcess, kOwnComputer, true);
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
}

void RMCommFixture::Load() {
    Greet();
    ServerForms::FullDataSet set;
    set.events = {{0x80000000, "Competitor Database"}, {kEvent, "Club race"}};
    set.runs = {{kRun, CBaseRun::kFlagStarted}, {kOtherRun, CBaseRun::kFlagStopped}};
    // Capturing the set by reference is fine because the writer runs before Deliver returns.
    Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
}

std::unique_ptr<CMessage> RMCommFixture::FromServer(uint16_t id,
                                                    const std::function<void(CVxBuffer&)>& write,
                                                    int64_t requestNumber) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->SetSource(kResultManager, kServerProcess, kOwnComputer);
    message->SetRequestTag(requestNumber);
    // An empty writer is allowed and gives a message without payload.
    if (write) {
        write(*message);
    }
    // Writing leaves the position at the end of the payload; without the rewind the client would
    // find nothing to read.
    message->Rewind();
    return message;
}

void RMCommFixture::Deliver(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                            int64_t requestNumber) {
    // The message lives only until this function returns, so the client must not keep a reference
    // to it or its buffer.
    const std::unique_ptr<CMessage> message = FromServer(id, write, requestNumber);
    if (m_onHandling) {
        m_onHandling(true);
    }
    m_comm->HandleMessage(*message);
    if (m_onHandling) {
        m_onHandling(false);
    }
}

void RMCommFixture::DeliverRows(uint16_t id, const std::vector<RMLapRow>& rows, uint32_t runId) {
    Deliver(id, [&](CVxBuffer& b) { RMLapRowList{runId, rows}.WriteTo(b, LapRowForm::kToClient); });
}

void RMCommFixture::DeliverPiece(uint32_t total, uint32_t first, const std::vector<RMLapRow>& rows,
                                 uint32_t runId) {
    Deliver(RM_LapRowsPiece, [&](CVxBuffer& b) {
        // The head of a piece gives the run, the size of the whole list, the index of its first
        // row and its own row count; the rows follow directly.
        RMLapRowPiece{runId, total, first, static_cast<uint32_t>(rows.size())}.WriteTo(b);
        for (const RMLapRow& row : rows) {
            row.WriteTo(b, LapRowForm::kToClient);
        }
    });
}

void RMCommFixture::DeliverInPieces(const std::vector<RMLapRow>& rows, size_t perPiece,
                                    uint32_t runId) {
    const auto total = static_cast<uint32_t>(rows.size());
    // Five rows at two per piece go out as pieces starting at 0, 2 and 4 with 2, 2 and 1 rows,
    // each naming a total of 5. The step must be at least 1 or the loop does not end, and an empty
    // list sends nothing.
    for (size_t first = 0; first < rows.size(); first += perPiece) {
        const size_t end = std::min(rows.size(), first + perPiece);
        DeliverPiece(total, static_cast<uint32_t>(first),
                     std::vector<RMLapRow>(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                           rows.begin() + static_cast<std::ptrdiff_t>(end)),
                     runId);
    }
}

void RMCommFixture::DeliverRowAdded(const RMLapRow& row, uint32_t runId) {
    Deliver(RM_LapRowAdded, [&](CVxBuffer& b) {
        RMLapRowAdding{runId, row}.WriteTo(b, LapRowForm::kToClient);
    });
}

std::vector<uint16_t> RMCommFixture::SentIds() const {
    std::vector<uint16_t> ids;
    for (const CMessage* message : Sent()) {
        ids.push_back(message->GetId());
    }
    return ids;
}

std::vector<std::string> RMCommFixture::LogTexts() const {
    return commtest::LogTexts(m_module);
}

RMLapRow LapRow(uint32_t id, int64_t passingTime, int32_t competitorId, uint32_t kind,
                uint32_t transponder) {
    RMLapRow row;
    row.rowId = id;
    row.passingTime = passingTime;
    row.competitorId = competitorId;
    // The kind shares the flags word with other bits and sits above kKindShift; kind 0 leaves the
    // whole word 0.
    row.flags = kind << CRMLapViewRow::kKindShift;
    row.transponder = transponder;
    return row;
}

std::vector<RMLapRow> LapGrid(int cars, int laps) {
    std::vector<RMLapRow> rows;
    uint32_t id = 1;
    for (int lap = 1; lap <= laps; ++lap) {
        for (int car = 1; car <= cars; ++car) {
            // LapGrid(2, 2) gives ids 1 to 4 crossing at 63, 64, 125 and 126 s. Times rise with
            // the ids up to 62 cars; with 63 the last car would tie with the first car's next lap.
            // The LL factor keeps the product in 64 bits, as times beyond 2147 s would not fit in
            // 32.
            RMLapRow row = LapRow(id++, (lap * 62 + car) * 1'000'000LL, car, 0,
                                  static_cast<uint32_t>(1000 + car));
            row.lap = static_cast<uint16_t>(lap);
            row.lapTime = (62 + car) * 1'000'000LL;
            rows.push_back(row);
        }
    }
    return rows;
}

void RecordingLapObserver::OnSectionResultAdded(CRMLapView*, CRMSectionResult* result) {
    Add("section " + std::to_string(result->uniqueId));
}

void RecordingLapObserver::OnTimelinePassing(CRMLapView*, const CRMTimelinePassing& passing) {
    Add("timeline " + std::to_string(passing.passingId));
}

void RecordingLapObserver::Add(const std::string& what, const std::vector<CRMLapViewRow*>& rows) {
    std::string line = what;
    for (const CRMLapViewRow* row : rows) {
        line += " " + std::to_string(row->GetId());
    }
    // The line is stored before the callback runs, so a callback that looks at the calls already
    // finds it.
    calls.push_back(line);
    if (then) {
        then(line);
    }
}

void RecordingCommObserver::OnCurrentRun(CRun* run) {
    std::ostringstream text;
    text << "current ";
    if (run == nullptr) {
        text << "none";
    } else {
        // Run ids are written in hex, so 0x40000001 reads "current 40000001"; the event ids in the
        // two functions below are decimal.
        text << std::hex << run->GetId();
    }
    Add(text.str());
}

void RecordingCommObserver::OnRunDataImported(uint32_t eventId, int32_t status) {
    Add("imported " + std::to_string(eventId) + " " + std::to_string(status));
}

void RecordingCommObserver::OnRunDataExported(uint32_t eventId, const std::string& document,
                                              int32_t status) {
    Add("exported " + std::to_string(eventId) + " " + document + " " + std::to_string(status));
}

void RecordingCommObserver::Add(const std::string& line) {
    calls.push_back(line);
    if (journal != nullptr) {
        // Observers that share a journal add their name, which keeps the order of calls across
        // them visible. Their own list stays without it.
        journal->push_back(name + " " + line);
    }
    if (then) {
        then(line);
    }
}
