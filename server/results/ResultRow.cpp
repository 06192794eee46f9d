/*
 * Turns the passings of one competitor into that competitor's row of a result table: laps, best
 * laps, sections, pit stops, stints and per-driver results. AddPassing is the way in: it stores
 * each passing on a lap under construction and, at a lap counter, completes that lap and hands it
 * to ApplyLap, which updates the figures that the getters and the messages to subscribers read.
 * Laps, section results, pit stops and stints are held in lists that the figures point into, so
 * their addresses must stay put while the row grows. Passings are expected in order, after Reset
 * has put the row into its empty state. SaveState and RestoreState let a recalculation go on from
 * a checkpoint by cutting those lists back to their saved lengths.
 */
#include "server/results/ResultRow.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/DriverResult.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRowCheckpoint.h"
#include "server/results/ResultTableInterface.h"
#include "server/results/RowMessageSink.h"
#include "server/results/SectionResult.h"
#include "server/results/TrackResult.h"

#include <algorithm>
#include <cstdio>

namespace {

// Bit 0 of a passing's bits. Such a passing is still stored on the lap and still completes it at a
// lap counter, but changes neither the driver, the sections nor the pit lane state.
constexpr uint8_t kPassingIgnored = 0x01;
// Bits 2 to 4 hold the passing's kind. TryMergeSecondTransponder only merges passings whose kind
// is zero.
constexpr uint8_t kPassingKindMask = 0x1C;
constexpr const char* kLogCategory = "resultmanager";

}  // namespace

// The competitor and track length are set before Reset, which reads the competitor's corrections
// and drivers and may work out a speed from the length. Positions and the rows behind are filled
// here and not in Reset, so they keep their last values while a row is recalculated.
CResultRow::CResultRow(const CResultTableInterface* table, const CBaseCompetitor* competitor,
                       const CTheMatrix* rules, CRowMessageSink* sink)
    : m_lapRows(table != nullptr ? table->GetLapRowArena() : nullptr) {
    m_table = table;
    m_rules = rules;
    m_sink = sink;
    SetCompetitor(competitor);
    m_trackLength = table != nullptr ? table->GetTrackLength() : 0.0;
    m_toBehind.fill(kNoRowBehind);
    Reset();
    m_positions.fill(kNoPosition);
    m_positionsAtLap.fill(kNoPosition);
}

CResultRow::~CResultRow() = default;

// A row without a competitor carries the id -1, which goes into its laps, section results and
// messages.
void CResultRow::SetCompetitor(const CBaseCompetitor* competitor) {
    m_competitor = competitor;
    m_competitorId = competitor != nullptr ? static_cast<int32_t>(competitor->GetId()) : -1;
}

// The returned pointer is kept as the lap under construction and later as current or reference lap
// while more laps are added, so m_lapRows must not move its entries.
CLapRow* CResultRow::AddLap() {
    return &m_lapRows.Add(this, m_competitorId, m_table, m_rules);
}

uint32_t CResultRow::RunFlags() const {
    return m_table != nullptr ? m_table->GetRunFlags() : 0;
}

bool CResultRow::CountsFirstLap() const {
    return (RunFlags() & CBaseRun::kFlagFirstPassingIsLap) != 0;
}

// Empties the row for a calculation from the first passing and ends with a fresh lap under
// construction, which AddPassing relies on. The pit marker, the positions and the rows behind are
// left as they are; m_writtenSinceReset records which of them the new calculation has written.
void CResultRow::Reset() {
    // Must be read before m_currentLap is cleared below. It tells ApplyLap that the row is being
    // recalculated, so that a best lap correction is not shown as a best lap while the laps are
    // still to come.
    m_hadLaps = m_currentLap != nullptr ? 1 : 0;
    m_drivers.clear();
    m_stints.clear();
    m_pitStops.clear();
    m_lapRows.Clear();
    m_sectionResults.clear();
    m_lastStopSection = nullptr;
    m_openStopSection = nullptr;
    m_stopSectionEntry = nullptr;

    m_currentLap = nullptr;
    m_markerCountdown = 0;
    m_firstDriverLap = 1;
    m_finishCorrectionSet = 0;
    m_finishCorrection = 0;
    m_hasBestLap = 0;
    m_lastFlags = 0xFFFFFFFF;
    m_lastRule = 0xFFFFFFFF;
    m_elapsedTime = kNoTime;
    m_lastTimedPassing = kNoTime;
    m_pitMarkerExpiry = kNoTime;
    m_laps = 0;
    m_leaderLaps = 0;
    m_lapsLed = 0;
    m_lastPitLap = 0;
    m_bestLap = kNoTime;
    m_bestLapRaw = kNoTime;
    m_bestSpeed = 0.0;
    m_bestSpeedRaw = 0.0;
    m_bestLapNumber = 0;
    m_bestLapTimeOfDay = kNoTime;
    m_secondBestLap = kNoTime;
    m_secondBestSpeed = 0.0;
    m_secondBestLapNumber = 0;
    m_lastLap = kNoTime;
    m_previousLap = kNoTime;
    m_lapBeforePrevious = kNoTime;
    m_lastSpeed = 0.0;
    m_lastTransponder = -1;
    m_lastDriver = kNoDriver;
    m_lapMarker = kMarkerPlain;
    m_distance = 0.0;
    m_pace = kNoTime;
    m_referenceLap = nullptr;
    m_lastTimeline = nullptr;
    m_lastPassing = nullptr;
    m_pitOutPassing = nullptr;
    m_currentPitStop = nullptr;
    m_pitStopCount = 0;
    m_manualPassings = 0;
    m_photocellPassings = 0;
    m_lapTimeSum = 0;
    m_lapTimeCount = 0;
    m_toLeader.fill(0);
    m_toAhead.fill(0);
    m_markers.fill(kMarkerNone);
    m_classified = 1;
    m_markerExpired = 0;
    m_lastTrackIndex = -1;
    m_lastPitIndex = -1;
    m_lastSequenceTime = 0;
    // From here on a set bit means that the value was written by this calculation. RestoreState
    // takes values without their bit from the present row and not from the checkpoint.
    m_writtenSinceReset = 0;

    // Made only after m_lapRows was cleared, so it is the first entry. From now on the last entry
    // is the lap under construction, never a completed one.
    m_lapUnderConstruction = AddLap();

    // One slot per section, indexed by the section's order. Without a table the lists are empty,
    // and the bounds checks of the section methods then turn everything away.
    const size_t sections = m_table != nullptr ? m_table->GetSectionCount() : 0;
    m_openSections.assign(sections, nullptr);
    m_bestSections.assign(sections, nullptr);
    m_lastSections.assign(sections, nullptr);
    const size_t pitTimelines = m_table != nullptr ? m_table->GetPitTimelineCount() : 0;
    const size_t timelines = m_table != nullptr ? m_table->GetTimelineCount() : 0;
    // Track timelines are all timelines less those of the pit lane: 6 timelines with 2 in the pit
    // lane give 4 track slots. The comparison keeps the unsigned subtraction from wrapping.
    m_trackSequence.assign(timelines > pitTimelines ? timelines - pitTimelines : 0,
                           kSequenceAhead);
    m_pitSequence.assign(pitTimelines, kSequenceAhead);
    m_firstPitOrder = m_table != nullptr ? m_table->GetFirstPitOrder() : 255;
    m_firstTrackOrderAfterPit = m_table != nullptr ? m_table->GetFirstTrackOrderAfterPit() : 255;

    m_correctionTotalTime = m_competitor != nullptr ? m_competitor->GetCorrectionTotalTime() : 0;
    m_correctionLaps = m_competitor != nullptr ? m_competitor->GetCorrectionLaps() : 0;
    m_correctionBestLap = m_competitor != nullptr ? m_competitor->GetCorrectionBestLapTime() : 0;
    m_hasCorrections =
        (m_correctionTotalTime != 0 || m_correctionLaps != 0 || m_correctionBestLap != 0) ? 1 : 0;
    if (m_hasCorrections != 0) {
        // With no lap, ApplyLap applies the corrections alone, so a competitor given 2 laps shows
        // 2 laps before the first passing.
        ApplyLap(nullptr);
    }
    // Every named driver gets a result at once, so drivers who have not driven yet can be found
    // too. The index kNoDriver is left out, as it stands for no driver.
    if (m_competitor != nullptr) {
        const size_t drivers = m_competitor->GetDriverNames().size();
        for (size_t i = 0; i < drivers && i < kNoDriver; ++i) {
            GetDriverResult(static_cast<uint8_t>(i), CountsFirstLap());
        }
    }
}

