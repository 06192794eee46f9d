// The result table's road from the run's passings to laps: activation and release, new
// passings one by one, the full recalculation, the tick, the lap and passing subscribers and
// the operator's edits from a lap view.
#include "server/results/ResultTable.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/Clock.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/SafeFormat.h"
#include "core/foundation/SharedBlocks.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyRun.h"
#include "server/results/LapRow.h"
#include "server/results/PassingQueue.h"
#include "server/results/RecordClients.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTableCheckpoint.h"
#include "server/results/SectionResult.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <span>

namespace {

// The last piece of a whole lap list. The pieces' blocks are kept by the block pool for the
// next of their size when each has gone; once the last has gone (sent, or dropped with its
// link), the list is through and they go back to the system, so that a list sent once leaves
// the server's memory as it found it.
class CLastLapPiece final : public CMessage {
public:
    using CMessage::CMessage;
    // The size is set to zero first, so that this message's own block is already with the pool
    // when the pool's blocks are given back.
    ~CLastLapPiece() override {
        SetSize(0);
        GiveBackSharedBlocks();
    }
    CLastLapPiece(const CLastLapPiece&) = delete;
    CLastLapPiece& operator=(const CLastLapPiece&) = delete;
};

// Makes the pieces of a whole list of `rows`, the last one a CLastLapPiece; `args` are the
// message's id and address (or the request it answers).
template <typename... Args>
auto PieceMaker(std::span<const CLapRow* const> rows, Args... args) {
    // Rounds up: if a piece held 1000 rows, 2500 rows would give (2500 + 999) / 1000 = 3 pieces.
    // The count has to match the pieces the packer asks for, since the last one is recognised by
    // its number.
    const uint32_t pieces =
        (CLapRow::CountRows(rows) + RMLapRowPiece::kRows - 1) / RMLapRowPiece::kRows;
    // The lambda counts the pieces it has made and keeps its own copies of the arguments. That is
    // why a request, which must not be copied, is passed as a std::cref.
    return [pieces, made = uint32_t{0}, args...]() mutable -> std::unique_ptr<CMessage> {
        if (++made == pieces) {
            return std::make_unique<CLastLapPiece>(args...);
        }
        return std::make_unique<CMessage>(args...);
    };
}

constexpr uint8_t kCompetitorDeleted = 0x01;
constexpr uint8_t kPassingDeleted = 0x01;
constexpr uint8_t kPassingInvalid = 0x02;
constexpr uint8_t kPassingAccepted = 0x40;
constexpr uint32_t kFlagWordMask = 0x00FF0000;
constexpr uint32_t kFlagAndFinishBits = 0x3F;
// The same bit belongs to the finish kind in a flag record, so it is written only for passings
// that are not flags.
constexpr uint32_t kCalculatedPit = 0x08;
// The periodic steps that need not run on every tick run on every fifth.
constexpr uint8_t kTicksPerSlowStep = 5;
// Delays of a forced recalculation, in ticks.
constexpr int32_t kNextTick = 1;
// Tick counts this down and recalculates on the fourth tick. A further late passing sets it back
// to four, so a burst of them ends in one recalculation.
constexpr int32_t kOutOfSequenceDelay = 4;
constexpr uint8_t kLogLevel = 100;
// Passings after its saved point that a recalculation may resume over.
constexpr size_t kMostPassingsAfterCheckpoint = 65536;

bool IsPhotocellKind(uint32_t kind) {
    return kind == CLapRow::kKindPhotocell1 || kind == CLapRow::kKindPhotocell2 ||
           kind == CLapRow::kKindCamera;
}

uint32_t KindOf(const CBasePassing& passing) {
    return passing.GetPassingType();
}

int64_t Now() {
    return CClock::Current().GetClockTimeUs();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Activation and release

bool CResultTable::IsWatched() const {
    // Observers, lap subscribers and passing subscribers each count. Release keeps the results
    // while this holds, and Recalculate does nothing without it.
    return CResultsSubject::GetObserverCount() > 0 ||
           (m_lapSubscribers != nullptr && m_lapSubscribers->HasClients()) ||
           (m_passingSubscribers != nullptr && m_passingSubscribers->HasClients());
}

bool CResultTable::HasListUsers() const {
    return m_active || CRMRun::HasListUsers();
}

// Brings the table to life for its first user and is harmless to call again. It fails, changing
// nothing but the links, when the event or the track cannot be found. The results themselves come
// later, when the requested passings arrive and Notify reaches OnPassingsReloaded.
bool CResultTable::Activate() {
    if (GetEvent() == nullptr || GetTrack() == nullptr) {
        ResolveLinks();
    }
    if (GetEvent() == nullptr || GetTrack() == nullptr) {
        return false;
    }
    if (m_active) {
        return true;
    }
    // Set before UpdateSubscription, because HasListUsers answers from it. m_initializing stays 1
    // until the passings are in; meanwhile requests are recorded but not answered.
    m_active = true;
    m_initializing = 1;
    // Opens the run's competitors unless a console holds them open already; they arrive as
    // additions and get their rows then.
    UpdateSubscription();
    // Competitors that were already open bring no addition, so their rows are made here.
    if (CCompetitorContainer* competitors = GetCompetitors()) {
        auto& held = competitors->GetCompetitors();
        for (CBaseCompetitor* c = held.GetFirst(); c != nullptr; c = held.GetNext()) {
            CreateRow(c);
        }
    }
    RequestPassings();
    CopyFinishSettings();
    // A run read with the full data set at start is never "modified", yet its schemes count.
    LoadPointsSchemes();
    m_forcedRecalculationCountdown = 0;
    return true;
}

// Does nothing while someone still watches, so callers may use it after each departure. The
// results are dropped whole, and the next Activate builds them anew.
void CResultTable::Release() {
    if (!m_active || IsWatched()) {
        return;
    }
    m_active = false;
    UpdateSubscription();
    RefreshPassings();
    ClearResults();
    m_forcedRecalculationCountdown = 0;
    m_initializing = 0;
}

// The table is activated first. When that fails, the observer is not attached.
void CResultTable::Attach(CResultsObserver* observer) {
    if (observer == nullptr || !Activate()) {
        return;
    }
    CRMRun::Attach(observer);
}

void CResultTable::Detach(CResultsObserver* observer) {
    // The observer has to leave before Release, which would otherwise still count it as watching.
    CRMRun::Detach(observer);
    Release();
}

void CResultTable::DropSubscriber(uint16_t module, uint32_t process, ComputerId computer) {
    bool dropped = false;
    // The same client may be on both lists, so both are searched before the table decides whether
    // it can be released.
    for (CRecordClients* clients : {m_lapSubscribers.get(), m_passingSubscribers.get()}) {
        if (clients != nullptr && clients->Remove(module, process, computer)) {
            dropped = true;
        }
    }
    if (dropped) {
        Release();
    }
}

// ---------------------------------------------------------------------------------------------
// Competitors and the run record

void CResultTable::OnCompetitorsAdded(int64_t requestNumber) {
    // What the saved point of the last recalculation was calculated with has changed.
    m_checkpoint.reset();
    CRMRun::OnCompetitorsAdded(requestNumber);
    CCompetitorContainer* competitors = GetCompetitors();
    if (!m_active || competitors == nullptr) {
        return;
    }
    auto& changed = competitors->GetChanged();
    for (size_t i = 0; i < changed.GetCount(); ++i) {
        CreateRow(changed.GetAt(i));
    }
    // While the table is still initialising, the new rows are announced with the reload that
    // follows the passings.
    if (m_initializing == 0) {
        NotifyChangedRows(kChangeAdded);
    }
}

void CResultTable::OnCompetitorsModified(int64_t requestNumber) {
    // What the saved point of the last recalculation was calculated with has changed.
    m_checkpoint.reset();
    CRMRun::OnCompetitorsModified(requestNumber);
    CCompetitorContainer* competitors = GetCompetitors();
    if (!m_active || competitors == nullptr) {
        return;
    }
    auto& changed = competitors->GetChanged();
    for (size_t i = 0; i < changed.GetCount(); ++i) {
        const CBaseCompetitor* competitor = changed.GetAt(i);
        CResultRow* row = FindRow(competitor->GetId());
        if (row == nullptr) {
            // A row without class lists stands in no order. If its competitor is not, or no
            // longer, marked deleted, it goes back into the lists here.
            row = CreateRow(competitor);
        } else if (row->GetClassRaceRows() == nullptr &&
                   (competitor->GetHidden() & kCompetitorDeleted) == 0) {
            AddRowToLists(row);
        }
        MarkChanged(row);
    }
    // The edit may change how earlier passings count, so marking the row is not enough and the
    // results are worked out again.
    ScheduleRecalculation();
}

void CResultTable::OnCompetitorsRemoved(int64_t requestNumber) {
    // What the saved point of the last recalculation was calculated with has changed.
    m_checkpoint.reset();
    CRMRun::OnCompetitorsRemoved(requestNumber);
    CCompetitorContainer* competitors = GetCompetitors();
    if (!m_active || competitors == nullptr) {
        return;
    }
    // The list of changed rows is borrowed below to show the observers the removed ones, so older
    // entries must be out of it.
    ClearChangedRows();
    // RemoveRow hands over ownership. The rows live in this vector until the observers have read
    // them and the table's pointers to their laps are gone.
    std::vector<std::unique_ptr<CResultRow>> removed;
    auto& gone = competitors->GetRemoved();
    for (size_t i = 0; i < gone.GetCount(); ++i) {
        if (std::unique_ptr<CResultRow> row = RemoveRow(gone.GetAt(i))) {
            removed.push_back(std::move(row));
        }
    }
    if (removed.empty()) {
        return;
    }
    // The observers read the removed rows during the call; the rows' laps leave the lap list
    // before they are deleted.
    for (const auto& row : removed) {
        m_changedRows.push_back(row.get());
    }
    CResultsSubject::Notify(kChangeRemoved, 0);
    m_changedRows.clear();
    // Laps of the removed rows that the others time from (the lap that started the clock)
    // would dangle until the recalculation: then it runs at once.
    bool referenceGone = false;
    for (const auto& [id, row] : m_resultRows) {
        const CLapRow* reference = row->GetReferenceLap();
        for (const auto& goneRow : removed) {
            referenceGone = referenceGone ||
                            (reference != nullptr && reference->GetResultRow() == goneRow.get());
        }
    }
    for (const auto& row : removed) {
        const CResultRow* removedRow = row.get();
        const auto ofRow = [removedRow](const CLapRow* lap) {
            return lap->GetResultRow() == removedRow;
        };
        m_lapRows.erase(std::remove_if(m_lapRows.begin(), m_lapRows.end(), ofRow), m_lapRows.end());
        m_newLaps.erase(std::remove_if(m_newLaps.begin(), m_newLaps.end(), ofRow), m_newLaps.end());
        m_leaderLapRows.erase(std::remove_if(m_leaderLapRows.begin(), m_leaderLapRows.end(), ofRow),
                              m_leaderLapRows.end());
        // The place stays empty here; the recalculation that follows finds the best among the
        // remaining competitors.
        for (CSectionResult*& best : m_bestSections) {
            if (best != nullptr &&
                best->GetCompetitorId() == static_cast<uint32_t>(removedRow->GetCompetitorId())) {
                best = nullptr;
            }
        }
        if (m_clockRow != nullptr && m_clockRow->GetResultRow() == removedRow) {
            m_clockRow = nullptr;
        }
        if (m_startRow != nullptr && m_startRow->GetResultRow() == removedRow) {
            m_startRow = nullptr;
        }
    }
    // The passing queue may hold the removed rows' laps: it starts again with the
    // recalculation.
    m_passingQueue.reset();
    // The rows and their laps are deleted here, after the lists above have let go of them and
    // before a recalculation can run.
    removed.clear();
    if (referenceGone) {
        Recalculate(true);
    } else {
        ScheduleRecalculation();
    }
}

void CResultTable::OnModified(int64_t requestNumber) {
    // What the saved point of the last recalculation was calculated with has changed.
    m_checkpoint.reset();
    CRMRun::OnModified(requestNumber);
    // The finish method, race time or distance may have changed, so an automatic finish target in
    // progress is taken from the record again.
    CopyFinishSettings();
    CResultsSubject::Notify4(kChangeModified, requestNumber);
    LoadPointsSchemes();
}

// ---------------------------------------------------------------------------------------------
// Passings

void CResultTable::Notify(int32_t kind, CObjectVector<CBasePassing>* passings,
                          int64_t requestNumber) {
    // The table works the change into its results before the passing observers are told, so what
    // they read from it already includes the change. A table that is not active just passes the
    // news on.
    if (m_active) {
        if (kind == kChangeReloaded) {
            OnPassingsReloaded();
        } else if (kind == kChangeAdded && passings != nullptr) {
            AddPassings(*passings);
        } else if (kind == kChangeModified && passings != nullptr) {
            OnPassingsModified(*passings);
        }
    }
    CPassingsSubject::Notify(kind, passings, requestNumber);
}

// Takes new passings one by one. The changed rows are announced after each passing, while new
// laps, points, unrelated transponders and the passings themselves go out once for the whole
// batch.
void CResultTable::AddPassings(CObjectVector<CBasePassing>& passings) {
    for (size_t i = 0; i < passings.GetCount(); ++i) {
        const CBasePassing* passing = passings.GetAt(i);
        if (m_checkpoint != nullptr) {
            if (m_checkpointTail.size() >= kMostPassingsAfterCheckpoint) {
                // A resume from so far back would cost about what a recalculation from the
                // start costs; the run keeps no list of every passing since.
                m_checkpoint.reset();
                m_checkpointTail = {};
            } else {
                // A resumed recalculation has to take the passings that arrived after the saved
                // point, so they are noted here even when they make no lap.
                m_checkpointTail.push_back(passing);
            }
        }
        CLapRow* lap = ProcessPassing(*passing);
        // No new lap does not mean no change: the passing may have been merged into a lap, ended a
        // section or moved a row's pit state.
        if (lap == nullptr) {
            NotifyChangedRows(kChangeModified);
            continue;
        }
        CheckOutOfSequence(*passing);
        SendLap(*lap);
        // A forced recalculation is due within a few ticks and sends the whole picture, so the
        // intermediate state of the rows is not announced.
        if (m_forcedRecalculationCountdown > 0) {
            continue;
        }
        NotifyChangedRows(kChangeModified);
        SendQueueChanges();
    }
    // Points are looked at only when the batch brought laps, after the observers have heard of
    // them.
    if (!m_newLaps.empty()) {
        NotifyNewLaps(kChangeAdded);
        AwardPoints();
    }
    if (!m_changedUnrelated.empty()) {
        NotifyUnrelated(kChangeModified);
    }
    SendPassings(DM_AddPassings, &passings);
}

// Turns one passing into a row of the lap list, or null when it makes none. New passings and the
// replay of Recalculate both come through here, which is why their results agree; m_recalculating
// holds back what is meant for live passings. Flags, passings without a competitor and
// competitors' laps take separate branches.
CLapRow* CResultTable::ProcessPassing(const CBasePassing& passing) {
    // The flag in force is brought up to date first, since the flag word read next is stamped on
    // the lap.
    AdvanceCurrentFlag();
    const uint32_t flagWord = GetCurrentFlagWord();
    const uint32_t kind = KindOf(passing);
    CLapRow* lap = nullptr;
    if (kind == CLapRow::kKindFlag) {
        const CLapRow* startBefore = m_startRow;
        lap = AddFlagRow(passing);
        if (lap != nullptr) {
            lap->SetLeaderLaps(m_leaderLaps);
            m_lapRows.push_back(lap);
            // Only the flag that has just started the clock gives the competitors their start. A
            // later green flag finds a start row already set.
            if (m_startRow == lap && startBefore == nullptr &&
                (GetFlags() & CBaseRun::kFlagFirstLapFromGreen) != 0) {
                StartAtGreenFlag(passing, *lap);
            }
        }
    } else if (kind != CLapRow::kKindDecoder &&
               passing.GetCompetitorId() == CBasePassing::kNoCompetitor) {
        // A row for a passing that belongs to no competitor. m_looseLapRows owns it and the lap
        // list merely points at it.
        auto loose = std::make_unique<CLapRow>(nullptr, -1, this, GetRuleTable());
        if (IsPhotocellKind(kind)) {
            loose->InitFromPhotocellPassing(passing, flagWord);
        } else {
            loose->InitFromPassing(passing, nullptr, flagWord, m_clockRow);
        }
        loose->SetLeaderLaps(m_leaderLaps);
        lap = loose.get();
        m_looseLapRows.push_back(std::move(loose));
        m_lapRows.push_back(lap);
        if (IsPhotocellKind(kind) && m_passingQueue != nullptr) {
            m_passingQueue->Add(lap, true);
        }
    } else {
        lap = BuildLap(passing, passing.GetCompetitorId(), flagWord);
        if (lap != nullptr) {
            if (kind == CLapRow::kKindDecoder) {
                // Decoder laps and photocell rows both go through the queue. The second argument
                // tells it which of the two it gets.
                if (m_passingQueue != nullptr) {
                    m_passingQueue->Add(lap, false);
                }
                // Replayed laps are not new to anyone, so a recalculation does not add them to the
                // list the observers read as new.
                if (m_recalculating == 0) {
                    m_newLaps.push_back(lap);
                }
            }
            m_lapRows.push_back(lap);
        }
    }
    if (m_recalculating != 0 && lap != nullptr && !IsPhotocellKind(kind)) {
        // After the replay the newest replayed time is the one a late passing is tested
        // against, so that a late passing right after a recalculation is still caught.
        m_lastPassingTime = std::max(m_lastPassingTime, passing.GetTimeOfDay());
    }
    return lap;
}

// Books a passing on a competitor's row and brings clock, leader count and race order up to date.
// It returns null when the decoder's timeline is ignored, when the passing is merged into a lap,
// or when it completes no lap; for an unknown competitor RecordUnrelated decides. The caller puts
// a returned lap into the lap list.
CLapRow* CResultTable::BuildLap(const CBasePassing& passing, uint32_t competitorId,
                                uint32_t flagWord) {
    if (KindOf(passing) == CLapRow::kKindDecoder && IsTimelineIgnored(passing.GetTimelineId())) {
        return nullptr;
    }
    CResultRow* row = FindRow(competitorId);
    if (row == nullptr) {
        return RecordUnrelated(passing, flagWord);
    }
    CLapRow* lap = nullptr;
    // A flag record handed to every competitor (lap time from green) stands for a crossing of
    // the line: it carries no timeline of its own.
    const CBaseTimeline* timeline = KindOf(passing) == CLapRow::kKindFlag
                                        ? FirstLapCounter()
                                        : FindTrackTimeline(passing.GetTimelineId());
    if (timeline != nullptr) {
        bool merged = false;
        std::vector<CSectionResult*> sections;
        lap = row->AddPassing(passing, *timeline, flagWord, merged, &sections);
        // A merged passing changed a lap that is already in the list, so no row is added.
        // AddPassings gets null for it and skips its own sequence check and sending, which is why
        // both are done here.
        if (merged) {
            if (m_recalculating == 0) {
                CheckOutOfSequence(passing);
                if (const CLapRow* last = row->GetCurrentLap()) {
                    const CLapRow* const changed[] = {last};
                    SendLapList(RM_LapRowsChanged, changed);
                }
            }
            MarkChanged(row);
            return nullptr;
        }
        // This stands before the test for a lap because a passing at a split can end a section
        // without completing a lap.
        UpdateSectionBests(sections);
    }
    if (lap == nullptr) {
        MarkChanged(row);
        if (GetType() != CBaseRun::kTypeRace && row->IsAtPitOut() &&
            row->GetClassRaceRows() != nullptr) {
            RepositionRow(row, m_bestLapOrder, CResultRow::kOverallBestLap, false,
                          &CompareBestLapOrder);
        }
        return nullptr;
    }
    // In a run that starts neither on a flag nor staggered, the first lap with the elapsed rule
    // starts the clock for everyone.
    if (m_clockRow == nullptr &&
        (GetFlags() & (CBaseRun::kFlagStartOnFlag | CBaseRun::kFlagStartStaggered)) == 0 &&
        lap->HasRule(CLapRow::kRuleElapsed)) {
        StartClock(lap);
    }
    // Only the first lap to reach a new number gets in here. With the leader count at 7, the first
    // lap 8 raises it to 8 and a second competitor's lap 8 does not. The leader's laps therefore
    // stand in rising order, which SetTimeTarget relies on when it walks them from the end.
    if (lap->GetLapNumber() > m_leaderLaps) {
        m_leaderLapRows.push_back(lap);
        m_leaderLaps = static_cast<uint16_t>(lap->GetLapNumber());
        row->SetLapsLed(row->GetLapsLed() + 1);
        CountFlagLap();
    }
    lap->SetLeaderLaps(m_leaderLaps);
    row->SetLeaderLaps(m_leaderLaps);
    const CBaseCompetitor* competitor = row->GetCompetitor();
    const bool competitorDeleted =
        competitor != nullptr && (competitor->GetHidden() & kCompetitorDeleted) != 0;
    // A deleted passing keeps its row in the lap list, so that it can be shown and restored, but
    // it must not move the competitor. The same goes for a deleted competitor.
    if ((passing.GetBits() & kPassingDeleted) == 0 && !competitorDeleted) {
        RepositionAfterLap(row);
    }
    MarkChanged(row);
    return lap;
}

// Takes the first one in the track's own order. Without a track or a lap counter it returns null,
// and BuildLap then makes no lap from the flag.
const CBaseTimeline* CResultTable::FirstLapCounter() const {
    CBaseTrack* track = GetTrack();
    if (track == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
        const CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
        if (timeline != nullptr && (timeline->GetFlags() & CBaseTimeline::kLapCounter) != 0) {
            return timeline;
        }
    }
    return nullptr;
}

// Gives each known competitor a lap at the time of the green flag, so that the first lap is timed
// from it. The laps follow the flag's own row in the lap list and carry that flag's word.
void CResultTable::StartAtGreenFlag(const CBasePassing& passing, const CLapRow& flagRow) {
    const uint32_t flagWord = flagRow.GetFlags() & kFlagWordMask;
    // The ids are collected first, so that nothing BuildLap does to the rows can disturb the walk.
    std::vector<uint32_t> ids;
    ids.reserve(m_resultRows.size());
    for (const auto& [id, row] : m_resultRows) {
        ids.push_back(id);
    }
    for (const uint32_t id : ids) {
        if (CLapRow* lap = BuildLap(passing, id, flagWord)) {
            m_lapRows.push_back(lap);
        }
    }
}

// Keeps the run's best result for each section and the markers that go with it. The pointers refer
// to results held by the rows, so they are dropped when rows are reset or removed.
void CResultTable::UpdateSectionBests(const std::vector<CSectionResult*>& sections) {
    for (CSectionResult* result : sections) {
        // The size of the list serves as not found, so a result of a section the list has no place
        // for is skipped below.
        size_t index = m_bestSections.size();
        for (size_t i = 0; i < GetSectionCount(); ++i) {
            if (GetSectionAt(i) == result->GetSection()) {
                index = i;
                break;
            }
        }
        if (index >= m_bestSections.size()) {
            continue;
        }
        CSectionResult*& best = m_bestSections[index];
        if (best != nullptr && result->GetSectionTime() >= best->GetSectionTime()) {
            continue;  // an equal time keeps the one that came first
        }
        // The previous holder falls back to a personal best. Its row is marked as changed too,
        // since its marker changes through another competitor's passing.
        if (best != nullptr) {
            best->SetMarker(CSectionResult::kMarkerPersonalBest);
            if (CResultRow* holder = FindRow(best->GetCompetitorId())) {
                MarkChanged(holder);
            }
        }
        result->SetMarker(CSectionResult::kMarkerRunBest);
        best = result;
    }
}

// Keeps one record per transponder that has no result row, and counts its passings. The records
// are allocated singly, so the pointers in m_changedUnrelated stay good while the map grows.
CLapRow* CResultTable::RecordUnrelated(const CBasePassing& passing, uint32_t flagWord) {
    const uint32_t transponder = passing.GetTransponder();
    auto& slot = m_unrelatedTransponders[transponder];
    if (slot == nullptr) {
        slot = std::make_unique<CUnrelatedTx>();
        slot->transponder = transponder;
    }
    CUnrelatedTx& record = *slot;
    // A record stands in the changed list once however many passings come. The count is tested
    // first, so a new transponder costs no search.
    const bool alreadyChanged =
        record.passingCount > 0 && std::find(m_changedUnrelated.begin(), m_changedUnrelated.end(),
                                             &record) != m_changedUnrelated.end();
    record.lastPassingTime = passing.GetTimeOfDay();
    ++record.passingCount;
    record.lastTimelineId = static_cast<int32_t>(passing.GetTimelineId());
    if (m_recalculating == 0 && !alreadyChanged) {
        m_changedUnrelated.push_back(&record);
    }
    const CBaseTimeline* timeline = FindTrackTimeline(passing.GetTimelineId());
    // The record is updated for a passing on any timeline, but only a lap counter makes a lap row.
    // m_unknownLaps owns that row, as there is no result row to hold it.
    if (timeline == nullptr || (timeline->GetFlags() & CBaseTimeline::kLapCounter) == 0) {
        return nullptr;
    }
    auto lap = std::make_unique<CLapRow>(nullptr, -1, this, GetRuleTable());
    lap->InitFromPassing(passing, nullptr, flagWord, m_clockRow);
    lap->SetLeaderLaps(m_leaderLaps);
    CLapRow* made = lap.get();
    m_unknownLaps.push_back(std::move(lap));
    return made;
}

const CSectionResult* CResultTable::GetBestSection(size_t index) const {
    return index < m_bestSections.size() ? m_bestSections[index] : nullptr;
}

// Compares a live passing with the one before it. After a passing at 12:00:05, one at 12:00:03
// schedules a recalculation, while another at 12:00:05 counts as in sequence. Photocell passings
// are left out, so they neither trigger it nor move the last time.
void CResultTable::CheckOutOfSequence(const CBasePassing& passing) {
    if (m_recalculating != 0 || IsPhotocellKind(KindOf(passing))) {
        return;
    }
    const int64_t time = passing.GetTimeOfDay();
    if (m_lastPassingTime > time) {
        m_forcedRecalculationCountdown = kOutOfSequenceDelay;
        // A late passing leaves the older ones unchanged, so Tick may let the recalculation try
        // the saved point.
        m_resumable = true;
        const CFormatArg args[] = {passing.GetId()};
        Log("outofsequence", kLogLevel,
            SafeFormat("Out-of-sequence detected [%u]: triggering recalculate", args));
    }
    m_lastPassingTime = time;
}

void CResultTable::OnPassingsModified(CObjectVector<CBasePassing>& passings) {
    if (passings.GetCount() == 0) {
        return;
    }
    const CFormatArg args[] = {passings.GetAt(0)->GetId()};
    Log("modifypassings", kLogLevel,
        SafeFormat("Passing(s) modified [%u]: triggering recalculate", args));
    // Recalculate clears this again when it runs. If it returns at once because nobody watches,
    // the request stays for a later tick.
    m_forcedRecalculationCountdown = kNextTick;
    m_resumable = false;
    // The modified passing may be older than the saved point, whose state would then still hold
    // its former values.
    m_checkpoint.reset();
    Recalculate(true);
    SendPassings(DM_ModifyPassings, &passings);
}

void CResultTable::OnPassingsReloaded() {
    m_initializing = 0;
    // Runs without notices, because a second run may follow and the users should see one result.
    Recalculate(false);
    bool correctedBestLap = false;
    for (const auto& [id, row] : m_resultRows) {
        const CBaseCompetitor* competitor = row->GetCompetitor();
        if (competitor != nullptr && competitor->GetCorrectionBestLapTime() != 0) {
            correctedBestLap = true;
            break;
        }
    }
    if (correctedBestLap) {
        Recalculate(false);
    }
    NotifyChangedRows(kChangeReloaded);
    NotifyNewLaps(kChangeReloaded);
    NotifyUnrelated(kChangeReloaded);
    // Consoles that subscribed while the table was initialising got no answer then; this and the
    // sections and passings below are what they have been waiting for.
    SendLapList(RM_LapRows, AllLapRows());
    if (m_lapSubscribers != nullptr && m_lapSubscribers->HasClients()) {
        CMessage message(RM_SectionResults, 0, 0, ComputerId{});
        WriteRowSections(message);
        m_lapSubscribers->SendToClients(message);
    }
    SendPassings(DM_GetPassings, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Recalculation

void CResultTable::Recalculate(bool notify, bool resume) {
    // Works out the results again by replaying the passings in time order, either from the start
    // or from the saved point. After the replay come the steps that need all rows: gaps, corrected
    // positions, timed states and classification. With notify the users then get the whole lists.
    if (!IsWatched()) {
        return;
    }
    m_recalculating = 1;
    // The run walks its passings in id order; a stable sort by time of day keeps passings of
    // the same time in id order, so that a replay always gives the same result.
    PassingOrder passings;
    // Counts the passings already contained in the table's state. A resume starts it at the saved
    // count, and it is stored with the next saved point.
    size_t taken = 0;
    const bool resumed = resume && ResumeFromCheckpoint(passings, taken);
    if (resumed) {
        ++m_resumedRecalculations;
    } else {
        ResetResults(true);
    }
    const CBaseTrack* track = GetTrack();
    // The queue starts empty in both cases and must exist before the replay, which feeds laps into
    // it. Without a track both times are zero.
    m_passingQueue =
        std::make_unique<CPassingQueue>(track != nullptr ? track->GetPhotocellTimeout() : 0,
                                        track != nullptr ? track->GetPhotocellSeparation() : 0);
    m_passingQueue->Fill();
    if (!resumed) {
        RebuildLists();
        passings.reserve(GetPassingCount());
        // A passing makes a lap row at most, but for a few flag rows.
        m_lapRows.reserve(GetPassingCount());
        for (CBasePassing* p = GetFirstPassing(); p != nullptr; p = GetNextPassing()) {
            passings.push_back(p);
        }
    }
    if (resumed) {
        // The saved passings and those added since, in the order the run walks them (by id)
        // within each time, as the sort of all the run's passings leaves them.
        std::sort(passings.begin(), passings.end(),
                  [](const CBasePassing* a, const CBasePassing* b) {
                      return a->GetTimeOfDay() != b->GetTimeOfDay()
                                 ? a->GetTimeOfDay() < b->GetTimeOfDay()
                                 : a->GetId() < b->GetId();
                  });
    } else {
        const auto earlier = [](const CBasePassing* a, const CBasePassing* b) {
            return a->GetTimeOfDay() < b->GetTimeOfDay();
        };
        // Ids mostly follow the times: the walk in id order is then the sort's result.
        if (!std::is_sorted(passings.begin(), passings.end(), earlier)) {
            std::stable_sort(passings.begin(), passings.end(), earlier);
        }
    }
    // The next recalculation may resume before the newest passings, at the first passing of
    // a time of its own.
    size_t savePoint = passings.size();
    // With 1000 passings and 200 to resume over, the point lies before index 800; with 200 or
    // fewer it lies at the start. A negative setting switches saving off, and savePoint then stays
    // at the end.
    if (m_resumePassings >= 0) {
        savePoint = passings.size() > static_cast<size_t>(m_resumePassings)
                        ? passings.size() - static_cast<size_t>(m_resumePassings)
                        : 0;
        // Passings of one time must not be split by the point, since another of that time could
        // still arrive with a lower id. If indexes 799 and 800 share a time, the point moves to
        // 801.
        while (savePoint > 0 && savePoint < passings.size() &&
               passings[savePoint - 1]->GetTimeOfDay() == passings[savePoint]->GetTimeOfDay()) {
            ++savePoint;
        }
    }
    for (size_t i = 0; i < passings.size(); ++i) {
        // Saved before this passing is taken, so the state holds the older ones and nothing of
        // this time.
        if (i == savePoint) {
            SaveCheckpoint(passings[i]->GetTimeOfDay(), taken);
        }
        ProcessPassing(*passings[i]);
        ++taken;
    }
    // The loop above saves nothing when the point is at the end. The saved time is then one
    // microsecond past the newest passing, because the point covers what is older than its time.
    // An empty run uses the smallest time, so that any later passing counts as newer.
    if (m_resumePassings >= 0 && savePoint == passings.size() &&
        (passings.empty() || passings.back()->GetTimeOfDay() != kNoTime)) {
        // After the newest passing: a later one may start from here.
        SaveCheckpoint(passings.empty() ? std::numeric_limits<int64_t>::min()
                                        : passings.back()->GetTimeOfDay() + 1,
                       taken);
    }
    m_checkpointTail.clear();
    // The tail holds the passings from the saved point on. AddPassings extends it until the next
    // recalculation.
    if (m_checkpoint != nullptr && savePoint < passings.size()) {
        m_checkpointTail.assign(passings.begin() + static_cast<std::ptrdiff_t>(savePoint),
                                passings.end());
    }
    m_lastRecalculatedPassings = passings.size();

    if (GetType() != CBaseRun::kTypeRace) {
        for (const auto& [id, row] : m_resultRows) {
            row->CloseFigures();
        }
    }
    UpdateAllGaps();
    ApplyCorrectionPositions();
    UpdateTimedRowStates();
    Classify();
    // The flush settles what the queue still holds. Its change list is dropped, since the replayed
    // laps are not reported one by one.
    m_passingQueue->Flush();
    m_passingQueue->GetChanged().RemoveAll();
    m_recalculating = 0;
    // Live messages were switched off for the replay. They come back here, and the rows are marked
    // once the table is out of its recalculating state.
    for (CResultRow* row : m_raceOrder) {
        row->SetLiveMessagesOff(false);
        MarkChanged(row);
    }
    if (notify) {
        SendLapList(RM_LapRowsUpdate, AllLapRows());
        // Every row may have changed, moved or gone: the views replace their whole set.
        NotifyChangedRows(kChangeReloaded);
        NotifyNewLaps(kChangeReloaded);
        NotifyUnrelated(kChangeReloaded);
    }
    AwardPoints();
    // This run already covers what a pending forced recalculation was scheduled for, so the
    // countdown is cancelled.
    m_forcedRecalculationCountdown = 0;
    m_resumable = false;
}

// Puts the table back to its state before the first passing but keeps the result rows, whose
// competitors stay. Recalculate passes true to get one empty best place per section; a release
// passes false and keeps none.
void CResultTable::ResetResults(bool resize) {
    m_checkpoint.reset();
    m_checkpointTail.clear();
    ResetFlags();
    m_leader = nullptr;
    m_recordedLeader = nullptr;
    m_leaderLaps = 0;
    // A reset also restarts the wait for the periodic steps, so they next run a full five ticks
    // later.
    m_tickCounter = kTicksPerSlowStep;
    m_lastPassingTime = 0;
    m_classificationThreshold = kNoTime;
    // The lists that point at laps go before the rows delete their laps.
    m_lapRows.clear();
    m_newLaps.clear();
    m_leaderLapRows.clear();
    m_bestSections.clear();
    if (m_passingQueue != nullptr) {
        m_passingQueue.reset();
    }
    for (const auto& [id, row] : m_resultRows) {
        row->Reset();
        row->SetLiveMessagesOff(true);
    }
    m_raceOrder.clear();
    m_bestLapOrder.clear();
    m_correctedRaceOrder.clear();
    // The rows hold pointers to the class lists, so these are taken away before the lists go.
    for (const auto& [id, row] : m_resultRows) {
        row->SetClassRows(nullptr, nullptr);
    }
    m_classRaceLists.clear();
    m_classBestLapLists.clear();
    m_classNumbers.clear();
    m_leaderHistory.clear();
    // The loose and unknown laps are deleted only now, long after the lap list stopped pointing at
    // them.
    m_looseLapRows.clear();
    m_unknownLaps.clear();
    m_changedUnrelated.clear();
    m_unrelatedTransponders.clear();
    if (resize) {
        m_bestSections.assign(GetSectionCount(), nullptr);
    }
}

// Unlike ResetResults this deletes the rows as well. The lists of laps and rows are emptied before
// the rows they point into, and ResetResults then clears what is left.
void CResultTable::ClearResults() {
    ClearChangedRows();
    ClearRowsWithNewGaps();
    m_lapRows.clear();
    m_newLaps.clear();
    m_leaderLapRows.clear();
    m_bestSections.clear();
    m_passingQueue.reset();
    m_raceOrder.clear();
    m_bestLapOrder.clear();
    m_correctedRaceOrder.clear();
    m_leader = nullptr;
    m_recordedLeader = nullptr;
    m_leaderHistory.clear();
    ResetFlags();
    m_resultRows.clear();
    // The index leads to the rows just deleted and has to go with them.
    m_rowIndex.Clear();
    ResetResults(false);
}

// The periodic work of a table with observers or lap subscribers; passing subscribers alone do not
// need it. A due recalculation comes first, so the flag, finish and queue steps below work on its
// results.
void CResultTable::Tick() {
    if (CResultsSubject::GetObserverCount() == 0 &&
        (m_lapSubscribers == nullptr || !m_lapSubscribers->HasClients())) {
        return;
    }
    if (m_forcedRecalculationCountdown > 0) {
        // The value is tested before it is lowered: a countdown of 4 passes through 4, 3, 2 and
        // runs on the tick that finds 1.
        if (m_forcedRecalculationCountdown-- == 1) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%X", GetId());
            Log("recalculateforced", kLogLevel,
                "Recalculate forced on '" + GetRunName() + "' [" + id + "]");
            Recalculate(true, m_resumable);
        }
    }
    // A flag dated ahead comes into force here even when no passing arrives.
    AdvanceCurrentFlag();
    CheckAutoFinish(m_lapRows, m_leaderLapRows);
    if (m_passingQueue != nullptr) {
        // Rows the queue changes as time passes are taken out and sent, without waiting for
        // another passing.
        m_passingQueue->TakeOut();
        SendQueueChanges();
    }
    if (--m_tickCounter == 0) {
        UpdatePracticeRows();
        UpdateTimedRowStates();
        Classify();
        m_tickCounter = kTicksPerSlowStep;
    }
    // Rows whose gap or state moved are turned into changed rows here, so that one notice covers
    // everything this tick altered.
    for (CResultRow* row : m_rowsWithNewGaps) {
        MarkChanged(row);
    }
    ClearRowsWithNewGaps();
    NotifyChangedRows(kChangeModified);
}

void CResultTable::UpdateTimedRowStates() {
    // Read once, so that all rows are judged at the same moment.
    const int64_t now = Now();
    for (const auto& [id, row] : m_resultRows) {
        if (row->UpdateTimedState(now)) {
            MarkNewGaps(row.get());
        }
    }
}

// A race has no practice states, so its rows are left alone.
void CResultTable::UpdatePracticeRows() {
    if (GetType() == CBaseRun::kTypeRace) {
        return;
    }
    for (const auto& [id, row] : m_resultRows) {
        if (row->UpdatePracticeState()) {
            MarkNewGaps(row.get());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Observers and subscribers

void CResultTable::NotifyChangedRows(int32_t kind) {
    // A new flag changes what the run shows (its flag, its flag times) even when no row
    // changed with it.
    if (m_changedRows.empty() && !m_flagAdvanced && kind != kChangeReloaded) {
        return;
    }
    if (kind == kChangeReloaded) {
        ++m_reloadNotices;
    }
    // The observers read the changed rows during this call; the list may be cleared only after it.
    // The same pattern holds for new laps and unrelated transponders below.
    CResultsSubject::Notify(kind, 0);
    ClearChangedRows();
    m_flagAdvanced = false;
}

void CResultTable::NotifyNewLaps(int32_t kind) {
    CResultsSubject::Notify2(kind, 0);
    m_newLaps.clear();
}

void CResultTable::NotifyUnrelated(int32_t kind) {
    CResultsSubject::Notify3(kind, 0);
    m_changedUnrelated.clear();
}

std::span<const CLapRow* const> CResultTable::AllLapRows() const {
    // The table's own list, read-only: a million rows' pointers are not copied to be packed.
    const CLapRow* const* rows = m_lapRows.data();
    // The view is good only until m_lapRows next changes, so callers use it at once and do not
    // keep it.
    return {rows, m_lapRows.size()};
}

void CResultTable::SendLapList(uint16_t id, std::span<const CLapRow* const> rows) {
    if (m_lapSubscribers == nullptr || !m_lapSubscribers->HasClients()) {
        return;
    }
    // A long run's whole list goes in pieces, each as soon as it is written: the link sends
    // it, and the console reads it, while the next is written.
    if (id == RM_LapRows &&
        CLapRow::PackPieces(
            GetId(), rows, RMLapRowPiece::kRows,
            PieceMaker(rows, RM_LapRowsPiece, uint16_t{0}, uint32_t{0}, ComputerId{}),
            [this](std::unique_ptr<CMessage> piece) {
                m_lapSubscribers->SendToClients(std::move(piece));
            })) {
        return;
    }
    // Reached for the other list ids, and for a whole list that the packer did not cut into
    // pieces.
    auto message = std::make_unique<CMessage>(id, 0, 0, ComputerId{});
    CLapRow::PackList(*message, GetId(), rows);
    m_lapSubscribers->SendToClients(std::move(message));
}

void CResultTable::SendLap(const CLapRow& row) {
    if (m_lapSubscribers == nullptr || !m_lapSubscribers->HasClients()) {
        return;
    }
    CMessage message(RM_LapRowAdded, 0, 0, ComputerId{});
    // The run id goes ahead of the row so that the receiver knows which run the lap belongs to.
    message.PutUInt32(GetId());
    row.Pack(message);
    m_lapSubscribers->SendToClients(message);
}

void CResultTable::SendQueueChanges() {
    if (m_passingQueue == nullptr) {
        return;
    }
    CObjectVector<CLapRow>& changed = m_passingQueue->GetChanged();
    if (changed.GetCount() == 0) {
        return;
    }
    std::vector<const CLapRow*> rows;
    rows.reserve(changed.GetCount());
    for (size_t i = 0; i < changed.GetCount(); ++i) {
        rows.push_back(changed.GetAt(i));
    }
    SendLapList(RM_LapRowsChanged, rows);
    // Cleared even when nobody subscribes to laps and SendLapList sent nothing; otherwise the list
    // would keep growing.
    changed.RemoveAll();
}

std::unique_ptr<CMessage> CResultTable::LapListAnswer(const CMessage& request) {
    // The pieces but the last go from here; the last is the answer, sent after them.
    std::unique_ptr<CMessage> last;
    // Each piece is held until the next one is ready. Of three pieces, the first is sent when the
    // second arrives, the second when the third arrives, and the third is returned. The last piece
    // closing the answer tells that the list is complete.
    if (CLapRow::PackPieces(
            GetId(), AllLapRows(), RMLapRowPiece::kRows,
            PieceMaker(AllLapRows(), RM_LapRowsPiece, std::cref(request)),
            [this, &last](std::unique_ptr<CMessage> piece) {
                if (last != nullptr && m_module != nullptr) {
                    m_module->KernelSendMessage(std::move(last));
                }
                last = std::move(piece);
            })) {
        return last;
    }
    // A list that was not cut into pieces goes as one ordinary answer.
    auto answer = std::make_unique<CMessage>(RM_LapRows, request);
    CLapRow::PackList(*answer, GetId(), AllLapRows());
    return answer;
}

// Writes the run id and the number of rows, then for each row in race order a count and its
// section results. The reader needs each count ahead of its results, which is why they are
// collected first.
void CResultTable::WriteRowSections(CVxBuffer& buffer) {
    buffer.PutUInt32(GetId());
    buffer.PutUInt32(static_cast<uint32_t>(m_raceOrder.size()));
    for (const CResultRow* row : m_raceOrder) {
        std::vector<const CSectionResult*> results;
        for (const CSectionResult& result : row->GetSectionResults()) {
            // A result without a lap has not been set yet, and packing it needs the lap's numbers.
            if (result.GetLap() != nullptr) {
                results.push_back(&result);
            }
        }
        buffer.PutUInt32(static_cast<uint32_t>(results.size()));
        for (const CSectionResult* result : results) {
            result->Pack(buffer, result->GetLap()->GetLapNumber(),
                         result->GetLap()->GetLeaderLaps());
        }
    }
}

// A null list means the whole run: its passings are then walked and counted from the run itself.
// Both forms have the same layout, an id, a count and the records.
void CResultTable::WritePassings(CVxBuffer& buffer, CObjectVector<CBasePassing>* passings) {
    buffer.PutUInt32(GetId());
    if (passings != nullptr) {
        buffer.PutUInt32(static_cast<uint32_t>(passings->GetCount()));
        for (size_t i = 0; i < passings->GetCount(); ++i) {
            passings->GetAt(i)->Serialize(buffer, false);
        }
        return;
    }
    buffer.PutUInt32(static_cast<uint32_t>(GetPassingCount()));
    for (CBasePassing* p = GetFirstPassing(); p != nullptr; p = GetNextPassing()) {
        p->Serialize(buffer, false);
    }
}

void CResultTable::SendPassings(uint16_t id, CObjectVector<CBasePassing>* passings) {
    if (m_passingSubscribers == nullptr || !m_passingSubscribers->HasClients()) {
        return;
    }
    CMessage message(id, 0, 0, ComputerId{});
    WritePassings(message, passings);
    m_passingSubscribers->SendToClients(message);
}

// ---------------------------------------------------------------------------------------------
// Requests of consoles

std::unique_ptr<CMessage> CResultTable::HandleResultRequest(CMessage& message) {
    // Returns the answer to send, or null when there is none or it comes later. Asking for a list
    // also subscribes the sender to its changes, and the first request activates the table. The
    // edits answer nothing here: their effect comes back as changed passings.
    switch (message.GetId()) {
        case RM_LapRows:
        case RM_SectionResults: {
            if (!Activate() || m_lapSubscribers == nullptr) {
                return nullptr;
            }
            // Subscribed before the test below, so that a request made during initialisation is
            // served by the lists sent when the passings arrive.
            m_lapSubscribers->Add(message);
            if (m_initializing != 0) {
                return nullptr;
            }
            if (message.GetId() == RM_LapRows) {
                return LapListAnswer(message);
            }
            auto answer = std::make_unique<CMessage>(RM_SectionResults, message);
            WriteRowSections(*answer);
            return answer;
        }
        case DM_GetPassings: {
            if (!Activate() || m_passingSubscribers == nullptr) {
                return nullptr;
            }
            m_passingSubscribers->Add(message);
            if (m_initializing != 0) {
                return nullptr;
            }
            CopyFinishSettings();
            auto answer = std::make_unique<CMessage>(DM_GetPassings, message);
            WritePassings(*answer, nullptr);
            return answer;
        }
        case RM_LapRowAdded:
            ApplyLapRowEdit(message);
            return nullptr;
        case RM_LapRowsChanged:
            ApplyLapRowChanges(message);
            return nullptr;
        case DM_AddPassings:
            AddNewPassingsFromConsole(message);
            return nullptr;
        case RM_LapViewClose:
        case DM_RefreshRun: {
            // Closing a lap view ends the lap subscription and the other id ends the passing
            // subscription. When that was the last user, Release drops the results.
            CRecordClients* clients = message.GetId() == RM_LapViewClose
                                          ? m_lapSubscribers.get()
                                          : m_passingSubscribers.get();
            if (clients != nullptr) {
                clients->Remove(message.GetSourceModule(), message.GetSourceProcess(),
                                message.GetSourceComputer());
            }
            Release();
            return nullptr;
        }
        default:
            return nullptr;
    }
}

// Reads the whole list before creating anything, so that a damaged message adds nothing at all.
void CResultTable::AddNewPassingsFromConsole(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    std::vector<CBasePassing> read;
    // The position is tested first, because the lengths are unsigned and the difference would
    // wrap.
    const uint32_t left = message.GetLength() > message.GetPosition()
                              ? message.GetLength() - message.GetPosition()
                              : 0;
    // The count comes from the message, so it is held against the bytes left before memory is
    // reserved for it. Dividing the bytes avoids the overflow that multiplying a huge count could
    // cause.
    if (!message.Failed() && count <= left / CBasePassing::kPackedSize) {
        read.reserve(count);
        for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
            uint32_t id = 0;
            message.GetUInt32(id);
            read.emplace_back(id);
            read.back().Serialize(message, true);
        }
    }
    if (message.Failed() || read.size() != count) {
        Log("resultmanager", 10,
            "New passings of a console for run " + std::to_string(GetId()) +
                " are short or corrupt; none was taken");
        return;
    }
    for (const CBasePassing& passing : read) {
        if (CModifyPassing* added = NewPassing()) {
            *added = passing;
        }
    }
    CommitChanges(message.GetRequestTag());
}

// Handles an edit that adds a record: a flag or a manual passing. Other kinds are ignored here,
// and changes to existing rows come through ApplyLapRowChanges.
void CResultTable::ApplyLapRowEdit(CMessage& message) {
    RMLapRow record;
    record.ReadFrom(message, LapRowForm::kToServer);
    if (message.Failed()) {
        Log("resultmanager", 10,
            "A lap edit for run " + std::to_string(GetId()) + " is short; it was dropped");
        return;
    }
    const uint32_t kind = (record.flags & CLapRow::kKindMask) >> CLapRow::kKindShift;
    const int64_t requestNumber = message.GetRequestTag();
    if (kind == CLapRow::kKindFlag) {
        ApplyFlagEdit(record.flags, record.passingTime, requestNumber);
        return;
    }
    if (kind == CLapRow::kKindManual) {
        CModifyPassing* passing = NewPassing();
        if (passing == nullptr) {
            return;
        }
        // The kind is set afresh as manual and only the invalid bit is taken from the console's
        // record, so a new passing does not start as deleted.
        passing->SetBits(static_cast<uint8_t>((CLapRow::kKindManual << CLapRow::kKindShift) |
                                              (record.flags & kPassingInvalid)));
        passing->SetCalculatedBits((record.flags & CLapRow::kFlagPit) != 0 ? kCalculatedPit : 0);
        passing->SetTime(record.passingTime);
        passing->SetDecoderPassingId(GetId());
        // For a manual passing the record's value field carries the timeline, which decides
        // whether it can count as a lap.
        passing->SetTimelineId(record.value);
        CommitChanges(requestNumber);
    }
}

void CResultTable::ApplyLapRowChanges(CMessage& message) {
    // The list reader takes the run id too: step back over it.
    message.SetPosition(message.GetPosition() - 4);
    RMLapRowList list;
    if (!list.ReadFrom(message, LapRowForm::kToServer)) {
        Log("resultmanager", 10,
            "Lap changes for run " + std::to_string(GetId()) + " are short; they were dropped");
        return;
    }
    // Changes are collected for all known rows and committed together at the end. A row whose
    // passing is no longer found is skipped without giving up the others.
    for (const RMLapRow& record : list.rows) {
        CModifyPassing* passing = ModifyPassing(record.rowId);
        if (passing == nullptr) {
            continue;
        }
        // A row made by a photocell alone has no passing time, so its photocell time is taken.
        const int64_t time =
            record.passingTime != RMLapRow::kNoTime ? record.passingTime : record.photocellTime;
        if (time != passing->GetTimeOfDay()) {
            passing->SetTime(time);
        }
        uint8_t bits = passing->GetBits();
        // The deleted and accepted bits are replaced and the others kept. Bits 0x15 with a record
        // that has just accepted (0x40) set become 0x14 and then 0x54.
        bits = static_cast<uint8_t>((bits & ~(kPassingDeleted | kPassingAccepted)) |
                                    (record.flags & (kPassingDeleted | kPassingAccepted)));
        const uint32_t kind = (record.flags & CLapRow::kKindMask) >> CLapRow::kKindShift;
        if (kind == CLapRow::kKindFlag) {
            // A flag keeps its two kinds in the calculated bits, packed as in ApplyFlagEdit; the
            // invalid bit, transponder and pit mark apply to the other kinds.
            passing->SetCalculatedBits((record.flags >> CLapRow::kFlagKindShift) &
                                       kFlagAndFinishBits);
        } else {
            passing->SetTransponderCode(record.transponder);
            bits =
                static_cast<uint8_t>((bits & ~kPassingInvalid) | (record.flags & kPassingInvalid));
            const uint32_t calculated = passing->GetCalculatedBits();
            // The pit mark is one bit among other calculated ones, so it is set or cleared alone.
            passing->SetCalculatedBits((record.flags & CLapRow::kFlagPit) != 0
                                           ? calculated | kCalculatedPit
                                           : calculated & ~kCalculatedPit);
            passing->SetReserved(record.value2);
        }
        // Written once at the end, after the branch above may still have changed the invalid bit.
        passing->SetBits(bits);
    }
    // One commit for the whole list, under the console's request number. The results follow when
    // the modified passings come back through Notify.
    CommitChanges(message.GetRequestTag());
}
