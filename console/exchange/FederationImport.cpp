/*
 * Runs the import as a chain of steps driven by the store's notifications. ReadFiles must come
 * before Start, which finds or creates the group. NextHeat then finds or creates a run, WatchRun
 * attaches to its competitor list, and OnCompetitorsChanged replaces the competitors and calls
 * NextHeat again. m_nextHeat is the heat in hand, while m_state, m_runId and the tickets decide
 * which notification counts. A notification may come inside the very call that leads to it, so the
 * state is set before that call.
 */
#include "console/exchange/FederationImport.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
    // Binary mode leaves the line ends to FederationFile. An empty file counts as read and gives
    // an empty text.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return true;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

FederationImport::FederationImport(CRMComm& comm, uint32_t parentEventId)
    : m_comm(comm),
      m_parentId(parentEventId),
      m_matcher(std::make_unique<CreatedRecordMatcher>(*comm.GetDataStore())) {
    m_matcher->SetCreatedHandler(
        [this](CreatedRecordMatcher::Ticket ticket, uint32_t id) { OnCreated(ticket, id); });
}

FederationImport::~FederationImport() {
    // The matcher goes first, so that nothing it still hears reaches a half-destroyed import.
    m_matcher.reset();
}

// The distance is checked before any file is opened. A missing companion is reported last, once
// the competitor file has proved good, so kNoCompanion means that name, heats and laps are all
// there.
FederationImport::Check FederationImport::ReadFiles(const std::string& path) {
    const std::optional<uint16_t> laps = FederationFile::LapsFromPath(path);
    if (!laps) {
        return Check::kNoDistance;
    }
    m_laps = *laps;
    std::string competitors;
    if (!ReadWhole(path, competitors)) {
        return Check::kUnreadable;
    }
    m_groupKey = FederationFile::GroupKey(path);
    m_companionPath = FederationFile::CompanionPath(path);
    std::string companion;
    const bool hasCompanion = ReadWhole(m_companionPath, companion);
    if (!m_file.Read(competitors, companion)) {
        return Check::kNoCompetition;
    }
    return hasCompanion ? Check::kReady : Check::kNoCompanion;
}

void FederationImport::Start(uint32_t startTime) {
    // An import runs once: a second Start, or one after the end, does nothing.
    if (m_state != State::kIdle) {
        return;
    }
    m_startTime = startTime;
    m_groupId = FindGroup();
    if (m_groupId != CreatedRecordMatcher::kNoId) {
        NextHeat();
        return;
    }
    CModifyEvent* group = m_comm.NewEvent();
    if (group == nullptr) {
        Finish(State::kCancelled);
        return;
    }
    group->SetParentId(m_parentId);
    group->SetEventName(m_file.GetName());
    // The description carries the key that FindGroup looks for, so a later import of the same file
    // finds this group even if its name has been changed.
    group->SetDescription(m_groupKey);
    // State and ticket are set before the commit, so that OnCreated recognises the group even if
    // it is announced during the commit.
    m_state = State::kWaitingForGroup;
    m_groupTicket =
        m_matcher->Expect({CreatedRecordMatcher::Kind::Event, m_file.GetName(), m_parentId, 0});
    m_comm.CommitChanges(0, 0);
    m_matcher->Committed();
}

// Also ends an import that was never started, and tells the finished handler in that case too.
// After the end it does nothing.
void FederationImport::Cancel() {
    if (m_state == State::kDone || m_state == State::kCancelled) {
        return;
    }
    m_matcher->Cancel();
    Finish(State::kCancelled);
}

void FederationImport::OnCreated(CreatedRecordMatcher::Ticket ticket, uint32_t id) {
    // State and ticket must both fit, so an announcement for a step already passed cannot move the
    // import on.
    if (m_state == State::kWaitingForGroup && ticket == m_groupTicket) {
        m_groupId = id;
        NextHeat();
    } else if (m_state == State::kWaitingForRun && ticket == m_runTicket) {
        WatchRun(id);
    }
}

uint32_t FederationImport::FindGroup() const {
    for (Cevent* event = m_comm.GetFirstEvent(); event != nullptr; event = m_comm.GetNextEvent()) {
        // Looks only at events directly under the parent. The name plays no part; the key in the
        // description decides, in either case of letters.
        if (event->GetParentId() == m_parentId && !event->IsDeleted() &&
            EqualIgnoringCase(event->GetDescription(), m_groupKey)) {
            return event->GetId();
        }
    }
    return CreatedRecordMatcher::kNoId;
}

uint32_t FederationImport::FindRun(const std::string& name) const {
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (run->GetEventId() == m_groupId && (run->GetFlags() & CBaseRun::kFlagDeleted) == 0 &&
            EqualIgnoringCase(run->GetRunName(), name)) {
            return run->GetId();
        }
    }
    return CreatedRecordMatcher::kNoId;
}