// Returns the lap the passing completed, or null when the timeline is no lap counter. When the
// passing was taken as the second transponder of the current lap, merged is set and that lap is
// returned, with nothing else in the row changed. New personal best sections are appended to
// bestSections if it is given.
CLapRow* CResultRow::AddPassing(const CBasePassing& passing, const CBaseTimeline& timeline,
                                uint32_t flags, bool& merged,
                                std::vector<CSectionResult*>* bestSections) {
    merged = false;
    const uint8_t timelineFlags = timeline.GetFlags();
    const bool lapCounter = (timelineFlags & CBaseTimeline::kLapCounter) != 0;
    const CLapRow* previous = nullptr;
    if (lapCounter) {
        // Only the automatic mode merges, and this comes before the passing is stored anywhere, as
        // otherwise a second transponder would count as another lap.
        const int64_t usage = m_table != nullptr ? m_table->GetTransponderUsageMode() : 0;
        if (static_cast<int32_t>(usage) == TransponderUsage::kAutomatic &&
            TryMergeSecondTransponder(passing)) {
            merged = true;
            return m_currentLap;
        }
        // The lap before counts as previous only if it has an elapsed time; otherwise
        // InitFromPassing gets null.
        if (m_currentLap != nullptr && m_currentLap->GetElapsedTime() != kNoTime) {
            previous = m_currentLap;
        }
    }

    // Stored before the lap is completed, so the lap counter's own passing belongs to the lap it
    // ends and not to the next one.
    m_lapUnderConstruction->SetTimelinePassing(timeline, &passing);
    m_lastTimeline = &timeline;
    m_lastPassing = &passing;

    if ((timelineFlags & CBaseTimeline::kPitIn) != 0) {
        m_pitMarker = kPitMarkerIn;
        m_writtenSinceReset |= kWrittenPitMarker;
        m_pitMarkerExpiry = ResultTimes::Sum(passing.GetTimeOfDay(), kPitMarkerTime);
    }
    // Any pit lane timeline but the exit ends a stint. CompleteLap can also set this, when the lap
    // finishes the run.
    bool closeStint = (timelineFlags & CBaseTimeline::kPitLane) != 0 &&
                      (timelineFlags & CBaseTimeline::kPitOut) == 0;
    bool openStint = false;
    if ((timelineFlags & CBaseTimeline::kPitOut) != 0) {
        m_pitMarker = kPitMarkerOut;
        m_writtenSinceReset |= kWrittenPitMarker;
        m_pitMarkerExpiry = ResultTimes::Sum(passing.GetTimeOfDay(), kPitMarkerTime);
        m_pitOutPassing = &passing;
        // At a pit exit that is no lap counter, this decides whether a stint opens. If the exit
        // also counts laps, AfterLapUpdate sets openStint again from the completed lap.
        openStint = m_currentLap != nullptr && m_currentLap->HasRule(CLapRow::kRuleElapsed);
        ClearStopSections(true);
        m_lapMarker = kMarkerPlain;
    }

    const bool ignored = (passing.GetBits() & kPassingIgnored) != 0;
    if (!ignored) {
        m_lastDriver = passing.GetDriver();
        // Sections come before the lap is completed: a section that ends at the lap counter must
        // go to the lap now ending, which is still the lap under construction here.
        UpdateSections(passing, timeline, flags, bestSections);
        // Runs after UpdateSections, so a section that ends at this very timeline has been
        // completed and is no longer open to be dropped.
        if ((timelineFlags & CBaseTimeline::kPitLane) == 0) {
            DropOpenPitLaneSections();
        }
    }

    CLapRow* completed = nullptr;
    if (lapCounter) {
        completed = m_lapUnderConstruction;
        CompleteLap(passing, timeline, previous, flags, closeStint, openStint);
    }
    // Follows CompleteLap because a pit stop is made from m_currentLap, which must be the lap just
    // completed. A finished row is left out, so its finish markers are not overwritten by pit
    // markers.
    if (!ignored && !IsFinished()) {
        UpdatePitLane(timeline);
    }
    // Sent after the lap is applied, so the message carries the new lap count and elapsed time.
    if (m_liveMessagesOff == 0) {
        SendTimelinePassing(passing, timeline, flags);
    }
    UpdateSequence(passing.GetTimeOfDay(), timeline);
    // Comes last because stints start and end at m_currentLap, which CompleteLap may just have
    // changed.
    UpdateStint(passing, openStint, closeStint);
    return completed;
}

// Takes a passing soon after the current lap as the same crossing seen by the other transponder.
// The current lap must have a transponder and the passing must be of kind zero. The window is
// exclusive: a passing exactly kSecondTransponderWindow after the lap is not merged and completes
// a lap of its own.
bool CResultRow::TryMergeSecondTransponder(const CBasePassing& passing) {
    if (m_currentLap == nullptr || (passing.GetBits() & kPassingKindMask) != 0 ||
        m_currentLap->GetTransponder() == 0) {
        return false;
    }
    const int64_t since =
        ResultTimes::Difference(passing.GetTimeOfDay(), m_currentLap->GetPassingTime());
    if (since == kNoTime || since >= kSecondTransponderWindow) {
        return false;
    }
    m_currentLap->SetSecondTransponder(passing);
    return true;
}

