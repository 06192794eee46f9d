#pragma once

#include "console/app/CreatedRecordMatcher.h"
#include "console/exchange/FederationFile.h"
#include "core/model/CompetitorsObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRMComm;

// Imports a federation's competition into an event: the competition becomes a group under the
// event (found again by its key), each heat a race run of the group (found again by name), and
// each heat run's competitors are replaced by the heat's. The server announces new records and
// opened competitor lists later, so the import goes on from their notifications: group found or
// created, then for each heat its run found or created, its competitors loaded, replaced and
// committed. What was committed stays when the import is cancelled half-way.
//
// No Qt. Used on the thread of the store.
class FederationImport : private CCompetitorsObserver {
public:
    enum class Check { kReady, kNoDistance, kUnreadable, kNoCompanion, kNoCompetition };
    enum class State {
        kIdle,
        kWaitingForGroup,
        kWaitingForRun,
        kWaitingForCompetitors,
        kDone,
        kCancelled
    };
    static constexpr int64_t kMinimumLapTimeUs = 20'000'000;

    // The store is not owned and outlives the import.
    FederationImport(CRMComm& comm, uint32_t parentEventId);
    ~FederationImport() override;
    FederationImport(const FederationImport&) = delete;
    FederationImport& operator=(const FederationImport&) = delete;

    // Reads the competitor file and its companion. kNoCompanion: everything else is ready and
    // the import may go on without transponders.
    Check ReadFiles(const std::string& path);
    const FederationFile& GetFile() const { return m_file; }
    const std::string& GetCompanionPath() const { return m_companionPath; }
    uint16_t GetLaps() const { return m_laps; }

    // Told once the import has ended, with every heat imported or skipped.
    void SetFinishedHandler(std::function<void()> handler) { m_finished = std::move(handler); }
    // Starts with the heat runs dated at the start (seconds since 1970).
    void Start(uint32_t startTime);
    // Gives up what still waits; what was committed stays.
    void Cancel();

    State GetState() const { return m_state; }
    uint32_t GetGroupId() const { return m_groupId; }
    size_t GetImportedCount() const { return m_imported; }
    // The heats passed over because their run has finished.
    const std::vector<std::string>& GetSkipped() const { return m_skipped; }

private:
    void OnCreated(CreatedRecordMatcher::Ticket ticket, uint32_t id);
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    uint32_t FindGroup() const;
    uint32_t FindRun(const std::string& name) const;
    void NextHeat();
    void WatchRun(uint32_t runId);
    void ImportHeat();
    void AddCompetitor(const FederationFile::Line& line);
    void Finish(State state);

    CRMComm& m_comm;
    uint32_t m_parentId;
    FederationFile m_file;
    std::string m_groupKey;
    std::string m_companionPath;
    uint16_t m_laps = 0;
    uint32_t m_startTime = 0;
    std::unique_ptr<CreatedRecordMatcher> m_matcher;
    std::function<void()> m_finished;
    State m_state = State::kIdle;
    uint32_t m_groupId = CreatedRecordMatcher::kNoId;
    uint32_t m_runId = CreatedRecordMatcher::kNoId;
    CreatedRecordMatcher::Ticket m_groupTicket = 0;
    CreatedRecordMatcher::Ticket m_runTicket = 0;
    size_t m_nextHeat = 0;
    size_t m_imported = 0;
    std::vector<std::string> m_skipped;
};
