// The result table's resume point: a recalculation saves the table shortly before its newest
// passings, and the recalculation a late passing asks for puts the table back there and takes
// only the passings from that point on, when everything before it is still what it was.
#include "server/results/ResultTable.h"

#include "core/foundation/Clock.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTrack.h"
#include "server/results/PassingQueue.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTableCheckpoint.h"

#include <algorithm>

namespace {

CResultTableCheckpoint::Settings ReadSettings(const CResultTable& table) {
    CResultTableCheckpoint::Settings settings;
    settings.runFlags = table.GetRunFlags();
    settings.runType = table.GetType();
    settings.finishMethod = table.GetFinishMethod();
    settings.raceDistance = table.GetRaceDistance();
    settings.raceTime = table.GetRaceTime();
    settings.minimumLapTime = table.GetMinimumLapTime();
    settings.transponderUsage = table.GetTransponderUsageMode();
    settings.sectionTimesUnderRed = table.CountsSectionTimesUnderRed();
    settings.bestSkipSecondTime = CResultTable::GetBestSkipSecondTime();
    settings.rules = table.GetRuleTable();
    settings.track = table.GetTrack();
    return settings;
}

}  // namespace

void CResultTable::SaveCheckpoint(int64_t time, size_t count) {
    m_checkpoint.reset();
    // A flag still to come becomes the one in force with the clock, photocell pairing follows
    // the ticks, and a corrected best lap hangs on whether the row had laps before: none of them
    // is in the saved state.
    if (m_currentFlagRow != m_latestFlagRow ||
        (m_passingQueue != nullptr && m_passingQueue->GetTimeoutMs() != 0)) {
        return;
    }
    for (const auto& [id, row] : m_resultRows) {
        if (row->HasCorrectionBestLap()) {
            return;
        }
    }
    auto saved = std::make_unique<CResultTableCheckpoint>();
    CResultTableCheckpoint& c = *saved;
    c.time = time;
    c.count = count;
    c.settings = ReadSettings(*this);
    c.rows.reserve(m_resultRows.size());
    for (const auto& [id, row] : m_resultRows) {
        auto rowState = std::make_unique<CResultRowCheckpoint>();
        row->SaveState(*rowState);
        c.rows.emplace_back(row.get(), std::move(rowState));
    }
    c.leaderLaps = m_leaderLaps;
    c.leader = m_leader;
    c.recordedLeader = m_recordedLeader;
    c.lastPassingTime = m_lastPassingTime;
    c.leaderHistoryCount = m_leaderHistory.size();
    c.lapRowCount = m_lapRows.size();
    c.leaderLapRowCount = m_leaderLapRows.size();
    c.looseLapRowCount = m_looseLapRows.size();
    c.unknownLapCount = m_unknownLaps.size();
    c.raceOrder = m_raceOrder;
    c.bestLapOrder = m_bestLapOrder;
    c.correctedRaceOrder = m_correctedRaceOrder;
    for (const auto& [name, list] : m_classRaceLists) {
        c.classRaceLists.push_back(*list);
    }
    for (const auto& [name, list] : m_classBestLapLists) {
        c.classBestLapLists.push_back(*list);
    }
    c.classNumbers = m_classNumbers;
    c.bestSections = m_bestSections;
    for (CSectionResult* best : m_bestSections) {
        if (best != nullptr) {
            c.bestSectionValues.emplace_back(best, best->SaveState());
        }
    }
    for (const auto& [transponder, record] : m_unrelatedTransponders) {
        c.unrelated.push_back(*record);
    }
    c.currentFlagRow = m_currentFlagRow;
    c.latestFlagRow = m_latestFlagRow;
    c.finishFlagRow = m_finishFlagRow;
    c.clockRow = m_clockRow;
    c.startRow = m_startRow;
    c.flagRowCount = m_flagRows.size();
    c.allFlagRowCount = m_allFlagRows.size();
    c.flagDurations = m_flagDurations;
    c.flagLaps = m_flagLaps;
    c.flagCounts = m_flagCounts;
    c.finishFlagSeen = m_finishFlagSeen;
    m_checkpoint = std::move(saved);
}