// Ends the lap under construction at this passing and starts the next one. A removed lap keeps its
// place in m_lapRows but never becomes the current lap and adds nothing to the figures.
void CResultRow::CompleteLap(const CBasePassing& passing, const CBaseTimeline& timeline,
                             const CLapRow* previous, uint32_t flags, bool& closeStint,
                             bool& openStint) {
    CLapRow* lap = m_lapUnderConstruction;
    lap->InitFromPassing(passing, previous, flags, m_referenceLap);
    if (lap->GetFinishKind() == CLapRow::kFinished) {
        m_finishCorrection = lap->GetTimeCorrection();
        m_finishCorrectionSet = m_finishCorrection != 0 ? 1 : 0;
        SetAllMarkers(kMarkerFinished);
        // The finishing lap ends the stint wherever the lap counter lies, on the track as well as
        // in the pit lane.
        closeStint = true;
    }
    if (!lap->IsRemoved()) {
        AfterLapUpdate(lap, timeline, openStint);
    }
    m_lapMarker = kMarkerNewest;
    m_lapUnderConstruction = AddLap();
    // UpdatePracticeState counts this down, one step a call, to decide when the lap's markers
    // expire.
    m_markerCountdown = 5;
}

// Makes the lap the current one and carries it into the figures, the driver's result and the
// section lists. Only laps that are not removed get here.
void CResultRow::AfterLapUpdate(CLapRow* lap, const CBaseTimeline& timeline, bool& openStint) {
    m_currentLap = lap;
    const uint8_t timelineFlags = timeline.GetFlags();
    const bool pitLaneNotOut = (timelineFlags & CBaseTimeline::kPitLane) != 0 &&
                               (timelineFlags & CBaseTimeline::kPitOut) == 0;
    // Replaces what AddPassing worked out for a pit exit. A counting lap asks for a stint unless
    // it finishes the run or ends inside the pit lane; UpdateStint ignores the request while a
    // stint is open.
    openStint = lap->HasRule(CLapRow::kRuleCounts) &&
                lap->GetFinishKind() != CLapRow::kFinished && !pitLaneNotOut;
    if (lap->HasRule(CLapRow::kRuleElapsed)) {
        // Without a reference lap there is nothing to measure from, so the first such lap only
        // starts the clock. Its elapsed time has to be cleared before ApplyLap copies it into the
        // figures.
        if (m_referenceLap == nullptr) {
            lap->ClearElapsedTime();
        }
        m_referenceLap = lap;
    }
    ApplyLap(lap);
    const uint32_t kind = lap->GetPassingKind();
    if (kind == CLapRow::kKindManual) {
        ++m_manualPassings;
    } else if (lap->IsPhotocell()) {
        ++m_photocellPassings;
    }
    if (lap->GetDriver() != kNoDriver) {
        GetDriverResult(lap->GetDriver(), CountsFirstLap())->AddLap(lap, m_firstDriverLap != 0);
    }
    // A stop section's result shown from an earlier lap goes with the new lap.
    for (size_t order = 0; order < m_lastSections.size(); ++order) {
        const CSectionResult* last = m_lastSections[order];
        if (last != nullptr && last->IsStopSection() && last->GetLap() != lap) {
            m_lastSections[order] = nullptr;
            // OpenSection turns away a section whose slot is taken, so the open slot is freed
            // along with the shown one.
            m_openSections[order] = nullptr;
        }
    }
    // Cleared by the first lap that is not removed, even if that lap names no driver.
    m_firstDriverLap = 0;
}

// Carries a lap into the figures. The lap's rules act separately: kRuleElapsed sets the elapsed
// time, kRuleCounts the lap count and last laps, kRuleBestLap the best laps and the average. A
// null lap applies the competitor's corrections only.
void CResultRow::ApplyLap(const CLapRow* lap) {
    if (lap != nullptr) {
        m_lastRule = lap->GetRuleWord();
        if (lap->HasRule(CLapRow::kRuleElapsed)) {
            m_lastFlags = lap->GetFlags();
            m_elapsedTime = lap->GetElapsedTime();
            m_lastTimedPassing = lap->GetPassingTime();
        }
        if (lap->HasRule(CLapRow::kRuleCounts)) {
            m_laps = lap->GetLapNumber();
            m_leaderLaps = lap->GetLeaderLaps();
            // Shifted oldest first, so no value is overwritten before it is copied. With a last
            // lap of 62 s and a previous one of 61 s, a new lap of 60 s leaves 60, 62 and 61.
            m_lapBeforePrevious = m_previousLap;
            m_previousLap = m_lastLap;
            m_lastLap = lap->GetLapTime();
            m_lastSpeed = lap->GetSpeed();
            m_lastTransponder = static_cast<int32_t>(lap->GetTransponder());
            m_lastDriver = lap->GetDriver();
            if (m_trackLength > 0.0) {
                // m_laps is still the lap's own number here; the correction is added to it only
                // further down. Lap 10 with a correction of 2 on a track of length 4 gives a
                // distance of 48, and m_laps becomes 12 afterwards.
                m_distance = (static_cast<double>(m_laps) + m_correctionLaps) * m_trackLength;
                if (m_lastLap != kNoTime) {
                    m_pace = static_cast<int64_t>(static_cast<double>(m_lastLap) / m_trackLength);
                }
            }
        }
    }
    if (m_hasCorrections != 0) {
        // The correction is added only when the elapsed time has just been set anew from the lap,
        // or on the call from Reset. Adding it on other laps would add it again to a time that
        // already holds it.
        if (lap == nullptr || lap->HasRule(CLapRow::kRuleElapsed)) {
            if (m_elapsedTime == kNoTime) {
                if (m_correctionTotalTime != 0) {
                    m_elapsedTime = m_correctionTotalTime;
                }
            } else {
                const int64_t corrected = ResultTimes::Sum(m_elapsedTime, m_correctionTotalTime);
                m_elapsedTime = corrected;
            }
        }
        // The same rule as for the time: m_laps has just been replaced by the lap's number, so the
        // correction goes in once.
        if (lap == nullptr || lap->HasRule(CLapRow::kRuleCounts)) {
            m_laps = static_cast<uint32_t>(static_cast<int64_t>(m_laps) + m_correctionLaps);
        }
    }
    if (lap != nullptr && lap->HasRule(CLapRow::kRuleBestLap)) {
        const int64_t time = lap->GetLapTime();
        // A lap without a time is no best lap, and a lap equal to the best is neither the best
        // nor the second best: the earlier one keeps the place.
        if (time != kNoTime && (m_bestLapRaw == kNoTime || time < m_bestLapRaw)) {
            // The old best moves down to second best before it is replaced. Laps of 62, 60 and 61
            // s give a best of 62 with no second, then 60 and 62, then 60 and 61.
            m_secondBestLap = m_bestLapRaw;
            m_secondBestSpeed = m_bestSpeedRaw;
            m_secondBestLapNumber = m_bestLapNumber;
            m_bestLapRaw = time;
            m_bestLap = time;
            m_hasBestLap = 1;
            m_bestSpeed = lap->GetSpeed();
            m_bestSpeedRaw = lap->GetSpeed();
            m_bestLapNumber = lap->GetLapNumber();
            m_bestLapTimeOfDay = lap->GetPassingTime();
        } else if (time != kNoTime && time != m_bestLapRaw &&
                   (m_secondBestLap == kNoTime || time < m_secondBestLap)) {
            m_secondBestLap = time;
            m_secondBestSpeed = lap->GetSpeed();
            m_secondBestLapNumber = lap->GetLapNumber();
        }
        // Laps without a time stay out of the sum and the count, so they do not distort
        // GetAverageLapTime.
        if (time != kNoTime) {
            m_lapTimeSum += time;
            ++m_lapTimeCount;
        }
    }
    // Worked out from the raw best lap on each call, so the correction never builds up and laps
    // are still compared by their uncorrected times. With no best lap yet the correction itself is
    // shown, unless the row had laps before this calculation.
    if (m_hasCorrections != 0 && m_correctionBestLap != 0) {
        if (m_bestLapRaw != kNoTime) {
            m_bestLap = ResultTimes::Sum(m_bestLapRaw, m_correctionBestLap);
        } else if (m_hasBestLap == 0 && m_hadLaps == 0) {
            m_bestLap = m_correctionBestLap;
        }
        // Times are in microseconds, 3,600,000,000 to the hour. A best lap of 90 s is 0.025 hours,
        // and a track length of 5 then gives a speed of 200 per hour. No time or a time of zero
        // gives speed 0.
        const double hours =
            m_bestLap != kNoTime ? static_cast<double>(m_bestLap) / 3'600'000'000.0 : 0.0;
        m_bestSpeed = hours != 0.0 ? m_trackLength / hours : 0.0;
    }
}

