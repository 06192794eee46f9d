#pragma once

#include "core/comm/RMComm.h"
#include "core/comm/RMCommObserver.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/kernel/Message.h"
#include "tests/core/comm/DataStoreFixture.h"
#include "tests/fakes/FakeModule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A result-manager client of a console module, talking to a result manager on the own computer.
class RMCommFixture {
public:
    static constexpr uint64_t kOwnComputer = 0xA0A0;
    static constexpr uint32_t kServerProcess = 77;
    static constexpr uint16_t kResultManager = 5;
    static constexpr uint32_t kEvent = 0x80000001;
    static constexpr uint32_t kRun = 0x40000001;
    static constexpr uint32_t kOtherRun = 0x40000002;

    explicit RMCommFixture(int32_t greetingFlag = 1);
    ~RMCommFixture();

    CRMComm& Comm() { return *m_comm; }
    // Reports module 5 at the own computer and answers the greeting.
    void Greet();
    // Greets and delivers a full data set: the competitor database, one event, the started run
    // kRun and the stopped run kOtherRun.
    void Load();
    std::unique_ptr<CMessage> FromServer(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                                         int64_t requestNumber = 0);
    void Deliver(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                 int64_t requestNumber = 0);
    // Called with true just before the comm handles a delivered message and with false just
    // after: a benchmark times the client's handling apart from the scripted server's writing.
    std::function<void(bool handling)> m_onHandling;
    // The lap-view messages of the server for a run.
    void DeliverRows(uint16_t id, const std::vector<RMLapRow>& rows, uint32_t runId = kRun);
    void DeliverRowAdded(const RMLapRow& row, uint32_t runId = kRun);
    // One piece of a whole list of `total` rows (RM_LapRowsPiece): the rows from `first` on.
    void DeliverPiece(uint32_t total, uint32_t first, const std::vector<RMLapRow>& rows,
                      uint32_t runId = kRun);
    // The whole list as pieces of `perPiece` rows, the last with the rest.
    void DeliverInPieces(const std::vector<RMLapRow>& rows, size_t perPiece, uint32_t runId = kRun);

    std::vector<CMessage*> Sent() const { return m_module.Sent(); }
    std::vector<uint16_t> SentIds() const;
    std::vector<std::string> LogTexts() const;
    void ClearSent() { m_module.ClearSent(); }

    FakeModule m_module;
    std::unique_ptr<CRMComm> m_comm;
};

// A row as the result manager sends it.
RMLapRow LapRow(uint32_t id, int64_t passingTime, int32_t competitorId = -1, uint32_t kind = 0,
                uint32_t transponder = 1000);

// Every competitor 1..cars completing laps 1..laps, lap by lap: competitor c's lap l is a row of
// its own (ids from 1 in that order) crossing at (62 l + c) s with a lap time of (62 + c) s, on
// transponder 1000 + c.
std::vector<RMLapRow> LapGrid(int cars, int laps);

// What lap-view observers heard, one line per call ("added 3 4", "removed 7" ...).
class RecordingLapObserver : public CRMLapViewObserver {
public:
    void OnRowsRefreshed(CRMLapView*) override { Add("refreshed"); }
    void OnRowsAdded(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Add("added", rows);
    }
    void OnRowsChanged(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Add("changed", rows);
    }
    void OnRowsRemoved(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        Add("removed", rows);
    }
    void OnViewCleared(CRMLapView*) override { Add("cleared"); }
    void OnLapViewGone(CRMLapView*) override { Add("gone"); }
    void OnSectionResultAdded(CRMLapView*, CRMSectionResult* result) override;
    void OnSectionResultsRefreshed(CRMLapView*) override { Add("sections"); }
    void OnTimelinePassing(CRMLapView*, const CRMTimelinePassing& passing) override;

    // Called after each line is recorded; tests detach observers from here.
    std::function<void(const std::string&)> then;
    std::vector<std::string> calls;

private:
    void Add(const std::string& line, const std::vector<CRMLapViewRow*>& rows = {});
};

// What comm observers heard.
class RecordingCommObserver : public CRMCommObserver {
public:
    void OnConnected() override { Add("connected"); }
    void OnDisconnected() override { Add("disconnected"); }
    void OnDataReady() override { Add("ready"); }
    void OnCurrentRun(CRun* run) override;
    void OnBackupCreated(int32_t status) override { Add("backup " + std::to_string(status)); }
    void OnRestoreResult(int32_t value) override { Add("restore " + std::to_string(value)); }
    void OnRunDataImported(uint32_t eventId, int32_t status) override;
    void OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) override;
    void OnPendingModificationsCleared() override { Add("pending cleared"); }

    std::string name;
    std::function<void(const std::string&)> then;
    std::vector<std::string>* journal = nullptr;  // shared by several observers when set
    std::vector<std::string> calls;

private:
    void Add(const std::string& line);
};