bool CResultTable::ResumeFromCheckpoint(PassingOrder& tail, size_t& count) {
    tail.clear();
    if (m_checkpoint == nullptr) {
        return false;
    }
    const CResultTableCheckpoint& c = *m_checkpoint;
    if (!(ReadSettings(*this) == c.settings) || m_resultRows.size() != c.rows.size() ||
        m_classRaceLists.size() != c.classRaceLists.size() ||
        m_classBestLapLists.size() != c.classBestLapLists.size() ||
        c.lapRowCount > m_lapRows.size() || c.leaderHistoryCount > m_leaderHistory.size() ||
        c.leaderLapRowCount > m_leaderLapRows.size() ||
        c.looseLapRowCount > m_looseLapRows.size() || c.unknownLapCount > m_unknownLaps.size() ||
        c.flagRowCount > m_flagRows.size() || c.allFlagRowCount > m_allFlagRows.size()) {
        return false;
    }
    // A flag of the saved part that the clock, set back since, has not reached yet would wait
    // again in a calculation from the start.
    if (c.latestFlagRow != &m_initialFlagRow &&
        CClock::Current().GetClockTimeUs() < c.latestFlagRow->GetPassingTime()) {
        return false;
    }
    auto saved = c.rows.begin();
    for (const auto& [id, row] : m_resultRows) {
        if (saved->first != row.get()) {
            return false;
        }
        ++saved;
    }
    // The passings before the saved point must be the very ones it took: every passing added
    // since is at the saved point or later, and none went (modified and reloaded passings
    // recalculate from the start).
    for (const CBasePassing* passing : m_checkpointTail) {
        if (passing->GetTimeOfDay() < c.time) {
            return false;
        }
    }
    if (GetPassingCount() != c.count + m_checkpointTail.size()) {
        return false;
    }
    tail.assign(m_checkpointTail.begin(), m_checkpointTail.end());
    // A row that cannot go back leaves the rows before it restored: the caller then starts
    // from scratch, which resets every row.
    for (const auto& [row, rowState] : c.rows) {
        if (!row->RestoreState(*rowState)) {
            tail.clear();
            return false;
        }
        row->SetLiveMessagesOff(true);
    }

    m_leaderLaps = c.leaderLaps;
    m_leader = c.leader;
    m_recordedLeader = c.recordedLeader;
    m_tickCounter = 5;
    m_lastPassingTime = c.lastPassingTime;
    m_classificationThreshold = kNoTime;
    m_leaderHistory.resize(c.leaderHistoryCount);
    m_lapRows.resize(c.lapRowCount);
    m_newLaps.clear();
    m_leaderLapRows.resize(c.leaderLapRowCount);
    m_looseLapRows.resize(c.looseLapRowCount);
    m_unknownLaps.resize(c.unknownLapCount);
    m_raceOrder = c.raceOrder;
    m_bestLapOrder = c.bestLapOrder;
    m_correctedRaceOrder = c.correctedRaceOrder;
    NumberCorrectedRaceOrder();
    size_t index = 0;
    for (auto& [name, list] : m_classRaceLists) {
        *list = c.classRaceLists[index++];
    }
    index = 0;
    for (auto& [name, list] : m_classBestLapLists) {
        *list = c.classBestLapLists[index++];
    }
    m_classNumbers = c.classNumbers;
    m_bestSections = c.bestSections;
    for (const auto& [best, value] : c.bestSectionValues) {
        best->RestoreState(*value);
    }
    m_changedUnrelated.clear();
    m_unrelatedTransponders.clear();
    for (const CUnrelatedTx& record : c.unrelated) {
        m_unrelatedTransponders[record.transponder] = std::make_unique<CUnrelatedTx>(record);
    }
    m_currentFlagRow = c.currentFlagRow;
    m_latestFlagRow = c.latestFlagRow;
    m_finishFlagRow = c.finishFlagRow;
    m_clockRow = c.clockRow;
    m_startRow = c.startRow;
    m_flagRows.resize(c.flagRowCount);
    m_allFlagRows.resize(c.allFlagRowCount);
    m_flagDurations = c.flagDurations;
    m_flagLaps = c.flagLaps;
    m_flagCounts = c.flagCounts;
    m_finishFlagSeen = c.finishFlagSeen;
    if (c.finishFlagSeen) {
        // The finish flag row taken before the saved point ended any wait for the automatic one.
        m_automaticFinishPending = false;
    }
    count = c.count;
    return true;
}