// False also when there is no table or the table does not know the entry timeline.
bool CResultRow::EntersAtLapCounter(const CBaseSection& section) const {
    const CBaseTimeline* entry =
        m_table != nullptr ? m_table->FindTrackTimeline(section.GetEntryTimelineId()) : nullptr;
    return entry != nullptr && (entry->GetFlags() & CBaseTimeline::kLapCounter) != 0;
}

// Both ends must be pit lane timelines. A pit section that starts or ends on the track is not
// meant, since a passing on the track can be a regular part of it.
bool CResultRow::LiesInPitLane(const CBaseSection& section) const {
    if (!section.IsPitSection() || m_table == nullptr) {
        return false;
    }
    const auto inPitLane = [this](uint32_t id) {
        const CBaseTimeline* timeline = m_table->FindTrackTimeline(id);
        return timeline != nullptr && (timeline->GetFlags() & CBaseTimeline::kPitLane) != 0;
    };
    return inPitLane(section.GetEntryTimelineId()) && inPitLane(section.GetExitTimelineId());
}

void CResultRow::DropOpenPitLaneSections() {
    // A car seen on the track has left the pit lane, so the exit of a section lying wholly in
    // it was missed. Kept open, the section would not open again at the next pit entry and the
    // next stop's pit time would count from this stop's entry; dropped, this stop has no pit
    // time and the next one is timed from its own entry.
    for (CSectionResult*& open : m_openSections) {
        if (open != nullptr && open->GetSection() != nullptr &&
            LiesInPitLane(*open->GetSection())) {
            open = nullptr;
        }
    }
}

// Takes the stop sections, those with the kBestLap flag, out of the shown results and, if open is
// set, out of the open ones. The loop runs by position in the table, but the slots go by the
// section's order. Without a table m_lastSections was sized to zero, so the loop does not run.
void CResultRow::ClearStopSections(bool open) {
    for (size_t order = 0; order < m_lastSections.size(); ++order) {
        const CBaseSection* section = m_table->GetSectionAt(order);
        if (section == nullptr || (section->GetFlags() & CBaseSection::kBestLap) == 0) {
            continue;
        }
        const size_t slot = section->GetOrder();
        if (slot < m_lastSections.size()) {
            m_lastSections[slot] = nullptr;
            if (open) {
                m_openSections[slot] = nullptr;
            }
        }
    }
}