// Passes over finished heats in the loop and returns as soon as one has to be waited for; the
// notification handlers call it again for the next. With no heat left the import is done, which is
// also how a file without heats ends.
void FederationImport::NextHeat() {
    while (m_nextHeat < m_file.GetHeats().size()) {
        const std::string& key = m_file.GetHeats()[m_nextHeat].key;
        const uint32_t runId = FindRun(key);
        if (runId == CreatedRecordMatcher::kNoId) {
            CModifyRun* run = m_comm.NewRun();
            if (run == nullptr) {
                break;
            }
            run->SetEventId(m_groupId);
            run->SetRunName(key);
            run->SetDateTime(m_startTime);
            run->SetType(CBaseRun::kTypeRace);
            run->SetFinishMethod(CBaseRun::kFinishIndividualOnLaps);
            run->SetRaceDistance(m_laps);
            run->SetMinimumLapTime(kMinimumLapTimeUs);
            // Added to the flags the new run already has, which stay set.
            run->SetFlags(run->GetFlags() | CBaseRun::kFlagFirstPassingIsLap |
                          CBaseRun::kFlagCopyGroupCompetitor);
            m_state = State::kWaitingForRun;
            // Forgets the previous heat's run, so that a Cancel during this wait does not detach
            // from it again.
            m_runId = CreatedRecordMatcher::kNoId;
            m_runTicket =
                m_matcher->Expect({CreatedRecordMatcher::Kind::Run, key, m_groupId, m_startTime});
            m_comm.CommitChanges(0, 0);
            m_matcher->Committed();
            return;
        }
        const CRun* run = m_comm.FindRun(runId);
        if (run != nullptr && (run->GetFlags() & CBaseRun::kFlagStopped) != 0) {
            // A finished heat keeps its competitors and results.
            m_skipped.push_back(key);
            ++m_nextHeat;
            continue;
        }
        WatchRun(runId);
        return;
    }
    Finish(State::kDone);
}

void FederationImport::WatchRun(uint32_t runId) {
    CRun* run = m_comm.FindRun(runId);
    if (run == nullptr) {
        // The run has gone: its heat is passed over and counted neither as imported nor as
        // skipped.
        ++m_nextHeat;
        NextHeat();
        return;
    }
    // Both must be set before Attach: OnCompetitorsChanged may run inside it and would ignore the
    // notification if the state or the run did not fit yet.
    m_runId = runId;
    m_state = State::kWaitingForCompetitors;
    // The notification comes at once when the list is open already, otherwise when it has loaded.
    CCompetitorsObserver::Attach(run);
}

void FederationImport::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                                            int64_t /*requestNumber*/) {
    CRun* run = m_comm.FindRun(m_runId);
    // Takes only the loaded or extended list of the run being watched; other kinds of change and
    // other runs are ignored.
    if (m_state != State::kWaitingForCompetitors || run == nullptr || subject != run ||
        (kind != kChangeReloaded && kind != kChangeAdded)) {
        return;
    }
    ImportHeat();
    CCompetitorsObserver::Detach(run);
    ++m_imported;
    ++m_nextHeat;
    // Comes last, because it may attach to the next run and re-enter this method before returning.
    // By then the counters and the detached run must be settled.
    NextHeat();
}

void FederationImport::ImportHeat() {
    // The ids are gathered first, so that nothing is deleted while the store's competitors are
    // still being walked.
    std::vector<uint32_t> old;
    for (CBaseCompetitor* c = m_comm.GetFirstCompetitor(m_runId); c != nullptr;
         c = m_comm.GetNextCompetitor(m_runId)) {
        old.push_back(c->GetId());
    }
    for (const uint32_t id : old) {
        m_comm.DeleteCompetitor(m_runId, id);
    }
    // The deletions are committed on their own, before the first new competitor is created.
    m_comm.CommitChanges(0, 0);
    for (const FederationFile::Line& line : m_file.GetHeats()[m_nextHeat].lines) {
        AddCompetitor(line);
    }
    m_comm.CommitChanges(0, 0);
}

void FederationImport::AddCompetitor(const FederationFile::Line& line) {
    CModifyCompetitor* competitor = m_comm.NewCompetitor(m_runId);
    if (competitor == nullptr) {
        return;
    }
    competitor->SetNumber(line.number);
    competitor->SetFirstName(line.firstName);
    competitor->SetLastName(line.lastName);
    for (size_t i = 0; i < line.texts.size(); ++i) {
        competitor->SetTextAt(i, line.texts[i]);
    }
    competitor->SetRegistration(line.registration);
    competitor->SetDriverRegistration(line.registration);
    // Both are 0 when the companion has no line for the number or could not be read; the
    // competitor is added all the same.
    const auto [first, second] = m_file.TranspondersOf(line.number);
    competitor->SetTransponderAt(0, first);
    competitor->SetTransponderAt(1, second);
}

void FederationImport::Finish(State state) {
    if (CRun* run = m_comm.FindRun(m_runId)) {
        CCompetitorsObserver::Detach(run);
    }
    // Set before the handler is called, so that GetState already tells it whether the import was
    // completed or cancelled.
    m_state = state;
    if (m_finished) {
        m_finished();
    }
}