void CResultRow::UpdateSections(const CBasePassing& passing, const CBaseTimeline& timeline,
                                uint32_t flags, std::vector<CSectionResult*>* bestSections) {
    if (m_table == nullptr) {
        return;
    }
    const uint32_t flagKind = (flags & CLapRow::kFlagKindMask) >> CLapRow::kFlagKindShift;
    // Section times count under green and yellow, and under red if the table says so, until the
    // row has finished. A run with kFlagAllSectionTimes takes them under every flag and after the
    // finish too.
    const bool counting = flagKind == CLapRow::kGreen || flagKind == CLapRow::kYellow ||
                          (flagKind == CLapRow::kRed && m_table->CountsSectionTimesUnderRed());
    if (!((counting && !IsFinished()) ||
          (RunFlags() & CBaseRun::kFlagAllSectionTimes) != 0)) {
        return;
    }
    const size_t count = m_table->GetSectionCount();
    // Exits are handled before entries. When one timeline ends a section and starts it again, the
    // open result is completed first and frees its slot; the other way round the new entry would
    // be turned away and the next round would have no open section.
    for (size_t i = 0; i < count; ++i) {
        const CBaseSection* section = m_table->GetSectionAt(i);
        if (section != nullptr && section->GetExitTimelineId() == timeline.GetId()) {
            CompleteSection(*section, passing, flags, bestSections);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const CBaseSection* section = m_table->GetSectionAt(i);
        if (section != nullptr && section->GetEntryTimelineId() == timeline.GetId()) {
            OpenSection(*section, passing);
        }
    }
}

// Closes the open result of the section at its exit. If the entry was missed there is no open
// result, and the passing gives no section time.
void CResultRow::CompleteSection(const CBaseSection& section, const CBasePassing& passing,
                                 uint32_t flags, std::vector<CSectionResult*>* bestSections) {
    const size_t order = section.GetOrder();
    if (order >= m_openSections.size() || m_openSections[order] == nullptr) {
        return;
    }
    CSectionResult* result = m_openSections[order];
    m_openSections[order] = nullptr;
    // m_currentLap is still the lap before the one that holds this section, because sections are
    // updated ahead of CompleteLap.
    result->Complete(&passing, m_currentLap);
    result->SetLap(m_lapUnderConstruction);
    // Pit section times belong to the pit stop in progress; without one the result is not attached
    // to any stop. Other sections go to the lap under construction.
    if (section.IsPitSection()) {
        if (m_currentPitStop != nullptr) {
            m_currentPitStop->SetSection(section.GetPitSectionIndex(), result);
        }
    } else {
        m_lapUnderConstruction->SetSectionResult(section.GetTrackSectionIndex(), result);
    }
    result->SetMarker(CSectionResult::kMarkerNewest);
    if ((section.GetFlags() & CBaseSection::kBestLap) != 0) {
        // Only a newest marker is taken back. An earlier stop section marked as personal best
        // keeps its marker.
        if (m_lastStopSection != nullptr &&
            m_lastStopSection->GetMarker() == CSectionResult::kMarkerNewest) {
            m_lastStopSection->SetMarker(CSectionResult::kMarkerPlain);
        }
        m_lastStopSection = result;
        // OpenSection does not show such a section while it is open, so it appears only now. The
        // other stop sections are cleared first; as that also clears this section's own slot, the
        // result is put in afterwards.
        if (EntersAtLapCounter(section)) {
            ClearStopSections(false);
            m_lastSections[order] = result;
            m_lapMarker = kMarkerPlain;
        }
    }
    const uint32_t flagKind = (flags & CLapRow::kFlagKindMask) >> CLapRow::kFlagKindShift;
    // Narrower than the test in UpdateSections: times taken under red, or after the finish, are
    // recorded and shown but never become a best.
    if ((flagKind == CLapRow::kGreen || flagKind == CLapRow::kYellow) && !IsFinished()) {
        CSectionResult*& best = m_bestSections[order];
        // Strictly faster only, so of two equal times the earlier one stays the best.
        if (best == nullptr || result->GetSectionTime() < best->GetSectionTime()) {
            result->SetMarker(CSectionResult::kMarkerPersonalBest);
            if (best != nullptr) {
                best->SetMarker(CSectionResult::kMarkerPlain);
            }
            best = result;
            if (bestSections != nullptr) {
                bestSections->push_back(result);
            }
        }
    }
    if (m_liveMessagesOff == 0) {
        SendSectionResult(*result);
    }
}

// A second entry while the section is still open is ignored, so the time goes on counting from the
// first entry.
void CResultRow::OpenSection(const CBaseSection& section, const CBasePassing& passing) {
    const size_t order = section.GetOrder();
    if (order >= m_openSections.size() || m_openSections[order] != nullptr) {
        return;
    }
    // The slot lists keep plain pointers to these results, so m_sectionResults must leave its
    // elements in place as it grows.
    CSectionResult* result =
        &m_sectionResults.emplace_back(&section, static_cast<uint32_t>(m_competitorId));
    const bool stop = (section.GetFlags() & CBaseSection::kBestLap) != 0;
    if (!(stop && EntersAtLapCounter(section))) {
        m_lastSections[order] = result;
    }
    if (stop) {
        // Only the latest stop section is watched for a stop, so the one it replaces must not stay
        // marked as stopped.
        if (m_openStopSection != nullptr && m_openStopSection->IsStopped()) {
            m_openStopSection->SetStopped(false);
        }
        m_openStopSection = result;
        m_stopSectionEntry = &passing;
    }
    m_openSections[order] = result;
    result->SetEntry(&passing);
}

void CResultRow::SendSectionResult(const CSectionResult& result) const {
    if (m_sink == nullptr) {
        return;
    }
    // The first 4 bytes are the run id, ahead of the packed result.
    CVxBuffer payload(4 + CSectionResult::kPackedSize);
    payload.PutUInt32(m_table != nullptr ? m_table->GetRunId() : 0);
    result.Pack(payload, m_laps, m_leaderLaps);
    m_sink->SendToSubscribers(RM_SectionResult, payload);
}

// Null for an unknown order, and until a time taken under green or yellow has become the best.
const CSectionResult* CResultRow::GetBestSectionResult(size_t order) const {
    return order < m_bestSections.size() ? m_bestSections[order] : nullptr;
}

const CSectionResult* CResultRow::GetSectionResult(size_t order) const {
    return order < m_lastSections.size() ? m_lastSections[order] : nullptr;
}

// Moves the markers along with the timeline and opens or ends the pit stop. A track timeline ends
// the current stop but keeps it in m_pitStops.
void CResultRow::UpdatePitLane(const CBaseTimeline& timeline) {
    const uint8_t flags = timeline.GetFlags();
    if ((flags & CBaseTimeline::kPitLane) == 0) {
        m_currentPitStop = nullptr;
        if (IsInPit(false)) {
            SetAllMarkers(kMarkerNone);
        }
        return;
    }
    SetAllMarkers(kMarkerPitLane);
    // A stop is recorded only at the pit lane's lap counter and with a timed lap to start from.
    // Passing other pit lane timelines changes the markers only.
    if ((flags & CBaseTimeline::kPitLaneLapCounter) != 0 && m_currentLap != nullptr &&
        m_currentLap->HasRule(CLapRow::kRuleElapsed)) {
        m_pitStops.push_back(std::make_unique<CPitResult>(m_currentLap, m_table));
        m_currentPitStop = m_pitStops.back().get();
        ++m_pitStopCount;
        m_lastPitLap = m_currentLap->GetLapNumber();
    }
    // Set after the general pit lane marker, which the more exact entry or exit marker replaces.
    if ((flags & CBaseTimeline::kPitIn) != 0) {
        SetAllMarkers(kMarkerPitIn);
    } else if ((flags & CBaseTimeline::kPitOut) != 0) {
        SetAllMarkers(kMarkerPitOut);
    }
}

// Opens a stint only when none is open and ends only the last one, so at most one is open and it
// is the last in m_stints.
void CResultRow::UpdateStint(const CBasePassing& passing, bool openStint, bool closeStint) {
    if (openStint && (m_stints.empty() || !m_stints.back()->IsOpen())) {
        m_stints.push_back(std::make_unique<CTrackResult>(this, m_table));
        m_stints.back()->Start(m_currentLap, &passing);
        // A stint opened by this passing must not be ended by it as well.
        closeStint = false;
    }
    if (closeStint && !m_stints.empty() && m_stints.back()->IsOpen()) {
        m_stints.back()->End(m_currentLap, &passing);
    }
}

// Tracks which timelines of the present round were seen, missed or are still ahead, apart for
// track and pit lane. m_lastTrackIndex is -1 until the first track passing and while the
// competitor is in the pit lane; this choice and the kind of timeline give the four cases below.
void CResultRow::UpdateSequence(int64_t time, const CBaseTimeline& timeline) {
    const bool pit = (timeline.GetFlags() & CBaseTimeline::kPitLane) != 0;
    const int order = timeline.GetOrder();
    // Pit slots count from the first pit order: with that at 4, a pit timeline of order 5 has
    // index 1. An index outside the lists is logged and leaves the sequence as it was.
    const int index = pit && m_firstPitOrder != 255 ? order - m_firstPitOrder : order;
    if (pit && (index < 0 || static_cast<size_t>(index) >= m_pitSequence.size())) {
        Log(10, "Error: PitIndex is incorrect (" + std::to_string(index) + ")");
        return;
    }
    if (!pit && static_cast<size_t>(index) >= m_trackSequence.size()) {
        Log(10, "Error: TrackIndex is incorrect (" + std::to_string(index) + ")");
        return;
    }
    // Marks from up to but not including to, cut to the list, so callers may pass an empty range
    // or a start of -1.
    const auto mark = [](std::vector<uint8_t>& sequence, int from, int to, uint8_t value) {
        for (int i = std::max(from, 0); i < to && static_cast<size_t>(i) < sequence.size(); ++i) {
            sequence[static_cast<size_t>(i)] = value;
        }
    };
    const int size = static_cast<int>(pit ? m_pitSequence.size() : m_trackSequence.size());
    // First seen on the track, or back from the pit lane: both sequences start over. Timelines
    // between the pit exit and this one were missed. With a first order after the pit of 1 and a
    // passing at index 3, slots 1 and 2 are missed and 3 is seen.
    if (m_lastTrackIndex == -1 && !pit) {
        std::fill(m_pitSequence.begin(), m_pitSequence.end(), kSequenceAhead);
        m_lastPitIndex = -1;
        std::fill(m_trackSequence.begin(), m_trackSequence.end(), kSequenceAhead);
        if ((timeline.GetFlags() & CBaseTimeline::kFirstAfterPitOut) == 0) {
            const int from = m_firstTrackOrderAfterPit == 255 ? 0 : m_firstTrackOrderAfterPit;
            mark(m_trackSequence, from, index, kSequenceMissed);
        }
        m_trackSequence[static_cast<size_t>(index)] = kSequenceSeen;
        m_lastTrackIndex = index;
    } else if (m_lastTrackIndex == -1) {
        // Still in the pit lane. An index not beyond the last one at a later time means a new
        // drive through, so the slots before it are missed and those after it lie ahead. Otherwise
        // the gap since the last pit timeline is marked missed, if there was one.
        if (index <= m_lastPitIndex && time > m_lastSequenceTime) {
            mark(m_pitSequence, 0, index, kSequenceMissed);
            mark(m_pitSequence, index + 1, size, kSequenceAhead);
            m_lastPitIndex = 0;
        } else if (m_lastPitIndex != -1) {
            mark(m_pitSequence, m_lastPitIndex + 1, index, kSequenceMissed);
        }
        m_pitSequence[static_cast<size_t>(index)] = kSequenceSeen;
        m_lastPitIndex = std::max(m_lastPitIndex, index);
    } else if (!pit) {
        // A new round, recognised in the same way. With 4 slots and a last index of 3, a later
        // passing at index 1 leaves slot 0 missed, 1 seen, and 2 and 3 ahead. A passing that is
        // not later in time does not start a round; it only marks its own slot, and the last index
        // stays.
        if (index <= m_lastTrackIndex && time > m_lastSequenceTime) {
            mark(m_trackSequence, 0, index, kSequenceMissed);
            mark(m_trackSequence, index + 1, size, kSequenceAhead);
            m_lastTrackIndex = 0;
        }
        mark(m_trackSequence, m_lastTrackIndex + 1, index, kSequenceMissed);
        m_trackSequence[static_cast<size_t>(index)] = kSequenceSeen;
        m_lastTrackIndex = std::max(m_lastTrackIndex, index);
    } else {
        // From the track into the pit lane: the track round is given up, pit timelines before this
        // one count as missed, and the track index of -1 makes the next track passing start over.
        std::fill(m_pitSequence.begin(), m_pitSequence.end(), kSequenceAhead);
        std::fill(m_trackSequence.begin(), m_trackSequence.end(), kSequenceAhead);
        mark(m_pitSequence, 0, index, kSequenceMissed);
        m_pitSequence[static_cast<size_t>(index)] = kSequenceSeen;
        m_lastTrackIndex = -1;
        m_lastPitIndex = index;
    }
    m_lastSequenceTime = time;
}

void CResultRow::SendTimelinePassing(const CBasePassing& passing, const CBaseTimeline& timeline,
                                     uint32_t flags) const {
    if (m_sink == nullptr) {
        return;
    }
    RMTimelinePassingReport report;
    report.runId = m_table != nullptr ? m_table->GetRunId() : 0;
    CRMTimelinePassing& record = report.passing;
    record.passingId = static_cast<int32_t>(passing.GetId());
    record.competitorId = m_competitorId;
    record.timelineId = static_cast<int32_t>(timeline.GetId());
    // One word from three sources: the passing's own bits lowest, its calculated bits shifted up
    // by 8, and the caller's flags merged in.
    record.flags = static_cast<int32_t>((passing.GetCalculatedBits() << 8) | passing.GetBits() |
                                        flags);
    record.timeOfDay = passing.GetTimeOfDay();
    // The row's elapsed time plus the time since the last timed passing. With 100 s at that
    // passing, one 20 s later reports 120 s. A passing that has just completed a timed lap adds
    // zero and reports the lap's own elapsed time.
    record.elapsedTime = ResultTimes::Sum(
        m_elapsedTime, ResultTimes::Difference(passing.GetTimeOfDay(), m_lastTimedPassing));
    record.lap = static_cast<uint16_t>(m_laps);
    record.leaderLap = static_cast<uint16_t>(m_leaderLaps);
    record.transponder = static_cast<int32_t>(passing.GetTransponder());
    record.hits = passing.GetHits();
    record.strength = passing.GetStrength();
    CVxBuffer payload(4 + CRMTimelinePassing::kWireSize);
    report.WriteTo(payload);
    m_sink->SendToSubscribers(RM_TimelinePassing, payload);
}

void CResultRow::Log(int level, const std::string& line) const {
    if (m_sink != nullptr) {
        m_sink->Log(kLogCategory, level, line);
    }
}

// Brings up to date what changes with time alone and returns whether something shown changed. The
// table can call it between passings, with now on the same clock as the passings.
bool CResultRow::UpdateTimedState(int64_t now) {
    bool changed = false;
    if ((IsInPit(false) || IsFinished()) && m_pitMarkerExpiry != kNoTime &&
        now > m_pitMarkerExpiry) {
        if (m_pitMarker != kMarkerPlain) {
            changed = true;
        }
        m_pitMarker = kMarkerPlain;
        m_writtenSinceReset |= kWrittenPitMarker;
    }
    // A competitor who stays in a stop section beyond its time limit, neither in the pit nor
    // finished, is marked as stopped, and that section becomes the only one shown. The test for
    // already stopped makes this happen once per stop.
    if (m_openStopSection != nullptr && m_openStopSection->IsStopTimeoutExceeded(now) &&
        !IsInPit(true) && !m_openStopSection->IsStopped()) {
        std::fill(m_lastSections.begin(), m_lastSections.end(), nullptr);
        m_openStopSection->SetStopped(true);
        const size_t order = m_openStopSection->GetOrder();
        if (order < m_lastSections.size()) {
            m_lastSections[order] = m_openStopSection;
        }
        changed = true;
    }
    return changed;
}

// Returns true when the markers of the newest lap expire. CompleteLap sets the countdown to 5, so
// the third call sees 3 and expires a lost best lap marker, and the fifth sees 1 and expires the
// rest unless the competitor is in the pit or finished.
bool CResultRow::UpdatePracticeState() {
    if (m_markerCountdown == 0) {
        return false;
    }
    const uint8_t was = m_markerCountdown--;
    if ((was == 3 && m_markers[kOverallBestLap] == kMarkerLost) ||
        (was == 1 && !IsInPit(true))) {
        m_markerExpired = 1;
        return true;
    }
    return false;
}

// Returns true when the competitor is in the pit or finished; the markers are then kept, otherwise
// they expire at once.
bool CResultRow::CloseFigures() {
    const bool inPitOrFinished = IsInPit(true);
    if (!inPitOrFinished) {
        m_markerExpired = 1;
    }
    return inPitOrFinished;
}

// Lets the next lap be measured from a lap given from outside. A lap without an elapsed time is
// ignored and the present reference stays, as there would be nothing to add to.
void CResultRow::SetReferenceLap(const CLapRow* lap) {
    if (lap != nullptr && lap->HasRule(CLapRow::kRuleElapsed) &&
        lap->GetElapsedTime() != kNoTime) {
        m_referenceLap = lap;
    }
}

// Covers the laps with kRuleBestLap that have a time, uncorrected, and drops the fraction of a
// microsecond.
int64_t CResultRow::GetAverageLapTime() const {
    if (m_lapTimeCount == 0) {
        return kNoTime;
    }
    return m_lapTimeSum / static_cast<int64_t>(m_lapTimeCount);
}

// The latest lap that is not removed and was completed when the leader had at most the given
// number of laps. With leader laps of 1, 2, 2 and 4, asking for 3 gives the second of the two laps
// at 2. The result is never null: without laps it is the lap under construction, and if no lap
// fits, the first row. Only the low 16 bits of the number count.
const CLapRow* CResultRow::GetLapAtLeadLap(uint32_t leaderLaps) {
    const uint32_t n = leaderLaps & 0xFFFF;
    if (m_currentLap == nullptr) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Error: no laps at getatleadlap (%d) in event/run (0x%x/0x%x) for competitor: ",
                      static_cast<int>(n), m_table != nullptr ? m_table->GetEventId() : 0u,
                      m_table != nullptr ? m_table->GetRunId() : 0u);
        const std::string who =
            m_competitor != nullptr
                ? m_competitor->GetNumber() + " " +
                      m_competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName)
                : std::string();
        Log(10, line + who);
        return m_lapUnderConstruction;
    }
    if (m_currentLap->GetLeaderLaps() < n) {
        return m_currentLap;
    }
    // The lap under construction is always the last entry.
    for (size_t i = m_lapRows.size() - 1; i-- > 0;) {
        const CLapRow* lap = &m_lapRows[i];
        if (!lap->IsRemoved() && lap->GetLeaderLaps() <= n) {
            return lap;
        }
    }
    return &m_lapRows.front();
}

int64_t CResultRow::GetPitOutTime() const {
    return m_pitOutPassing != nullptr ? m_pitOutPassing->GetTimeOfDay() : kNoTime;
}

// Tells whether the competitor has been away too long: stopped in a stop section, never timed, or
// three last laps past the last timed passing. After a lap of 60 s ending at 12:00:00 that is the
// case from just after 12:03:00. Without a last lap time there is no measure, and the answer is
// no.
bool CResultRow::IsOverdue(int64_t now) const {
    if (!IsInPit(true) && m_openStopSection != nullptr && m_openStopSection->IsStopped()) {
        return true;
    }
    if (m_lastTimedPassing == kNoTime) {
        return true;
    }
    if (m_lastLap == kNoTime) {
        return false;
    }
    // The upper limit keeps the multiplication by three from overflowing. A last lap outside the
    // range gives kNoTime in place of an allowance.
    const int64_t threeLaps =
        m_lastLap > 0 && m_lastLap <= kNoTime / 4 ? 3 * m_lastLap : kNoTime;
    const int64_t due = ResultTimes::Sum(m_lastTimedPassing, threeLaps);
    return due != kNoTime && now > due;
}

// The running time of an open stint, or the final time of the last one once closed. There is no
// time before the first stint, when the competitor is overdue or while the run is not started.
int64_t CResultRow::GetCurrentStintTime(int64_t now) const {
    if (m_stints.empty() || IsOverdue(now) || (RunFlags() & CBaseRun::kFlagStarted) == 0) {
        return kNoTime;
    }
    const CTrackResult& stint = *m_stints.back();
    if (!stint.IsOpen()) {
        return stint.GetStintTime();
    }
    return ResultTimes::Difference(now, stint.GetStartTime());
}

// Adds closed stints at their final time and the open one up to now. A started run without stints
// gives 0 here, where GetCurrentStintTime gives kNoTime.
int64_t CResultRow::GetTotalStintTime(int64_t now) const {
    if (IsOverdue(now) || (RunFlags() & CBaseRun::kFlagStarted) == 0) {
        return kNoTime;
    }
    int64_t total = 0;
    for (const auto& stint : m_stints) {
        const int64_t time = stint->IsOpen()
                                 ? ResultTimes::Difference(now, stint->GetStartTime())
                                 : stint->GetStintTime();
        total = ResultTimes::Sum(total, time);
    }
    return total;
}

uint8_t CResultRow::GetLapMarker() const {
    // The best lap comes first but shows only while the lap is marked newest. After that a last
    // lap quicker than the one before still shows as faster, and otherwise the plain marker
    // decides. The raw best is compared, as the last lap carries no correction.
    if (m_bestLapRaw != kNoTime && m_lastLap == m_bestLapRaw && m_lapMarker == kMarkerNewest) {
        return m_positions[kOverallBestLap] == 1 ? kLapMarkerBest : kLapMarkerPersonalBest;
    }
    if (m_lastLap != kNoTime && m_previousLap != kNoTime && m_lastLap < m_previousLap) {
        return kLapMarkerFaster;
    }
    return m_lapMarker;
}

// Creates the driver's result on first use; countFirstLaps has an effect only then and is ignored
// for an existing result.
CDriverResult* CResultRow::GetDriverResult(uint8_t driver, bool countFirstLaps) {
    auto& slot = m_drivers[driver];
    if (slot == nullptr) {
        slot = std::make_unique<CDriverResult>(this, driver, countFirstLaps);
    }
    return slot.get();
}

const CDriverResult* CResultRow::FindDriverResult(uint8_t driver) const {
    const auto it = m_drivers.find(driver);
    return it != m_drivers.end() ? it->second.get() : nullptr;
}

bool CResultRow::UsesSelectedTransponderOnly() const {
    const int64_t usage = m_table != nullptr ? m_table->GetTransponderUsageMode() : 0;
    return static_cast<int32_t>(usage) == TransponderUsage::kManual;
}

// Takes a checkpoint without copying the long lists: it keeps their lengths, and copies only of
// entries that later passings can still change. The figures are copied with their pointers into
// this row, so a checkpoint fits only the row it was taken from.
void CResultRow::SaveState(CResultRowCheckpoint& saved) const {
    saved.figures = static_cast<const CResultRowFigures&>(*this);
    saved.lapCount = m_lapRows.size();
    saved.constructionSlots = m_lapUnderConstruction->SaveSlots();
    // The current lap is complete but can still gain a second transponder from the next passing,
    // so that part is kept apart.
    if (m_currentLap != nullptr) {
        saved.secondTransponder = m_currentLap->GetSecondTransponder();
        saved.secondPassingTime = m_currentLap->GetSecondPassingTime();
    }
    saved.sectionCount = m_sectionResults.size();
    saved.sections.clear();
    // One result may stand in several lists and is then saved more than once; the copies are
    // equal, so the order of restoring does not matter.
    const auto keep = [&saved](CSectionResult* result) {
        if (result != nullptr) {
            saved.sections.emplace_back(result, result->SaveState());
        }
    };
    for (const std::vector<CSectionResult*>* list :
         {&m_openSections, &m_bestSections, &m_lastSections}) {
        for (CSectionResult* result : *list) {
            keep(result);
        }
    }
    keep(m_lastStopSection);
    keep(m_openStopSection);
    saved.openSections = m_openSections;
    saved.bestSections = m_bestSections;
    saved.lastSections = m_lastSections;
    saved.pitStopCount = m_pitStops.size();
    saved.currentPitStop = m_currentPitStop != nullptr ? m_currentPitStop->SaveState() : nullptr;
    saved.stintCount = m_stints.size();
    // UpdateStint changes only the last stint, so the earlier ones need no copy.
    saved.lastStint = !m_stints.empty() ? m_stints.back()->SaveState() : nullptr;
    saved.drivers.clear();
    for (const auto& [driver, result] : m_drivers) {
        saved.drivers.emplace_back(driver, result->SaveState());
    }
    saved.trackSequence = m_trackSequence;
    saved.pitSequence = m_pitSequence;
}

// Puts the row back to the checkpoint, or returns false with nothing changed if the checkpoint no
// longer fits; all checks therefore come before the first write. The last one compares addresses:
// the saved lap under construction must still be the entry at the saved length less one.
bool CResultRow::RestoreState(const CResultRowCheckpoint& saved) {
    const CResultRowFigures& then = saved.figures;
    if (saved.lapCount == 0 || saved.lapCount > m_lapRows.size() ||
        saved.sectionCount > m_sectionResults.size() || saved.pitStopCount > m_pitStops.size() ||
        saved.stintCount > m_stints.size() || then.m_competitor != m_competitor ||
        &m_lapRows[saved.lapCount - 1] != then.m_lapUnderConstruction) {
        return false;
    }
    // A saved driver's state is written into the existing result, so that result must still be
    // there.
    for (const auto& [driver, result] : saved.drivers) {
        if (m_drivers.find(driver) == m_drivers.end()) {
            return false;
        }
    }
    // Copied before the figures are overwritten, since several values below have to come from the
    // row as it is now.
    const CResultRowFigures now = static_cast<const CResultRowFigures&>(*this);
    static_cast<CResultRowFigures&>(*this) = then;
    // What a recalculation does not take from the passings: the table's own marks and lists,
    // whether the row had laps when the calculation began, and whatever it keeps from before
    // and has not written since.
    m_tableMarks = now.m_tableMarks;
    m_liveMessagesOff = now.m_liveMessagesOff;
    m_classRaceRows = now.m_classRaceRows;
    m_classBestLapRows = now.m_classBestLapRows;
    // Worked out as Reset does at the start of a calculation, from the laps the row had just
    // before this restore.
    m_hadLaps = now.m_currentLap != nullptr ? 1 : 0;
    const auto written = [&then](uint16_t bit) { return (then.m_writtenSinceReset & bit) != 0; };
    for (size_t k = 0; k < kKinds; ++k) {
        // Each kind has its own bit. A value that the calculation had not written by the time of
        // the checkpoint was only a leftover there, so the present one is kept.
        if (!written(static_cast<uint16_t>(1u << (kWrittenPosition + k)))) {
            m_positions[k] = now.m_positions[k];
        }
        if (!written(static_cast<uint16_t>(1u << (kWrittenPositionAtLap + k)))) {
            m_positionsAtLap[k] = now.m_positionsAtLap[k];
        }
        if (!written(static_cast<uint16_t>(1u << (kWrittenToBehind + k)))) {
            m_toBehind[k] = now.m_toBehind[k];
        }
    }
    if (!written(kWrittenPitMarker)) {
        m_pitMarker = now.m_pitMarker;
    }

    // The lap under construction is made again in its old place, with the passings and
    // sections it held.
    m_lapRows.Truncate(saved.lapCount - 1);
    // With the list one entry short, the new row takes the place of the old one, so the restored
    // m_lapUnderConstruction points to it again. The old row may have been completed since the
    // checkpoint and cannot be used on.
    AddLap();
    m_lapUnderConstruction->RestoreSlots(saved.constructionSlots);
    // m_currentLap is the saved lap by now; a second transponder merged after the checkpoint is
    // taken off it again.
    if (m_currentLap != nullptr) {
        m_currentLap->RestoreSecondTransponder(saved.secondTransponder, saved.secondPassingTime);
    }
    // Results opened after the checkpoint go. Lists that still point to them are replaced just
    // below.
    while (m_sectionResults.size() > saved.sectionCount) {
        m_sectionResults.pop_back();
    }
    for (const auto& [result, copy] : saved.sections) {
        result->RestoreState(*copy);
    }
    m_openSections = saved.openSections;
    m_bestSections = saved.bestSections;
    m_lastSections = saved.lastSections;
    // Only ever shortens the list, as the saved count was checked above. The saved current stop
    // lies within the part that is kept.
    m_pitStops.resize(saved.pitStopCount);
    if (m_currentPitStop != nullptr && saved.currentPitStop != nullptr) {
        m_currentPitStop->RestoreState(*saved.currentPitStop);
    }
    m_stints.resize(saved.stintCount);
    if (saved.lastStint != nullptr) {
        m_stints.back()->RestoreState(*saved.lastStint);
    }
    // Drivers who first appeared after the checkpoint are removed; the others are restored in
    // place, so pointers to their results stay valid.
    for (auto it = m_drivers.begin(); it != m_drivers.end();) {
        const auto found = std::find_if(saved.drivers.begin(), saved.drivers.end(),
                                        [&it](const auto& entry) { return entry.first == it->first; });
        if (found == saved.drivers.end()) {
            it = m_drivers.erase(it);
        } else {
            it->second->RestoreState(*found->second);
            ++it;
        }
    }
    m_trackSequence = saved.trackSequence;
    m_pitSequence = saved.pitSequence;
    return true;
}
